/*
 * Routes calls from worker threads to the installed dispatcher's UI thread through two queues
 * under one mutex. RunInMainThread puts a TPendingCall held on its own stack into Queue and sleeps
 * on CallDone until ServeMainThreadCalls has run it and set Done. PostToMainThread moves its call
 * into Posted and returns at once. Each hand-over asks the dispatcher to Post and notifies UIWake,
 * so a UI thread blocked in WaitServingMainThread wakes and serves the call. Without a dispatcher,
 * or on the UI thread itself, calls run at once on the calling thread.
 */
#include "media/MainThreadDispatcher.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace {

// Call points at the caller's function, which stays alive because the caller blocks until Done is
// set; Error carries an exception back to the caller's thread.
struct TPendingCall {
    const std::function<void()>* Call;
    std::exception_ptr Error;
    bool Done = false;
};

// Everything below is guarded by Lock. A pending call lives on the stack of the
// thread that handed it over, which waits until Done is set.
std::mutex Lock;
std::condition_variable UIWake; // the UI thread waits on it for work or a wake-up
std::condition_variable CallDone; // handing threads wait on it
std::deque<TPendingCall*> Queue;
std::deque<std::function<void()>> Posted; // calls nobody waits for
// Per thread; TNoWaitingScope saves the outer value and restores it, so scopes nest.
thread_local bool NoWaiting = false;
TMainThreadDispatcher* Dispatcher = nullptr;

bool MustHandOver()
{
    std::lock_guard guard(Lock);
    return Dispatcher && !Dispatcher->IsMainThread();
}

std::function<void()> TakePosted()
{
    std::lock_guard guard(Lock);
    if (Posted.empty())
        return {};
    std::function<void()> next = std::move(Posted.front());
    Posted.pop_front();
    return next;
}

TPendingCall* TakeNext()
{
    std::lock_guard guard(Lock);
    if (Queue.empty())
        return nullptr;
    TPendingCall* next = Queue.front();
    Queue.pop_front();
    return next;
}

} // namespace

void InstallMainThreadDispatcher(TMainThreadDispatcher* ADispatcher)
{
    {
        std::lock_guard guard(Lock);
        Dispatcher = ADispatcher;
    }
    if (!ADispatcher)
        ServeMainThreadCalls();
}

void RunInMainThread(const std::function<void()>& ACall)
{
    if (!MustHandOver()) {
        ACall();
        return;
    }
    TPendingCall pending { &ACall, nullptr };
    {
        std::unique_lock lock(Lock);
        if (!Dispatcher) { // removed meanwhile
            lock.unlock();
            ACall();
            return;
        }
        Queue.push_back(&pending);
        Dispatcher->Post();
        UIWake.notify_all();
        // The wait releases Lock, so the UI thread can take the call; pending stays on this stack
        // until Done is set under the same lock.
        CallDone.wait(lock, [&] { return pending.Done; });
    }
    if (pending.Error)
        std::rethrow_exception(pending.Error);
}

void PostToMainThread(std::function<void()> ACall)
{
    {
        std::lock_guard guard(Lock);
        if (Dispatcher && !Dispatcher->IsMainThread()) {
            Posted.push_back(std::move(ACall));
            Dispatcher->Post();
            UIWake.notify_all();
            return;
        }
    }
    ACall();
}

TNoWaitingScope::TNoWaitingScope()
    : FOuter(NoWaiting)
{
    NoWaiting = true;
}

TNoWaitingScope::~TNoWaitingScope()
{
    NoWaiting = FOuter;
}

bool MayWaitForMainThread()
{
    return !NoWaiting;
}

bool InMainThread()
{
    return !MustHandOver();
}

bool OnDispatcherThread()
{
    std::lock_guard guard(Lock);
    return Dispatcher && Dispatcher->IsMainThread();
}

void ServeMainThreadCalls()
{
    // Posted calls all run before any waiting call. Each item is taken under the lock but run
    // without it, so a call may hand over more work, which this loop picks up in the same pass.
    while (std::function<void()> posted = TakePosted())
        posted();
    while (TPendingCall* pending = TakeNext()) {
        std::exception_ptr error;
        try {
            (*pending->Call)();
        } catch (...) {
            error = std::current_exception();
        }
        // Done is set under Lock so the waiter's predicate cannot miss it; once notified, the
        // waiter may return and pending's storage may end, so pending is not touched after this.
        std::lock_guard guard(Lock);
        pending->Error = std::move(error);
        pending->Done = true;
        CallDone.notify_all();
    }
}

bool WaitServingMainThread(const std::function<bool()>& AReady, TWaitDeadline ADeadline)
{
    for (;;) {
        ServeMainThreadCalls();
        std::unique_lock lock(Lock);
        // Only the dispatcher's own UI thread also wakes for queued hand-overs; any other thread
        // wakes only for AReady. After a wake-up for a hand-over, the loop serves it and waits
        // again.
        const bool serving = Dispatcher && Dispatcher->IsMainThread();
        auto woken = [&] { return AReady() || (serving && (!Queue.empty() || !Posted.empty())); };
        if (ADeadline) {
            if (!UIWake.wait_until(lock, *ADeadline, woken))
                return false;
        } else {
            UIWake.wait(lock, woken);
        }
        if (AReady())
            return true;
    }
}

void WakeMainThread()
{
    std::lock_guard guard(Lock);
    UIWake.notify_all();
}
