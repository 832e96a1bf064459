#include "gui/DestinationTitleValidator.h"

#include "app/MediaList.h"

#include <QToolTip>

TDestinationTitleValidator::TDestinationTitleValidator(QLineEdit* AEdit)
    : QValidator(AEdit)
    , FEdit(AEdit)
{
    AEdit->setValidator(this);
}

QValidator::State TDestinationTitleValidator::validate(QString& AInput, int&) const
{
    const QString problem = DestinationTitleProblem(AInput);
    if (problem.isEmpty())
        return Acceptable;
    QToolTip::showText(FEdit->mapToGlobal(FEdit->rect().bottomLeft()), problem, FEdit);
    // A "/" never gets in; "." may still become ".mix" as it is typed.
    return AInput.contains(QLatin1Char('/')) ? Invalid : Intermediate;
}
