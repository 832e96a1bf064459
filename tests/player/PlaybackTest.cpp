// What a player sends to its sound device, captured by SDL's disk driver.

#include "PlayerKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace playerkit;
using testsupport::TempDir;

namespace {

// Shares one five-second 44.1 kHz stereo sweep file, and its sox decoding, among all the tests.
// Each test plays the file through a CapturingPlayer and compares what the device captured against
// that decoding.
class PlaybackTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        // Two different sweeps: no two stretches of the file sound alike.
        ASSERT_EQ(testsupport::runProgram(
                      { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sweepFile().string(),
                          "synth", "5", "sine", "200-2000", "sine", "300-3000", "vol", "0.5" }),
            0);
        // Decoded once and kept until TearDownTestSuite deletes it, before dir. Tests copy *sweep
        // before changing anything.
        sweep = new Samples(decodeWithSox(sweepFile()));
    }
    static void TearDownTestSuite()
    {
        delete sweep;
        delete dir;
    }
    static std::filesystem::path sweepFile() { return *dir / "sweep.wav"; }

    static inline TempDir* dir = nullptr;
    static inline Samples* sweep = nullptr;
};

TEST_F(PlaybackTest, PlaysTheWholeFileAndReportsItsEnd)
{
    CapturingPlayer p(*dir, "whole");
    EventLog log(p.player);
    int64_t duration = 0;
    // The duration arrives in microseconds, and width and height of -1 mark a file with no
    // picture. If the callback never fires, duration stays 0 and the check below fails.
    p.player.SetOnFileOpen([&](TCustomPlayer*, int64_t d, int w, int h, int&, int&) {
        duration = d;
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
    });
    ASSERT_TRUE(p.player.Open(sweepFile().string())) << p.player.LastErrMsg();
    EXPECT_EQ(p.player.FileName(), sweepFile().string());
    EXPECT_EQ(p.player.Decoder().AudioStreamCount(), 1);
    ASSERT_TRUE(log.waitFor(psEnd));
    p.player.Stop(true);

    EXPECT_EQ(duration, 5000000);
    // Equal audible frames from the capture and from the sox decode mean the player sent the
    // file's sound sample for sample.
    EXPECT_EQ(audibleFrames(p.captured()), audibleFrames(*sweep));
    const std::vector<TPlayState> states = log.states();
    // At least three states are expected: it starts with psPlay and ends with psStop, with the
    // awaited psEnd between them.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), psPlay);
    EXPECT_EQ(states.back(), psStop);
    const std::vector<int64_t> positions = log.positions();
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // 5000000 µs is the five seconds asked of sox by synth 5.
    EXPECT_EQ(positions.back(), 5000000) << "the end position is reported once reached";
    EXPECT_EQ(p.player.PlayState(), psStop);
    // Once stopped, the clock reads -1 and the decoder holds no file.
    EXPECT_EQ(p.player.CurrentPTS(), -1);
    EXPECT_EQ(p.player.Decoder().FileHandle(), nullptr);
}

TEST_F(PlaybackTest, SeekWhilePausedPlaysFromTheTargetOnceResumed)
{
    CapturingPlayer p(*dir, "seekpaused");
    EventLog log(p.player);
    // True as the third argument opens paused: psPlay is reported, yet Paused() is true.
    ASSERT_TRUE(p.player.Open(sweepFile().string(), 0, true));
    ASSERT_TRUE(log.waitFor(psPlay));
    EXPECT_TRUE(p.player.Paused());
    // Seeks asked in a row while one is still pending: the last one wins.
    for (const int64_t target : { 1000000, 2000000 })
        p.player.Seek(target, 0, false);
    // Only this last seek passes true. The test expects Seeking() to be false as soon as it
    // returns, even while paused.
    p.player.Seek(int64_t(3000000), 0, true);
    EXPECT_FALSE(p.player.Seeking());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // 100 ms gives the device time to write whatever it would. While paused, all of it must be
    // silent.
    EXPECT_TRUE(audibleFrames(p.captured()).empty()) << "nothing is heard until resumed";
    p.player.Resume();
    ASSERT_TRUE(log.waitFor(psEnd));
    p.player.Stop(true);
    // from(*sweep, 3.0) is the reference from the three-second mark, so only the last target,
    // 3000000 µs, may be heard, not 1 s or 2 s.
    EXPECT_EQ(audibleFrames(p.captured()), audibleFrames(from(*sweep, 3.0)));
}

TEST_F(PlaybackTest, SeekWhilePlayingGoesOnFromTheTarget)
{
    CapturingPlayer p(*dir, "seekplaying");
    EventLog log(p.player);
    ASSERT_TRUE(p.player.Open(sweepFile().string()));
    // Waiting for position 1000000 makes sure about a second has played before the jump.
    ASSERT_TRUE(log.waitForPosition(1000000));
    p.player.Seek(int64_t(3000000), 0, true);
    ASSERT_TRUE(log.waitFor(psEnd));
    p.player.Stop(true);

    const Samples played = audibleFrames(p.captured());
    const Samples tail = audibleFrames(from(*sweep, 3.0));
    ASSERT_GT(played.size(), tail.size());
    // before counts the samples heard ahead of the seek. If 1.1 s played first, the capture holds
    // 1.1 s plus the 2 s tail, and before covers the 1.1 s.
    const size_t before = played.size() - tail.size();
    // The tail from 3 s must end the capture exactly, and what precedes it must match the file's
    // own start.
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), played.begin() + static_cast<long>(before)));
    const Samples whole = audibleFrames(*sweep);
    EXPECT_TRUE(
        std::equal(played.begin(), played.begin() + static_cast<long>(before), whole.begin()))
        << "up to the seek the file plays from its start";
}

TEST_F(PlaybackTest, PauseGivesSilenceAndHoldsTheClock)
{
    CapturingPlayer p(*dir, "pause");
    EventLog log(p.player);
    ASSERT_TRUE(p.player.Open(sweepFile().string()));
    ASSERT_TRUE(log.waitForPosition(1000000));
    p.player.Pause();
    // A second Pause repeats the request; the psPause count checked after resuming shows it adds
    // no event.
    p.player.Pause();
    ASSERT_TRUE(log.waitFor(psPause));
    // The pause has reached the device once it plays silence: a tenth of a second of it.
    const size_t silentRun = Rate / 10 * Channels;
    const auto endsSilent = [&](const Samples& samples) {
        return samples.size() >= silentRun
            && std::all_of(samples.end() - static_cast<long>(silentRun), samples.end(),
                [](int16_t s) { return s == 0; });
    };
    ASSERT_TRUE(eventually([&] { return endsSilent(p.captured()); }));
    // The clock stops where the sound stopped: at the end of what the device played,
    // once the silence has pushed out what the player counts as still in the device.
    const int64_t heldAt
        = static_cast<int64_t>(audibleFrames(p.captured()).size() / Channels) * 1000000 / Rate;
    // heldAt turns the audible frames into microseconds: 48510 frames at 44100 Hz give 1100000 µs.
    // The clock must come within 10 ms of that.
    const auto held = [&] { return std::llabs(p.player.CurrentPTS() - heldAt) < 10000; };
    ASSERT_TRUE(eventually(held)) << p.player.CurrentPTS() << " against " << heldAt;
    // sizeAt marks the capture once the clock has settled. After three more silent runs, the clock
    // must still hold and nothing added may be audible.
    const size_t sizeAt = p.captured().size();
    ASSERT_TRUE(eventually([&] { return p.captured().size() >= sizeAt + 3 * silentRun; }))
        << "the device keeps running";
    EXPECT_TRUE(held()) << p.player.CurrentPTS() << " against " << heldAt;
    const Samples later = p.captured();
    EXPECT_TRUE(std::all_of(
        later.begin() + static_cast<long>(sizeAt), later.end(), [](int16_t s) { return s == 0; }));

    p.player.Resume();
    // As with Pause, a repeated Resume must not send a second psResume.
    p.player.Resume();
    ASSERT_TRUE(log.waitFor(psEnd));
    p.player.Stop(true);
    EXPECT_EQ(log.count(psPause), 1);
    EXPECT_EQ(log.count(psResume), 1);
    // A pause in the middle of the file must neither drop nor repeat samples.
    EXPECT_EQ(audibleFrames(p.captured()), audibleFrames(*sweep)) << "nothing lost or repeated";
}

TEST_F(PlaybackTest, VolumeAndMuteScaleWhatIsPlayed)
{
    struct Case {
        int volume;
        bool mute;
    };
    for (const Case c :
        { Case { 128, false }, Case { 64, false }, Case { 0, false }, Case { 128, true } }) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " mute " << c.mute);
        CapturingPlayer p(*dir, "volume" + std::to_string(c.volume) + (c.mute ? "m" : ""));
        EventLog log(p.player);
        p.player.SetAudioVolume(c.volume);
        p.player.SetMute(c.mute);
        ASSERT_TRUE(p.player.Open(sweepFile().string()));
        ASSERT_TRUE(log.waitFor(psEnd));
        p.player.Stop(true);
        Samples expected = *sweep;
        for (int16_t& s : expected)
            s = c.mute ? 0 : static_cast<int16_t>(s * c.volume / 128);
        EXPECT_EQ(audibleFrames(p.captured()), audibleFrames(expected));
    }
}

TEST_F(PlaybackTest, EndIsReportedAgainUntilStopped)
{
    CapturingPlayer p(*dir, "end");
    EventLog log(p.player);
    ASSERT_TRUE(p.player.Open(sweepFile().string()));
    // Waits for the third psEnd: the end keeps being reported while the player is left sitting at
    // it.
    ASSERT_TRUE(log.waitFor(psEnd, 3));
    EXPECT_EQ(p.player.PlayState(), psEnd);
    p.player.Stop(true);
    const int ends = log.count(psEnd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // 100 ms after Stop, no further psEnd has arrived, and psStop is the last state.
    EXPECT_EQ(log.count(psEnd), ends);
    EXPECT_EQ(log.states().back(), psStop);
}

TEST_F(PlaybackTest, PlayWindowRepeatsByItsType)
{
    // The window is 1 s to 2 s of the file.
    const Samples windowStart(
        sweep->begin() + Rate * Channels, sweep->begin() + Rate * Channels + 4096);
    // Each repeat type is awaited on its own state: loop keeps playing, while the others end
    // paused or stopped. windowStarts counts how often the 4096 values starting at the one-second
    // mark must be found in the capture.
    struct Case {
        TRepeatType type;
        TPlayState awaited;
        int windowStarts; // how often the window's start is heard while waiting
        bool pausedAfter; // a stopped player counts as paused
    };
    for (const Case c : { Case { rtLoop, psPlay, 3, false }, Case { rtRewind, psPause, 1, true },
             Case { rtPause, psPause, 1, true }, Case { rtStop, psStop, 1, true } }) {
        SCOPED_TRACE(testing::Message() << "repeat type " << c.type);
        CapturingPlayer p(*dir, "repeat" + std::to_string(c.type));
        EventLog log(p.player);
        p.player.SetStartTime(1000000);
        p.player.SetPlayTime(1000000);
        p.player.SetRepeatType(c.type);
        ASSERT_TRUE(p.player.Open(sweepFile().string()));
        ASSERT_TRUE(log.waitFor(c.awaited));
        ASSERT_TRUE(eventually([&] {
            const Samples played = audibleFrames(p.captured());
            long at = -1;
            int found = 0;
            // The loop relies on find giving a non-negative index for each further match after at,
            // and a negative value once none is left.
            while ((at = find(played, windowStart, at)) >= 0)
                ++found;
            return found >= c.windowStarts;
        }));
        EXPECT_EQ(p.player.Paused(), c.pausedAfter);
        // Rewind leaves the player paused; once its seek settles, Resume must make the window's
        // start heard a second time.
        if (c.type == rtRewind) {
            ASSERT_TRUE(eventually([&] { return !p.player.Seeking(); }));
            p.player.Resume();
            EXPECT_TRUE(eventually([&] {
                const Samples played = audibleFrames(p.captured());
                // The inner find locates the first hearing, and a match after it shows the window
                // was replayed.
                return find(played, windowStart, find(played, windowStart)) >= 0;
            })) << "resuming plays the window again";
        }
        p.player.Stop(true);
        // After Stop, start time and play time read AV_NOPTS_VALUE and the repeat type reads
        // rtRewind, whatever was set before.
        EXPECT_EQ(p.player.StartTime(), AV_NOPTS_VALUE) << "settings last one playback";
        EXPECT_EQ(p.player.PlayTime(), AV_NOPTS_VALUE);
        EXPECT_EQ(p.player.RepeatType(), rtRewind);
    }
}

TEST_F(PlaybackTest, TwoPlayersPlayAtOnceOnTheirOwnDevices)
{
    // A second file of pink noise, so neither capture can pass for the other.
    const auto noiseFile = *dir / "noise.wav";
    ASSERT_EQ(testsupport::runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                  noiseFile.string(), "synth", "3", "pinknoise", "vol", "0.3" }),
        0);
    CapturingPlayer first(*dir, "first");
    CapturingPlayer second(*dir, "second");
    EventLog firstLog(first.player);
    EventLog secondLog(second.player);
    ASSERT_TRUE(first.player.Open(sweepFile().string()));
    ASSERT_TRUE(second.player.Open(noiseFile.string())) << second.player.LastErrMsg();
    ASSERT_TRUE(firstLog.waitFor(psEnd));
    ASSERT_TRUE(secondLog.waitFor(psEnd));
    first.player.Stop(true);
    second.player.Stop(true);
    EXPECT_EQ(audibleFrames(first.captured()), audibleFrames(*sweep));
    // Each capture must hold only its own file, so the two devices did not mix.
    EXPECT_EQ(audibleFrames(second.captured()), audibleFrames(decodeWithSox(noiseFile)));
}

TEST_F(PlaybackTest, AudioHookSeesEveryBufferAsTheDeviceGetsIt)
{
    CapturingPlayer p(*dir, "hook");
    EventLog log(p.player);
    std::mutex lock;
    Samples hooked;
    std::vector<int64_t> times;
    // The hook is switched on before the file opens. The callback runs off the test thread, so
    // lock guards hooked and times.
    p.player.SetAudioHook(true);
    p.player.SetOnAudioHook(
        [&](TCustomPlayer*, int64_t pts, const uint8_t* data, int size, int rate, int channels) {
            EXPECT_EQ(rate, Rate);
            EXPECT_EQ(channels, Channels);
            std::lock_guard guard(lock);
            const auto* samples = reinterpret_cast<const int16_t*>(data);
            // size is in bytes; with 16-bit samples, size / 2 is the number of int16 values in the
            // buffer.
            hooked.insert(hooked.end(), samples, samples + size / 2);
            times.push_back(pts);
        });
    ASSERT_TRUE(p.player.Open(sweepFile().string()));
    ASSERT_TRUE(log.waitFor(psEnd));
    p.player.Stop(true);
    std::lock_guard guard(lock);
    // Compared without audibleFrames: the hook must see exactly the sweep's samples, the first
    // buffer at time 0 and later ones never earlier.
    EXPECT_EQ(hooked, *sweep);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 0);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

TEST_F(PlaybackTest, VisualisationShowsTheLatestSamplesAndTheirSpectrum)
{
    const auto toneFile = *dir / "tone440.wav";
    testsupport::makeTone(toneFile, 3);
    CapturingPlayer p(*dir, "visual");
    EventLog log(p.player);
    ASSERT_TRUE(p.player.Open(toneFile.string()));
    ASSERT_TRUE(log.waitForPosition(1000000));
    p.player.Pause();
    // The 100 ms pause lets the visualisation settle on its latest samples before it is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TVisualisation shown = p.player.Visualisation();
    EXPECT_EQ(shown.ShowMode, smSpectrum) << "an audio file shows its spectrum";
    EXPECT_EQ(shown.Channels, 2);
    EXPECT_EQ(shown.SampleRate, Rate);
    ASSERT_EQ(shown.Spectrum.size(), 2u);
    // Size / 2 + 1 bins per channel, the count a real transform of Size samples yields.
    ASSERT_EQ(shown.Spectrum[0].size(), TSpectrum::Size / 2 + 1u);
    const auto peak = std::max_element(shown.Spectrum[0].begin(), shown.Spectrum[0].end());
    // A bin's frequency is its index times Rate / Size, and the peak must fall within one bin of
    // the 440 Hz the test expects.
    const double peakHz
        = static_cast<double>(peak - shown.Spectrum[0].begin()) * Rate / TSpectrum::Size;
    EXPECT_NEAR(peakHz, 440, double(Rate) / TSpectrum::Size);
    EXPECT_GT(*peak, 0.2f);

    // Toggling moves from spectrum to video to waves; in video mode an audio file has no samples
    // to show.
    p.player.ToggleAudioDisplay(); // spectrum -> video: nothing to draw
    EXPECT_EQ(p.player.Visualisation().ShowMode, smVideo);
    EXPECT_TRUE(p.player.Visualisation().Samples.empty());
    p.player.ToggleAudioDisplay(); // -> waves
    ASSERT_TRUE(eventually([&] { return !p.player.Visualisation().Samples.empty(); }));
    shown = p.player.Visualisation();
    EXPECT_EQ(shown.ShowMode, smWaves);
    // Waves mode holds Size frames of both channels, Size * 2 values, and no spectrum.
    EXPECT_EQ(shown.Samples.size(), size_t(TSpectrum::Size) * 2);
    EXPECT_TRUE(shown.Spectrum.empty());
    const auto loudest = std::max_element(shown.Samples.begin(), shown.Samples.end());
    EXPECT_GT(*loudest, 1000) << "the waveform holds the tone";
    p.player.Stop(true);
}

// Samples without a header play only through a forced input format and its options;
// a forced decoder reads the same bytes its own way.
TEST_F(PlaybackTest, ForcedFormatAndDecoderAreWhatPlays)
{
    const auto raw = *dir / "sweep.raw";
    // Writes the sweep's samples as bare bytes, two per sample in the host's order, with no
    // header.
    testsupport::writeFile(
        raw, std::string(reinterpret_cast<const char*>(sweep->data()), sweep->size() * 2));
    // swapped exchanges the two bytes of each sample, so 0x0102 becomes 0x0201. These are the
    // values a big-endian reading of the same bytes gives on a little-endian host.
    Samples swapped = *sweep;
    for (int16_t& sample : swapped)
        sample = static_cast<int16_t>(
            static_cast<uint16_t>(sample) >> 8 | static_cast<uint16_t>(sample) << 8);
    struct Case {
        const char* decoder;
        const Samples* expected;
    };
    // An empty decoder name keeps the decoder of the forced s16le format; pcm_s16be reads the same
    // bytes big-endian.
    for (const Case c : { Case { "", sweep }, Case { "pcm_s16be", &swapped } }) {
        SCOPED_TRACE(c.decoder);
        CapturingPlayer p(*dir, std::string("forced") + c.decoder);
        EventLog log(p.player);
        // With no header in the file, the rate and channel layout come from these option defaults.
        p.player.SetForceFormat("s16le");
        ASSERT_TRUE(p.player.opt_default("sample_rate", "44100"));
        ASSERT_TRUE(p.player.opt_default("ch_layout", "stereo"));
        p.player.set_audio_codec_name(c.decoder);
        ASSERT_TRUE(p.player.Open(raw.string())) << p.player.LastErrMsg();
        ASSERT_TRUE(log.waitFor(psEnd));
        p.player.Stop(true);
        EXPECT_EQ(audibleFrames(p.captured()), audibleFrames(*c.expected));
    }
}

} // namespace
