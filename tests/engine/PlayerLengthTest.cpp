// Converted files must keep the source's length where users play them: in GStreamer,
// which GNOME's players use, as much as in our own decoding. Formats whose headers can
// carry the encoder's delay and padding are sample exact; the others stay within the
// frame that the format cannot cut.

#include "JobRunner.h"
#include "MediaCheck.h"
#include "ShippedProfiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// How far a decoder may stray from the source's sample count.
struct TAllowance {
    const char* ext;
    int64_t frame; // either way, in both decoders: what the format cannot cut
    int64_t gstreamer; // more that GStreamer may keep
};

// GStreamer clips decoded buffers by their nanosecond stamps and keeps the sample that
// straddles a cut that falls between two nanoseconds (oggenc's files show the same);
// an M4A file may keep part of AAC's last frame there. WMA, AC3 and MP2 files cannot
// say where the sound starts and ends within a frame. Everything else is exact.
const TAllowance kAllowances[] = { { ".mp3", 0, 0 }, { ".m4a", 0, 1024 }, { ".ogg", 0, 1 },
    { ".opus", 0, 0 }, { ".flac", 0, 0 }, { ".wav", 0, 0 }, { ".wma", 2048, 0 },
    { ".ac3", 1536, 0 }, { ".mp2", 1152, 0 }, { ".aiff", 0, 0 } };

int64_t GStreamerSamples(const fs::path& AFile, const fs::path& ARaw, int AChannels)
{
    testsupport::runGstLaunch("filesrc location=" + AFile.string()
        + " ! decodebin ! audioconvert ! audio/x-raw,format=S16LE ! filesink location="
        + ARaw.string());
    std::error_code ec;
    return int64_t(fs::file_size(ARaw, ec)) / (2 * AChannels);
}

// What the engine decodes the file to, written out as WAV and counted.
int64_t OurSamples(const fs::path& AFile, const fs::path& AWav)
{
    TJobResult r = RunJob({ { AFile, {} } }, AWav);
    EXPECT_TRUE(r.finished) << AFile << ": " << r.error;
    return DecodeAudio(AWav).samples;
}

void ExpectLength(const char* AWho, int64_t AGot, int64_t ASource, int64_t AShort, int64_t ALong,
    const std::string& AWhat)
{
    EXPECT_GE(AGot, ASource - AShort) << AWho << " decodes " << AWhat << " too short";
    EXPECT_LE(AGot, ASource + ALong) << AWho << " decodes " << AWhat << " too long";
}

class PlayerLengthTest : public ::testing::TestWithParam<double> { };

TEST_P(PlayerLengthTest, EveryProfileKeepsTheSourceLengthInGStreamerAndInOurs)
{
    TempDir dir;
    const fs::path in = dir / "in.wav";
    testsupport::makeTone(in, GetParam());
    for (TProfile& p : ReadShippedProfiles()) {
        const std::string ext = p["formatext"];
        const auto allowance = std::find_if(std::begin(kAllowances), std::end(kAllowances),
            [&](const TAllowance& a) { return ext == a.ext; });
        ASSERT_NE(allowance, std::end(kAllowances)) << "no allowance for " << ext;
        const fs::path out = dir / ("out" + ext);
        TJobResult r = RunJob({ { in, {} } }, out, Parsed(ProfileOutputOptions(p)));
        ASSERT_TRUE(r.finished) << p["profilename"] << ": " << r.error;
        const int64_t source = std::llround(GetParam() * std::stoi(p["samplerate"]));
        const std::string what = p["profilename"];
        const int64_t frame = allowance->frame;
        ExpectLength("GStreamer", GStreamerSamples(out, dir / "gst.raw", std::stoi(p["channel"])),
            source, frame, frame + allowance->gstreamer, what);
        ExpectLength("Our decoding", OurSamples(out, dir / "back.wav"), source, frame, frame, what);
        fs::remove(dir / "back.wav");
    }
}

TEST(PlayerLengthTest, JoinedAndTrimmedMp3KeepTheirLengthInGStreamer)
{
    TempDir dir;
    const fs::path a = dir / "a.wav";
    const fs::path b = dir / "b.wav";
    testsupport::makeTone(a, 3.3);
    testsupport::makeTone(b, 1.0);
    const TJobOptions mp3 = Parsed("-c:a libmp3lame -b:a 128k");
    struct TCase {
        const char* what;
        std::vector<TJobInput> inputs;
        bool join;
        int64_t samples;
    } cases[] = { { "joined", { { a, {} }, { b, {} } }, true, 145530 + 44100 },
        { "trimmed", { { a, Parsed("-ss 1.5 -t 1.25") } }, false, 55125 } };
    for (const TCase& c : cases) {
        const fs::path out = dir / (std::string(c.what) + ".mp3");
        TJobResult r = RunJob(c.inputs, out, mp3, c.join);
        ASSERT_TRUE(r.finished) << c.what << ": " << r.error;
        ExpectLength(
            "GStreamer", GStreamerSamples(out, dir / "gst.raw", 2), c.samples, 0, 0, c.what);
        ExpectLength("Our decoding", DecodeAudio(out).samples, c.samples, 0, 0, c.what);
    }
}

INSTANTIATE_TEST_SUITE_P(Tones, PlayerLengthTest, ::testing::Values(10.0, 3.3),
    [](const auto& AInfo) { return AInfo.param == 10.0 ? "TenSeconds" : "ThreePointThree"; });

} // namespace
