#pragma once
// Playing through SDL's disk driver: every player writes what it plays into its own
// capture file, which the tests compare with the file's decoded content.

#include "player/FFPlayer.h"
#include "support/TestSupport.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace playerkit {

using Samples = std::vector<int16_t>;
constexpr int Rate = 44100;
constexpr int Channels = 2;

// Signed 16-bit samples of a capture file.
Samples readPcm(const std::filesystem::path& file);
// The content of a sound file as sox decodes it: 16-bit stereo at 44100 Hz.
Samples decodeWithSox(const std::filesystem::path& file);
// The frames in which some channel is not zero: the capture holds silence wherever
// the device asked for sound that was not there yet (start, pauses, end).
Samples audibleFrames(const Samples& samples);
// Samples from a position in seconds.
Samples from(const Samples& samples, double seconds);
// Where `part` starts inside `whole` (frame-aligned), -1 when it does not occur;
// `after` skips earlier matches.
long find(const Samples& whole, const Samples& part, long after = -1);

// States and positions as the player reports them, on its event thread.
class EventLog {
public:
    explicit EventLog(TCustomPlayer& player);
    std::vector<TPlayState> states() const;
    std::vector<int64_t> positions() const;
    int count(TPlayState state) const;
    // Waits until the state has been reported `times` times in all.
    bool waitFor(TPlayState state, int times = 1, double seconds = 20) const;
    bool waitForPosition(int64_t atLeast, double seconds = 20) const;

private:
    bool waitUntil(
        const std::function<bool(const std::vector<TPlayState>&, const std::vector<int64_t>&)>&
            ready,
        double seconds) const;
    // Shared with the handlers: the last state may arrive after the log is gone.
    struct Lists {
        std::mutex lock; // guards the lists
        std::condition_variable changed;
        std::vector<TPlayState> states;
        std::vector<int64_t> positions;
    };
    std::shared_ptr<Lists> m_lists = std::make_shared<Lists>();
};

// A player with the libraries loaded, its events on its own thread, playing into
// a capture file of its own.
class CapturingPlayer {
public:
    CapturingPlayer(const testsupport::TempDir& dir, const std::string& name);
    TFFPlayer player;
    const std::filesystem::path capture;
    Samples captured() const { return readPcm(capture); }
};

// Polls until ready() or the time is up.
bool eventually(const std::function<bool()>& ready, double seconds = 20);

} // namespace playerkit
