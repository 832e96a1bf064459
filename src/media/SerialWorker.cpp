#include "media/SerialWorker.h"

TSerialWorker::TSerialWorker(size_t AMaxWaiting)
    : FMaxWaiting(AMaxWaiting)
    , FThread([this] { Run(); })
{
}

TSerialWorker::~TSerialWorker()
{
    {
        std::lock_guard guard(FLock);
        FEnding = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TSerialWorker::Post(std::function<void()> ATask)
{
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FWaiting.size() < FMaxWaiting; });
    FWaiting.push_back(std::move(ATask));
    FChanged.notify_all();
}

void TSerialWorker::Finish()
{
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FWaiting.empty() && !FRunning; });
}

void TSerialWorker::Run()
{
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return !FWaiting.empty() || FEnding; });
        if (FWaiting.empty())
            return;
        std::function<void()> task = std::move(FWaiting.front());
        FWaiting.pop_front();
        FRunning = true;
        lock.unlock();
        FChanged.notify_all(); // room for one more
        task();
        lock.lock();
        FRunning = false;
        FChanged.notify_all();
    }
}
