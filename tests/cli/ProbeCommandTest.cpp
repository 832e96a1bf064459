/*
 * Runs the quaverly-cli binary as a child and checks four things: its top-level usage, the probe
 * report for good and broken files, probe durations against gst-discoverer-1.0, and how a WAV
 * whose samples are a DTS stream is probed and converted. Each test builds its inputs in a TempDir
 * with sox, flac, encodeAudio or the CLI's own job command. It then looks for fixed substrings or
 * regex captures in the captured output.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

using testsupport::runProgram;
using testsupport::TempDir;

namespace {

TEST(QuaverlyCliTest, UsageErrorsAndHelp)
{
    std::string out;
    // No arguments at all: status 2 and the general usage text.
    EXPECT_EQ(runProgram({ testsupport::cliProgram() }, &out), 2);
    EXPECT_NE(out.find("Usage: quaverly-cli"), std::string::npos);
    EXPECT_EQ(runProgram({ testsupport::cliProgram(), "frobnicate" }, &out), 2);
    EXPECT_NE(out.find("unknown command frobnicate"), std::string::npos);
    // An unknown --loglevel value fails with 2, although "probe x" on its own is a well-formed
    // call.
    EXPECT_EQ(
        runProgram({ testsupport::cliProgram(), "--loglevel", "loudest", "probe", "x" }, &out), 2);
    // probe with no file is a usage error.
    EXPECT_EQ(runProgram({ testsupport::cliProgram(), "probe" }, &out), 2);

    EXPECT_EQ(runProgram({ testsupport::cliProgram(), "--help" }, &out), 0);
    EXPECT_NE(out.find("probe "), std::string::npos);
    EXPECT_EQ(runProgram({ testsupport::cliProgram(), "probe", "--help" }, &out), 0);
    EXPECT_NE(out.find("Usage: quaverly-cli probe [--encoding ENC] FILE..."), std::string::npos);

    EXPECT_EQ(runProgram({ testsupport::cliProgram(), "--version" }, &out), 0);
    // The whole output is compared, not searched.
    EXPECT_EQ(out, "Quaverly 1.0\n");
}

TEST(QuaverlyCliTest, ProbeDescribesEveryFileAndFailsForTheBadOnes)
{
    TempDir dir;
    // The space in the name checks that paths with spaces reach probe intact.
    const auto flac = dir / "tone one.flac";
    const auto wav = dir / "tone.wav";
    // A 2.5 s, 48 kHz, mono, 16-bit tone.
    testsupport::makeTone(wav, 2.5, 48000, 1, { "-b", "16" });
    // flac -T stores an ARTIST comment with non-ASCII letters, which must come back unchanged.
    ASSERT_EQ(runProgram(
                  { "flac", "-s", "-T", "ARTIST=Ünïcode Band", wav.string(), "-o", flac.string() }),
        0);
    // Two bad inputs: an empty .flac and a text file named .mp3.
    const auto empty = dir / "empty.flac";
    testsupport::writeFile(empty, "");
    const auto text = dir / "readme.mp3";
    testsupport::writeFile(text, "These are not the sounds you are looking for.\n");

    std::string out;
    // Status 1 because some files failed, yet the good files after them are still described.
    EXPECT_EQ(runProgram({ testsupport::cliProgram(), "probe", flac.string(), empty.string(),
                             wav.string(), text.string() },
                  &out),
        1);
    // WAV bit rate: 48000 Hz × 16 bits × 1 channel = 768000 b/s, listed as 768 at file level. The
    // FLAC stream's bit rate shows as "unknown". For the text file, only the prefix is pinned, not
    // the reason.
    for (const std::string& expected :
        std::vector<std::string> { "File: " + flac.string(), "  Format: flac (raw FLAC)",
            "  Duration: 2500000 us (00:00:02.500)", "    ARTIST: Ünïcode Band",
            "  Stream #0: audio, flac(FLAC (Free Lossless Audio Codec)), 48000 Hz, 1 channels, "
            "unknown",
            "quaverly-cli: " + empty.string() + ": could not find codec parameters",
            "quaverly-cli: " + text.string() + ": ", "File: " + wav.string(), "  Bit rate: 768",
            "  Stream #0: audio, pcm_s16le(PCM signed 16-bit little-endian), 48000 Hz, "
            "1 channels, 768000 b/s" })
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;

    EXPECT_EQ(
        runProgram(
            { testsupport::cliProgram(), "--loglevel", "debug", "probe", wav.string() }, &out),
        0);
    // The debug level lets "[debug] " lines through to the output.
    EXPECT_NE(out.find("[debug] "), std::string::npos);
}

// Microseconds from "Duration: 0:00:04.024608375" (discoverer) or "Duration: 4048980 us" (ours).
int64_t durationIn(const std::string& text, const std::regex& pattern, bool clock)
{
    std::smatch m;
    // −1 when the pattern is absent, which the callers' positive and near checks reject.
    if (!std::regex_search(text, m, pattern))
        return -1;
    // Our format: group 1 already counts microseconds.
    if (!clock)
        return std::stoll(m[1]);
    // Clock format: hours × 3600 + minutes × 60 seconds in microseconds, plus the seconds rounded
    // to microseconds. "0:00:04.024608375" gives llround(4.024608375e6) = 4024608.
    return (std::stoll(m[1]) * 3600 + std::stoll(m[2]) * 60) * 1000000
        + std::llround(std::stod(m[3]) * 1e6);
}

TEST(QuaverlyCliTest, ProbeDurationsAgreeWithGStreamersDiscoverer)
{
    TempDir dir;
    const auto wav = dir / "song.wav";
    // Changing content, so that variable bit rates really vary.
    ASSERT_EQ(runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth",
                  "2", "sine", "200-4000", "synth", "2", "pinknoise", "mix", "vol", "0.4", ":",
                  "synth", "2", "whitenoise", "vol", "0.5" }),
        0);
    struct Case {
        std::string name;
        std::vector<std::string> extra;
    };
    // Two VBR MP3 variants that differ only by the extra -t passed to encodeAudio, plus one file
    // of each other format.
    const Case cases[] = {
        { "vbr-xing.mp3", { "-V", "2" } },
        { "vbr-no-xing.mp3", { "-V", "2", "-t" } },
        { "song.flac", {} },
        { "song.ogg", {} },
        { "song.opus", {} },
        { "song.m4a", {} },
        { "song.wma", {} },
        { "clip.mkv", {} },
    };
    const std::regex ours("Duration: (\\d+) us");
    // The discoverer prints an h:mm:ss.fraction clock, whose three parts are captured.
    const std::regex theirs("Duration: (\\d+):(\\d+):([\\d.]+)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / c.name;
        testsupport::encodeAudio(wav, file, c.extra);
        std::string probe, discoverer;
        // probe must succeed, or the duration check below would be reading an error message.
        ASSERT_EQ(runProgram({ testsupport::cliProgram(), "probe", file.string() }, &probe), 0)
            << probe;
        ASSERT_EQ(runProgram({ "gst-discoverer-1.0", file.string() }, &discoverer), 0)
            << discoverer;
        const int64_t expected = durationIn(discoverer, theirs, true);
        // The discoverer must report a duration, since a −1 from durationIn would make the
        // comparison meaningless.
        ASSERT_GT(expected, 0) << discoverer;
        // Within 100000 µs, that is 0.1 s.
        EXPECT_NEAR(double(durationIn(probe, ours, false)), double(expected), 100000)
            << probe << discoverer;
    }
}

} // namespace

// The samples of a DTS music CD's WAV are a DTS stream: the probe of 16-bit PCM is cut
// short for speed, but not so short that such a stream is read as noise.
TEST(QuaverlyCliTest, AWavHoldingDtsIsReadAsDts)
{
    TempDir dir;
    const auto source = dir / "source.wav";
    const auto dts = dir / "music.dts";
    const auto wav = dir / "dts cd.wav";
    // Three seconds of 44.1 kHz stereo pink noise to encode.
    ASSERT_EQ(runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source.string(),
                  "synth", "3", "pinknoise", "vol", "0.3" }),
        0);
    std::string out;
    // The CLI's own job command encodes DTS. 1411200 b/s is 44100 × 16 × 2, the byte rate of CD
    // PCM, so the DTS stream has the same byte rate as the PCM it will pose as.
    ASSERT_EQ(runProgram({ testsupport::cliProgram(), "job", "-i", source.string(), "-o",
                             dts.string(), "-O", "-c:a dca -strict -2 -b:a 1411200 -f dts" },
                  &out),
        0)
        << out;
    // sox takes the DTS bytes as raw signed 16-bit stereo samples at 44.1 kHz and wraps them in a
    // WAV header.
    ASSERT_EQ(runProgram({ "sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2",
                  dts.string(), wav.string() }),
        0);

    ASSERT_EQ(runProgram({ testsupport::cliProgram(), "probe", wav.string() }, &out), 0);
    // probe must name the stream dca, not PCM.
    EXPECT_NE(out.find("Stream #0: audio, dca("), std::string::npos) << out;
    ASSERT_EQ(runProgram({ testsupport::cliProgram(), "job", "-i", wav.string(), "-o",
                             (dir / "back.wav").string() },
                  &out),
        0)
        << out;
    // Converting the WAV decodes it as dca into pcm_s16le, as the job's stream mapping line shows.
    EXPECT_NE(out.find("(dca -> pcm_s16le)"), std::string::npos) << out;
}
