#include "JobRunner.h"
#include "media/FFLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace fs = std::filesystem;
using testsupport::makeTone;
using testsupport::TempDir;

namespace {

// Opens one input with the options given with it and hands back its first stream.
const AVStream* OpenWith(TCustomFFmpeg& AJob, const fs::path& AFile, const std::string& AOptions)
{
    Parsed(AOptions)(AJob);
    if (AJob.OpenInputFile(AFile.string()) < 0) {
        ADD_FAILURE() << AJob.FLastErrMsg;
        return nullptr;
    }
    return AJob.InputContext(0)->streams[0];
}

TEST(OptionEffectTest, FrameSizeRateAndPixelFormatReachTheDemuxer)
{
    TempDir dir;
    testsupport::writeFile(dir / "frames.raw", std::string(4 * 2 * 10, '\x80'));
    TCustomFFmpeg job;
    const AVStream* st = OpenWith(job, dir / "frames.raw", "-f rawvideo -s 4x2 -pix_fmt gray -r 5");
    ASSERT_TRUE(st);
    EXPECT_EQ(st->codecpar->width, 4);
    EXPECT_EQ(st->codecpar->height, 2);
    EXPECT_EQ(st->codecpar->format, AV_PIX_FMT_GRAY8);
    EXPECT_EQ(av_q2d(st->r_frame_rate), 5.0);
}

TEST(OptionEffectTest, CodecTagIsForcedOnTheInputStream)
{
    TempDir dir;
    makeTone(dir / "in.wav", 0.2);
    struct {
        const char* options;
        uint32_t tag;
    } cases[] = { { "-tag:a 1234", 1234 }, { "-atag 0x55", 0x55 }, { "-atag abcd", MKTAG('a', 'b', 'c', 'd') },
        { "-atag xy", MKTAG('x', 'y', 0, 0) } };
    for (const auto& c : cases) {
        TCustomFFmpeg job;
        const AVStream* st = OpenWith(job, dir / "in.wav", c.options);
        ASSERT_TRUE(st) << c.options;
        EXPECT_EQ(st->codecpar->codec_tag, c.tag) << c.options;
    }
}

// An output stream takes the tag too; a tag that the format does not list for the codec
// needs -strict experimental.
TEST(OptionEffectTest, CodecTagIsForcedOnTheOutputStream)
{
    TempDir dir;
    makeTone(dir / "in.wav", 0.2, 44100, 2, { "-b", "16" });
    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "out.avi",
        Parsed("-c:a pcm_s16le -atag 0x1234 -strict experimental"));
    ASSERT_TRUE(r.finished) << r.error;
    AVFormatContext* file = nullptr;
    ASSERT_EQ(avformat_open_input(&file, (dir / "out.avi").c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(file->streams[0]->codecpar->codec_tag, 0x1234u);
    avformat_close_input(&file);
}

TEST(OptionEffectTest, DumpLogsEachPacketAndHexItsPayload)
{
    TempDir dir;
    makeTone(dir / "in.wav", 0.2);
    // Loading routes the libraries' own lines, the packet dump among them, to the log.
    ASSERT_TRUE(FFLoader().Load(AllLibraries)) << FFLoader().LastErrMsg();
    for (bool hex : { false, true }) {
        TLogCapture log;
        auto r = RunJob({ { dir / "in.wav", Parsed(hex ? "-dump -hex" : "-dump") } }, dir / "out.wav");
        ASSERT_TRUE(r.finished) << r.error;
        EXPECT_TRUE(log.Contains("keyframe=1"));
        EXPECT_EQ(log.Contains("00000000 "), hex);
    }
}

TEST(OptionEffectTest, LoopOptionsWarnThatTheyAreDeprecated)
{
    TempDir dir;
    makeTone(dir / "in.wav", 0.2);
    TLogCapture log;
    // The wave demuxer has no loop option: with HaltOnInvalidOption that is an error.
    auto r = RunJob({ { dir / "in.wav", Parsed("-loop_input") } }, dir / "out.wav");
    EXPECT_EQ(r.error, "Option loop not found.");
    EXPECT_TRUE(log.Contains("-loop_input is deprecated, use -loop 1"));
    r = RunJob({ { dir / "in.wav", {} } }, dir / "out.wav", Parsed("-loop_output 0"));
    EXPECT_TRUE(r.finished) << r.error;
    EXPECT_TRUE(log.Contains("-loop_output is deprecated, use -loop"));
}

}  // namespace
