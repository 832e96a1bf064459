#include "gui/AboutForm.h"

#include "app/MailSettings.h"
#include "app/UrlOpener.h"
#include "app/WebLinks.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 334;
constexpr int ClientHeight = 260;
const QString MakerName = QStringLiteral("Larkspire");

// The content moves into the panel's layout, and the panel belongs to AParent.
QFrame* FramedPanel(QWidget* AParent, QWidget* AContent)
{
    auto* panel = new QFrame(AParent);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(AContent);
    return panel;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));

    // Created without a parent, it belongs to the logo panel once FramedPanel puts it in its
    // layout.
    lblProgramName = new QLabel(QStringLiteral("Quaverly"));
    lblProgramName->setObjectName(QStringLiteral("lblProgramName"));
    lblProgramName->setAlignment(Qt::AlignCenter);
    QFont big = lblProgramName->font();
    // Twice the inherited point size, and bold.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    lblProgramName->setFont(big);
    LogoPanel = FramedPanel(this, lblProgramName);
    LogoPanel->setObjectName(QStringLiteral("LogoPanel"));

    lblversion = new QLabel(QStringLiteral("Version 1.0"), this);
    lblversion->setObjectName(QStringLiteral("lblversion"));
    lblversion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Kept as four separate lines joined by newlines. The maker name goes on the end of the last
    // line.
    QStringList notice { QStringLiteral("This program is protected by copyright law and"),
        QStringLiteral("international treaties. Copying or passing it on, in"),
        QStringLiteral("whole or in part, without permission is not allowed."),
        QStringLiteral("Copyright \u00A9 2026 ") };
    notice.last() += MakerName;
    lblWarning = new QLabel(notice.join(QLatin1Char('\n')));
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    QFrame* warningPanel = FramedPanel(this, lblWarning);

    PreviewButton = new QPushButton(QStringLiteral("OK"), this);
    PreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    connect(PreviewButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LogoPanel);
    layout->addWidget(lblversion);
    layout->addWidget(warningPanel);
    // A default-constructed TMailSettings supplies the address, used both as the shown text and in
    // the mailto target.
    const QString support = TMailSettings {}.Recipient;
    lblHomePage = AddLink(layout, QStringLiteral("Home page:"), QString::fromLatin1(HomePageUrl),
        QString::fromLatin1(HomePageUrl), "lblHomePage");
    lblSupport = AddLink(layout, QStringLiteral("Support:"), support,
        QStringLiteral("mailto:") + support, "lblSupport");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PreviewButton);
    layout->addLayout(buttons);
}

// Both target and text are HTML-escaped before going into the anchor, so characters like & or
// quotes in an address keep the markup intact. A click emits linkActivated, and the lambda opens
// the target through OpenUrl. The row is added to ALayout, which takes it over.
QLabel* TAboutForm::AddLink(QVBoxLayout* ALayout, const QString& ACaption, const QString& AText,
    const QString& ATarget, const char* AName)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(ACaption, this));
    auto* link = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(ATarget.toHtmlEscaped(), AText.toHtmlEscaped()),
        this);
    link->setObjectName(QLatin1String(AName));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, [](const QString& url) { OpenUrl(QUrl(url)); });
    row->addWidget(link);
    row->addStretch();
    ALayout->addLayout(row);
    return link;
}

void TAboutForm::showEvent(QShowEvent* event)
{
    // The skin may have changed the size; it grows only where a text needs more room
    // (larger fonts), so the notice keeps its four lines. Centred on the main window.
    const QSize needed = layout()->totalSizeHint();
    // Each side takes the larger of the design size and the layout's need. A layout asking for 300
    // by 280 gets 334 by 280.
    setFixedSize(qMax(ClientWidth, needed.width()), qMax(ClientHeight, needed.height()));
    // Without a parent, the active window is the owner. The dialog itself is never used as its own
    // owner.
    QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (owner && owner != this)
        move(owner->geometry().center() - rect().center());
    QDialog::showEvent(event);
}
