/*
 * Supports player tests that play through SDL's disk audio driver and compare what was captured
 * with sox's decoding of the same file. Two static objects set the driver's environment and send
 * logger output to standard error before any test runs. readPcm and decodeWithSox yield
 * interleaved 16-bit stereo samples, which audibleFrames, from and find trim and search frame by
 * frame. EventLog keeps state and position reports in a mutex-guarded Lists shared with the
 * player's handlers, and lets a test block until a condition on them holds. CapturingPlayer loads
 * the libraries and points the audio device at its own capture file.
 */
#include "PlayerKit.h"

#include <gtest/gtest.h>

#include "media/FFLogger.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace playerkit {

namespace {

// The disk driver writes as fast as it can with no delay, which makes captures of
// silence grow by hundreds of megabytes a second; one millisecond per device buffer
// still plays about twenty times faster than real time.
struct DiskDriverPace {
    DiskDriverPace()
    {
        // These run during static initialisation, before any test creates a player; the overwrite
        // flag replaces a driver already set in the caller's environment.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
    }
} pace;

// The player's complaints explain a failing test.
struct ErrorsToStandardError {
    ErrorsToStandardError()
    {
        TFFLogger& logger = GetLogger();
        logger.SetTriggerEventInMainThread(false);
        logger.SetOnLog([](const void*, uint32_t, TLogLevel level, const std::string& line) {
            // Only levels up to llError are printed, or up to llInfo when PLAYER_TEST_VERBOSE is
            // set to any value.
            if (level <= (getenv("PLAYER_TEST_VERBOSE") ? llInfo : llError))
                std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), line.c_str());
        });
    }
} errors;

} // namespace

Samples readPcm(const std::filesystem::path& file)
{
    const std::string bytes = testsupport::readFile(file);
    // Integer division drops an odd trailing byte: a 5-byte file gives 2 samples.
    Samples samples(bytes.size() / 2);
    if (!samples.empty()) // a capture polled before the device wrote anything is empty
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

Samples decodeWithSox(const std::filesystem::path& file)
{
    // The raw output sits next to the source, decoded to exactly Rate and Channels so it lines up
    // with a capture.
    const std::filesystem::path raw = file.string() + ".raw";
    EXPECT_EQ(testsupport::runProgram({ "sox", file.string(), "-t", "raw", "-e", "signed", "-b",
                  "16", "-c", "2", "-r", "44100", raw.string() }),
        0);
    return readPcm(raw);
}

Samples audibleFrames(const Samples& samples)
{
    Samples result;
    result.reserve(samples.size());
    // Steps one frame at a time; the i + 1 bound skips a trailing half frame. For example, {0,0,
    // 3,0, 0,0} keeps only {3,0}.
    for (size_t i = 0; i + 1 < samples.size(); i += Channels)
        if (samples[i] != 0 || samples[i + 1] != 0)
            result.insert(result.end(), samples.begin() + static_cast<long>(i),
                samples.begin() + static_cast<long>(i) + Channels);
    return result;
}

Samples from(const Samples& samples, double seconds)
{
    // Seconds become whole frames (truncated) and then samples, so 0.5 s starts at index 44100;
    // clamping to size makes a position past the end give an empty result.
    const size_t start = std::min(samples.size(), static_cast<size_t>(seconds * Rate) * Channels);
    return Samples(samples.begin() + static_cast<long>(start), samples.end());
}

long find(const Samples& whole, const Samples& part, long after)
{
    // Searching from after + 1 skips a match found at `after`; the default -1 starts at 0.
    for (auto it = whole.begin() + std::max(0L, after + 1);;) {
        it = std::search(it, whole.end(), part.begin(), part.end());
        if (it == whole.end())
            return -1;
        const long index = std::distance(whole.begin(), it);
        // A match at an odd index pairs a right channel with the next left one, so it is rejected
        // and the search resumes one sample later.
        if (index % Channels == 0)
            return index;
        ++it;
    }
}

EventLog::EventLog(TCustomPlayer& player)
{
    // The handlers hold their own copy of the shared pointer, so Lists outlives this log for as
    // long as the player keeps the handlers.
    player.SetOnState([lists = m_lists](TCustomPlayer*, TPlayState state) {
        std::lock_guard guard(lists->lock);
        lists->states.push_back(state);
        lists->changed.notify_all();
    });
    player.SetOnPosition([lists = m_lists](TCustomPlayer*, int64_t pts) {
        std::lock_guard guard(lists->lock);
        lists->positions.push_back(pts);
        lists->changed.notify_all();
    });
}

// Returns a copy taken under the lock, so the caller can read it while events keep arriving.
std::vector<TPlayState> EventLog::states() const
{
    std::lock_guard guard(m_lists->lock);
    return m_lists->states;
}

std::vector<int64_t> EventLog::positions() const
{
    std::lock_guard guard(m_lists->lock);
    return m_lists->positions;
}

int EventLog::count(TPlayState state) const
{
    std::lock_guard guard(m_lists->lock);
    return static_cast<int>(std::count(m_lists->states.begin(), m_lists->states.end(), state));
}

bool EventLog::waitUntil(
    const std::function<bool(const std::vector<TPlayState>&, const std::vector<int64_t>&)>& ready,
    double seconds) const
{
    std::unique_lock lock(m_lists->lock);
    // The predicate is checked with the lock held, on each notification and spurious wake-up; on
    // timeout its last result is returned.
    return m_lists->changed.wait_for(lock, std::chrono::duration<double>(seconds),
        [&] { return ready(m_lists->states, m_lists->positions); });
}

bool EventLog::waitFor(TPlayState state, int times, double seconds) const
{
    return waitUntil(
        [&](const auto& states, const auto&) {
            // Counts every report since construction, so waiting for a second Playing needs times
            // = 2.
            return std::count(states.begin(), states.end(), state) >= times;
        },
        seconds);
}

bool EventLog::waitForPosition(int64_t atLeast, double seconds) const
{
    return waitUntil(
        [&](const auto&, const auto& positions) {
            // Only the latest reported position counts.
            return !positions.empty() && positions.back() >= atLeast;
        },
        seconds);
}

CapturingPlayer::CapturingPlayer(const testsupport::TempDir& dir, const std::string& name)
    : capture(dir / (name + ".pcm"))
{
    // Failures are recorded but construction goes on.
    EXPECT_TRUE(player.LoadAVLib({}, false)) << player.LastErrMsg();
    EXPECT_TRUE(player.LoadSDLLib(dir.path().string(), name)) << player.LastErrMsg();
    player.SetTriggerEventInMainThread(false);
    player.SetAudioDevice(capture.string());
}

bool eventually(const std::function<bool()>& ready, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // A condition that already holds returns at once, even with zero seconds; after the deadline
    // it returns false without a final check.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace playerkit
