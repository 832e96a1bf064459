#pragma once
// Worker threads that run queued tasks in the order they were queued, at most a fixed
// number at a time. Tasks reach the threads under a std::mutex, so that the thread
// sanitizer sees each hand-over: QThreadPool hands them over under locks it cannot see
// (Qt is not built with it) and its reports would hide real races. Threads start as
// the tasks need them and last as long as the pool.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
public:
    explicit TWorkerPool(int AMaxThreads);
    // Drops the tasks not started yet and waits for those under way.
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    void Start(std::function<void()> ATask);
    // Drops the tasks not started yet; those under way go on.
    void Clear();
    // Waits up to ATimeout until no task runs or waits; true when none does.
    bool WaitForDone(std::chrono::milliseconds ATimeout);

private:
    void Work();
    // Blocks until a task is queued (returned, and counted as running) or the pool ends
    // (an empty function).
    std::function<void()> NextTask(std::unique_lock<std::mutex>& ALock);

    const size_t FMaxThreads;
    // Everything below is guarded by FLock.
    std::mutex FLock;
    std::condition_variable FQueued; // a task was queued, or the pool ends
    std::condition_variable FEnded; // a task has ended
    std::deque<std::function<void()>> FTasks;
    std::vector<std::thread> FThreads;
    size_t FWaiting = 0; // threads waiting for a task
    int FRunning = 0;
    bool FClosing = false;
};
