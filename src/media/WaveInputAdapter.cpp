/*
 * Each adapter registers itself under a fresh id in a process-wide map guarded by AdaptersLock and
 * removes itself when destroyed, so Find sees only adapters not yet destroyed. The Do methods pass
 * an input's header, data and close calls on to the event handlers, and the input's record pointer
 * is kept from header to close.
 */
#include "media/WaveInputAdapter.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

// The living adapters by id; inputs resolve their file name here.
std::mutex AdaptersLock;
std::map<int64_t, TWaveInputAdapter*>& Adapters()
{
    static std::map<int64_t, TWaveInputAdapter*> adapters;
    return adapters;
}

int64_t NextId()
{
    static std::atomic<int64_t> last = 0;
    // Counting up from 0 with pre-increment makes the first id 1, so 0 is never handed out.
    return ++last;
}

} // namespace

TWaveInputAdapter::TWaveInputAdapter()
    : FId(NextId())
{
    std::lock_guard lock(AdaptersLock);
    Adapters()[FId] = this;
}

TWaveInputAdapter::~TWaveInputAdapter()
{
    {
        std::lock_guard lock(AdaptersLock);
        Adapters().erase(FId);
    }
    OnReadHeader = nullptr;
    OnReadClose = nullptr;
    OnReadWaveData = nullptr;
}

TWaveInputAdapter* TWaveInputAdapter::Find(int64_t AId)
{
    std::lock_guard lock(AdaptersLock);
    auto it = Adapters().find(AId);
    return it == Adapters().end() ? nullptr : it->second;
}

void TWaveInputAdapter::DoReadHeader(TInputWaveInfo* AWaveInfo)
{
    FWaveInfo = AWaveInfo;
    if (OnReadHeader)
        OnReadHeader(this);
}

int TWaveInputAdapter::DoReadWaveData(uint8_t* AData, TInputWaveInfo* AWaveInfo)
{
    // Without a handler the input gets -1, a read error rather than an end.
    return OnReadWaveData ? OnReadWaveData(this, AData, AWaveInfo) : -1;
}

void TWaveInputAdapter::DoReadClose()
{
    if (OnReadClose)
        OnReadClose(this);
    // The record belongs to the input that is going away.
    FWaveInfo = nullptr;
}
