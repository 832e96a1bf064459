// Where listening starts and stops: a seek or a start offset plays from the asked
// sample, and a play window ends at its last sample, whatever the format.

#include "PlayerKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using namespace playerkit;
using testsupport::TempDir;

namespace {

// The frames from the first to the last in which some channel is not zero.
Samples soundSpan(const Samples& samples)
{
    long first = -1;
    long last = -1;
    for (long i = 0; i + 1 < static_cast<long>(samples.size()); i += Channels)
        if (samples[i] != 0 || samples[i + 1] != 0) {
            first = first < 0 ? i : first;
            last = i;
        }
    if (first < 0)
        return {};
    return Samples(samples.begin() + first, samples.begin() + last + Channels);
}

// How many frames after `expectedFrame` of `whole` the start of `part` sounds best
// (a lossy decode after a seek is close to, not always equal to, the one from the start).
long lagOf(const Samples& whole, const Samples& part, long expectedFrame)
{
    constexpr long compared = 2048;
    constexpr long range = 8820;
    long best = std::numeric_limits<long>::max();
    double bestDistance = std::numeric_limits<double>::max();
    for (long lag = -range; lag <= range; ++lag) {
        const long start = (expectedFrame + lag) * Channels;
        if (start < 0 || start + compared * Channels > static_cast<long>(whole.size())
            || compared * Channels > static_cast<long>(part.size()))
            continue;
        double distance = 0;
        for (long i = 0; i < compared * Channels; ++i)
            distance += std::abs(whole[start + i] - part[i]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = lag;
        }
    }
    return best;
}

// A file type and the rate its decoder gives (Opus decodes at 48 kHz).
struct Format {
    const char* extension;
    long rate;
};

void PrintTo(const Format& AFormat, std::ostream* AOut)
{
    *AOut << AFormat.extension;
}

class ExactSeekTest : public testing::TestWithParam<Format> {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        ASSERT_EQ(testsupport::runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                      (*dir / "sweep.wav").string(), "synth", "5", "sine", "200-2000", "sine",
                      "300-3000", "vol", "0.5" }),
            0);
    }
    static void TearDownTestSuite() { delete dir; }

    std::filesystem::path fixture() const
    {
        const auto file = *dir / (std::string("sweep.") + GetParam().extension);
        if (!std::filesystem::exists(file))
            testsupport::encodeAudio(*dir / "sweep.wav", file);
        return file;
    }

    // What the player gives of the whole file: the reference every part is found in.
    Samples wholePlayback(const std::filesystem::path& file) const
    {
        CapturingPlayer p(*dir, std::string("whole-") + GetParam().extension);
        EventLog log(p.player);
        EXPECT_TRUE(p.player.Open(file.string())) << p.player.LastErrMsg();
        EXPECT_TRUE(log.waitFor(psEnd));
        p.player.Stop(true);
        return soundSpan(p.captured());
    }

    static inline TempDir* dir = nullptr;
};

// 2.5 s to 3.5 s of the file, reached by a start offset at opening and by a seek.
TEST_P(ExactSeekTest, AWindowPlaysFromItsStartSampleToItsEndSample)
{
    const auto file = fixture();
    const Samples whole = wholePlayback(file);
    ASSERT_GT(whole.size(), static_cast<size_t>(4 * Rate * Channels));
    for (const bool bySeek : { false, true }) {
        SCOPED_TRACE(bySeek ? "by a seek" : "at opening");
        CapturingPlayer p(*dir, std::string(bySeek ? "seek-" : "open-") + GetParam().extension);
        EventLog log(p.player);
        p.player.SetPlayTime(1000000);
        p.player.SetRepeatType(rtStop);
        if (!bySeek)
            p.player.SetStartTime(2500000);
        ASSERT_TRUE(p.player.Open(file.string(), 0, bySeek)) << p.player.LastErrMsg();
        if (bySeek) {
            ASSERT_TRUE(log.waitFor(psPlay));
            p.player.SetStartTime(2500000);
            ASSERT_TRUE(eventually([&] { return !p.player.Seeking(); }));
            p.player.Resume();
        }
        ASSERT_TRUE(log.waitFor(psStop));
        const Samples played = soundSpan(p.captured());
        const long rate = GetParam().rate;
        EXPECT_NEAR(static_cast<long>(played.size() / Channels), rate, rate / 1000)
            << "the window's length";
        EXPECT_LE(std::abs(lagOf(whole, played, rate * 5 / 2)), rate / 1000)
            << "the window's start";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExactSeekTest,
    testing::Values(Format { "wav", 44100 }, Format { "flac", 44100 }, Format { "mp3", 44100 },
        Format { "ogg", 44100 }, Format { "m4a", 44100 }, Format { "opus", 48000 }),
    [](const testing::TestParamInfo<Format>& format) {
        return std::string(format.param.extension);
    });

} // namespace
