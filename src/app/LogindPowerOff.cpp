// logind's power-off, in a file of its own so that programs that never install it (the
// command line) do not link D-Bus.

#include "app/PowerOff.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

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
