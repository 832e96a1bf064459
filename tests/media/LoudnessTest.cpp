#include "media/LoudnessMeter.h"
#include "media/ReplayGainTags.h"

#include "support/TestSupport.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>

namespace fs = std::filesystem;
using testsupport::runProgram;

namespace {

// One second of a 997 Hz sine in every channel, at amplitude AAmplitude, laid out in
// AFormat: a stereo sine of amplitude 0.1 measures -20 LUFS with a true peak of 0.1.
struct TSine {
    std::vector<std::vector<uint8_t>> planes;
    std::vector<const uint8_t*> pointers;
    int samples = 48000;
};

template <typename T> T Scaled(double AValue, AVSampleFormat AFormat)
{
    switch (av_get_packed_sample_fmt(AFormat)) {
    case AV_SAMPLE_FMT_U8:
        return static_cast<T>(std::lround(128 + AValue * 127));
    case AV_SAMPLE_FMT_S16:
        return static_cast<T>(std::lround(AValue * 32767));
    case AV_SAMPLE_FMT_S32:
        return static_cast<T>(std::lround(AValue * 2147483647.0));
    case AV_SAMPLE_FMT_S64:
        return static_cast<T>(std::llround(AValue * 9.2e18));
    default:
        return static_cast<T>(AValue);
    }
}

template <typename T> TSine MakeSine(AVSampleFormat AFormat, int AChannels, double AAmplitude)
{
    TSine sine;
    const bool planar = av_sample_fmt_is_planar(AFormat);
    const size_t per = planar ? 1 : static_cast<size_t>(AChannels);
    sine.planes.assign(planar ? static_cast<size_t>(AChannels) : 1,
        std::vector<uint8_t>(sizeof(T) * per * static_cast<size_t>(sine.samples)));
    for (int i = 0; i < sine.samples; ++i) {
        const double value = AAmplitude * std::sin(2 * std::numbers::pi * 997 * i / 48000.0);
        for (int c = 0; c < AChannels; ++c) {
            std::vector<uint8_t>& plane = sine.planes[planar ? static_cast<size_t>(c) : 0];
            const size_t at = planar ? static_cast<size_t>(i)
                                     : static_cast<size_t>(i) * per + static_cast<size_t>(c);
            reinterpret_cast<T*>(plane.data())[at] = Scaled<T>(value, AFormat);
        }
    }
    for (const auto& plane : sine.planes)
        sine.pointers.push_back(plane.data());
    return sine;
}

TSine SineIn(AVSampleFormat AFormat, double AAmplitude = 0.1)
{
    switch (av_get_packed_sample_fmt(AFormat)) {
    case AV_SAMPLE_FMT_U8:
        return MakeSine<uint8_t>(AFormat, 2, AAmplitude);
    case AV_SAMPLE_FMT_S16:
        return MakeSine<int16_t>(AFormat, 2, AAmplitude);
    case AV_SAMPLE_FMT_S32:
        return MakeSine<int32_t>(AFormat, 2, AAmplitude);
    case AV_SAMPLE_FMT_S64:
        return MakeSine<int64_t>(AFormat, 2, AAmplitude);
    case AV_SAMPLE_FMT_FLT:
        return MakeSine<float>(AFormat, 2, AAmplitude);
    default:
        return MakeSine<double>(AFormat, 2, AAmplitude);
    }
}

void Feed(TLoudnessMeter& AMeter, AVSampleFormat AFormat, double AAmplitude, int ASeconds = 3)
{
    const TSine sine = SineIn(AFormat, AAmplitude);
    for (int s = 0; s < ASeconds; ++s)
        ASSERT_TRUE(AMeter.Add(sine.pointers.data(), AFormat, 2, 48000, sine.samples));
}

} // namespace

// Every sample layout an encoder may take measures alike: interleaved and planar,
// integers of every width and floating point.
TEST(LoudnessMeter, ASineMeasuresTheSameInEverySampleFormat)
{
    for (AVSampleFormat format : { AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P,
             AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_S64P, AV_SAMPLE_FMT_FLT,
             AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_DBL, AV_SAMPLE_FMT_DBLP }) {
        SCOPED_TRACE(av_get_sample_fmt_name(format));
        TLoudnessMeter meter;
        Feed(meter, format, 0.1);
        EXPECT_NEAR(meter.Loudness(), -20.0, 0.1);
        EXPECT_NEAR(meter.TruePeak(), 0.1, 0.005); // 8-bit steps are 0.008 apart
    }
}

TEST(LoudnessMeter, NothingOrSilenceHasNoLoudnessAndBlocksOfAnotherShapeAreLeftOut)
{
    TLoudnessMeter empty;
    EXPECT_FALSE(empty.Measured());
    EXPECT_FALSE(std::isfinite(empty.Loudness()));
    EXPECT_EQ(empty.TruePeak(), 0.0);

    TLoudnessMeter silent;
    Feed(silent, AV_SAMPLE_FMT_FLT, 0.0);
    EXPECT_TRUE(silent.Measured());
    EXPECT_FALSE(std::isfinite(silent.Loudness()));

    TLoudnessMeter meter;
    Feed(meter, AV_SAMPLE_FMT_S16, 0.1);
    const TSine loud = SineIn(AV_SAMPLE_FMT_S16, 0.9);
    EXPECT_FALSE(meter.Add(loud.pointers.data(), AV_SAMPLE_FMT_S16, 2, 44100, loud.samples));
    EXPECT_FALSE(meter.Add(loud.pointers.data(), AV_SAMPLE_FMT_S16, 1, 48000, loud.samples));
    EXPECT_NEAR(meter.Loudness(), -20.0, 0.1);

    // A rate too low for 100 ms to hold a sample (a damaged header) is not measured.
    TLoudnessMeter slow;
    EXPECT_FALSE(slow.Add(loud.pointers.data(), AV_SAMPLE_FMT_S16, 2, 4, loud.samples));
    EXPECT_FALSE(slow.Measured());
}

// Several meters together measure as one programme: equal lengths at -20 and -30 LUFS
// average their energies, not their decibels.
TEST(LoudnessMeter, MetersTogetherMeasureAsOneProgramme)
{
    TLoudnessMeter loud, quiet, unused;
    Feed(loud, AV_SAMPLE_FMT_FLT, 0.1);
    Feed(quiet, AV_SAMPLE_FMT_FLT, std::pow(10.0, -1.5));
    const double expected = 10 * std::log10((0.01 + 0.001) / 2);
    EXPECT_NEAR(TLoudnessMeter::Loudness({ &loud, &quiet, &unused }), expected, 0.1);
}

// The true peak between the samples agrees with libebur128's own, at each of its
// oversampling factors: a quarter-rate sine sampled at 45 degrees (every sample at
// 0.707 of its peak), noise, and a full-scale step, each fed in blocks of odd sizes.
TEST(LoudnessMeter, TruePeaksAgreeWithTheLibrarysOwn)
{
    const auto sine = [](int ARate) {
        std::vector<float> samples;
        for (int i = 0; i < ARate / 10; ++i)
            samples.push_back(static_cast<float>(
                0.9 * std::sin(std::numbers::pi / 2 * i + std::numbers::pi / 4)));
        return samples;
    };
    const auto noise = [](int ARate) {
        std::vector<float> samples;
        uint32_t state = 12345;
        for (int i = 0; i < ARate / 10; ++i) {
            state = state * 1664525 + 1013904223;
            samples.push_back(static_cast<float>((state >> 8) / 8388608.0 - 1.0) * 0.5F);
        }
        return samples;
    };
    const auto step = [](int) {
        std::vector<float> samples(300, 1.0F);
        samples.insert(samples.end(), 300, -1.0F);
        return samples;
    };
    for (const int rate : { 44100, 96000, 192000 })
        for (const auto& make : { +sine, +noise, +step }) {
            const std::vector<float> samples = make(rate);
            SCOPED_TRACE(testing::Message() << rate << " Hz, first sample " << samples[0]);
            ebur128_state* library
                = ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK);
            ASSERT_NE(library, nullptr);
            TLoudnessMeter meter;
            for (size_t at = 0, size = 1; at < samples.size();
                 at += size, size = size * 7 % 1500 + 1) {
                const size_t count = std::min(size, samples.size() - at);
                const auto* block = reinterpret_cast<const uint8_t*>(samples.data() + at);
                ASSERT_TRUE(meter.Add(&block, AV_SAMPLE_FMT_FLT, 1, rate, static_cast<int>(count)));
                ebur128_add_frames_float(library, samples.data() + at, count);
            }
            double expected = 0;
            ebur128_true_peak(library, 0, &expected);
            ebur128_destroy(&library);
            EXPECT_NEAR(meter.TruePeak(), expected, 1e-5);
        }
}

// The integrated loudness agrees with libebur128's own, alone and for several parts
// taken together: noise whose level rises and falls (so that the relative gate leaves
// blocks out), with a silence long enough to pass the absolute gate and to run the
// filter's state down to nothing, in each channel layout the library weights (mono,
// stereo, 4, 5, and 6 with its LFE left out) and at rates whose 100 ms is not a whole
// number of samples, fed interleaved and planar in blocks of odd sizes.
TEST(LoudnessMeter, LoudnessAgreesWithTheLibrarysOwn)
{
    const auto signal = [](int AChannels, int ARate) {
        std::vector<int16_t> samples;
        uint32_t state = 777;
        const int frames = ARate * 4;
        for (int i = 0; i < frames; ++i) {
            const bool silent = i > ARate && i < ARate * 2;
            const double level = 0.5 + 0.45 * std::sin(i * 6.0 / frames);
            for (int c = 0; c < AChannels; ++c) {
                state = state * 1664525 + 1013904223;
                const double noise = ((state >> 8) / 8388608.0 - 1.0) * level / (c + 1);
                samples.push_back(silent ? 0 : static_cast<int16_t>(noise * 32767));
            }
        }
        return samples;
    };
    std::vector<ebur128_state*> libraries;
    std::vector<std::unique_ptr<TLoudnessMeter>> meters;
    for (const int channels : { 1, 2, 4, 5, 6 })
        for (const int rate : { 44100, 48000, 88201 }) {
            SCOPED_TRACE(testing::Message() << channels << " channels at " << rate << " Hz");
            const std::vector<int16_t> samples = signal(channels, rate);
            const size_t frames = samples.size() / static_cast<size_t>(channels);
            ebur128_state* library = ebur128_init(
                static_cast<unsigned>(channels), static_cast<unsigned long>(rate), EBUR128_MODE_I);
            ASSERT_NE(library, nullptr);
            ebur128_add_frames_short(library, samples.data(), frames);
            auto meter = std::make_unique<TLoudnessMeter>();
            // Planar for odd channel counts, interleaved for even ones.
            const bool planar = channels % 2 == 1;
            std::vector<std::vector<int16_t>> planes(static_cast<size_t>(channels));
            for (size_t i = 0; i < samples.size(); ++i)
                planes[i % planes.size()].push_back(samples[i]);
            for (size_t at = 0, size = 1; at < frames; at += size, size = size * 7 % 5000 + 1) {
                const int count = static_cast<int>(std::min(size, frames - at));
                std::vector<const uint8_t*> data;
                for (const auto& plane : planes)
                    data.push_back(reinterpret_cast<const uint8_t*>(plane.data() + at));
                const auto* interleaved = reinterpret_cast<const uint8_t*>(
                    samples.data() + at * static_cast<size_t>(channels));
                ASSERT_TRUE(meter->Add(planar ? data.data() : &interleaved,
                    planar ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16, channels, rate, count));
            }
            double expected = 0;
            ebur128_loudness_global(library, &expected);
            EXPECT_NEAR(meter->Loudness(), expected, 1e-6);
            libraries.push_back(library);
            meters.push_back(std::move(meter));
        }
    double together = 0;
    ebur128_loudness_global_multiple(libraries.data(), libraries.size(), &together);
    std::vector<const TLoudnessMeter*> parts;
    for (const auto& meter : meters)
        parts.push_back(meter.get());
    EXPECT_NEAR(TLoudnessMeter::Loudness(parts), together, 1e-6);
    for (ebur128_state*& library : libraries)
        ebur128_destroy(&library);
}

TEST(ReplayGainTags, TextsAndOpusGains)
{
    EXPECT_EQ(GainText(-6.5249), "-6.52 dB");
    EXPECT_EQ(GainText(4.0), "4.00 dB");
    EXPECT_EQ(PeakText(0.9888314), "0.988831");
    const TReplayGain gain = ReplayGainOf(-16.68, 0.5);
    EXPECT_NEAR(gain.Gain, -1.32, 1e-9);
    // Q7.8 relative to -23 LUFS: 5 dB below the ReplayGain reference.
    EXPECT_EQ(OpusR128Gain(-1.32), -1618);
    EXPECT_EQ(OpusR128Gain(5.0), 0);
    EXPECT_EQ(OpusR128Gain(500.0), 32767);
}

// Stale values from the source go: a file given track values only loses its album
// values. A type that keeps no ReplayGain values is left as it was.
TEST(ReplayGainTags, TrackValuesReplaceOldOnesAndUnsupportedTypesAreUntouched)
{
    testsupport::TempDir dir;
    testsupport::makeTone(dir / "tone.wav", 1.0, 44100, 2, { "-b", "16" });
    testsupport::encodeAudio(dir / "tone.wav", dir / "tone.flac",
        { "-T", "REPLAYGAIN_ALBUM_GAIN=+3.00 dB", "-T", "REPLAYGAIN_TRACK_GAIN=+9.00 dB" });
    TReplayGainValues values;
    values.Track = TReplayGain { -6.52, 0.988831 };
    ASSERT_EQ(WriteReplayGainTags((dir / "tone.flac").string(), values), rwWritten);
    std::string tags;
    ASSERT_EQ(
        runProgram({ "metaflac", "--export-tags-to=-", (dir / "tone.flac").string() }, &tags), 0);
    EXPECT_NE(tags.find("REPLAYGAIN_TRACK_GAIN=-6.52 dB\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("REPLAYGAIN_TRACK_PEAK=0.988831\n"), std::string::npos) << tags;
    EXPECT_EQ(tags.find("+9.00"), std::string::npos) << tags;
    EXPECT_EQ(tags.find("ALBUM"), std::string::npos) << tags;

    const std::string before = testsupport::readFile(dir / "tone.wav");
    EXPECT_EQ(WriteReplayGainTags((dir / "tone.wav").string(), values), rwUnsupported);
    EXPECT_EQ(testsupport::readFile(dir / "tone.wav"), before);
}
