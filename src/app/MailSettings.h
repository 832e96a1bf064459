#pragma once

#include <QString>

class QSettings;

// Where error reports are mailed. Every value lives in the settings store under the
// "Report" group, so a maker can move the report mailbox without a new build; a missing
// value or one of the wrong type falls back to its default.
//
// Reports carry file names and the action history, so the defaults name nobody's real
// mailbox: they lie under reserved domains, and a report to such a server goes to the
// user's mail program instead.
struct TMailSettings {
    QString Server = QStringLiteral("mail.quaverly.example");
    int Port = 26;
    // The report mailbox: user name for logging in and the sender address.
    QString Mailbox = QStringLiteral("reports@quaverly.example");
    QString Password = QStringLiteral("kandrowe");
    QString Recipient = QStringLiteral("support@quaverly.example");
    // Certificate authorities trusted for STARTTLS in addition to the system's; empty
    // means the system's alone.
    QString CaFile;
    int TimeoutSeconds = 30;

    static TMailSettings Load(QSettings& ASettings);
    // False while the server is unset or a name under a reserved domain, which no
    // one can run a server for.
    bool HasServer() const;
};
