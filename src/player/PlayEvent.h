#pragma once
// The bounded queue of notifications between the playback threads and the event
// thread: a ring of 10 slots that keeps at most 9 entries. A new entry of the same
// kind as the newest one replaces it, so positions and states never pile up while
// the receiver is busy; when the ring is full the oldest entry is dropped.

#include "media/ManualResetEvent.h"

#include <cstdint>
#include <mutex>

enum TPlayEventKind { pekNone = 0, pekPosition = 1, pekState = 2, pekQuit = 3 };

struct TPlayEventEntry {
    TPlayEventKind Kind = pekNone;
    int64_t Value = 0;
    bool operator==(const TPlayEventEntry&) const = default;
};

class TPlayEvent {
public:
    static constexpr int Slots = 10;

    void Post(TPlayEventKind AKind, int64_t AValue);
    // Kind pekNone when empty.
    TPlayEventEntry Take();
    // Set while entries wait.
    TManualResetEvent& Event() { return FEvent; }

private:
    std::mutex FLock; // guards the ring
    int FHeader = 0; // oldest entry
    int FTailer = 0; // one past the newest entry
    TPlayEventEntry FEvents[Slots];
    TManualResetEvent FEvent { false };
};
