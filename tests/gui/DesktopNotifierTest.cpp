// The end-of-run notification against a notification service of our own on a
// private session bus.
#include "app/DesktopNotifier.h"
#include "FakeNotifications.h"
#include "app/ConversionRun.h"
#include "app/RunFixture.h"
#include "gui/RunNotification.h"
#include "gui/SingleInstance.h"

#include <QEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using notifytest::FakeNotificationService;
using notifytest::PrivateBus;

namespace {

TRunSummary summary(int converted, int failed, bool stopped = false)
{
    TRunSummary result;
    result.Converted = converted;
    result.Failed = failed;
    result.Stopped = stopped;
    return result;
}

// Counts the bus signals an object has handled: each reaches it as one call event,
// so once the count is reached, the object has acted on all of them.
class HandledSignals : public QObject {
public:
    explicit HandledSignals(QObject& target) { target.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++Count;
        return false;
    }
    int Count = 0;
};

} // namespace

TEST(DesktopNotifier, TellsTheRunsResultAndReportsItsActivation)
{
    PrivateBus bus;
    FakeNotificationService service(bus.Connection);
    TDesktopNotifier notifier(bus.Connection);
    HandledSignals handled(notifier);
    bool activated = false;
    QObject::connect(&notifier, &TDesktopNotifier::Activated, [&] { activated = true; });

    notifier.NotifyRunEnded(summary(3, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 1; }, 5000));
    const QList<QVariant> call = service.Calls[0];
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[0].toString(), "Quaverly");
    EXPECT_EQ(call[1].toUInt(), 0u);
    EXPECT_EQ(call[3].toString(), "Conversion finished");
    EXPECT_EQ(call[4].toString(), "3 files converted, 1 failed.");
    EXPECT_TRUE(call[5].toStringList().contains("default"));

    // Another program's notification, and another action of ours, raise nothing.
    const int handledFirst = handled.Count;
    service.Emit("ActionInvoked", 7, "default");
    service.Emit("ActionInvoked", 41, "other");
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled.Count == handledFirst + 2; }, 5000));
    EXPECT_FALSE(activated);
    service.Emit("ActionInvoked", 41, "default");
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated; }, 5000));

    // A later run replaces the notification still shown, and not one already closed.
    notifier.NotifyRunEnded(summary(1, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 2; }, 5000));
    EXPECT_EQ(service.Calls[1][1].toUInt(), 41u);
    // The service's answer (the new id) has reached the notifier.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.findChildren<QObject*>().isEmpty(); }, 5000));
    EXPECT_EQ(service.Calls[1][4].toString(), "1 file converted.");
    const int handledBefore = handled.Count;
    service.Emit("NotificationClosed", 42, 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled.Count == handledBefore + 1; }, 5000));
    notifier.NotifyRunEnded(summary(0, 2, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 3; }, 5000));
    EXPECT_EQ(service.Calls[2][1].toUInt(), 0u);
    EXPECT_EQ(service.Calls[2][3].toString(), "Conversion stopped");
    EXPECT_EQ(service.Calls[2][4].toString(), "0 files converted, 2 failed.");
}

TEST(DesktopNotifier, ADesktopWithoutTheServiceShowsNothingAndGoesOn)
{
    PrivateBus bus;
    TDesktopNotifier notifier(bus.Connection);
    bool activated = false;
    QObject::connect(&notifier, &TDesktopNotifier::Activated, [&] { activated = true; });
    notifier.NotifyRunEnded(summary(2, 0));
    // Answered with an error by the bus itself; nothing is left waiting.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notifier.findChildren<QObject*>().isEmpty(); }, 5000));
    EXPECT_FALSE(activated);
}

class RunNotification : public runtest::RunFixture { };

TEST_F(RunNotification, ARunEndingWhileTheWindowIsInactiveIsAnnouncedAndOnlyThen)
{
    PrivateBus bus;
    FakeNotificationService service(bus.Connection);
    TDesktopNotifier notifier(bus.Connection);
    QWidget window;
    NotifyRunsEndingInBackground(Run, window, notifier);
    testsupport::makeTone(Dir / "tone.wav", 1.0);
    AddItem(Dir / "tone.wav", 1.0);
    testsupport::writeFile(Dir / "broken.mp3", "not a sound at all");
    AddItem(Dir / "broken.mp3", 1.0);

    // The user works in another program.
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 1; }, 5000));
    EXPECT_EQ(service.Calls[0][4].toString(), "1 file converted, 1 failed.");
    window.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.findChildren<QObject*>().isEmpty(); }, 5000));
    service.Emit("ActionInvoked", 41, "default");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }, 5000));

    // The user watches the window: it shows the end itself.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 5000));
    ASSERT_TRUE(RunToEnd());
    // A notification of our own after it: calls reach the service in order, so one
    // sent at the end of the run would come before it.
    notifier.NotifyRunEnded(summary(9, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() >= 2; }, 5000));
    EXPECT_EQ(service.Calls.size(), 2);
    EXPECT_EQ(service.Calls[1][4].toString(), "9 files converted.");
}
