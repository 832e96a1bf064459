#include "JobRunner.h"
#include "media/FFLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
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
    } cases[] = { { "-tag:a 1234", 1234 }, { "-atag 0x55", 0x55 },
        { "-atag abcd", MKTAG('a', 'b', 'c', 'd') }, { "-atag xy", MKTAG('x', 'y', 0, 0) } };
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
        auto r
            = RunJob({ { dir / "in.wav", Parsed(hex ? "-dump -hex" : "-dump") } }, dir / "out.wav");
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

// Packets the demuxer delivers for the file, counted without decoding.
int PacketCount(const fs::path& AFile)
{
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, AFile.c_str(), nullptr, nullptr) < 0)
        return -1;
    int count = 0;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(file, pkt) >= 0) {
        ++count;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&file);
    return count;
}

// An ADTS stream whose fifth frame claims a CRC with two raw data blocks, which the
// ADTS-to-MP4 filter refuses while the parser still splits the frames as before.
void MakeAdtsWithRefusedFrame(const fs::path& AFile)
{
    testsupport::runGstLaunch(
        "audiotestsrc num-buffers=40 samplesperbuffer=1024 ! audioconvert ! avenc_aac"
        " ! aacparse ! audio/mpeg,stream-format=adts ! filesink location="
        + AFile.string());
    std::string bytes = testsupport::readFile(AFile);
    size_t frame = 0;
    for (int i = 0; i < 4; ++i)
        frame += ((uint8_t(bytes[frame + 3]) & 3) << 11) | (uint8_t(bytes[frame + 4]) << 3)
            | (uint8_t(bytes[frame + 5]) >> 5);
    bytes[frame + 1] = char(bytes[frame + 1] & ~1);
    bytes[frame + 6] = char(bytes[frame + 6] | 1);
    testsupport::writeFile(AFile, bytes);
}

TEST(OptionEffectTest, PacketRefusedByABitstreamFilterGoesOnUnfiltered)
{
    TempDir dir;
    MakeAdtsWithRefusedFrame(dir / "in.aac");
    TLogCapture log;
    auto r = RunJob(
        { { dir / "in.aac", {} } }, dir / "out.m4a", Parsed("-c:a copy -bsf:a aac_adtstoasc"));
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_EQ(log.Count("aac_adtstoasc failed for stream 0, codec copy: ", llError), 1);
    EXPECT_EQ(PacketCount(dir / "out.m4a"), PacketCount(dir / "in.aac"));

    r = RunJob({ { dir / "in.aac", {} } }, dir / "out.m4a",
        Parsed("-c:a copy -bsf:a aac_adtstoasc -xerror"));
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.error.rfind("aac_adtstoasc failed for stream 0, codec copy: ", 0), 0u) << r.error;
}

} // namespace
