/*
 * Creates a raised-on-hover tool button with 24x24 icons, using the hint as its tooltip, spoken
 * name and fallback text.
 */
#include "gui/PlayerButton.h"

#include <QToolButton>

QToolButton* NewPlayerButton(QWidget* AParent, const QString& AName, const QString& AHint)
{
    auto* button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setToolTip(AHint);
    button->setAccessibleName(AHint);
    button->setText(AHint);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    return button;
}
