// quaverly-cli play FILE: plays a file's audio and prints what the player reports.

#include "cli/ClockText.h"
#include "cli/Commands.h"

#include "player/FFPlayer.h"

extern "C" {
#include <libavutil/parseutils.h>
}

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

// 128 plus SIGINT's number 2.
constexpr int exitInterrupted = 130;

void printUsage(std::FILE* out)
{
    std::fprintf(out,
        "Usage: quaverly-cli play [OPTIONS] FILE\n"
        "\n"
        "Plays the audio of FILE through the default sound device (SDL chooses it;\n"
        "SDL_AUDIODRIVER picks another driver, for example \"disk\", which writes the\n"
        "sound to the file named by SDL_DISKAUDIOFILE). Prints one line for the opened\n"
        "file, one per state change and one per position report, and ends at the end\n"
        "of the file, or after one repeat cycle of the play window.\n"
        "Times are seconds (2.5) or hh:mm:ss[.mmm].\n"
        "\n"
        "Options:\n"
        "  --start T              start at T\n"
        "  --duration T           play window of length T from the start\n"
        "  --repeat TYPE          at the end of the play window (needs --duration):\n"
        "                         none (play on), stop, loop (play the window again),\n"
        "                         pause, or rewind (pause and go back; the default)\n"
        "  --volume N             0 (silent) to 128 (unchanged)\n"
        "  --seek-at T:TARGET     once the position reaches T, seek to TARGET; both\n"
        "                         in seconds (1.5:30) or both hh:mm:ss (00:00:01:00:01:30);\n"
        "                         may be given more than once\n"
        "\n"
        "Exit status: 0 played, 1 the file could not be played, 2 usage error,\n"
        "130 interrupted (Ctrl+C).\n");
}

std::optional<int64_t> parseTime(const std::string& text)
{
    int64_t microseconds = 0;
    // The duration flag makes av_parse_time accept plain seconds or hh:mm:ss; negative times and
    // empty text are refused.
    if (text.empty() || av_parse_time(&microseconds, text.c_str(), 1) < 0 || microseconds < 0)
        return std::nullopt;
    return microseconds;
}

struct SeekAt {
    // Microseconds, as parseTime returns.
    int64_t at;
    int64_t target;
    // Set when the seek fires, so each seek happens once even as the position stays past its time.
    bool done = false;
};

// "T:TARGET": one colon between two times in seconds, or the third of five colons
// between two times written as hh:mm:ss.
std::optional<SeekAt> parseSeekAt(const std::string& text)
{
    // Example: "00:00:01:00:01:30" has five colons; the split falls on the third, giving
    // "00:00:01" and "00:01:30". "1.5:30" splits on its only colon.
    const auto colons = std::count(text.begin(), text.end(), ':');
    if (colons != 1 && colons != 5)
        return std::nullopt;
    size_t split = text.find(':');
    if (colons == 5)
        split = text.find(':', text.find(':', split + 1) + 1);
    const auto at = parseTime(text.substr(0, split));
    const auto target = parseTime(text.substr(split + 1));
    if (!at || !target)
        return std::nullopt;
    return SeekAt { *at, *target };
}

struct Request {
    std::string file;
    std::optional<int64_t> start;
    std::optional<int64_t> duration;
    std::optional<TRepeatType> repeat;
    // Full volume, unchanged sound, unless --volume is given.
    int volume = MaxAudioVolume;
    std::vector<SeekAt> seeks;
};

std::optional<TRepeatType> parseRepeat(const std::string& text)
{
    static const char* const names[] = { "none", "stop", "loop", "pause", "rewind" };
    // Each index is cast straight to TRepeatType, so the names must follow that enum's order up to
    // rtRewind.
    for (int i = 0; i <= rtRewind; ++i)
        if (text == names[i])
            return static_cast<TRepeatType>(i);
    return std::nullopt;
}

std::optional<int> parseVolume(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // A leftover character is refused through *end, so "64x" fails; empty text is checked
    // separately since strtol would read it as 0.
    if (text.empty() || *end || value < 0 || value > MaxAudioVolume)
        return std::nullopt;
    return static_cast<int>(value);
}

// Fills one option from its value; false with a message for a bad one.
bool takeOption(Request& request, const std::string& option, const std::string& value)
{
    bool ok = true;
    if (option == "--start")
        ok = static_cast<bool>(request.start = parseTime(value));
    else if (option == "--duration")
        ok = static_cast<bool>(request.duration = parseTime(value)) && *request.duration > 0;
    else if (option == "--repeat")
        ok = static_cast<bool>(request.repeat = parseRepeat(value));
    else if (option == "--volume")
        ok = [&] {
            const auto volume = parseVolume(value);
            // The stored 0 is never used on failure, since a false result ends parsing.
            request.volume = volume.value_or(0);
            return volume.has_value();
        }();
    else if (option == "--seek-at")
        ok = [&] {
            const auto seek = parseSeekAt(value);
            if (seek)
                request.seeks.push_back(*seek);
            return seek.has_value();
        }();
    else {
        std::fprintf(stderr, "quaverly-cli play: unknown option %s\n", option.c_str());
        return false;
    }
    if (!ok)
        std::fprintf(
            stderr, "quaverly-cli play: invalid value for %s: %s\n", option.c_str(), value.c_str());
    return ok;
}

std::optional<Request> parseArgs(const CommandArgs& args)
{
    Request request;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // After "--" every word is a file, also one that begins with "--".
        if (!optionsEnded && args[i] == "--") {
            optionsEnded = true;
            continue;
        }
        // Any word not starting with "--" is the file, so a single dash word such as "-h" after
        // the first word is taken as a file.
        if (optionsEnded || args[i].rfind("--", 0) != 0) {
            if (!request.file.empty()) {
                std::fprintf(stderr, "quaverly-cli play: one file at a time\n");
                return std::nullopt;
            }
            request.file = args[i];
            continue;
        }
        // An option as the last word has no value to take.
        if (i + 1 == args.size()) {
            std::fprintf(stderr, "quaverly-cli play: %s needs a value\n", args[i].c_str());
            return std::nullopt;
        }
        if (!takeOption(request, args[i], args[i + 1]))
            return std::nullopt;
        // Skips the value that takeOption consumed.
        ++i;
    }
    if (request.file.empty()) {
        std::fprintf(stderr, "quaverly-cli play: no file given\n");
        return std::nullopt;
    }
    // Checked after all words, so the options may come in any order.
    if (request.repeat && !request.duration) {
        std::fprintf(stderr, "quaverly-cli play: --repeat needs --duration\n");
        return std::nullopt;
    }
    return request;
}

// A time the player could not tell reads "unknown".
std::string playClock(int64_t micros)
{
    return micros < 0 ? "unknown" : clockText(micros);
}

// Written only by the SIGINT handler and polled by the play loop.
volatile std::sig_atomic_t interrupted = 0;

// What the event thread reports, watched by the command's own thread.
class Watch {
public:
    // Example: --start 10 --duration 5 gives a window end of 15000000 us. Without a duration,
    // INT64_MAX is never reached and repeat is none. With one, repeat defaults to rewind, as setUp
    // sets the player.
    explicit Watch(const Request& request)
        : m_windowEnd(request.duration ? request.start.value_or(0) + *request.duration : INT64_MAX)
        , m_repeat(request.duration ? request.repeat.value_or(rtRewind) : rtNone)
    {
    }

    void state(TPlayState state)
    {
        // Printed before taking the lock, from the player's event thread.
        std::printf("state: %s\n", PlayStateName(state));
        std::lock_guard guard(m_lock);
        // A pause ends the command only once the window end was reached with pause or rewind; a
        // pause reported earlier does not.
        const bool pauseEnds = (m_repeat == rtPause || m_repeat == rtRewind) && m_reachedEnd;
        if (state == psEnd || state == psStop || (state == psPause && pauseEnds))
            m_done = true;
        // Stays set, as awaitStopReport waits on it.
        m_stopped = m_stopped || state == psStop;
        m_changed.notify_all();
    }

    void position(int64_t pts)
    {
        std::printf(
            "position: %s (%lld us)\n", playClock(pts).c_str(), static_cast<long long>(pts));
        std::lock_guard guard(m_lock);
        m_position = pts;
        // For a loop, the first reach sets m_reachedEnd, a later smaller position sets m_leftEnd,
        // and the next reach marks the end.
        if (pts >= m_windowEnd) {
            // A loop ends when the window has played a second time.
            if (m_repeat == rtLoop && m_reachedEnd && m_leftEnd)
                m_done = true;
            m_reachedEnd = true;
        } else if (m_reachedEnd) {
            m_leftEnd = true;
        }
        m_changed.notify_all();
    }

    // Waits a little; the latest position, or nothing once playing has ended.
    std::optional<int64_t> wait()
    {
        std::unique_lock lock(m_lock);
        // The 20 ms limit keeps the loop checking the interrupt flag and seek times even without
        // reports; a missed or early wake only costs one more round.
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
        if (m_done)
            return std::nullopt;
        return m_position;
    }

    // The stop report comes through the event thread after Stop has returned; it is
    // awaited (a second at most) so that it is printed before the player goes.
    void awaitStopReport()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(1), [this] { return m_stopped; });
    }

private:
    std::mutex m_lock; // guards the fields below
    std::condition_variable m_changed;
    const int64_t m_windowEnd;
    const TRepeatType m_repeat;
    // -1 until the first position report, so no seek fires before one.
    int64_t m_position = -1;
    bool m_reachedEnd = false;
    bool m_leftEnd = false;
    bool m_done = false;
    bool m_stopped = false;
};

void setUp(TFFPlayer& player, const Request& request, Watch& watch)
{
    // Events then arrive on the player's own thread, which is why Watch guards its fields with a
    // lock.
    player.SetTriggerEventInMainThread(false);
    player.SetOnFileOpen([](TCustomPlayer*, int64_t duration, int, int, int&, int&) {
        std::printf("file-open: duration %s (%lld us)\n", playClock(duration).c_str(),
            static_cast<long long>(duration));
    });
    player.SetOnState([&watch](TCustomPlayer*, TPlayState state) { watch.state(state); });
    player.SetOnPosition([&watch](TCustomPlayer*, int64_t pts) { watch.position(pts); });
    player.SetAudioVolume(request.volume);
    if (request.start)
        player.start_time = *request.start;
    if (request.duration) {
        // Repeat is set only with a play window, as parseArgs requires.
        player.SetPlayTime(*request.duration);
        player.SetRepeatType(request.repeat.value_or(rtRewind));
    }
}

int play(const Request& request)
{
    TFFPlayer player;
    if (!player.LoadAVLib({})) {
        std::fprintf(stderr, "quaverly-cli: %s\n", player.LastErrMsg().c_str());
        return 1;
    }
    Watch watch(request);
    setUp(player, request, watch);
    if (!player.Open(request.file)) {
        std::fprintf(stderr, "quaverly-cli: %s\n", player.LastErrMsg().c_str());
        return 1;
    }
    // A copy, so each entry can be marked done.
    std::vector<SeekAt> seeks = request.seeks;
    while (const auto position = watch.wait()) {
        if (interrupted) {
            // Returns at once without awaiting the stop report.
            player.Stop(true);
            return exitInterrupted;
        }
        // At most one seek per wait; a later due seek fires on the next round, after a fresh
        // position.
        for (SeekAt& seek : seeks) {
            if (!seek.done && *position >= seek.at) {
                seek.done = true;
                player.Seek(seek.target, 0, true);
                break;
            }
        }
    }
    // Reached once Watch reports the end, a stop or, for a loop, the second pass.
    player.Stop(true);
    watch.awaitStopReport();
    return 0;
}

} // namespace

int runPlay(const CommandArgs& args)
{
    // Help counts only as the first word; elsewhere it is parsed as a word.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        printUsage(stdout);
        return 0;
    }
    const std::optional<Request> request = parseArgs(args);
    if (!request) {
        printUsage(stderr);
        return 2;
    }
    // Line buffering makes each report appear as it is printed, also when output goes to a pipe or
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    struct sigaction action { };
    // The handler only sets the flag; the play loop notices it within one wait and stops the
    // player.
    action.sa_handler = [](int) { interrupted = 1; };
    sigaction(SIGINT, &action, nullptr);
    return play(*request);
}
