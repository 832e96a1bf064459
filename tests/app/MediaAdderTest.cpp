#include "app/MediaAdder.h"
#include "CoreApplication.h"
#include "app/QtMainThreadDispatcher.h"
#include "media/MainThreadDispatcher.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> probesRun = 0;

// Earlier files take longer, so that the workers finish them last; file 2 is refused.
TProbedFile slowerFirst(const QString& path)
{
    const int number = QFileInfo(path).fileName().toInt();
    std::this_thread::sleep_for(std::chrono::milliseconds((6 - number) * 15));
    ++probesRun;
    TProbedFile file;
    file.Item.Source = path;
    file.Loaded = number != 2;
    return file;
}

std::atomic<int> probesStarted = 0;

// A probe that hands a call to the user-interface thread, as a decoder's log line does.
TProbedFile handingOver(const QString& path)
{
    ++probesStarted;
    RunInMainThread([] {});
    ++probesRun;
    TProbedFile file;
    file.Item.Source = path;
    return file;
}

bool waitFor(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

} // namespace

TEST(MediaAdder, HandsResultsBackInTheGivenOrderAcrossBatches)
{
    EnsureApplication();
    TMediaAdder adder(nullptr, slowerFirst);
    QStringList seen;
    QList<bool> loaded;
    int finished = 0;
    QObject::connect(&adder, &TMediaAdder::Probed, [&](const TProbedFile& file) {
        seen << file.Path();
        loaded << file.Loaded;
    });
    QObject::connect(&adder, &TMediaAdder::Finished, [&] { ++finished; });
    adder.Add({ "/m/0", "/m/1", "/m/2" });
    adder.Add({ "/m/3", "/m/4" });
    EXPECT_TRUE(adder.Busy());
    ASSERT_TRUE(waitFor([&] { return finished > 0; }));
    EXPECT_EQ(seen, QStringList({ "/m/0", "/m/1", "/m/2", "/m/3", "/m/4" }));
    EXPECT_EQ(loaded, QList<bool>({ true, true, false, true, true }));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(adder.Busy());

    // The adder serves later batches too.
    adder.Add({ "/m/5" });
    ASSERT_TRUE(waitFor([&] { return finished == 2; }));
    EXPECT_EQ(seen.last(), "/m/5");
}

TEST(MediaAdder, DestroyedWhileProbingServesHandOversAndDeliversNothing)
{
    EnsureApplication();
    TQtMainThreadDispatcher dispatcher;
    probesStarted = 0;
    probesRun = 0;
    // More files than workers on any machine: every worker holds one in its hand-over,
    // which nothing serves before the adder goes, and the rest wait in the queue.
    const int files = 2 * std::max(2, QThread::idealThreadCount()) + 2;
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths << QStringLiteral("/f/%1").arg(i);
    int delivered = 0;
    {
        TMediaAdder adder(nullptr, handingOver);
        QObject::connect(&adder, &TMediaAdder::Probed, [&] { ++delivered; });
        adder.Add(paths);
        const QDeadlineTimer deadline(10000);
        while (probesStarted == 0 && !deadline.hasExpired())
            std::this_thread::yield();
        ASSERT_GT(probesStarted.load(), 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    // Probes under way finished; those still queued never started.
    EXPECT_EQ(probesRun.load(), probesStarted.load());
    EXPECT_LT(probesStarted.load(), files);
}
