#include "player/PlayEvent.h"

namespace {

int Next(int AIndex)
{
    return (AIndex + 1) % TPlayEvent::Slots;
}

int Previous(int AIndex)
{
    return (AIndex + TPlayEvent::Slots - 1) % TPlayEvent::Slots;
}

} // namespace

void TPlayEvent::Post(TPlayEventKind AKind, int64_t AValue)
{
    {
        std::lock_guard guard(FLock);
        if (FHeader == FTailer || FEvents[Previous(FTailer)].Kind != AKind) {
            FTailer = Next(FTailer);
            if (FTailer == FHeader)
                FHeader = Next(FHeader);
        }
        FEvents[Previous(FTailer)] = { AKind, AValue };
    }
    FEvent.Set();
}

TPlayEventEntry TPlayEvent::Take()
{
    TPlayEventEntry entry;
    bool empty;
    {
        std::lock_guard guard(FLock);
        if (FHeader != FTailer) {
            entry = FEvents[FHeader];
            FHeader = Next(FHeader);
        }
        empty = FHeader == FTailer;
    }
    // A Post between the unlock and this reset sets the event again only after it,
    // so check again under the lock.
    if (empty) {
        FEvent.Reset();
        std::lock_guard guard(FLock);
        if (FHeader != FTailer)
            FEvent.Set();
    }
    return entry;
}
