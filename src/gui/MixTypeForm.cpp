/*
 * A dialog offers three radio choices for what mixing does when the shorter input ends, with Break
 * checked at construction and OK accepting. MixType maps the checked button to a TMixType.
 * showEvent centres the window on the primary screen's available area each time the window is
 * shown.
 */
#include "gui/MixTypeForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QRadioButton* MakeChoice(const QString& AText, const QString& AName, QWidget* AParent)
{
    auto* button = new QRadioButton(AText, AParent);
    button->setObjectName(AName);
    return button;
}

} // namespace

TMixTypeForm::TMixTypeForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("MixTypeForm"));
    setWindowTitle(QStringLiteral("Mix Type"));

    auto* prompt = new QLabel(
        QStringLiteral(
            "Please choose, what to do when the shorter audio reaches the end of the file:"),
        this);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setWordWrap(true);
    rdBreak = MakeChoice(
        QStringLiteral("Break mixing from this position"), QStringLiteral("rdBreak"), this);
    rdRepeat = MakeChoice(QStringLiteral("Continue mixing, repeat the shorter audio"),
        QStringLiteral("rdRepeat"), this);
    rdSilence
        = MakeChoice(QStringLiteral("Continue mixing, silence in place of the shorter audio "),
            QStringLiteral("rdSilence"), this);
    // The three buttons share one parent, so Qt's auto-exclusive radio buttons keep exactly one of
    // them checked.
    rdBreak->setChecked(true);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    for (QRadioButton* choice : { rdBreak, rdRepeat, rdSilence })
        layout->addWidget(choice);
    layout->addLayout(buttons);
}

TMixType TMixTypeForm::MixType() const
{
    // When neither Repeat nor Silence is checked the result is mtBreak.
    if (rdRepeat->isChecked())
        return mtRepeat;
    return rdSilence->isChecked() ? mtSilence : mtBreak;
}

void TMixTypeForm::showEvent(QShowEvent* AEvent)
{
    // The window's own centre is moved onto the centre of the available area. For example, a
    // 1920x1040 area and a 400x200 window give a top-left of (760,420). Without a primary screen
    // the position is left unchanged.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(AEvent);
}
