/*
 * Feeds the waveinput demuxer from a TWaveInputAdapter, whose numeric id is given as the input's
 * file name. The fixture registers the format, routes the libraries' log lines, and counts the
 * adapter's header and close callbacks, copying the header record when it arrives. Each test sets
 * OnReadWaveData, runs a job, then checks the open errors, the header fields, the byte and
 * position records passed to each read, the handling of end and errors, and the exact PCM written
 * out. A successful open calls the header callback once, then the read callback once per block
 * until it returns an end or error code, then the close callback once.
 */
#include "JobRunner.h"
#include "MediaCheck.h"
#include "engine/WaveInputFormat.h"
#include "media/WaveInputAdapter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using testsupport::TempDir;

namespace {

const std::string StandardOptions = "-f waveinput -ar 44100 -ac 2 -sample_fmt s16";

// Options of a waveinput input as the application writes them, with "-sample_fmt"
// ASampleFmt unless that is null or empty.
TJobOptions WaveInput(
    const std::string& AOptions = StandardOptions, const char* ASampleFmt = nullptr)
{
    // A null or empty format appends nothing, so the demuxer falls back to its own default.
    return Parsed(ASampleFmt && *ASampleFmt ? AOptions + " -sample_fmt " + ASampleFmt : AOptions);
}

class WaveInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterWaveInputFormat();
        GetLogger().InstallAVLogCallback();
        FAdapter.OnReadHeader = [this](TWaveInputAdapter* ASender) {
            EXPECT_EQ(ASender, &FAdapter);
            ++FHeaders;
            // The header record is copied at once because the adapter's WaveInfo is null again
            // after the input closes.
            FHeader = *ASender->WaveInfo();
        };
        FAdapter.OnReadClose = [this](TWaveInputAdapter*) { ++FCloses; };
    }

    // The adapter's id in decimal, used as the input's file name.
    std::string Id() const { return std::to_string(FAdapter.Id()); }

    TWaveInputAdapter FAdapter;
    int FHeaders = 0;
    int FCloses = 0;
    TInputWaveInfo FHeader;
    TempDir FDir;
};

struct TBadSetup {
    std::string file; // empty: the adapter's id
    std::string options;
    const char* sampleFmt;
    const char* logged;
};

TEST_F(WaveInputTest, BadSetUpsFailToOpenWithTheirMessage)
{
    // The id of an adapter that has already been destroyed must be refused just like "0".
    int64_t goneId = 0;
    {
        TWaveInputAdapter gone;
        goneId = gone.Id();
    }
    // Each case names the message that must be logged once at error level; the job's own error is
    // always the generic "Invalid argument" after the file name.
    const TBadSetup cases[] = {
        { "0", StandardOptions, nullptr, "Invalid WaveInputAdapter" },
        { "abc", StandardOptions, nullptr,
            "Could not parse WaveInputAdapter: \"abc\", it should be address of WaveInputAdapter" },
        { "12x", StandardOptions, nullptr, "Could not parse WaveInputAdapter: \"12x\"" },
        { std::to_string(goneId), StandardOptions, nullptr, "Invalid WaveInputAdapter" },
        { "", "-f waveinput -ar 44100 -ac 2", "dbl",
            "Invalid sample format: \"dbl\", it should be u8, s16, s32 or flt" },
        { "", "-f waveinput -ar 44100 -ac 2", "s16p", "Invalid sample format: \"s16p\"" },
        { "", "-f waveinput -ar 0 -ac 2", nullptr, "Invalid sample rate 0" },
        { "", "-f waveinput -ar 44100 -ac 0", nullptr, "Invalid channels 0" },
    };
    int calls = 0;
    FAdapter.OnReadWaveData
        = [&](TWaveInputAdapter*, uint8_t*, TInputWaveInfo*) { return ++calls, -1; };
    for (const auto& c : cases) {
        TLogCapture log;
        const std::string file = c.file.empty() ? Id() : c.file;
        auto r = RunJob({ { file, WaveInput(c.options, c.sampleFmt) } }, FDir / "out.wav");
        // built false means the job stopped before conversion could start.
        EXPECT_FALSE(r.built) << c.logged;
        EXPECT_EQ(r.error, file + ": Invalid argument") << c.logged;
        EXPECT_EQ(log.Count(c.logged, llError), 1) << c.logged;
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(FHeaders, 0);
    EXPECT_EQ(FCloses, 0);
}

struct TFormatCase {
    const char* sampleFmt;
    const char* channels;
    int bits;
    int frameSize;
    int64_t bitRate;
    AVCodecID codec;
};

TEST_F(WaveInputTest, HeaderDescribesTheAnnouncedFormat)
{
    // FrameSize is 1024 samples × bytes per sample × channels, e.g. s32 with 3 channels gives 1024
    // × 4 × 3 = 12288. The bit rate is 44100 × bits × channels, e.g. 44100 × 8 × 1 = 352800. The
    // empty format falls back to s16, and with no -ar the rate is 44100.
    const TFormatCase cases[] = {
        { "s16", "2", 16, 4096, 1411200, AV_CODEC_ID_PCM_S16LE },
        { "", "2", 16, 4096, 1411200, AV_CODEC_ID_PCM_S16LE },
        { "u8", "1", 8, 1024, 352800, AV_CODEC_ID_PCM_U8 },
        { "s32", "3", 32, 12288, 4233600, AV_CODEC_ID_PCM_S32LE },
        { "flt", "6", 32, 24576, 8467200, AV_CODEC_ID_PCM_F32LE },
    };
    FAdapter.OnReadWaveData
        = [](TWaveInputAdapter*, uint8_t*, TInputWaveInfo*) { return AVERROR_EOF; };
    for (const auto& c : cases) {
        // The fixture stays alive across the loop, so the header count is reset for each case.
        FHeaders = 0;
        const AVCodecParameters* par = nullptr;
        RunJob({ { Id(), WaveInput(std::string("-f waveinput -ac ") + c.channels, c.sampleFmt) } },
            FDir / "out.wav", {}, false, [&](TCustomFFmpeg& job) {
                par = job.InputContext(0)->streams[0]->codecpar;
                EXPECT_EQ(par->bit_rate, c.bitRate) << c.sampleFmt;
                EXPECT_EQ(par->codec_id, c.codec) << c.sampleFmt;
                EXPECT_EQ(par->ch_layout.nb_channels, std::atoi(c.channels)) << c.sampleFmt;
            });
        ASSERT_NE(par, nullptr) << c.sampleFmt;
        EXPECT_EQ(FHeaders, 1);
        // SampleFormat holds the bit depth, not a format code.
        EXPECT_EQ(FHeader.SampleFormat, c.bits) << c.sampleFmt;
        EXPECT_EQ(FHeader.FrameSize, c.frameSize) << c.sampleFmt;
        EXPECT_EQ(FHeader.SampleRate, 44100);
        EXPECT_EQ(FHeader.FrameNumber, 0);
        EXPECT_EQ(FAdapter.WaveInfo(), nullptr) << "the record went with the closed input";
    }
}

TEST_F(WaveInputTest, BlocksReachTheOutputExactlyWithTheirPositions)
{
    // A ramp in blocks of varying length; the output must hold every sample once.
    const int blocks[] = { 4096, 4096, 4096, 4096, 1000, 4, 4096, 2048 };
    std::vector<int16_t> sent;
    std::vector<TInputWaveInfo> seen;
    size_t call = 0;
    FAdapter.OnReadWaveData
        = [&](TWaveInputAdapter* ASender, uint8_t* AData, TInputWaveInfo* AInfo) {
              EXPECT_EQ(AInfo, ASender->WaveInfo());
              seen.push_back(*AInfo);
              // The ninth call ends the input, so seen holds one record more than there are
              // blocks.
              if (call == std::size(blocks))
                  return AVERROR_EOF;
              const int bytes = blocks[call++];
              std::vector<int16_t> block(bytes / 2);
              for (auto& s : block)
                  s = static_cast<int16_t>(sent.size() + (&s - block.data()));
              std::memcpy(AData, block.data(), bytes);
              sent.insert(sent.end(), block.begin(), block.end());
              return bytes;
          };
    TLogCapture log;
    auto r = RunJob({ { Id(), WaveInput() } }, FDir / "out.wav", {}, false, [&](TCustomFFmpeg&) {
        // Opening peeks at the first bytes for a tag; it must not read on.
        EXPECT_LE(seen.size(), 1u);
    });
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_EQ(FHeaders, 1);
    EXPECT_EQ(FCloses, 1);
    ASSERT_EQ(seen.size(), std::size(blocks) + 1);
    // FrameNumber counts calls from 1, and the first call is at position 0.
    EXPECT_EQ(seen[0].FrameNumber, 1);
    EXPECT_EQ(seen[0].TimeStamp, 0);
    EXPECT_EQ(seen[3].FrameNumber, 4);
    // At the fourth call three 4096-byte blocks have been delivered, 12288 bytes or 3072 stereo
    // frames; 3072 / 44100 s is about 69659.8 µs, truncated to 69659.
    EXPECT_EQ(seen[3].TotalSize, 12288);
    EXPECT_EQ(seen[3].TimeStamp, 69659);
    // The last record's TotalSize counts every byte sent, two per int16 sample.
    EXPECT_EQ(seen.back().TotalSize, int64_t(sent.size() * 2));
    EXPECT_EQ(log.Count("reading wave data return -541478725", llInfo), 1);

    // The output holds 16-bit samples, so the PCM read back must equal the sent samples exactly.
    TDecodedAudio out = DecodeAudio(FDir / "out.wav", true);
    EXPECT_EQ(out.sampleRate, 44100);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.pcm, sent);
}

TEST_F(WaveInputTest, EndOnTheFirstCallGivesNoPackets)
{
    int calls = 0;
    FAdapter.OnReadWaveData
        = [&](TWaveInputAdapter*, uint8_t*, TInputWaveInfo*) { return ++calls, AVERROR_EOF; };
    TLogCapture log;
    auto r = RunJob({ { Id(), WaveInput() } }, FDir / "out.wav");
    // The job is built and the input is closed even though no packet was ever produced.
    EXPECT_TRUE(r.built);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.Count("reading wave data return -541478725", llInfo), 1);
    EXPECT_EQ(FCloses, 1);
}

TEST_F(WaveInputTest, ReadErrorsAndAMissingHandlerEndTheInput)
{
    for (bool handler : { true, false }) {
        if (handler)
            FAdapter.OnReadWaveData
                = [](TWaveInputAdapter*, uint8_t*, TInputWaveInfo*) { return AVERROR(EIO); };
        else
            FAdapter.OnReadWaveData = nullptr;
        TLogCapture log;
        // Only the logged read result is checked here, not whether the job finished.
        RunJob({ { Id(), WaveInput() } }, FDir / "out.wav");
        EXPECT_EQ(log.Count(handler ? "reading wave data return -5" : "reading wave data return -1",
                      llInfo),
            1);
    }
}

} // namespace
