#include "UiThreadStandIn.h"

#include "media/MainThreadDispatcher.h"
#include "media/ManualResetEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>

TEST(MainThreadDispatcher, WithoutDispatcherCallsRunOnTheCallingThread)
{
    // Written by the worker and read only after join, and join orders the two accesses.
    std::thread::id ranOn;
    std::thread worker([&] { RunInMainThread([&] { ranOn = std::this_thread::get_id(); }); });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(ranOn, workerId);
}

TEST(MainThreadDispatcher, WorkerCallRunsOnUiThreadWhileItWaits)
{
    UiThreadStandIn ui;
    TManualResetEvent finished;
    std::thread::id ranOn;
    bool returnedAfterCall = false;
    std::thread worker([&] {
        bool ran = false;
        RunInMainThread([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
        // ran is set inside the handed-over call, so true here means RunInMainThread returned only
        // after that call finished.
        returnedAfterCall = ran;
        finished.Set();
    });
    finished.Wait(); // serves the hand-over; a plain wait would never end
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(returnedAfterCall);
}

TEST(MainThreadDispatcher, ExceptionOfHandedCallReachesTheCaller)
{
    UiThreadStandIn ui;
    TManualResetEvent finished;
    std::string caught;
    std::thread worker([&] {
        try {
            // The throw happens on the UI thread, but the test expects it to be caught on the
            // worker.
            RunInMainThread([] { throw std::runtime_error("handler failed"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
        finished.Set();
    });
    finished.Wait();
    worker.join();
    EXPECT_EQ(caught, "handler failed");
}

TEST(MainThreadDispatcher, CallsFromManyWorkersAreAllServed)
{
    UiThreadStandIn ui;
    constexpr int workers = 4, callsEach = 50;
    int served = 0; // touched only on the UI thread
    std::atomic<int> done = 0;
    TManualResetEvent allDone;
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([&] {
            for (int call = 0; call < callsEach; ++call)
                RunInMainThread([&] { ++served; });
            // The pre-increment result tells exactly one worker that it is the last: with 4
            // workers, the one that raises done to 4 sets allDone.
            if (++done == workers)
                allDone.Set();
        });
    allDone.Wait();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(served, workers * callsEach);
}

// A stand-in that opens a latch once a worker's call waits in the queue.
class PostLatch : public UiThreadStandIn {
public:
    void Post() override
    {
        // exchange lets only the first Post count the latch down; a second count_down on a latch
        // of 1 would push it below zero.
        if (!m_posted.exchange(true))
            m_queued.count_down();
    }
    void WaitQueued() { m_queued.wait(); }

private:
    std::atomic<bool> m_posted = false;
    std::latch m_queued { 1 };
};

TEST(MainThreadDispatcher, RemovingTheDispatcherRunsWhatIsPending)
{
    std::thread::id ranOn;
    std::promise<void> returned;
    std::thread worker;
    {
        PostLatch ui;
        worker = std::thread([&] {
            RunInMainThread([&] { ranOn = std::this_thread::get_id(); });
            returned.set_value();
        });
        ui.WaitQueued(); // a plain wait: nothing is served here
    } // the worker waits for the UI thread right now
    // Waits at most ten seconds for the worker, so a worker left stuck fails the test instead of
    // hanging it.
    const bool returnedAtOnce
        = returned.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returnedAtOnce)
        ServeMainThreadCalls(); // frees the worker so that the test can end
    worker.join();
    EXPECT_TRUE(returnedAtOnce);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ManualResetEvent, StaysSetUntilResetAndTimesOut)
{
    TManualResetEvent event;
    // A new event is unset, so a 1 ms wait times out and returns false.
    EXPECT_FALSE(event.WaitFor(std::chrono::milliseconds(1)));
    event.Set();
    EXPECT_TRUE(event.WaitFor(std::chrono::milliseconds(1)));
    // Once set, the event stays set, so Wait returns at once instead of blocking.
    event.Wait();
    event.Reset();
    EXPECT_FALSE(event.IsSet());
}
