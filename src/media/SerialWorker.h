#pragma once
// A thread of its own that runs the tasks handed to it one after another, in the order
// given: work taken off a job's thread so that both go on at once. At most a few tasks
// wait at a time; one more waits for room, which keeps the memory they hold bounded.
// The thread is woken once half of that many wait (or when Finish or the end asks for
// everything), not for every task: waking a thread costs the poster a system call.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TSerialWorker {
public:
    explicit TSerialWorker(size_t AMaxWaiting);
    // Runs what is still waiting, then ends the thread.
    ~TSerialWorker();
    TSerialWorker(const TSerialWorker&) = delete;
    TSerialWorker& operator=(const TSerialWorker&) = delete;

    void Post(std::function<void()> ATask);
    // Returns once every task posted so far has run; what they wrote is then seen.
    void Finish();

private:
    void Run();
    // Whether the thread should take the next task (called with FLock held).
    bool HasWork() const;

    const size_t FMaxWaiting;
    const size_t FWakeAt;
    std::mutex FLock; // guards the fields below
    std::condition_variable FWork; // the thread waits for tasks
    std::condition_variable FRoom; // a poster waits for room
    std::condition_variable FDone; // Finish waits for the last task to have run
    std::deque<std::function<void()>> FWaiting;
    bool FRunning = false; // a task is being run
    int FFinishing = 0; // callers of Finish waiting
    bool FEnding = false;
    std::thread FThread; // last: started once the fields above exist
};
