#pragma once
// The recent output samples, for drawing the waveform and the spectrum. The sound
// device's thread stores every buffer it plays; a reader copies the latest ones.
// The device's thread never waits: when a reader holds the ring, that buffer is
// left out of the picture.

#include <cstdint>
#include <mutex>
#include <vector>

class TSampleRing {
public:
    static constexpr int Capacity = 131072;

    TSampleRing();
    void Store(const int16_t* ASamples, int ACount);
    // The ACount samples that end ABehind samples before the newest one (the
    // samples still on their way to the speaker); fewer when not stored yet.
    std::vector<int16_t> Latest(int ACount, int ABehind) const;

private:
    mutable std::mutex FLock; // guards the ring
    std::vector<int16_t> FSamples;
    int FIndex = 0;
    int64_t FStored = 0;
};
