/*
 * Start queues each task under FLock and starts a new thread only while the queued tasks outnumber
 * the idle threads and the cap allows one; otherwise it wakes one idle thread. Each thread loops
 * in Work, taking tasks through NextTask, which keeps the FWaiting and FRunning counts that Start
 * and WaitForDone read.
 */
#include "app/WorkerPool.h"

#include <algorithm>

TWorkerPool::TWorkerPool(int AMaxThreads)
    : FMaxThreads(static_cast<size_t>(std::max(AMaxThreads, 1)))
{
}

TWorkerPool::~TWorkerPool()
{
    {
        // The queue is emptied before FClosing is set, so the woken threads find nothing left to
        // take and end; a task already running finishes before its thread's join returns.
        std::lock_guard lock(FLock);
        FTasks.clear();
        FClosing = true;
    }
    FQueued.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

void TWorkerPool::Start(std::function<void()> ATask)
{
    std::lock_guard lock(FLock);
    FTasks.push_back(std::move(ATask));
    if (FTasks.size() > FWaiting && FThreads.size() < FMaxThreads)
        FThreads.emplace_back(&TWorkerPool::Work, this);
    else
        FQueued.notify_one();
}

void TWorkerPool::Clear()
{
    std::lock_guard lock(FLock);
    FTasks.clear();
    FEnded.notify_all();
}

bool TWorkerPool::WaitForDone(std::chrono::milliseconds ATimeout)
{
    std::unique_lock lock(FLock);
    return FEnded.wait_for(lock, ATimeout, [this] { return FRunning == 0 && FTasks.empty(); });
}

// Worker thread.
void TWorkerPool::Work()
{
    std::unique_lock lock(FLock);
    while (std::function<void()> task = NextTask(lock)) {
        lock.unlock();
        task();
        // The task's captures go before its end is told.
        task = nullptr;
        lock.lock();
        // Counted down only after the task and its captures are gone, so WaitForDone returning
        // true means no task state is left.
        --FRunning;
        FEnded.notify_all();
    }
}

std::function<void()> TWorkerPool::NextTask(std::unique_lock<std::mutex>& ALock)
{
    ++FWaiting;
    FQueued.wait(ALock, [this] { return FClosing || !FTasks.empty(); });
    --FWaiting;
    if (FClosing)
        return {};
    std::function<void()> task = std::move(FTasks.front());
    FTasks.pop_front();
    ++FRunning;
    return task;
}
