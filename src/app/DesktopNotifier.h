#pragma once
// Tells the user through the desktop's notification service (freedesktop
// Notifications over D-Bus) that a conversion run has ended.

#include <QDBusConnection>
#include <QObject>
#include <QString>

struct TRunSummary;

class TDesktopNotifier : public QObject {
    Q_OBJECT

public:
    explicit TDesktopNotifier(
        const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Shows how many files were converted and how many failed, and whether the run
    // was stopped. Returns at once: the call goes out asynchronously, and a desktop
    // without the service simply shows nothing.
    void NotifyRunEnded(const TRunSummary& summary);

    static QString RunEndedText(int converted, int failed);

signals:
    // The user activated the notification: the window should come to front.
    void Activated();

private slots:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection FBus;
    // The id the service gave the last notification shown; 0 when none is shown.
    uint FShownId = 0;
};
