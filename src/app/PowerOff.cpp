#include "app/PowerOff.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

namespace {

TPowerOff& Installed()
{
    static TPowerOff powerOff;
    return powerOff;
}

} // namespace

TPowerOff SetPowerOff(TPowerOff APowerOff)
{
    return std::exchange(Installed(), std::move(APowerOff));
}

bool PowerOffComputer(QString& AError)
{
    if (!Installed()) {
        AError = QStringLiteral("no way to power off is installed");
        return false;
    }
    return Installed()(AError);
}

bool LogindPowerOff(QString& AError)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        AError = bus.lastError().message();
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PowerOff"));
    call << true; // interactive: polkit may ask the user
    // The window keeps being drawn while logind (and polkit) answer.
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        AError = reply.errorMessage();
        return false;
    }
    return true;
}
