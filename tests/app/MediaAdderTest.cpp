#include "app/MediaAdder.h"
#include "app/QtMainThreadDispatcher.h"
#include "EnsureApplication.h"
#include "media/MainThreadDispatcher.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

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

// A probe that hands a call to the user-interface thread, as a decoder's log line does.
TProbedFile handingOver(const QString& path)
{
    RunInMainThread([] { });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
    probesRun = 0;
    int delivered = 0;
    {
        TMediaAdder adder(nullptr, handingOver);
        QObject::connect(&adder, &TMediaAdder::Probed, [&] { ++delivered; });
        adder.Add({ "/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h" });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    // Probes under way finished; those still queued never started.
    EXPECT_LT(probesRun.load(), 8);
}
