/*
 * Keeps the most recent samples in a fixed ring of Capacity entries. Store writes forward from
 * FIndex, wrapping, and counts every sample in FStored; Latest reads backward from FIndex. Both
 * take FLock, but Store only tries it.
 */
#include "player/SampleRing.h"

#include <algorithm>

TSampleRing::TSampleRing()
    : FSamples(Capacity)
{
}

void TSampleRing::Store(const int16_t* ASamples, int ACount)
{
    std::unique_lock lock(FLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    while (ACount > 0) {
        // Wraps at the end: at index 131000, 100 samples go as 72 then 28, leaving FIndex at 28.
        const int chunk = std::min(ACount, Capacity - FIndex);
        std::copy_n(ASamples, chunk, FSamples.begin() + FIndex);
        ASamples += chunk;
        ACount -= chunk;
        FStored += chunk;
        FIndex = (FIndex + chunk) % Capacity;
    }
}

std::vector<int16_t> TSampleRing::Latest(int ACount, int ABehind) const
{
    std::lock_guard guard(FLock);
    // Only samples still in the ring count: with FStored 1000, FIndex 1000, ABehind 200 and ACount
    // 300, 800 are available and the copy runs from index 500 to 799.
    ABehind
        = static_cast<int>(std::clamp<int64_t>(ABehind, 0, std::min<int64_t>(FStored, Capacity)));
    const int available = static_cast<int>(std::min<int64_t>(FStored, Capacity)) - ABehind;
    ACount = std::clamp(ACount, 0, available);
    std::vector<int16_t> result(static_cast<size_t>(ACount));
    // The double modulo keeps the start index nonnegative when the read wraps below zero.
    int from = ((FIndex - ABehind - ACount) % Capacity + Capacity) % Capacity;
    for (int16_t& sample : result) {
        sample = FSamples[static_cast<size_t>(from)];
        from = (from + 1) % Capacity;
    }
    return result;
}
