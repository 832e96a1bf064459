/*
 * Runs conversion jobs through RunJob and checks how the engine's processing loop behaves. The
 * four tests cover native-speed reading, input sync across inputs of different lengths, the
 * warning for several decoded frames in one packet, and the sample layout given to the audio hook.
 * Each test makes its input in a TempDir, runs the job, then checks the result against an
 * independent decode by DecodeAudio, against the log, or against wall-clock time.
 */
#include "JobRunner.h"
#include "MediaCheck.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using testsupport::makeTone;
using testsupport::TempDir;

namespace {

TEST(LoopTest, ReadingAtNativeSpeedTakesTheInputsLength)
{
    TempDir dir;
    makeTone(dir / "in.wav", 2.0);
    const auto begin = std::chrono::steady_clock::now();
    // "-re" on the input paces reading at the input's own speed, so a 2-second tone must take
    // close to 2 seconds of wall time.
    auto r = RunJob({ { dir / "in.wav", Parsed("-re") } }, dir / "out.wav");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    ASSERT_TRUE(r.finished) << r.error;
    // The 0.1 s of slack under 2.0 allows for the clock and for start-up, while still failing a
    // run that reads as fast as it can.
    EXPECT_GE(took.count(), 1.9);
    EXPECT_NEAR(DecodeAudio(dir / "out.wav").seconds(), 2.0, 0.001);
}

TEST(LoopTest, InputSyncReadsBothInputsToTheirEnds)
{
    TempDir dir;
    makeTone(dir / "a.wav", 1.0, 44100, 2);
    makeTone(dir / "b.wav", 2.0, 22050, 1);
    // a.wav is 1 s of stereo at 44100 Hz and b.wav is 2 s of mono at 22050 Hz; both streams are
    // mapped into one Matroska file as FLAC.
    auto r = RunJob({ { dir / "a.wav", {} }, { dir / "b.wav", {} } }, dir / "out.mka",
        Parsed("-isync -map 0:0 -map 1:0 -acodec flac"));
    ASSERT_TRUE(r.finished) << r.error;
    ASSERT_FALSE(r.progress.empty());
    // CurrentDuration is divided by 1e6 to give seconds, and it must reach b's 2 s end even though
    // a ends after 1 s.
    EXPECT_NEAR(r.progress.back().CurrentDuration / 1e6, 2.0, 0.05);
    // The audio stream DecodeAudio picks from the output is a's, which lasts 1 s.
    EXPECT_NEAR(DecodeAudio(dir / "out.mka").seconds(), 1.0, 0.01);
}

// IMA ADPCM in WAV: the demuxer reads several blocks at once, the decoder gives one
// frame per block.
TEST(LoopTest, SeveralFramesInOnePacketAreReportedOnceAsAWarning)
{
    TempDir dir;
    makeTone(dir / "in.wav", 2.0, 22050, 1, { "-e", "ima-adpcm" });
    TLogCapture log;
    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "out.wav");
    ASSERT_TRUE(r.finished) << r.error;
    const char* text = "Multiple frames in a packet from stream 0";
    // The warning appears exactly once at warning level, and at least one line with the same text
    // is logged at verbose level.
    EXPECT_EQ(log.Count(text, llWarning), 1);
    EXPECT_GE(log.Count(text, llVerbose), 1);
    // Splitting packets must not lose or repeat samples, so the output's per-channel sample count
    // equals the input's.
    EXPECT_EQ(DecodeAudio(dir / "out.wav").samples, DecodeAudio(dir / "in.wav").samples);
}

// An MP3 decoder gives planar float frames. The hook must get them interleaved: here the
// right channel is silent, so every second sample must be near zero.
TEST(LoopTest, TheAudioHookGetsInterleavedSamplesFromAPlanarDecoder)
{
    TempDir dir;
    std::string out;
    // "remix 1 0" keeps the left channel and silences the right, so any energy in the right
    // channel means the hook's channels are mixed up.
    ASSERT_EQ(testsupport::runProgram(
                  { "sox", "-n", "-r", "44100", "-c", "2", (dir / "left.wav").string(), "synth",
                      "1", "sine", "440", "vol", "0.5", "remix", "1", "0" },
                  &out),
        0)
        << out;
    testsupport::encodeAudio(dir / "left.wav", dir / "left.mp3");
    std::vector<AVSampleFormat> formats;
    int64_t bytes = 0;
    double left = 0, right = 0;
    // The empty options and false are the output options and the join flag; the last argument
    // configures the job before it runs and installs the hook here.
    auto r = RunJob(
        { { dir / "left.mp3", {} } }, dir / "out.wav", {}, false, [&](TCustomFFmpeg& AJob) {
            AJob.FOnAudioHook = [&](TCustomFFmpeg*, const uint8_t* AData, AVSampleFormat AFormat,
                                    int AChannels, int, int ASize, int64_t) {
                formats.push_back(AFormat);
                bytes += ASize;
                // A failed ASSERT inside the lambda only returns from the hook, not from the test.
                ASSERT_EQ(AChannels, 2);
                const auto* samples = reinterpret_cast<const float*>(AData);
                // Steps over left/right pairs of floats; "i + 1 <" stops before a lone trailing
                // float.
                for (size_t i = 0; i + 1 < size_t(ASize) / sizeof(float); i += 2) {
                    left += samples[i] * samples[i];
                    right += samples[i + 1] * samples[i + 1];
                }
            };
        });
    ASSERT_TRUE(r.finished) << r.error;
    ASSERT_FALSE(formats.empty());
    // Every hook call must report packed float, none the decoder's planar layout.
    EXPECT_EQ(std::count(formats.begin(), formats.end(), AV_SAMPLE_FMT_FLT), formats.size());
    // The hook sees each output sample once: for example, 44100 samples × 2 channels × 4 bytes
    // gives 352800 bytes in total.
    EXPECT_EQ(bytes, DecodeAudio(dir / "out.wav").samples * 2 * int64_t(sizeof(float)));
    // The silent right channel must carry less than a thousandth of the left channel's energy.
    EXPECT_GT(left, 1000 * right);
}

} // namespace
