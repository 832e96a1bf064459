/*
 * Checks the sample mixing routines and the mixer that feeds an encoder. MixAudioS16 and MixAudio
 * add a block of source samples into a target in place, scaled by a volume where 128 passes the
 * source whole, and their size argument counts bytes. The fixture renders two sine tones, opens
 * them as the mixer's inputs and runs an encoder task whose input is the mixer's wave input, named
 * by its id. A local event loop waits for the run to end, and the output's samples are compared
 * with clipped sums of the inputs for each mix type.
 */
#include "app/Mixer.h"
#include "CoreApplication.h"
#include "DecodedPcm.h"
#include "app/QtMainThreadDispatcher.h"
#include "engine/FFEncoder.h"
#include "engine/WaveInputFormat.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// One 16-bit mix: source and target in, volume, and the target expected afterwards.
struct TMixCase {
    int16_t source;
    int16_t target;
    int volume;
    int16_t result;
};

TEST(MixAudioS16Test, AddsWithGainRoundingTowardZeroAndClipping)
{
    // The result is target plus source * volume / 128, cut toward zero and clipped to 16 bits: 3
    // at 64 is 1.5, giving 1; -255 at 1 is -1.99, giving -1, so 10 becomes 9; 20000 + 20000 clips
    // to 32767.
    const TMixCase cases[] = {
        { 32767, 32767, 128, 32767 },
        { -32768, -32768, 128, -32768 },
        { 20000, 20000, 128, 32767 },
        { -20000, -20000, 128, -32768 },
        { 100, -50, 128, 50 },
        { 3, 0, 64, 1 },
        { -3, 0, 64, -1 },
        { -32768, 0, 64, -16384 },
        { 1000, 7, 0, 7 },
        { 255, 10, 1, 11 },
        { -255, 10, 1, 9 },
    };
    for (const auto& c : cases) {
        int16_t target = c.target;
        // Size 2 is the byte count of one sample.
        MixAudioS16(reinterpret_cast<const uint8_t*>(&c.source),
            reinterpret_cast<uint8_t*>(&target), 2, c.volume);
        EXPECT_EQ(target, c.result) << c.source << " into " << c.target << " at " << c.volume;
    }
}

TEST(MixAudioS16Test, OnlyWholeSamplesAreMixed)
{
    const int16_t source[2] = { 1000, 1000 };
    uint8_t target[4] = { 0, 0, 0xAB, 0xCD };
    // Three bytes hold one whole sample and half of the next; only the whole one is mixed, and the
    // next sample's bytes are left as they were.
    MixAudioS16(reinterpret_cast<const uint8_t*>(source), target, 3, 128);
    int16_t first;
    std::memcpy(&first, target, 2);
    EXPECT_EQ(first, 1000);
    EXPECT_EQ(target[2], 0xAB);
    EXPECT_EQ(target[3], 0xCD);
}

template <typename T> struct TWideCase {
    T source;
    T target;
    int volume;
    T result;
};

// Each case mixes one sample of T, sizeof(T) bytes, and names the sample format on failure.
template <typename T>
void ExpectMixes(AVSampleFormat AFormat, std::initializer_list<TWideCase<T>> ACases)
{
    for (const auto& c : ACases) {
        T target = c.target;
        MixAudio(AFormat, reinterpret_cast<const uint8_t*>(&c.source),
            reinterpret_cast<uint8_t*>(&target), sizeof(T), c.volume);
        EXPECT_EQ(target, c.result) << av_get_sample_fmt_name(AFormat) << ": " << c.source
                                    << " into " << c.target << " at " << c.volume;
    }
}

// The formats of wider sources: 32-bit integers round and clip at their own range,
// float samples are added without clipping.
TEST(MixAudioTest, WiderFormatsMixInTheirOwnRange)
{
    constexpr int32_t top = INT32_MAX;
    constexpr int32_t bottom = INT32_MIN;
    // At 32 bits, 40000 + 40000 is kept as 80000, while 2^30 + 2^30 passes INT32_MAX and clips;
    // half of INT32_MIN is exact.
    ExpectMixes<int32_t>(AV_SAMPLE_FMT_S32,
        { { top, top, 128, top }, { bottom, -1, 128, bottom }, { 1 << 30, 1 << 30, 128, top },
            { 40000, 40000, 128, 80000 }, { 3, 0, 64, 1 }, { -3, 0, 64, -1 },
            { bottom, 0, 64, bottom / 2 }, { 1000, 7, 0, 7 } });
    // Float sums go past plus or minus one unclipped, so -1 + -1 stays -2; 0.5 at volume 64 adds
    // 0.25.
    ExpectMixes<float>(AV_SAMPLE_FMT_FLT,
        { { 0.75f, 0.5f, 128, 1.25f }, { -1.0f, -1.0f, 128, -2.0f }, { 0.5f, 0.25f, 64, 0.5f },
            { 0.5f, 0.125f, 0, 0.125f } });
    // Through the generic call, 16-bit samples clip as MixAudioS16 does.
    ExpectMixes<int16_t>(AV_SAMPLE_FMT_S16, { { 20000, 20000, 128, 32767 } });
}

// Blocks of any length mix every sample as one sample alone does, across the
// mixer's internal blocks and with every gain.
TEST(MixAudioS16Test, LongBlocksMixEverySampleAlike)
{
    std::vector<int16_t> source(2100);
    std::vector<int16_t> start(source.size());
    // Products with large primes, taken modulo 65536 and shifted, spread both arrays over the
    // whole 16-bit range.
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<int16_t>(i * 7919 % 65536 - 32768);
        start[i] = static_cast<int16_t>(i * 104729 % 65536 - 32768);
    }
    // Lengths around 512 and its multiples, one sample and the full array, each at the edge
    // volumes and between.
    for (int volume : { 0, 1, 64, 127, 128 })
        for (int samples : { 1, 511, 512, 513, 1024, 2048, 2100 }) {
            std::vector<int16_t> target = start;
            MixAudioS16(reinterpret_cast<const uint8_t*>(source.data()),
                reinterpret_cast<uint8_t*>(target.data()), samples * 2, volume);
            for (size_t i = 0; i < target.size(); ++i) {
                int16_t expected = start[i];
                // Samples past the block must keep their start values; those inside must match a
                // one-sample call at the same volume.
                if (i < static_cast<size_t>(samples))
                    MixAudioS16(reinterpret_cast<const uint8_t*>(&source[i]),
                        reinterpret_cast<uint8_t*>(&expected), 2, volume);
                ASSERT_EQ(target[i], expected)
                    << "sample " << i << " of " << samples << " at " << volume;
            }
        }
}

// A short and a long tone at the mix format, mixed by a job whose input is the mixer,
// on a worker thread as the program runs it.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(TFFDecoder().LoadAVLib({}));
        // The wave input format must be registered before an encoder task names it with -f
        // waveinput.
        RegisterWaveInputFormat();
        // A 1 s tone at 440 Hz and a 2.5 s tone at 660 Hz, stereo 16-bit at 44100 Hz, each at 0.6
        // of full scale so their sum can clip.
        for (auto [name, seconds, freq] :
            { std::tuple { "short.wav", "1", "440" }, std::tuple { "long.wav", "2.5", "660" } })
            ASSERT_EQ(testsupport::runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                          (FDir / name).string(), "synth", seconds, "sine", freq, "vol", "0.6" }),
                0);
        FShort = ReadPcm(FDir / "short.wav");
        FLong = ReadPcm(FDir / "long.wav");
        // Sample counts include both channels: 44100 * 2 * 1 = 88200 and 44100 * 2 * 2.5 = 220500.
        ASSERT_EQ(FShort.size(), 88200u);
        ASSERT_EQ(FLong.size(), 220500u);
    }

    std::vector<int16_t> Mix(TMixType AType)
    {
        // Lines are cleared so each mix counts only its own.
        FLines.clear();
        FLineThreads.clear();
        FMixer.SetMixType(AType);
        // Each input pairs a path with a second name, which the mixer uses in its failure line
        // (see the missing file test).
        EXPECT_TRUE(FMixer.OpenMixDecoders(
            { { QString::fromStdString((FDir / "short.wav").string()), QStringLiteral("a.mp3") },
                { QString::fromStdString((FDir / "long.wav").string()),
                    QStringLiteral("b.mp3") } }));
        TFFEncoder encoder;
        const fs::path out = FDir / "mix.wav";
        // The task's input is the mixer's wave input id as text, read as 16-bit stereo at 44100
        // Hz.
        EXPECT_GE(encoder.AddTask(std::to_string(FMixer.WIA().Id()),
                      "-f waveinput -ar 44100 -ac 2 -sample_fmt s16"),
            0)
            << encoder.LastErrMsg();
        EXPECT_GE(encoder.SetOutput(0, out.string(), ""), 0) << encoder.LastErrMsg();
        QEventLoop loop;
        bool failed = false;
        // Any exception marks the mix failed; a task index of -1 ends the wait.
        encoder.OnTerminate = [&](TCustomEncoder*, const TTerminateInfo& AInfo) {
            failed |= AInfo.Exception;
            if (AInfo.TaskIndex == -1)
                loop.quit();
        };
        encoder.Start(1);
        loop.exec();
        EXPECT_FALSE(failed);
        return ReadPcm(out);
    }

    int Count(const QString& ALine) const { return int(FLines.count(ALine)); }

    TempDir FDir;
    TQtMainThreadDispatcher FDispatcher;
    QStringList FLines;
    std::vector<QThread*> FLineThreads;
    // Each line the mixer logs is kept with the thread it arrived on.
    TMixer FMixer { [this](const QString& ALine) {
        FLines << ALine;
        FLineThreads.push_back(QThread::currentThread());
    } };
    std::vector<int16_t> FShort;
    std::vector<int16_t> FLong;
};

TEST_F(MixerTest, BreakEndsWithTheShortInput)
{
    std::vector<int16_t> mix = Mix(mtBreak);
    // Break stops the mix when the short input ends, at 88200 samples.
    ASSERT_EQ(mix.size(), FShort.size());
    for (size_t i = 0; i < mix.size(); ++i)
        ASSERT_EQ(mix[i], Clip(FShort[i] + FLong[i])) << "sample " << i;
    // The end-of-file line names the short input by its path.
    EXPECT_EQ(Count(QStringLiteral("one error or EOF")), 1);
    EXPECT_EQ(Count(QStringLiteral("file reach EOF: ")
                  + QString::fromStdString((FDir / "short.wav").string())),
        1);
}

TEST_F(MixerTest, RepeatPlaysTheShortInputAgainUntilTheLongEnds)
{
    std::vector<int16_t> mix = Mix(mtRepeat);
    ASSERT_EQ(mix.size(), FLong.size());
    for (size_t i = 0; i < mix.size(); ++i)
        ASSERT_EQ(mix[i], Clip(FShort[i % FShort.size()] + FLong[i])) << "sample " << i;
    // The short input starts over at each of its ends: 220500 / 88200 = 2.5, so it is reopened
    // twice before the long input ends.
    EXPECT_EQ(Count(QStringLiteral("reopen file: ")
                  + QString::fromStdString((FDir / "short.wav").string())),
        2);
    EXPECT_EQ(Count(QStringLiteral("all error or EOF")), 1);
    // Lines written on the worker were handed to this thread.
    EXPECT_EQ(FLineThreads, std::vector<QThread*>(FLines.size(), QThread::currentThread()));
    // The check above finds every line on the test's thread even though the mix runs on a worker.
    EXPECT_GT(FLines.size(), 4);
}

TEST_F(MixerTest, SilenceLeavesTheLongInputAloneAfterTheShortEnds)
{
    std::vector<int16_t> mix = Mix(mtSilence);
    ASSERT_EQ(mix.size(), FLong.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        // After the short input ends it adds nothing, and it is never reopened.
        const int shortPart = i < FShort.size() ? FShort[i] : 0;
        ASSERT_EQ(mix[i], Clip(shortPart + FLong[i])) << "sample " << i;
    }
    EXPECT_EQ(Count(QStringLiteral("reopen file: ")
                  + QString::fromStdString((FDir / "short.wav").string())),
        0);
    EXPECT_EQ(Count(QStringLiteral("all error or EOF")), 1);
}

// The mix is made at its first input's rate and channels, in the format that holds
// every input: 16-bit, float, or 32-bit for 24-bit inputs.
TEST_F(MixerTest, TheMixFormatHoldsTheWidestInput)
{
    // A 6-channel 48000 Hz file in 24-bit integers and another in 32-bit floats, 0.2 s each.
    for (auto [name, encoding] :
        { std::pair { "wide.wav", "signed-integer" }, std::pair { "float.wav", "floating-point" } })
        ASSERT_EQ(testsupport::runProgram({ "sox", "-n", "-r", "48000", "-c", "6", "-b",
                      encoding[0] == 's' ? "24" : "32", "-e", encoding, (FDir / name).string(),
                      "synth", "0.2", "sine", "440" }),
            0);
    struct {
        std::vector<const char*> files;
        int rate;
        int channels;
        AVSampleFormat format;
    } cases[] = {
        { { "short.wav", "long.wav" }, 44100, 2, AV_SAMPLE_FMT_S16 },
        { { "short.wav", "float.wav" }, 44100, 2, AV_SAMPLE_FMT_FLT },
        { { "float.wav", "wide.wav", "short.wav" }, 48000, 6, AV_SAMPLE_FMT_S32 },
        { { "wide.wav", "float.wav" }, 48000, 6, AV_SAMPLE_FMT_S32 },
    };
    // Rate and channels come from the first input; the format is 16-bit when every input is, float
    // when a float meets 16-bit, and 32-bit integer whenever a 24-bit input is present, even
    // beside float.
    for (const auto& c : cases) {
        std::vector<TMixInput> inputs;
        for (const char* file : c.files)
            inputs.push_back({ QString::fromStdString((FDir / file).string()), file });
        ASSERT_TRUE(FMixer.OpenMixDecoders(inputs));
        EXPECT_EQ(FMixer.Format().SampleRate, c.rate) << c.files[0];
        EXPECT_EQ(FMixer.Format().Channels, c.channels) << c.files[0];
        EXPECT_EQ(FMixer.Format().SampleFormat, c.format) << c.files[0] << " " << c.files[1];
    }
}

TEST_F(MixerTest, AMissingFileFailsTheSetUpAndClosesTheDecoders)
{
    const bool opened = FMixer.OpenMixDecoders(
        { { QString::fromStdString((FDir / "short.wav").string()), QStringLiteral("a.mp3") },
            { QString::fromStdString((FDir / "gone.wav").string()),
                QStringLiteral("/music/b.mp3") } });
    // One missing input fails the whole set-up, closes the decoder already opened, and logs the
    // input's second name rather than its path.
    EXPECT_FALSE(opened);
    EXPECT_EQ(FMixer.DecoderCount(), 0);
    EXPECT_EQ(Count(QStringLiteral("failed to load /music/b.mp3")), 1);
    // An empty input list is refused too.
    EXPECT_FALSE(FMixer.OpenMixDecoders({}));
}

} // namespace
