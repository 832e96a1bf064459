#pragma once
// A notification service of our own on a private session bus, for the desktop
// notification tests.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace notifytest {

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

} // namespace notifytest
