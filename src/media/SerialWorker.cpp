/*
 * Posters append tasks to FWaiting under FLock, and one thread takes them off the front and runs
 * them in order, with the lock released while each task runs. FRoom blocks a poster while the
 * queue is full. FWork wakes the thread once enough tasks wait. FDone tells Finish that the queue
 * is empty and no task is running.
 */
#include "media/SerialWorker.h"

#include <algorithm>

// A limit of 8 wakes the thread at 4 waiting tasks; a limit of 0 or 1 becomes 1 and wakes it for
// every task.
TSerialWorker::TSerialWorker(size_t AMaxWaiting)
    : FMaxWaiting(std::max<size_t>(AMaxWaiting, 1))
    , FWakeAt(std::max<size_t>(FMaxWaiting / 2, 1))
    , FThread([this] { Run(); })
{
}

TSerialWorker::~TSerialWorker()
{
    {
        std::lock_guard guard(FLock);
        FEnding = true;
    }
    FWork.notify_one();
    FThread.join();
}

bool TSerialWorker::HasWork() const
{
    // Below the wake threshold, a pending Finish or the destructor still makes any waiting task
    // worth waking for.
    return FWaiting.size() >= FWakeAt || (!FWaiting.empty() && (FFinishing > 0 || FEnding));
}

void TSerialWorker::Post(std::function<void()> ATask)
{
    std::unique_lock lock(FLock);
    FRoom.wait(lock, [this] { return FWaiting.size() < FMaxWaiting; });
    FWaiting.push_back(std::move(ATask));
    const bool wake = HasWork();
    lock.unlock();
    if (wake)
        FWork.notify_one();
}

void TSerialWorker::Finish()
{
    std::unique_lock lock(FLock);
    ++FFinishing;
    FWork.notify_one();
    FDone.wait(lock, [this] { return FWaiting.empty() && !FRunning; });
    --FFinishing;
}

// Once woken, the thread runs tasks until none waits.
void TSerialWorker::Run()
{
    std::unique_lock lock(FLock);
    for (;;) {
        FWork.wait(lock, [this] { return HasWork() || FEnding; });
        // Woken by FEnding with nothing left to run: the thread ends.
        if (FWaiting.empty())
            return;
        while (!FWaiting.empty()) {
            std::function<void()> task = std::move(FWaiting.front());
            FWaiting.pop_front();
            FRunning = true;
            lock.unlock();
            // A poster blocked on a full queue can take the slot just freed while the task runs.
            FRoom.notify_one();
            task();
            lock.lock();
            FRunning = false;
        }
        FDone.notify_all();
    }
}
