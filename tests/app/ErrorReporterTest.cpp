/*
 * Checks how SendErrorReport delivers a report built from the action history, the events log, the
 * last error message and a code line mark. Each test points TMailSettings at a local port from the
 * report fixtures: LocalSmtpServer keeps every mail it accepted, read back by a 1-based index as a
 * JSON object of what it decoded, while the urls of RecordedUrls show whether the report went out
 * as a mailto URL instead. SendErrorReport appends its sections to the history it is given, so a
 * later report carries the earlier one's text. The last test loads TMailSettings from an INI
 * store, where missing or unusable values keep the defaults.
 */
#include "ReportFixtures.h"

#include "app/ErrorReporter.h"
#include "app/MailSettings.h"
#include "app/ReportTexts.h"

#include <QJsonArray>
#include <QSettings>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Only the server, port and timeout are set; Mailbox, Recipient and Password keep their defaults,
// which is what the tests compare the received envelope and login against.
TMailSettings settingsFor(int port)
{
    TMailSettings settings;
    settings.Server = QStringLiteral("127.0.0.1");
    settings.Port = port;
    settings.TimeoutSeconds = 10;
    return settings;
}

// Joins with CR LF, the line end receivedBody normalises every line to, so an expected text
// compares exactly.
QString lines(const QStringList& list)
{
    return list.join(QStringLiteral("\r\n"));
}

// The body as the receiving side decoded it, with its line ends as sent.
QString receivedBody(const QJsonObject& message)
{
    // Turning CR LF into LF first and then every LF into CR LF gives one CR LF per line whether
    // the receiver kept bare LFs or not; without the first step a CR LF would become CR CR LF.
    // trimmed then drops the final line end.
    return message[QStringLiteral("body")]
        .toString()
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace('\n', QStringLiteral("\r\n"))
        .trimmed();
}

// Two reports in a row: the history keeps the first report's sections, so the second body starts
// with the whole first report, then the later line and its own sections.
TEST(ErrorReporter, ReportsArriveWholeAndLaterOnesCarryEarlierSections)
{
    LocalSmtpServer server;
    RecordedUrls desktop;
    const TMailSettings settings = settingsFor(server.port());
    // Non-ASCII text in the history and the message shows that the mail's text encoding survives
    // the trip.
    QStringList history { HistoryHeader, QStringLiteral("#12.5: Opened «Grüße.mp3»") };
    const QStringList events { QStringLiteral("10:00:01-> Conversion started."),
        QStringLiteral("10:00:02-> Failed & stopped") };

    ASSERT_TRUE(SendErrorReport(history, events, QStringLiteral("Cannot set output file: ä"),
        QStringLiteral("CLM_SetOutputFile"), settings));
    // Copied after the first send, when SendErrorReport has already appended its sections to the
    // history.
    const QStringList first = history;
    history << QStringLiteral("#12.3: later line");
    ASSERT_TRUE(SendErrorReport(
        history, {}, QStringLiteral("Second"), QStringLiteral("CLM_Terminate"), settings));

    ASSERT_EQ(server.count(), 2);
    // A delivered mail opens no mailto URL.
    EXPECT_TRUE(desktop.urls.empty());
    const QJsonObject mail = server.message(1);
    EXPECT_EQ(
        mail[QStringLiteral("subject")].toString(), QStringLiteral("ERROR REPORT | Quaverly"));
    EXPECT_EQ(mail[QStringLiteral("mail_from")].toString(), settings.Mailbox);
    EXPECT_EQ(mail[QStringLiteral("from")].toString(), settings.Mailbox);
    EXPECT_EQ(mail[QStringLiteral("to")].toString(), settings.Recipient);
    EXPECT_EQ(mail[QStringLiteral("rcpt_tos")].toArray(), QJsonArray { settings.Recipient });
    // Sections are divided by a line of 25 hyphens.
    const QString separator(25, '-');
    EXPECT_EQ(receivedBody(mail),
        lines({ HistoryHeader, QStringLiteral("#12.5: Opened «Grüße.mp3»"), separator,
            QStringLiteral("ACTION HISTORY:"), events[0], events[1], separator,
            QStringLiteral("LAST ERROR MESSAGE: Cannot set output file: ä"),
            QStringLiteral("CODE LINE MARK: CLM_SetOutputFile") }));
    // An empty events log leaves the heading directly above the separator.
    EXPECT_EQ(receivedBody(server.message(2)),
        lines(first
            + QStringList { QStringLiteral("#12.3: later line"), separator,
                QStringLiteral("ACTION HISTORY:"), separator,
                QStringLiteral("LAST ERROR MESSAGE: Second"),
                QStringLiteral("CODE LINE MARK: CLM_Terminate") }));
}

// The server offers STARTTLS with a certificate that is only accepted once CaFile names its
// authority.
TEST(ErrorReporter, StartTlsIsUsedWhenOfferedAndAnUntrustedServerGetsNoCredentials)
{
    LocalSmtpServer server(true);
    RecordedUrls desktop;
    TMailSettings settings = settingsFor(server.port());
    QStringList history { HistoryHeader };

    // Without trusting the test's certificate the exchange stops before logging in.
    EXPECT_FALSE(
        SendErrorReport(history, {}, QStringLiteral("m"), QStringLiteral("CLM_A"), settings));
    EXPECT_EQ(server.count(), 0);
    // The failed send falls back to exactly one mailto URL.
    EXPECT_EQ(desktop.urls.size(), 1u);

    // Trusting the server's CA file lets the upgraded connection carry the login and the default
    // password.
    settings.CaFile = server.caFile();
    ASSERT_TRUE(
        SendErrorReport(history, {}, QStringLiteral("m"), QStringLiteral("CLM_B"), settings));
    ASSERT_EQ(server.count(), 1);
    const QJsonObject mail = server.message(1);
    EXPECT_TRUE(mail[QStringLiteral("tls")].toBool());
    EXPECT_EQ(mail[QStringLiteral("login")].toString(), settings.Mailbox);
    EXPECT_EQ(mail[QStringLiteral("password")].toString(), QStringLiteral("kandrowe"));
    EXPECT_TRUE(receivedBody(mail).endsWith(QStringLiteral("CODE LINE MARK: CLM_B")));
}

TEST(ErrorReporter, UnreachableServerOpensThePercentEncodedMailtoInstead)
{
    RecordedUrls desktop;
    // The message holds characters with a meaning in a query (&, =, #, %, +), a line break and
    // non-ASCII text, so the decoded body shows that each was percent-encoded.
    const QString message = QStringLiteral("Error open file: a&b=c #1 50%\nline two «ü» + end");
    struct Case {
        const char* name;
        bool listening;
    };
    // Two ways to be unreachable: no listener, so the connection is refused, and a listener that
    // never answers, which only the one-second timeout ends.
    for (const Case c : { Case { "refused", false }, Case { "silent", true } }) {
        SilentPort port(c.listening);
        TMailSettings settings = settingsFor(port.port());
        settings.TimeoutSeconds = 1;
        QStringList history { HistoryHeader };
        desktop.urls.clear();
        EXPECT_FALSE(
            SendErrorReport(history, {}, message, QStringLiteral("CLM_FFPlayer2Open"), settings))
            << c.name;
        // The sections stay in the history even though the mail did not go out.
        EXPECT_EQ(history.last(), QStringLiteral("CODE LINE MARK: CLM_FFPlayer2Open"));

        ASSERT_EQ(desktop.urls.size(), 1u) << c.name;
        const QUrl url = desktop.urls[0];
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(), settings.Recipient);
        const QUrlQuery query(url);
        // Only subject and body: an unencoded & in the message would have split off a further
        // item.
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
            QStringLiteral("ERROR REPORT | Quaverly"));
        // The mailto body is short: the message, the code line mark in a compact form and a prompt
        // for the user's own comment, not the history.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
            message
                + QStringLiteral(" ;CODE LINE MARK:CLM_FFPlayer2Open;  YOUR COMMENT (DETAILS):"));
    }
}

// The defaults name reserved domains, and HasServer counts such a server as none, so a report with
// the default settings ends as a mailto URL to the default recipient.
TEST(ErrorReporter, DefaultSettingsNameReservedDomainsAndHandTheReportToTheMailProgram)
{
    const TMailSettings defaults;
    for (const QString& address : { defaults.Server, defaults.Mailbox, defaults.Recipient })
        EXPECT_TRUE(address.endsWith(".example") || address.endsWith(".invalid"))
            << address.toStdString();

    RecordedUrls desktop;
    QStringList history { HistoryHeader };
    EXPECT_FALSE(SendErrorReport(history, {}, "Disk full", "CLM_Terminate", defaults));
    ASSERT_EQ(desktop.urls.size(), 1u);
    EXPECT_EQ(desktop.urls[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(desktop.urls[0].path(), defaults.Recipient);

    // From the cases: names ending in .example or .invalid in any letter case, the example.org
    // domain, a bare example label and an empty name count as no server; a loopback address, or a
    // domain where example is only part of a label, is used.
    struct Case {
        const char* server;
        bool used;
    } cases[] = { { "mail.quaverly.example", false }, { "SMTP.Reports.INVALID", false },
        { "smtp.example.org", false }, { "example", false }, { "", false }, { "127.0.0.1", true },
        { "mail.example-isp.net", true }, { "smtp.gmx.net", true } };
    for (const Case& c : cases) {
        TMailSettings settings;
        settings.Server = QLatin1String(c.server);
        EXPECT_EQ(settings.HasServer(), c.used) << c.server;
    }
}

// Load reads the Report group; a value that does not convert, or a negative timeout, keeps the
// default.
TEST(MailSettings, StoredValuesOverrideDefaultsAndBadOnesFallBack)
{
    testsupport::TempDir dir;
    QSettings store(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    const TMailSettings defaults = TMailSettings::Load(store);
    EXPECT_EQ(defaults.Port, 26);
    EXPECT_EQ(defaults.Password, QStringLiteral("kandrowe"));
    EXPECT_FALSE(defaults.Server.isEmpty());
    EXPECT_FALSE(defaults.Mailbox.isEmpty());
    EXPECT_FALSE(defaults.Recipient.isEmpty());

    store.setValue(QStringLiteral("Report/Server"), QStringLiteral("smtp.example.org"));
    store.setValue(QStringLiteral("Report/Port"), QStringLiteral("587"));
    store.setValue(QStringLiteral("Report/Timeout"), QStringLiteral("-3"));
    // A list where a single address is expected is rejected as well.
    store.setValue(QStringLiteral("Report/Recipient"), QStringList { "a", "b" });
    store.sync();
    // Read back through a new QSettings so the values come from the synced file.
    QSettings reread(store.fileName(), QSettings::IniFormat);
    const TMailSettings loaded = TMailSettings::Load(reread);
    EXPECT_EQ(loaded.Server, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(loaded.Port, 587);
    EXPECT_EQ(loaded.TimeoutSeconds, defaults.TimeoutSeconds);
    EXPECT_EQ(loaded.Recipient, defaults.Recipient);
    EXPECT_EQ(loaded.Mailbox, defaults.Mailbox);

    store.setValue(QStringLiteral("Report/Port"), QStringLiteral("many"));
    // An unparsable port falls back to the default of 26.
    EXPECT_EQ(TMailSettings::Load(store).Port, 26);
}

} // namespace
