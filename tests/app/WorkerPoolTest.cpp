#include "app/WorkerPool.h"

#include "media/ManualResetEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// A pool whose tasks hold their thread until the gate opens. They count how many have
// started and how many ran at once; Awaited is set once AAwaited of them have started.
class TGatedPool {
public:
    TGatedPool(int AThreads, int AAwaited)
        : FAwaited(AAwaited)
        , FPool(AThreads)
    {
    }
    // A test that failed while tasks wait still ends.
    ~TGatedPool() { Gate.Set(); }

    void Start(int ACount)
    {
        for (int i = 0; i < ACount; ++i)
            FPool.Start([this] { Task(); });
    }
    TWorkerPool& Pool() { return FPool; }
    int Started()
    {
        std::lock_guard lock(FLock);
        return FStarted;
    }
    int MostAtOnce()
    {
        std::lock_guard lock(FLock);
        return FMostAtOnce;
    }

    TManualResetEvent Gate;
    TManualResetEvent Awaited;

private:
    void Task()
    {
        {
            std::lock_guard lock(FLock);
            FMostAtOnce = std::max(FMostAtOnce, ++FRunning);
            if (++FStarted == FAwaited)
                Awaited.Set();
        }
        Gate.Wait();
        std::lock_guard lock(FLock);
        --FRunning;
    }

    const int FAwaited;
    std::mutex FLock;
    int FStarted = 0;
    int FRunning = 0;
    int FMostAtOnce = 0;
    // Last, so that its threads end before what their tasks use.
    TWorkerPool FPool;
};

} // namespace

TEST(WorkerPool, RunsEveryTaskWithAtMostItsThreadsAtOnce)
{
    TGatedPool gated(2, 2);
    gated.Start(6);
    ASSERT_TRUE(gated.Awaited.WaitFor(10s));
    EXPECT_FALSE(gated.Pool().WaitForDone(0ms));
    gated.Gate.Set();
    ASSERT_TRUE(gated.Pool().WaitForDone(10s));
    EXPECT_EQ(gated.Started(), 6);
    EXPECT_EQ(gated.MostAtOnce(), 2);
}

TEST(WorkerPool, ClearDropsTheTasksNotStartedAndThePoolGoesOn)
{
    TGatedPool gated(1, 1);
    gated.Start(3);
    ASSERT_TRUE(gated.Awaited.WaitFor(10s));
    gated.Pool().Clear();
    gated.Gate.Set();
    ASSERT_TRUE(gated.Pool().WaitForDone(10s));
    EXPECT_EQ(gated.Started(), 1);

    gated.Start(1);
    ASSERT_TRUE(gated.Pool().WaitForDone(10s));
    EXPECT_EQ(gated.Started(), 2);
}
