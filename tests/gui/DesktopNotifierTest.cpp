// The end-of-run notification against a notification service of our own on a
// private session bus.
#include "app/DesktopNotifier.h"
#include "gui/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString busName = "private session bus";

// A dbus-daemon of its own, gone with the test.
class PrivateBus {
public:
    PrivateBus()
    {
        FDaemon.start("dbus-daemon", { "--session", "--nofork", "--print-address" });
        EXPECT_TRUE(FDaemon.waitForReadyRead(10000));
        Connection = QDBusConnection::connectToBus(
            QString::fromUtf8(FDaemon.readLine()).trimmed(), busName);
        EXPECT_TRUE(Connection.isConnected());
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(busName);
        FDaemon.kill();
        FDaemon.waitForFinished();
    }
    QDBusConnection Connection { busName };

private:
    QProcess FDaemon;
};

// Records every Notify call and answers with growing ids; can invoke actions.
class FakeNotificationService : public QDBusVirtualObject {
public:
    explicit FakeNotificationService(QDBusConnection bus)
        : FBus(bus)
    {
        EXPECT_TRUE(FBus.registerVirtualObject("/org/freedesktop/Notifications", this));
        EXPECT_TRUE(FBus.registerService("org.freedesktop.Notifications"));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != "Notify")
            return false;
        Calls.append(message.arguments());
        connection.send(message.createReply(QVariant::fromValue(++FLastId)));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    void Emit(const QString& signal, uint id, const QVariant& detail)
    {
        QDBusMessage message = QDBusMessage::createSignal(
            "/org/freedesktop/Notifications", "org.freedesktop.Notifications", signal);
        message << id << detail;
        FBus.send(message);
    }

    QList<QList<QVariant>> Calls;

private:
    QDBusConnection FBus;
    uint FLastId = 40;
};

} // namespace

TEST(DesktopNotifier, TellsTheRunsResultAndActivationRaisesTheWindow)
{
    PrivateBus bus;
    FakeNotificationService service(bus.Connection);
    TDesktopNotifier notifier(bus.Connection);
    QWidget window;
    window.showMinimized();
    QObject::connect(
        &notifier, &TDesktopNotifier::Activated, &window, [&window] { BringToFront(window); });

    notifier.NotifyRunEnded(3, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 1; }, 5000));
    const QList<QVariant> call = service.Calls[0];
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[0].toString(), "Quaverly");
    EXPECT_EQ(call[1].toUInt(), 0u);
    EXPECT_EQ(call[3].toString(), "Conversion finished");
    EXPECT_EQ(call[4].toString(), "3 files converted, 1 failed.");
    EXPECT_TRUE(call[5].toStringList().contains("default"));

    // Another program's notification, and another action of ours, raise nothing.
    service.Emit("ActionInvoked", 7, "default");
    QTest::qWait(200);
    EXPECT_TRUE(window.isMinimized());
    service.Emit("ActionInvoked", 41, "default");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }, 5000));

    // A later run replaces the notification still shown, and not one already closed.
    notifier.NotifyRunEnded(1, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 2; }, 5000));
    EXPECT_EQ(service.Calls[1][1].toUInt(), 41u);
    // The service's answer (the new id) has reached the notifier.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.findChildren<QObject*>().isEmpty(); }, 5000));
    EXPECT_EQ(service.Calls[1][4].toString(), "1 file converted.");
    service.Emit("NotificationClosed", 42, 2u);
    QTest::qWait(200);
    notifier.NotifyRunEnded(0, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 3; }, 5000));
    EXPECT_EQ(service.Calls[2][1].toUInt(), 0u);
    EXPECT_EQ(service.Calls[2][4].toString(), "0 files converted, 2 failed.");
}

TEST(DesktopNotifier, ADesktopWithoutTheServiceShowsNothingAndGoesOn)
{
    PrivateBus bus;
    TDesktopNotifier notifier(bus.Connection);
    bool activated = false;
    QObject::connect(&notifier, &TDesktopNotifier::Activated, [&] { activated = true; });
    notifier.NotifyRunEnded(2, 0);
    // Answered with an error by the bus itself; nothing is left waiting.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notifier.findChildren<QObject*>().isEmpty(); }, 5000));
    EXPECT_FALSE(activated);
}
