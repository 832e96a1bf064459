/*
 * A modal error window that shows a message and offers Send or Cancel. ShowReport restores the
 * texts and buttons, keeps the send callable only while exec runs, and returns exec's result. Send
 * disables both buttons, runs the callable and accepts. The reject override refuses to close while
 * sending, and showEvent sizes and centres the window before it appears.
 */
#include "gui/ErrorForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 377;
constexpr int ClientHeight = 118;

// Set again by each ShowReport, because a Send replaces this text with the sending notice on the
// same form.
const QString ReportText
    = QStringLiteral("Error report is generated. Please send it to developers.");

QLabel* MakeLabel(const QString& AText, const QString& AName, QWidget* AParent)
{
    auto* label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    return label;
}

} // namespace

TErrorForm::TErrorForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ErrorForm"));
    setWindowTitle(QStringLiteral("Error!"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgError"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon->setFixedSize(32, 32);
    auto* caption = MakeLabel(
        QStringLiteral("The following error occured:"), QStringLiteral("lblCaption"), this);
    lblErrorText = MakeLabel(QString(), QStringLiteral("lblErrorText"), this);
    lblErrorText->setWordWrap(true);
    lblErrorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblReport = MakeLabel(ReportText, QStringLiteral("lblReport"), this);
    PreviewButton = new QPushButton(QStringLiteral("Send"), this);
    PreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    // Default button, so Enter sends the report.
    PreviewButton->setDefault(true);
    spSkinButton1 = new QPushButton(QStringLiteral("Cancel"), this);
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton1"));

    auto* texts = new QVBoxLayout;
    texts->addWidget(caption);
    texts->addWidget(lblErrorText, 1);
    texts->addWidget(lblReport);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(PreviewButton);
    buttons->addWidget(spSkinButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(PreviewButton, &QPushButton::clicked, this, &TErrorForm::PreviewButtonClick);
    // Goes through the reject override, so Cancel does nothing while a report is being sent.
    connect(spSkinButton1, &QPushButton::clicked, this, &TErrorForm::reject);
    resize(ClientWidth, ClientHeight);
}

// Accepted after Send, Rejected after Cancel. The callable is cleared after exec because the one
// built in ShowErrorReport captures that caller's locals by reference.
int TErrorForm::ShowReport(const QString& AMessage, const std::function<void()>& ASend)
{
    lblErrorText->setText(AMessage);
    lblReport->setText(ReportText);
    PreviewButton->setEnabled(true);
    spSkinButton1->setEnabled(true);
    FSend = ASend;
    const int result = exec();
    FSend = nullptr;
    return result;
}

void TErrorForm::PreviewButtonClick()
{
    // Guards against a second Send arriving while the callable still runs.
    if (FSending)
        return;
    FSending = true;
    PreviewButton->setEnabled(false);
    spSkinButton1->setEnabled(false);
    lblReport->setText(QStringLiteral("Sending the error report..."));
    // With no callable, Send only shows the notice and accepts.
    if (FSend)
        FSend();
    FSending = false;
    accept();
}

void TErrorForm::reject()
{
    // Closing while the report goes out would return before sending has ended.
    if (!FSending)
        QDialog::reject();
}

void TErrorForm::showEvent(QShowEvent* AEvent)
{
    // A skin may have changed the height; the window keeps its own, unless the message
    // needs more lines than it holds.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A fallback area when no primary screen exists, so the clamp and centring below still have
    // numbers.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const int needed = heightForWidth(width());
    // Height is at least 118 and at most the available height: needing 90 gives 118, and needing
    // 400 on an 800-high screen gives 400.
    resize(width(), qMin(qMax(ClientHeight, needed), available.height()));
    move(available.center() - rect().center());
    QDialog::showEvent(AEvent);
}
