/*
 * Reads the report mailing settings from the "Report" group of a QSettings store, one key at a
 * time, each falling back to the struct's own default, and tells whether the configured server
 * could be a real one.
 */
#include "app/MailSettings.h"

#include <QSettings>

namespace {

const QString Group = QStringLiteral("Report");

// Only a value stored as a string is taken; a missing key or a value of another type gives
// ADefault.
QString ReadText(const QSettings& ASettings, const QString& AKey, const QString& ADefault)
{
    const QVariant value = ASettings.value(AKey);
    return value.typeId() == QMetaType::QString ? value.toString() : ADefault;
}

// A value that does not convert to an int, or lies outside AMin..AMax, gives ADefault: a stored
// Port of 0 or 70000 yields the default port.
int ReadNumber(const QSettings& ASettings, const QString& AKey, int ADefault, int AMin, int AMax)
{
    bool ok = false;
    const int value = ASettings.value(AKey).toInt(&ok);
    return ok && value >= AMin && value <= AMax ? value : ADefault;
}

} // namespace

TMailSettings TMailSettings::Load(QSettings& ASettings)
{
    const TMailSettings defaults;
    TMailSettings result;
    ASettings.beginGroup(Group);
    result.Server = ReadText(ASettings, QStringLiteral("Server"), defaults.Server);
    result.Port = ReadNumber(ASettings, QStringLiteral("Port"), defaults.Port, 1, 65535);
    result.Mailbox = ReadText(ASettings, QStringLiteral("Mailbox"), defaults.Mailbox);
    result.Password = ReadText(ASettings, QStringLiteral("Password"), defaults.Password);
    result.Recipient = ReadText(ASettings, QStringLiteral("Recipient"), defaults.Recipient);
    result.CaFile = ReadText(ASettings, QStringLiteral("CaFile"), defaults.CaFile);
    result.TimeoutSeconds
        = ReadNumber(ASettings, QStringLiteral("Timeout"), defaults.TimeoutSeconds, 1, 3600);
    ASettings.endGroup();
    return result;
}

bool TMailSettings::HasServer() const
{
    const QString host = Server.trimmed().toLower();
    if (host.isEmpty())
        return false;
    for (const char* domain :
        { "example", "invalid", "test", "example.com", "example.net", "example.org" }) {
        const QString reserved = QLatin1String(domain);
        // Matches the reserved name itself or any name under it: "mail.quaverly.example" ends in
        // ".example" and is refused, while "myexample.com" does not end in ".example.com" and
        // passes.
        if (host == reserved || host.endsWith(QLatin1Char('.') + reserved))
            return false;
    }
    return true;
}
