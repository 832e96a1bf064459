// Time from Open to the first sound handed to the device, through SDL's disk driver
// at its normal pace (the device asks for sound as a sound card would).

#include "player/FFPlayer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// Shared by the thread that calls the audio hook and the benchmark thread; done is read and
// written only under lock.
struct FirstSound {
    std::mutex lock;
    std::condition_variable heard;
    bool done = false;
};

// The shell command that turns the WAV into `file`, after "&&"; empty for a WAV.
std::string encodeCommand(const std::string& wav, const std::string& file)
{
    if (file.ends_with(".mp3"))
        return " && lame --quiet " + wav + " " + file;
    // A WAV gets no encoding step, so sox's own output is the file that is played.
    if (file.ends_with(".flac"))
        return " && flac -s -f " + wav + " -o " + file;
    return "";
}

void BM_OpenToFirstAudio(benchmark::State& state, const char* extension)
{
    // The disk driver writes to /dev/null. Leaving SDL_DISKAUDIODELAY unset keeps the driver's
    // default pacing, so sound is asked for as a sound card would.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    unsetenv("SDL_DISKAUDIODELAY");
    char folder[] = "/tmp/quaverly-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path dir(folder);
    const std::string file = (dir / (std::string("tone") + extension)).string();
    const std::string wav = (dir / "tone.wav").string();
    const std::string make = "sox -n -r 44100 -c 2 -b 16 " + wav + " synth 10 sine 440 vol 0.5"
        + encodeCommand(wav, file);
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("cannot make the file");
        return;
    }
    TFFPlayer player;
    player.LoadAVLib({});
    // The benchmark thread blocks in the wait below and runs no event loop.
    player.SetTriggerEventInMainThread(false);
    player.SetAudioHook(true);
    FirstSound first;
    player.SetOnAudioHook([&](TCustomPlayer*, int64_t, const uint8_t*, int, int, int) {
        std::lock_guard guard(first.lock);
        first.done = true;
        first.heard.notify_all();
    });
    for (auto _ : state) {
        // Reset before each Open so the wait ends only on sound from this Open.
        first.done = false;
        const auto start = std::chrono::steady_clock::now();
        if (!player.Open(file)) {
            state.SkipWithError(player.LastErrMsg().c_str());
            return;
        }
        {
            std::unique_lock lock(first.lock);
            // The predicate covers a notify that came before the wait began, as well as spurious
            // wakeups.
            first.heard.wait(lock, [&] { return first.done; });
        }
        // With UseManualTime only Open to the first sound counts; Stop and the reset are left out.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        player.Stop(true);
    }
    std::filesystem::remove_all(dir);
}

BENCHMARK_CAPTURE(BM_OpenToFirstAudio, wav, ".wav")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenToFirstAudio, mp3, ".mp3")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenToFirstAudio, flac, ".flac")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
