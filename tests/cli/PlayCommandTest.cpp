// quaverly-cli play, heard through SDL's disk driver.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

using Samples = std::vector<int16_t>;

// Plays with the disk driver into `capture`, about twenty times faster than real time.
int play(const std::filesystem::path& capture, std::vector<std::string> args,
    std::string* output = nullptr, const std::string& delay = "1")
{
    // The SDL variables reach only the child that env starts. With the disk driver, the CLI's
    // audio output lands as raw samples in `capture`. SDL_DISKAUDIODELAY sets the driver's pause
    // between buffers: the default "1" gives the fast pace, and the loop test passes "23" to play
    // in real time.
    std::vector<std::string> argv { "env", "SDL_AUDIODRIVER=disk",
        "SDL_DISKAUDIOFILE=" + capture.string(), "SDL_DISKAUDIODELAY=" + delay,
        testsupport::cliProgram(), "play" };
    // Arguments follow "play", so file paths and options all go to the play subcommand.
    argv.insert(argv.end(), args.begin(), args.end());
    // Gives back the child's exit status, and when `output` is set, what the command printed.
    return runProgram(argv, output);
}

// Reads a whole file as native 16-bit samples.
Samples readPcm(const std::filesystem::path& file)
{
    const std::string bytes = testsupport::readFile(file);
    // A trailing odd byte is dropped: a 45-byte file gives 22 samples, and 44 bytes are copied.
    Samples samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Stereo frames without the all-silent ones (the device plays silence whenever it
// gets ahead of the file).
Samples audible(const Samples& samples)
{
    Samples result;
    // Walks interleaved left/right pairs. With an odd count, the lone last sample is skipped,
    // because the loop needs both i and i + 1 in range.
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        if (samples[i] || samples[i + 1])
            result.insert(result.end(), { samples[i], samples[i + 1] });
    return result;
}

// Decoded by an independent decoder into 16-bit stereo at the file's own rate: sox for
// MP3 (GStreamer's MP3 output drifts away from the source here), GStreamer for the rest.
// decodebin now and then never ends on a file with a picture stream it cannot link, so
// the Matroska file's streams are demuxed by name and the picture is thrown away.
Samples decodeReference(const std::filesystem::path& file)
{
    // The reference lands beside the file with ".ref" added, for example sweep.mp3.ref.
    const std::filesystem::path raw = file.string() + ".ref";
    const std::string source = "filesrc location=" + file.string();
    // Forces signed 16-bit little-endian stereo, the layout that readPcm reads back.
    const std::string sink
        = " ! audioconvert ! audio/x-raw,format=S16LE,channels=2 ! filesink location="
        + raw.string();
    // No rate is given to sox, so the raw output keeps the file's own sample rate.
    if (file.extension() == ".mp3")
        EXPECT_EQ(runProgram({ "sox", file.string(), "-t", "raw", "-e", "signed", "-b", "16", "-c",
                      "2", raw.string() }),
            0);
    else if (file.extension() == ".mkv")
        testsupport::runGstLaunch(source
            + " ! matroskademux name=d d.video_0 ! queue ! fakesink d.audio_0 ! queue ! vorbisdec"
            + sink);
    else
        testsupport::runGstLaunch(source + " ! decodebin" + sink);
    return readPcm(raw);
}

// How closely `played` follows `reference` once aligned (decoders differ in the
// priming samples they drop), in dB of signal to difference.
double matchDb(const Samples& played, const Samples& reference)
{
    // All positions below count stereo frames; sample index = 2 × frame + channel.
    const long frames = static_cast<long>(reference.size() / 2);
    const long window = 4096;
    // The 4096-frame window at the middle of the reference is the pattern looked for in `played`.
    const long middle = frames / 2;
    long best = -1;
    double bestError = INFINITY;
    const long playedFrames = static_cast<long>(played.size() / 2);
    // Tries every offset within ±8000 frames of that middle, as long as a full window still fits
    // in `played`.
    for (long at = std::max(0L, middle - 8000); at + window < playedFrames && at < middle + 8000;
         ++at) {
        double error = 0;
        // For speed, only every fourth frame of the left channel is compared. A candidate is
        // abandoned as soon as its error reaches the best so far.
        for (long i = 0; i < window && error < bestError; i += 4) {
            const double d = played[static_cast<size_t>(2 * (at + i))]
                - reference[static_cast<size_t>(2 * (middle + i))];
            error += d * d;
        }
        if (error < bestError) {
            bestError = error;
            best = at;
        }
    }
    // No offset could be tried (`played` is too short), so the result is −∞ and any dB threshold
    // fails.
    if (best < 0)
        return -INFINITY;
    // Offset of `played` against the reference. If best = 22100 and middle = 22050, shift is 50,
    // and reference frame i is compared with played frame i + 50.
    const long shift = best - middle;
    double signal = 0;
    double noise = 0;
    // Scores every overlapping frame on both channels, not only the search window.
    for (long i = std::max(0L, -shift); i < frames && i + shift < playedFrames; ++i)
        for (int c = 0; c < 2; ++c) {
            const double r = reference[static_cast<size_t>(2 * i + c)];
            const double p = played[static_cast<size_t>(2 * (i + shift) + c)];
            signal += r * r;
            noise += (p - r) * (p - r);
        }
    // Noise is floored at 1 so that identical signals give a finite value. 30 dB means the
    // difference carries one thousandth of the signal's energy.
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

class PlayCommandTest : public testing::Test {
protected:
    // Runs once for the whole suite. sox synthesises a three-second, 44.1 kHz, 16-bit stereo WAV
    // from two sine sweeps at half volume, and every test reads it.
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        ASSERT_EQ(runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav().string(),
                      "synth", "3", "sine", "300-3000", "sine", "500-1500", "vol", "0.5" }),
            0);
    }
    // Frees the suite's TempDir made in SetUpTestSuite.
    static void TearDownTestSuite() { delete dir; }
    static std::filesystem::path wav() { return *dir / "sweep.wav"; }
    // sox writes a plain 44-byte header for 16-bit stereo.
    static Samples wavSamples()
    {
        const Samples all = readPcm(wav());
        // Skips 22 samples, which are the 44 header bytes.
        return Samples(all.begin() + 22, all.end());
    }
    // A static inline member, so all tests of the suite share one folder; it is null outside the
    // suite's lifetime.
    static inline TempDir* dir = nullptr;
};

TEST_F(PlayCommandTest, UsageErrorsAndHelp)
{
    // Each list is a malformed play call: no file, two files, out-of-range or unparsable values, a
    // --repeat the given --duration does not allow, badly shaped --seek-at, an unknown option, or
    // an option missing its value.
    const std::vector<std::vector<std::string>> wrong {
        {},
        { wav().string(), wav().string() },
        { "--volume", "129", wav().string() },
        { "--volume", "loud", wav().string() },
        { "--start", "soon", wav().string() },
        { "--duration", "0", wav().string() },
        { "--repeat", "loop", wav().string() },
        { "--duration", "1", "--repeat", "forever", wav().string() },
        { "--seek-at", "1", wav().string() },
        { "--seek-at", "1:00:02", wav().string() },
        { "--bogus", "1", wav().string() },
        { wav().string(), "--volume" },
    };
    for (const auto& args : wrong) {
        std::string out;
        // Every malformed call must exit with status 2 and print the play usage.
        EXPECT_EQ(play(*dir / "usage.pcm", args, &out), 2) << out;
        EXPECT_NE(out.find("Usage: quaverly-cli play"), std::string::npos);
    }
    std::string out;
    // --help succeeds and documents the T:TARGET form of --seek-at.
    EXPECT_EQ(play(*dir / "usage.pcm", { "--help" }, &out), 0);
    EXPECT_NE(out.find("--seek-at T:TARGET"), std::string::npos);
}

TEST_F(PlayCommandTest, AFileThatDoesNotOpenFailsWithItsReason)
{
    const auto missing = *dir / "missing.mp3";
    std::string out;
    // A file that cannot be opened gives status 1, and the message names the path with the
    // system's reason.
    EXPECT_EQ(play(*dir / "missing.pcm", { missing.string() }, &out), 1);
    EXPECT_NE(out.find("quaverly-cli: " + missing.string() + ": No such file or directory"),
        std::string::npos)
        << out;
}

TEST_F(PlayCommandTest, PlaysTheFileAndPrintsWhatThePlayerReports)
{
    const auto capture = *dir / "whole.pcm";
    std::string out;
    ASSERT_EQ(play(capture, { wav().string() }, &out), 0) << out;
    // Event lines the player reports on the way, from opening through reaching the end to
    // stopping.
    for (const char* line : { "file-open: duration 00:00:03.000 (3000000 us)\n", "state: play\n",
             "position: 00:00:03.000 (3000000 us)\n", "state: end\n", "state: stop\n" })
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // At default volume, playback is bit-exact: the captured samples equal the WAV's once silent
    // frames are removed from both.
    EXPECT_EQ(audible(readPcm(capture)), audible(wavSamples()));
}

TEST_F(PlayCommandTest, OptionsActOnWhatIsHeard)
{
    const Samples source = wavSamples();
    // Audible source from a given second: 2.5 s skips 110250 frames, which is 220500 samples.
    const auto tail = [&](double seconds) {
        return audible(
            Samples(source.begin() + static_cast<long>(seconds * 44100) * 2, source.end()));
    };
    {
        SCOPED_TRACE("--seek-at");
        const auto capture = *dir / "seek.pcm";
        // Read, as the help's T:TARGET form shows, as "at 00:00:01 jump to 00:00:02.5".
        ASSERT_EQ(play(capture, { "--seek-at", "00:00:01:00:00:02.5", wav().string() }), 0);
        const Samples played = audible(readPcm(capture));
        const Samples after = tail(2.5);
        // `played` must hold more than the tail, since about a second plays before the jump.
        ASSERT_GT(played.size(), after.size());
        // After the jump, everything to the end must match the source from 2.5 s exactly.
        EXPECT_TRUE(
            std::equal(after.begin(), after.end(), played.end() - static_cast<long>(after.size())));
    }
    {
        SCOPED_TRACE("--start");
        const auto capture = *dir / "start.pcm";
        ASSERT_EQ(play(capture, { "--start", "2", wav().string() }), 0);
        // --start 2 plays exactly the source from two seconds on, and nothing before it.
        EXPECT_EQ(audible(readPcm(capture)), tail(2));
    }
    {
        SCOPED_TRACE("--volume");
        const auto capture = *dir / "volume.pcm";
        ASSERT_EQ(play(capture, { "--volume", "32", wav().string() }), 0);
        Samples quiet = source;
        for (int16_t& s : quiet)
            s = static_cast<int16_t>(s * 32 / 128);
        EXPECT_EQ(audible(readPcm(capture)), audible(quiet));
    }
    {
        SCOPED_TRACE("--repeat loop");
        const auto capture = *dir / "loop.pcm";
        std::string out;
        // In real time, so that the loop turns back where it should.
        ASSERT_EQ(play(capture,
                      { "--start", "1", "--duration", "0.5", "--repeat", "loop", wav().string() },
                      &out, "23"),
            0)
            << out;
        const Samples played = audible(readPcm(capture));
        const Samples start = tail(1);
        // The window's first 2048 frames, as interleaved samples, serve as a fingerprint.
        const Samples opening(start.begin(), start.begin() + 4096);
        const auto first
            = std::search(played.begin(), played.end(), opening.begin(), opening.end());
        ASSERT_NE(first, played.end());
        // Searching again from one frame after the first hit must find the window's start a second
        // time.
        EXPECT_NE(
            std::search(first + 2, played.end(), opening.begin(), opening.end()), played.end())
            << "the window plays again";
        // Audio from 2.8 s lies past the 1–1.5 s window, so looping must never reach it.
        const Samples ending = tail(2.8);
        EXPECT_EQ(std::search(played.begin(), played.end(), ending.begin(), ending.begin() + 4096),
            played.end())
            << "and the rest of the file does not";
    }
}

TEST_F(PlayCommandTest, CtrlCStopsPlayingWithStatus130)
{
    const auto capture = *dir / "interrupted.pcm";
    // At the disk driver's real-time pace the file would play for three seconds.
    const std::vector<std::string> argv { "env", "-u", "SDL_DISKAUDIODELAY", "SDL_AUDIODRIVER=disk",
        "SDL_DISKAUDIOFILE=" + capture.string(), "timeout", "--preserve-status", "-s", "INT", "0.7",
        testsupport::cliProgram(), "play", wav().string() };
    std::string out;
    // 130 is 128 plus SIGINT's signal number 2, the shell convention for death by Ctrl-C.
    EXPECT_EQ(runProgram(argv, &out), 130) << out;
    // The stop came before the end of the file, so the player never reports the end.
    EXPECT_EQ(out.find("state: end"), std::string::npos) << out;
}

TEST_F(PlayCommandTest, EveryFormatPlaysItsDecodedContent)
{
    for (const char* extension : { ".mp3", ".flac", ".ogg", ".opus", ".m4a", ".wma", ".mkv" }) {
        SCOPED_TRACE(extension);
        const auto file = *dir / (std::string("sweep") + extension);
        // Each format is encoded from the same sweep.
        testsupport::encodeAudio(wav(), file);
        const auto capture = *dir / (std::string("format") + extension + ".pcm");
        std::string out;
        ASSERT_EQ(play(capture, { file.string() }, &out), 0) << out;
        const Samples played = audible(readPcm(capture));
        // The other decoder's output, filtered the same way as the played samples.
        const Samples reference = audible(decodeReference(file));
        // Lengths may differ by up to 5% of the reference.
        EXPECT_NEAR(static_cast<double>(played.size()), static_cast<double>(reference.size()),
            0.05 * reference.size())
            << "the whole file plays (decoders differ only in the priming samples they keep)";
        // The match must be better than 30 dB, as computed by matchDb.
        EXPECT_GT(matchDb(played, reference), 30) << "and sounds as decoded";
    }
}

} // namespace
