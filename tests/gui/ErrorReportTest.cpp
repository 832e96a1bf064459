/*
 * Checks the error window and the error report built from it. The window's fixed texts and size
 * are checked, and so is its growth for a long message. Cancel sends nothing, while Send mails the
 * action history and the events log to a local mail server. A silent server leads to a mailto
 * fallback. The fixture points the per-user settings store at a scratch directory, writes the
 * report server, port and timeout there, then builds the windows. Because each show call blocks
 * until a button closes the window, every test arms whenShown before that call.
 */
#include "../app/ReportFixtures.h"

#include "WhenShown.h"
#include "app/ReportTexts.h"
#include "gui/ErrorForm.h"
#include "gui/ErrorReport.h"
#include "gui/Forms.h"
#include "gui/LogForm.h"
#include "gui/MainForm.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The program's windows over a scratch settings store whose report server is APort.
class ErrorReportTest : public testing::Test {
protected:
    // The store is written and synced before TForms is built, so whatever reads it afterwards sees
    // this server, port and timeout.
    void start(int port, int timeoutSeconds = 10)
    {
        // Redirecting native user-scope settings into settingsDir keeps the test's values out of
        // the real user store for as long as the fixture lives.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromStdString(settingsDir.path().string()));
        QSettings store { QStringLiteral("Larkspire"), QStringLiteral("Quaverly") };
        store.setValue(QStringLiteral("Report/Server"), QStringLiteral("127.0.0.1"));
        store.setValue(QStringLiteral("Report/Port"), port);
        store.setValue(QStringLiteral("Report/Timeout"), timeoutSeconds);
        store.sync();
        // The log window's text is what the report copies under ACTION HISTORY, as the expected
        // mail body below shows.
        forms = std::make_unique<TForms>();
        // The events log as its window shows it.
        forms->LogForm->mmoLog->setPlainText(
            QStringLiteral("10:00:00-> Conversion started.\n10:00:01-> Failed"));
    }

    // A reference to the main window's action history, the list the report text is built from and
    // appended to.
    QStringList& history() { return forms->MainForm->State.ActionHistory; }
    TErrorForm& errorForm() { return *forms->ErrorForm; }

    testsupport::TempDir settingsDir;
    RecordedUrls desktop;
    // Members are destroyed in reverse order, so the windows go before the recorded URLs and the
    // scratch settings directory.
    std::unique_ptr<TForms> forms;
};

TEST(ErrorForm, ShowsTheMessageInItsFixedLayout)
{
    TErrorForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Error!"));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.PreviewButton->text(), QStringLiteral("Send"));
    EXPECT_EQ(form.spSkinButton1->text(), QStringLiteral("Cancel"));
    QStringList labels;
    for (const QLabel* label : form.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("The following error occured:")));
    EXPECT_TRUE(labels.contains(
        QStringLiteral("Error report is generated. Please send it to developers.")));

    // The size is asked for as 500 by 300, but the window is shown at 500 by 118: the width is
    // kept and the height comes from the layout.
    form.resize(500, 300);
    QSize shownSize;
    whenShown(form, [&] {
        shownSize = form.size();
        form.spSkinButton1->click();
    });
    // Clicking Cancel inside the shown step makes ShowReport return QDialog::Rejected once the
    // window closes.
    EXPECT_EQ(form.ShowReport(QStringLiteral("Disk full"), nullptr), QDialog::Rejected);
    EXPECT_EQ(form.lblErrorText->text(), QStringLiteral("Disk full"));
    EXPECT_EQ(shownSize, QSize(500, 118));
}

// Eight long lines need more height than the 118 of a short message, so the text label must grow
// and keep the report note and buttons below it.
TEST(ErrorForm, GrowsToShowALongMessageWhole)
{
    TErrorForm form;
    QStringList lines;
    for (int i = 1; i <= 8; ++i)
        lines
            << QStringLiteral("Conversion terminated with error: line %1 of a long message").arg(i);
    bool whole = false;
    whenShown(form, [&] {
        const QLabel* text = form.lblErrorText;
        // Every line of the message lies inside the window, above the report note.
        whole = text->height() >= text->heightForWidth(text->width())
            && text->geometry().bottom() < form.lblReport->geometry().top()
            && form.lblReport->geometry().bottom() < form.PreviewButton->geometry().top();
        form.spSkinButton1->click();
    });
    form.ShowReport(lines.join('\n'), nullptr);
    EXPECT_TRUE(whole);
    EXPECT_GT(form.height(), 118);
}

TEST_F(ErrorReportTest, CancelSendsNothingAndSendMailsTheWholeHistory)
{
    LocalSmtpServer server;
    start(server.port());
    history() << QStringLiteral("#7.5: opened a file");
    const QStringList before = history();

    // Cancel must leave the history exactly as it was and send no mail.
    whenShown(errorForm(), [&] { errorForm().spSkinButton1->click(); });
    ShowErrorReport(QStringLiteral("Error loading SDL library"), QStringLiteral("CLM_SDlLibLoad"));
    EXPECT_EQ(history(), before);
    EXPECT_EQ(server.count(), 0);

    whenShown(errorForm(), [&] {
        EXPECT_EQ(errorForm().lblErrorText->text(), QStringLiteral("Error loading SDL library"));
        errorForm().PreviewButton->click();
    });
    // After Send the window is hidden, one mail has arrived and no URL was opened, since the
    // server answered.
    ShowErrorReport(QStringLiteral("Error loading SDL library"), QStringLiteral("CLM_SDlLibLoad"));
    EXPECT_FALSE(forms->ErrorForm->isVisible());
    ASSERT_EQ(server.count(), 1);
    EXPECT_TRUE(desktop.urls.empty());
    // Mail bodies travel with CRLF line endings, so they are turned into plain newlines before
    // comparing.
    const QString body = server.message(1)[QStringLiteral("body")].toString().replace(
        QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The expected block is the history header and entries, a 25-dash rule, the log lines, another
    // rule, then the error message and its code line mark.
    const QString expected = QStringList { HistoryHeader, QStringLiteral("#7.5: opened a file"),
        QString(25, '-'), QStringLiteral("ACTION HISTORY:"),
        QStringLiteral("10:00:00-> Conversion started."), QStringLiteral("10:00:01-> Failed"),
        QString(25, '-'), QStringLiteral("LAST ERROR MESSAGE: Error loading SDL library"),
        QStringLiteral("CODE LINE MARK: CLM_SDlLibLoad") }
                                 .join('\n');
    EXPECT_TRUE(body.contains(expected)) << body.toStdString();
}

TEST_F(ErrorReportTest, WindowStaysLiveAndSaysItIsSendingUntilTheFallbackOpens)
{
    // With a 1 second timeout and a port that never answers, sending fails and the mailto fallback
    // opens.
    SilentPort silent(true);
    start(silent.port(), 1);
    bool sawSending = false;
    whenShown(errorForm(), [&] { errorForm().PreviewButton->click(); });
    // Runs while the mail is on its way: the window still serves its events.
    QTimer::singleShot(300, [&] {
        const TErrorForm& form = errorForm();
        sawSending = form.isVisible() && !form.PreviewButton->isEnabled()
            && !form.spSkinButton1->isEnabled()
            && form.lblReport->text() == QStringLiteral("Sending the error report...");
        errorForm().reject(); // ignored while sending
    });
    ShowErrorReport(QStringLiteral("a & b"), QStringLiteral("CLM_Shut"));
    EXPECT_TRUE(sawSending);
    ASSERT_EQ(desktop.urls.size(), 1u);
    EXPECT_EQ(desktop.urls[0].scheme(), QStringLiteral("mailto"));
    // On fallback, the report text is also kept in the action history.
    EXPECT_TRUE(history().contains(QStringLiteral("CODE LINE MARK: CLM_Shut")));
}

} // namespace
