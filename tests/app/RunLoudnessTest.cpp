#include "app/RunLoudness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace fs = std::filesystem;
using testsupport::runProgram;

namespace {

// Two seconds of a stereo 997 Hz sine of amplitude AAmplitude into AMeter.
void FeedSine(TLoudnessMeter& AMeter, double AAmplitude)
{
    std::vector<float> samples(2 * 96000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(
            AAmplitude * std::sin(2 * std::numbers::pi * 997 * static_cast<double>(i / 2) / 48000));
    const uint8_t* data = reinterpret_cast<const uint8_t*>(samples.data());
    ASSERT_TRUE(AMeter.Add(&data, AV_SAMPLE_FMT_FLT, 2, 48000, 96000));
}

std::string flacTags(const fs::path& AFile)
{
    std::string tags;
    EXPECT_EQ(runProgram({ "metaflac", "--export-tags-to=-", AFile.string() }, &tags), 0);
    return tags;
}

} // namespace

// Outputs of one album tag form an album wherever their sources lie; untagged ones form
// one by their sources' folder. An album one of whose outputs did not convert gets no
// album values; the others do, from all of their audio together.
TEST(RunLoudness, AlbumsGroupByTagOrFolderAndOnlyCompleteOnesGetAlbumValues)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two");
    testsupport::makeTone(dir / "tone.wav", 1.0, 44100, 2, { "-b", "16" });
    TAudioFiles items(4);
    std::vector<QString> outputs;
    const char* sources[] = { "one/a.wav", "two/b.wav", "one/c.wav", "one/d.wav" };
    for (size_t k = 0; k < items.size(); ++k) {
        items[k].Source = QString::fromStdString((dir / sources[k]).string());
        items[k].Album = k < 2 ? QStringLiteral("Album") : QString();
        const fs::path output = dir / ("out" + std::to_string(k) + ".flac");
        testsupport::encodeAudio(dir / "tone.wav", output);
        outputs.push_back(QString::fromStdString(output.string()));
    }
    TRunLoudness loudness;
    loudness.BeginPhase(rgAlbum, true, items);
    for (int k = 0; k < 4; ++k)
        FeedSine(*loudness.Meter(k), k == 2 ? 0.1 : std::pow(10.0, -1.5)); // -20 or -30 LUFS

    loudness.WriteAlbums(outputs, { true, false, true, true });
    const std::string cut = flacTags(outputs[0].toStdString());
    EXPECT_EQ(cut.find("REPLAYGAIN_ALBUM"), std::string::npos) << cut;
    // -20 and -30 LUFS of equal length make -22.60 LUFS together.
    for (int k : { 2, 3 }) {
        const std::string tags = flacTags(outputs[static_cast<size_t>(k)].toStdString());
        EXPECT_NE(tags.find("REPLAYGAIN_ALBUM_GAIN=4.60 dB"), std::string::npos) << tags;
        EXPECT_NE(tags.find("REPLAYGAIN_ALBUM_PEAK=0.1"), std::string::npos) << tags;
    }
}

TEST(RunLoudness, NormalizingGainsReachTheTargetUnlessThePeakWouldPassMinusOneDecibel)
{
    TAudioFiles items(3);
    TRunLoudness loudness;
    loudness.BeginPhase(rgOff, true, items);
    FeedSine(*loudness.Meter(0), std::pow(10.0, -1.5)); // -30 LUFS, peak -30 dBTP
    FeedSine(*loudness.Meter(1), 0.5); // -6 LUFS
    loudness.TakeNormalizeGains(-16);
    // +14 dB on 256, -10 dB, and the silent item left alone.
    EXPECT_EQ(loudness.NormalizedVolume(0, 256), std::lround(256 * std::pow(10.0, 14.0 / 20)));
    EXPECT_EQ(loudness.NormalizedVolume(1, 256), std::lround(256 * std::pow(10.0, -10.0 / 20)));
    EXPECT_EQ(loudness.NormalizedVolume(2, 256), 256);
    // A sine's true peak equals its loudness here: -0.5 LUFS would put it above
    // -1 dBTP, so the gain stops there, rounded down.
    loudness.TakeNormalizeGains(-0.5);
    const int ceiling = static_cast<int>(std::floor(256 * std::pow(10.0, -1.0 / 20) / 0.5));
    EXPECT_LE(loudness.NormalizedVolume(1, 256), ceiling);
    EXPECT_GE(loudness.NormalizedVolume(1, 256), ceiling - 1);
}
