/*
 * Mails an error report over SMTP on a worker thread when a server is set up. When no server is
 * set up, or sending fails, it opens a mailto link in the user's mail program instead.
 */
#include "app/ErrorReporter.h"

#include "app/ReportTexts.h"
#include "app/SmtpClient.h"
#include "app/UrlOpener.h"
#include "media/FFLogger.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <thread>

namespace {

// Runs ACall on a worker thread and serves this thread's events until it returns.
void RunOffThisThread(const std::function<void()>& ACall)
{
    // With no application object there is no event loop to serve, so the call runs right here.
    if (!QCoreApplication::instance()) {
        ACall();
        return;
    }
    QEventLoop loop;
    std::thread worker([&] {
        ACall();
        // The queued quit waits in this thread's queue until exec runs, so it is not lost if ACall
        // ends first.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

} // namespace

bool SendErrorReport(QStringList& AHistory, const QStringList& AEventsLog, const QString& AMessage,
    const QString& AMark, const TMailSettings& ASettings)
{
    AppendReportSections(AHistory, AEventsLog, AMessage, AMark);
    const TMailMessage mail { ASettings.Mailbox, ASettings.Recipient, ReportSubject,
        ReportBody(AHistory) };
    TSmtpClient client(ASettings);
    bool sent = false;
    if (ASettings.HasServer())
        RunOffThisThread([&] { sent = client.Send(mail); });
    if (!sent) {
        // The reason logged is the client's last error only when a server was tried.
        GetLogger().Log(nullptr, llWarning,
            "Error report not mailed (%s); handing it to the mail program",
            ASettings.HasServer() ? client.LastError().toStdString()
                                  : std::string("no report server is set up"));
        OpenUrl(ReportMailtoUrl(ASettings.Recipient, AMessage, AMark));
    }
    return sent;
}
