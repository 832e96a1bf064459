// A second start hands its files to the running instance over the local socket.
#include "gui/SingleInstance.h"
#include "FreshSettings.h"
#include "gui/MainForm.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <future>

namespace fs = std::filesystem;

namespace {

// The later start runs on its own thread, as it would in its own process, while this
// thread serves the running instance's socket.
TInstanceRole startLater(const QString& name, const QStringList& files, int timeoutMs = 5000)
{
    // The lambda refers to the arguments by reference, which holds because get() is called before
    // they go out of scope.
    auto later = std::async(
        std::launch::async, [&] { return TSingleInstance(name, timeoutMs).Start(files); });
    // qWaitFor runs this thread's event loop while it polls, so the running instance can accept
    // and read the connection; calling get() at once would block that loop.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        20000));
    return later.get();
}

QString socketIn(const testsupport::TempDir& dir)
{
    // A path inside each test's own temporary folder, so tests never share a socket.
    return QString::fromStdString((dir / "instance").string());
}

} // namespace

TEST(SingleInstance, ALaterStartHandsItsFilesOverAndTheWindowComesToFront)
{
    testsupport::TempDir dir;
    TSingleInstance running(socketIn(dir));
    // With nothing listening yet, Start makes this instance the primary one.
    ASSERT_EQ(running.Start({}), TInstanceRole::irPrimary);
    QWidget window;
    // Minimized so the test can see BringToFront restore the window.
    window.showMinimized();
    QObject::connect(
        &running, &TSingleInstance::FilesReceived, &window, [&window] { BringToFront(window); });
    QSignalSpy received(&running, &TSingleInstance::FilesReceived);

    // Relative names are made absolute against the later start's own folder.
    const QStringList files { "/music/Ünïcode, \"quoted\" & spaced.flac", "relative/song.mp3",
        "/music/line\nbreak.ogg" };
    EXPECT_EQ(startLater(socketIn(dir), files), TInstanceRole::irHandedOver);
    ASSERT_EQ(received.size(), 1);
    // The later start runs in this process, so the current folder it resolves against is this
    // test's own.
    EXPECT_EQ(received[0][0].toStringList(),
        QStringList({ files[0], QDir::current().absoluteFilePath("relative/song.mp3"), files[2] }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());

    // A start without files still reaches the window; a second hand-over works as well.
    EXPECT_EQ(startLater(socketIn(dir), {}), TInstanceRole::irHandedOver);
    ASSERT_EQ(received.size(), 2);
    // An empty start still emits the signal, with an empty list.
    EXPECT_TRUE(received[1][0].toStringList().isEmpty());
}

TEST(SingleInstance, ASocketLeftByAnInstanceThatDiedDoesNotBlockTheNextStart)
{
    testsupport::TempDir dir;
    // A plain file stands where the socket belongs, as a dead instance would leave it.
    testsupport::writeFile(dir / "instance", "");
    TSingleInstance next(socketIn(dir));
    EXPECT_EQ(next.Start({ "/a.mp3" }), TInstanceRole::irPrimary);
    // The spy is attached after Start, so it counts only files handed over later, not the
    // primary's own.
    QSignalSpy received(&next, &TSingleInstance::FilesReceived);
    EXPECT_EQ(startLater(socketIn(dir), { "/b.mp3" }), TInstanceRole::irHandedOver);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][0].toStringList(), QStringList { "/b.mp3" });
}

TEST(SingleInstance, GarbageOnTheSocketIsDroppedAndTheServerGoesOn)
{
    testsupport::TempDir dir;
    // A 500 ms timeout lets the server give up on the incomplete request quickly.
    TSingleInstance running(socketIn(dir), 500);
    ASSERT_EQ(running.Start({}), TInstanceRole::irPrimary);
    QSignalSpy received(&running, &TSingleInstance::FilesReceived);

    // A length far beyond any list of paths, and a request that never completes.
    for (const QByteArray& junk :
        { QByteArray("\xff\xff\xff\xf0 many paths", 15), QByteArray("\0\0\1\0/half", 9) }) {
        QLocalSocket socket;
        socket.connectToServer(socketIn(dir));
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(junk);
        socket.flush();
        // The server must close each bad connection on its own; the test only waits for it.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
    }
    EXPECT_EQ(received.size(), 0);
    // After both bad requests, a well-formed hand-over still succeeds.
    EXPECT_EQ(startLater(socketIn(dir), { "/c.mp3" }), TInstanceRole::irHandedOver);
    EXPECT_EQ(received.size(), 1);
}

TEST(SingleInstance, AnInstanceThatDoesNotAnswerLetsTheLaterStartOpenItsOwnWindow)
{
    testsupport::TempDir dir;
    // Listens, but its thread never serves the socket.
    QLocalServer frozen;
    ASSERT_TRUE(frozen.listen(socketIn(dir)));
    auto later = std::async(std::launch::async,
        [&] { return TSingleInstance(socketIn(dir), 300).Start({ "/d.mp3" }); });
    // irAlone means neither primary nor handed over: the later start opens its own window.
    EXPECT_EQ(later.get(), TInstanceRole::irAlone);
}

TEST(SingleInstance, HandedOverFilesJoinTheRunningWindowsList)
{
    // A plain TEST, so fresh settings come from a local object.
    FreshSettings settings;
    testsupport::TempDir dir;
    testsupport::makeTone(dir / "tone.wav", 1.0);
    TMainForm window;
    TSingleInstance running(socketIn(dir));
    ASSERT_EQ(running.Start({}), TInstanceRole::irPrimary);
    // ServeWindow links the running instance to the window; the test checks the file joins the
    // list and the window is restored.
    ServeWindow(running, window);
    window.showMinimized();

    EXPECT_EQ(startLater(socketIn(dir), { q(dir / "tone.wav") }), TInstanceRole::irHandedOver);
    // Adding files is asynchronous, so the count is polled.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.State.AudioFiles.Count() == 1 && !window.AddingFiles(); }, 20000));
    EXPECT_EQ(window.State.AudioFiles[0].Source, q(dir / "tone.wav"));
    EXPECT_FALSE(window.isMinimized());
}

TEST(SingleInstance, TheDesktopsTokensOfALaterStartReachTheRunningWindow)
{
    testsupport::TempDir dir;
    TSingleInstance running(socketIn(dir));
    ASSERT_EQ(running.Start({}), TInstanceRole::irPrimary);
    QWidget window;
    QObject::connect(&running, &TSingleInstance::FilesReceived, &window,
        [&window](const QStringList&, const QByteArray& token) { BringToFront(window, token); });
    QSignalSpy received(&running, &TSingleInstance::FilesReceived);
    // Cleared first so the check below sees only what the hand-over set.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    auto later = std::async(std::launch::async, [&] {
        // Besides its files, the later start passes a token and an id, which arrive as the
        // signal's second and third arguments.
        return TSingleInstance(socketIn(dir)).Start({ "/a.mp3" }, "token-42", "id-7_TIME9");
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        20000));
    EXPECT_EQ(later.get(), TInstanceRole::irHandedOver);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][0].toStringList(), QStringList({ "/a.mp3" }));
    EXPECT_EQ(received[0][1].toByteArray(), "token-42");
    EXPECT_EQ(received[0][2].toByteArray(), "id-7_TIME9");
    // Where Qt's Wayland activation of the window looks for it.
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), "token-42");
    // Cleared again so later tests do not inherit the token.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}
