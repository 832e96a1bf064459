/*
 * Sends the end-of-run message as an asynchronous Notify call to the freedesktop Notifications
 * service on the given bus, and listens on that bus for the service's ActionInvoked and
 * NotificationClosed signals. FShownId links the two: each Notify reply stores the id the service
 * assigned, the next Notify passes it as the id to replace, a click on that id's default action
 * emits Activated, and its closing resets it to 0.
 */
#include "app/DesktopNotifier.h"

#include "app/BuildInfo.h"
#include "app/ConversionRun.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The action a notification server invokes when its body is clicked.
const QString defaultAction = QStringLiteral("default");

// Exactly 1 takes the singular; any other count, 0 included, takes the plural, e.g. 3 gives "3
// files".
QString files(int count)
{
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

} // namespace

TDesktopNotifier::TDesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , FBus(bus)
{
    // These signals arrive for every notification the service shows, so the slots filter them by
    // id.
    FBus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
        SLOT(ActionInvoked(uint, QString)));
    FBus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
        SLOT(NotificationClosed(uint, uint)));
}

// For example, 3 converted and 0 failed gives "3 files converted."; 1 converted and 2 failed gives
// "1 file converted, 2 failed.".
QString TDesktopNotifier::RunEndedText(int converted, int failed)
{
    const QString done = files(converted) + QStringLiteral(" converted");
    return failed == 0 ? done + QLatin1Char('.')
                       : done + QStringLiteral(", %1 failed.").arg(failed);
}

void TDesktopNotifier::NotifyRunEnded(const TRunSummary& summary)
{
    // Arguments follow Notify's order: application name, id to replace, icon, summary, body,
    // actions as key and label pairs, hints, and a timeout, where -1 leaves the timeout to the
    // server.
    QDBusMessage call
        = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QVariantMap hints { { QStringLiteral("desktop-entry"), QString::fromLatin1(AppId) },
        { QStringLiteral("category"), QStringLiteral("transfer.complete") } };
    // Replacing the notification of an earlier run keeps one on screen.
    call << QStringLiteral("Quaverly") << FShownId << QString::fromLatin1(AppId)
         << (summary.Stopped ? QStringLiteral("Conversion stopped")
                             : QStringLiteral("Conversion finished"))
         << RunEndedText(summary.Converted, summary.Failed)
         << QStringList { defaultAction, QStringLiteral("Show Quaverly") } << hints << -1;
    // The watcher is parented to the notifier, so it is freed with the notifier even if no reply
    // ever arrives.
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<uint> reply = *finished;
            // On an error, such as no service on the bus, FShownId keeps its old value.
            if (reply.isError())
                qWarning("No desktop notification: %s", qPrintable(reply.error().message()));
            else
                FShownId = reply.value();
            finished->deleteLater();
        });
}

void TDesktopNotifier::ActionInvoked(uint id, const QString& actionKey)
{
    // Other programs' notifications come through the same signal.
    if (id == FShownId && id != 0 && actionKey == defaultAction)
        emit Activated();
}

void TDesktopNotifier::NotificationClosed(uint id, uint)
{
    // Only the closing of this notifier's own notification clears the id, so the next Notify does
    // not ask to replace one that is gone.
    if (id == FShownId)
        FShownId = 0;
}

// Its meta-object lives here rather than with the layer's others, so that programs that
// never notify (the command line) do not link D-Bus.
#include "moc_DesktopNotifier.cpp"
