/*
 * Exercises the job runner end to end. Each test makes audio in a temporary directory with sox,
 * flac, lame or the support encoders, then calls RunJob with inputs, per-input options, output
 * options, a join flag and sometimes a hook. Options come either as lambdas that set fields on
 * TCustomFFmpeg or as command-line text through Parsed. The result is then decoded and checked for
 * length, samples, packet sizes, channels, rate, progress reports, log text and exact error
 * strings. Other cases check that stops and failures leave an earlier target and no stray file
 * behind.
 */
#include "JobRunner.h"
#include "MediaCheck.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using testsupport::makeTone;
using testsupport::TempDir;

namespace {

// Builds a per-input option that sets start and length in microseconds; Trim(2000000, 3000000)
// keeps seconds 2 to 5 of the input.
TJobOptions Trim(int64_t AStart, int64_t ALength)
{
    return [=](TCustomFFmpeg& job) {
        job.FOptions.start_time = AStart;
        job.FOptions.recording_time = ALength;
    };
}

TEST(JobTest, TrimGivesTheAskedSpan)
{
    TempDir dir;
    makeTone(dir / "in.wav", 8.0, 44100, 2, { "-b", "16" });
    // WAV is sample exact; MP3 within one encoder frame.
    for (const char* name : { "out.wav", "out.mp3" }) {
        // The same trimmed input is written once as WAV and once as MP3, so each container's
        // precision is checked against the same 3 s request.
        auto r = RunJob({ { dir / "in.wav", Trim(2000000, 3000000) } }, dir / name);
        ASSERT_TRUE(r.finished) << r.error;
        TDecodedAudio a = DecodeAudio(dir / name);
        // The tolerance is one sample at 44100 Hz for WAV and 1152 samples, one MP3 frame, for
        // MP3.
        EXPECT_NEAR(a.seconds(), 3.0, std::string(name) == "out.wav" ? 1.0 / 44100 : 1152.0 / 44100)
            << name;
        ASSERT_FALSE(r.progress.empty());
        // The last progress report carries the trimmed length rather than the 8 s of the source,
        // and FileIndex -1, which the join test also expects after the per-input indices.
        EXPECT_EQ(r.progress.back().TotalDuration, 3000000);
        EXPECT_EQ(r.progress.back().FileIndex, -1);
    }
}

TEST(JobTest, TrimStartsAtTheAskedSample)
{
    // A ramp makes the first sample tell where the output starts.
    TempDir dir;
    auto in = dir / "ramp.wav";
    std::string out;
    // sox writes 4 s of a 1 Hz sawtooth at 8000 Hz, mono, 16-bit; within each second the samples
    // rise steadily, so a sample's value marks its position.
    ASSERT_EQ(
        testsupport::runProgram({ "sox", "-n", "-r", "8000", "-c", "1", "-b", "16", in.string(),
                                    "synth", "4", "sawtooth", "1", "vol", "0.9" },
            &out),
        0)
        << out;
    TDecodedAudio src = DecodeAudio(in, true);
    auto r = RunJob({ { in, Trim(1500000, 1000000) } }, dir / "out.wav");
    ASSERT_TRUE(r.finished) << r.error;
    TDecodedAudio a = DecodeAudio(dir / "out.wav", true);
    // One second at 8000 Hz is 8000 samples.
    ASSERT_EQ(a.samples, 8000);
    // A start of 1.5 s at 8000 Hz is source sample 12000, and the last kept sample is 12000 + 8000
    // - 1 = 19999.
    EXPECT_EQ(a.pcm[0], src.pcm[12000]);
    EXPECT_EQ(a.pcm.back(), src.pcm[19999]);
}

TEST(JobTest, TotalDurationRules)
{
    TempDir dir;
    makeTone(dir / "long.wav", 200.0, 8000, 1, { "-b", "8" });
    makeTone(dir / "a.wav", 5.0, 8000, 1);
    makeTone(dir / "b.wav", 7.0, 8000, 1);
    // Setting FBroken before the run lets the job be built and report its total without finishing.
    auto stopAtOnce = [](TCustomFFmpeg& job) { job.FBroken = true; };
    struct {
        std::vector<TJobInput> inputs;
        TJobOptions output;
        bool join;
        int64_t total;
    } cases[] = {
        { { { dir / "long.wav", Trim(50000000, INT64_MAX) } }, {}, false, 150000000 },
        { { { dir / "long.wav", Trim(50000000, 30000000) } }, {}, false, 30000000 },
        { { { dir / "a.wav", {} }, { dir / "b.wav", {} } },
            [](TCustomFFmpeg& job) { job.FOptions.recording_time = 1000000; }, true, 12000000 },
    };
    for (auto& c : cases) {
        auto r = RunJob(c.inputs, dir / "out.wav", c.output, c.join, stopAtOnce);
        ASSERT_TRUE(r.built) << r.error;
        ASSERT_FALSE(r.finished);
        // Only the last progress report is read; it must hold the total the case expects.
        EXPECT_EQ(r.progress.back().TotalDuration, c.total);
    }
}

TEST(JobTest, VolumeHalvesTheLevel)
{
    TempDir dir;
    makeTone(dir / "in.wav", 2.0, 44100, 2, { "-b", "16" });
    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "out.wav",
        [](TCustomFFmpeg& job) { job.FSettings.Faudio_volume = 128; });
    ASSERT_TRUE(r.finished) << r.error;
    double before = Rms(DecodeAudio(dir / "in.wav", true).pcm);
    double after = Rms(DecodeAudio(dir / "out.wav", true).pcm);
    EXPECT_NEAR(after / before, 0.5, 0.005);
}

TEST(JobTest, EncoderFramesAreCutFromTheDecoderFrames)
{
    // FLAC in blocks of 1024 samples; PCM out keeps the block size, MP3 cuts 1152.
    TempDir dir;
    makeTone(dir / "in.wav", 1.0, 44100, 2, { "-b", "16" });
    std::string log;
    // The FLAC is cut into 1024-sample blocks, so each decoded frame holds 1024 samples.
    ASSERT_EQ(testsupport::runProgram({ "flac", "-s", "--blocksize=1024", "-o",
                                          (dir / "in.flac").string(), (dir / "in.wav").string() },
                  &log),
        0)
        << log;
    struct {
        const char* codec;
        int frame;
    } cases[] = { { "pcm_s16le", 1024 }, { "libmp3lame", 1152 } };
    for (const auto& c : cases) {
        auto r = RunJob({ { dir / "in.flac", {} } }, dir / "out.mka",
            [&](TCustomFFmpeg& job) { SetCodec(job, c.codec); });
        ASSERT_TRUE(r.finished) << r.error;
        TDecodedAudio a = DecodeAudio(dir / "out.mka");
        ASSERT_GT(a.packetSamples.size(), 2u);
        // Every packet but the last must hold exactly the encoder's frame, whatever the decoder's
        // frame size; the last may be shorter.
        for (size_t i = 0; i + 1 < a.packetSamples.size(); ++i)
            ASSERT_EQ(a.packetSamples[i], c.frame) << c.codec << " frame " << i;
        EXPECT_LE(a.packetSamples.back(), c.frame);
        EXPECT_GE(a.samples, 44100) << c.codec;
        // The upper bound allows two frames and 2048 extra samples over the 44100 of input; for
        // MP3 that is 44100 + 2304 + 2048 = 48452.
        EXPECT_LT(a.samples, 44100 + 2 * c.frame + 2048) << c.codec;
    }
}

TEST(JobTest, MonoBecomesStereo)
{
    TempDir dir;
    makeTone(dir / "in.wav", 2.0, 22050, 1);
    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "out.ogg", [](TCustomFFmpeg& job) {
        SetCodec(job, "libvorbis");
        // The empty stream specifier applies the channel count of 2 to the output's audio.
        job.FOptions.audio_channels.push_back({ "", 2 });
    });
    ASSERT_TRUE(r.finished) << r.error;
    TDecodedAudio a = DecodeAudio(dir / "out.ogg");
    EXPECT_EQ(a.channels, 2);
    EXPECT_NEAR(a.seconds(), 2.0, 0.05);
}

TEST(JobTest, JoinPutsInputsEndToEnd)
{
    TempDir dir;
    makeTone(dir / "a.wav", 5.0, 44100, 2);
    makeTone(dir / "b.wav", 7.0, 44100, 2);
    auto r = RunJob({ { dir / "a.wav", {} }, { dir / "b.wav", {} } }, dir / "out.mp3", {}, true);
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_NEAR(DecodeAudio(dir / "out.mp3").seconds(), 12.0, 0.1);
    std::vector<int> indices;
    // Collapses consecutive reports with the same FileIndex, so the list shows each input in turn,
    // then the final -1.
    for (const auto& p : r.progress)
        if (indices.empty() || indices.back() != p.FileIndex)
            indices.push_back(p.FileIndex);
    EXPECT_EQ(indices, (std::vector<int> { 0, 1, -1 })) << ::testing::PrintToString(indices);
}

// A later input of a join starts where asked, not where its seek landed, whatever the
// format's seeking precision.
TEST(JobTest, JoinedInputsStartWhereAsked)
{
    TempDir dir;
    makeTone(dir / "a.wav", 2.0);
    makeTone(dir / "b.wav", 4.0, 44100, 2, { "-b", "16" });
    for (std::string ext : { ".wav", ".flac", ".mp3", ".ogg", ".opus" }) {
        fs::path b = dir / ("b" + ext);
        // b.wav is encoded to each other format; the WAV case uses the file directly.
        if (ext != ".wav")
            testsupport::encodeAudio(dir / "b.wav", b);
        auto r = RunJob(
            { { dir / "a.wav", {} }, { b, Parsed("-ss 1.3") } }, dir / "out.wav", {}, true);
        ASSERT_TRUE(r.finished) << ext << ": " << r.error;
        // The expected length is a's 2 s plus b's decoded length less 1.3 s, within 5 ms; for WAV
        // that is 2 + 4 - 1.3 = 4.7 s.
        EXPECT_NEAR(
            DecodeAudio(dir / "out.wav").seconds(), 2.0 + DecodeAudio(b).seconds() - 1.3, 0.005)
            << ext;
    }
}

// A short Vorbis stream at a low rate and quality fits one Ogg page, which the demuxer
// stamps one packet late: it still comes out as long as it is, whole or joined from a
// start offset.
TEST(JobTest, AVorbisStreamOfOnePageKeepsItsLength)
{
    TempDir dir;
    makeTone(dir / "a.wav", 2.0);
    makeTone(dir / "b.wav", 4.3, 8000, 1, { "-b", "16" });
    // "-q -1" picks Vorbis's lowest quality, which with 8000 Hz mono keeps the stream within one
    // Ogg page.
    testsupport::encodeAudio(dir / "b.wav", dir / "b.ogg", { "-q", "-1" });
    struct {
        const char* start;
        bool join;
        double seconds;
    } cases[] = { { "", false, 4.3 }, { "-ss 1.3", false, 3.0 }, { "-ss 1.3", true, 5.0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + (c.join ? " joined" : ""));
        std::vector<TJobInput> inputs { { dir / "b.ogg", Parsed(c.start) } };
        if (c.join)
            inputs.insert(inputs.begin(), { dir / "a.wav", {} });
        auto r = RunJob(inputs, dir / "out.wav", {}, c.join);
        ASSERT_TRUE(r.finished) << r.error;
        EXPECT_NEAR(DecodeAudio(dir / "out.wav").seconds(), c.seconds, 0.001);
    }
}

// Noise switched on and off 300 times a second is coded in short blocks, a packet every
// 128 samples, and at the highest quality in large packets. libavcodec's Vorbis wrapper
// hands out one packet a call and has room for 64 KiB more: every packet still reaches
// the file, with up to eight channels (long frames while the wrapper holds nothing) and
// more (short frames throughout).
TEST(JobTest, APassageOfShortVorbisBlocksIsEncodedWhole)
{
    TempDir dir;
    // Two and eight channels stay within the wrapper's limit with long frames; ten channels need
    // short frames throughout.
    for (int channels : { 2, 8, 10 }) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const fs::path in = dir / "clicks.wav";
        std::string out;
        ASSERT_EQ(
            testsupport::runProgram({ "sox", "-n", "-r", "48000", "-c", std::to_string(channels),
                                        "-b", "16", in.string(), "synth", "6", "whitenoise",
                                        "synth", "6", "square", "amod", "150" },
                &out),
            0)
            << out;
        auto r = RunJob({ { in, {} } }, dir / "out.ogg", Parsed("-c:a libvorbis -q:a 10"));
        ASSERT_TRUE(r.finished) << r.error;
        TDecodedAudio a = DecodeAudio(dir / "out.ogg");
        EXPECT_EQ(a.channels, channels);
        // Every sample must come out: 6 s at 48000 Hz is exactly 288000 samples.
        EXPECT_EQ(a.samples, 6 * 48000);
    }
}

// A duration given with an input limits the output as a whole; one given with a later
// input replaces it, and the log says so.
TEST(JobTest, ADurationReplacedByALaterInputIsReported)
{
    TempDir dir;
    makeTone(dir / "a.wav", 4.0);
    struct {
        const char* first;
        const char* second;
        bool warned;
        double seconds;
    } cases[] = { { "-t 3", "-t 2", true, 2.0 }, { "-t 3", "", false, 3.0 },
        { "-t 3", "-t 3", false, 3.0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        TLogCapture log;
        // The same 4 s file is joined with itself, so only the durations limit the output.
        auto r = RunJob({ { dir / "a.wav", Parsed(c.first) }, { dir / "a.wav", Parsed(c.second) } },
            dir / "out.wav", {}, true);
        ASSERT_TRUE(r.finished) << r.error;
        EXPECT_EQ(log.Contains("The duration 2.000 s given with input #1 replaces the duration "
                               "3.000 s given before it"),
            c.warned);
        EXPECT_NEAR(DecodeAudio(dir / "out.wav").seconds(), c.seconds, 0.001);
    }
}

TEST(JobTest, SampleRateAndFormatFallBackToWhatTheEncoderSupports)
{
    TempDir dir;
    makeTone(dir / "in.wav", 1.0, 44100, 2, { "-b", "16" });
    struct {
        int asked;
        int got;
    } cases[] = { { 46050, 44100 }, { 47000, 48000 }, { 32000, 32000 } };
    for (const auto& c : cases) {
        TLogCapture log;
        auto r = RunJob({ { dir / "in.wav", {} } }, dir / "out.mp3", [&](TCustomFFmpeg& job) {
            job.FOptions.audio_sample_rate.push_back({ "", c.asked });
            // s16 is requested, and the log must show that libmp3lame does not take it and a
            // format was chosen automatically.
            job.FOptions.sample_fmts.push_back({ "", std::string("s16") });
        });
        ASSERT_TRUE(r.finished) << r.error;
        EXPECT_EQ(DecodeAudio(dir / "out.mp3").sampleRate, c.got);
        // The closest-rate warning appears only when the rate actually changed.
        EXPECT_EQ(log.Contains("Requested sampling rate unsupported using closest supported"),
            c.asked != c.got);
        EXPECT_TRUE(log.Contains(
            "Incompatible sample format \"s16\" for codec \"libmp3lame\", auto-selecting format"));
    }
}

TEST(JobTest, EncoderProblemsAreReported)
{
    TempDir dir;
    makeTone(dir / "in.wav", 1.0);
    {
        TLogCapture log;
        auto r = RunJob({ { dir / "in.wav", {} } }, dir / "low.mp3",
            [](TCustomFFmpeg& job) { job.FFFOptions.opt_default("b:a", "128"); });
        EXPECT_TRUE(r.finished) << r.error;
        EXPECT_TRUE(log.Contains("The bitrate parameter is set too low. It takes bits/s as "
                                 "argument, not kbits/s"));
    }
    TLogCapture log;
    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "bad.flac",
        [](TCustomFFmpeg& job) { job.FFFOptions.opt_default("compression_level", "99"); });
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.error, "transcode_init() error: Invalid argument");
    EXPECT_TRUE(log.Contains("Error while opening encoder for output stream #0:0 (Audio)"));
    EXPECT_FALSE(fs::exists(dir / "bad.flac"));
}

TEST(JobTest, ExperimentalEncodersAreRefusedUnlessAskedFor)
{
    TempDir dir;
    makeTone(dir / "in.wav", 1.0);
    struct {
        std::string codec, file, instead;
    } cases[] = { { "vorbis", "out.ogg", "libvorbis" }, { "opus", "out.opus", "libopus" } };
    for (const auto& c : cases) {
        auto r = RunJob({ { dir / "in.wav", {} } }, dir / c.file, Parsed("-c:a " + c.codec));
        EXPECT_FALSE(r.finished);
        EXPECT_EQ(r.error,
            "encoder \"" + c.codec
                + "\" is experimental and might produce bad results.\r\n"
                  "Add \"-strict experimental\" if you want to use it.\r\n"
                  "Or use the non experimental encoder \""
                + c.instead + "\"");
        // A refused encoder leaves no output file behind.
        EXPECT_FALSE(fs::exists(dir / c.file));
    }
    // Adding "-strict experimental" lets the native Vorbis encoder run and produce about 1 s.
    auto r = RunJob(
        { { dir / "in.wav", {} } }, dir / "out.ogg", Parsed("-c:a vorbis -strict experimental"));
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_NEAR(DecodeAudio(dir / "out.ogg").seconds(), 1.0, 0.05);
}

TEST(JobTest, EmptyOutputIsDeleted)
{
    TempDir dir;
    makeTone(dir / "in.wav", 1.0);
    TLogCapture log;
    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "out.raw", [](TCustomFFmpeg& job) {
        job.FOptions.format = "s16le";
        // A raw s16le output with zero recording time encodes nothing; the job still finishes and
        // logs it.
        job.FOptions.recording_time = 0;
    });
    EXPECT_TRUE(r.finished) << r.error;
    EXPECT_TRUE(log.Contains("Output file is empty, nothing was encoded"));
    // Only in.wav remains in the directory: the empty output was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A stop mid-way, or one that comes before the first packet, is no failure and
// leaves an earlier file of the output's name exactly as it was, with no temporary file.
TEST(JobTest, StopLeavesAnEarlierTargetAsItWas)
{
    TempDir dir;
    makeTone(dir / "in.wav", 20.0, 44100, 2);
    // Three stops: from the progress callback after 2 s of output, before the run starts, and from
    // the audio hook at the fifth decoded frame.
    const std::function<void(TCustomFFmpeg&)> stops[] = {
        [](TCustomFFmpeg& job) {
            job.FOnProgress = [](TCustomFFmpeg* ASender, const TProgressValues& v) {
                if (v.CurrentDuration > 2000000)
                    ASender->FBroken = true;
            };
        },
        [](TCustomFFmpeg& job) { job.FBroken = true; },
        // Between decoding a frame and writing what it gives: that write is aborted.
        [](TCustomFFmpeg& job) {
            // The counter lives in the lambda's mutable capture and grows with each call of the
            // hook.
            job.FOnAudioHook = [frames = 0](TCustomFFmpeg* ASender, const uint8_t*, AVSampleFormat,
                                   int, int, int, int64_t) mutable {
                if (++frames == 5)
                    ASender->FBroken = true;
            };
        },
    };
    for (const auto& stop : stops) {
        // The target is rewritten with "earlier" before each case, so every stop is checked
        // against the same content.
        testsupport::writeFile(dir / "out.wav", "earlier");
        auto r = RunJob(
            { { dir / "in.wav", {} } }, dir / "out.wav", Parsed("-flush_packets 1"), false, stop);
        EXPECT_TRUE(r.built);
        EXPECT_FALSE(r.finished);
        // A stop is not a failure: the error text stays empty.
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_TRUE(testsupport::readFile(dir / "out.wav") == "earlier");
        // Two entries, in.wav and out.wav, mean no temporary file was left.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    }
}

TEST(JobTest, OutputNamingAnInputIsRefused)
{
    TempDir dir;
    makeTone(dir / "in.wav", 1.0);
    std::string before = testsupport::readFile(dir / "in.wav");
    // Both the input's own name and a symbolic link to it must be refused.
    fs::create_symlink(dir / "in.wav", dir / "link.wav");
    for (const char* name : { "in.wav", "link.wav" }) {
        auto r = RunJob({ { dir / "in.wav", {} } }, dir / name);
        // The error names the output path as given, not the path the link resolves to.
        EXPECT_EQ(r.error, "Output file is the same as input file: " + (dir / name).string());
    }
    EXPECT_EQ(testsupport::readFile(dir / "in.wav"), before);
    // Only in.wav and link.wav remain, and the input's bytes are unchanged.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(JobTest, FailedJobLeavesAnEarlierTargetUntouched)
{
    TempDir dir;
    makeTone(dir / "in.wav", 1.0);
    testsupport::writeFile(dir / "out.flac", "earlier");
    // The same encoder-open failure as in EncoderProblemsAreReported, now with a target file
    // already present.
    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "out.flac",
        [](TCustomFFmpeg& job) { job.FFFOptions.opt_default("compression_level", "99"); });
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(testsupport::readFile(dir / "out.flac"), "earlier");
    // The earlier target keeps its content and no other file is added.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(JobTest, BadInputsFailWithTheLibraryText)
{
    TempDir dir;
    testsupport::writeFile(dir / "empty.wav", "");
    // Fills 64 KiB with a fixed byte pattern from multiplying the index and shifting, so the file
    // is the same on every run.
    std::string noise(65536, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    testsupport::writeFile(dir / "noise.mp3", noise);
    struct {
        const char* name;
        const char* text;
    } cases[] = { { "missing.wav", "No such file or directory" },
        { "empty.wav", "Invalid data found when processing input" },
        { "noise.mp3", "Invalid argument" } };
    for (const auto& c : cases) {
        auto r = RunJob({ { dir / c.name, {} } }, dir / "out.mp3");
        // The error is the input path, a colon and the library's text.
        EXPECT_EQ(r.error, (dir / c.name).string() + ": " + c.text);
    }

    // Random bytes the MP3 reader accepts but no packet of which decodes: the job
    // fails and leaves no header-only file behind.
    std::mt19937 random(7);
    // 200000 bytes from mt19937 seeded with 7, the low byte of each draw, so the file repeats from
    // run to run.
    std::string bytes(200000, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    testsupport::writeFile(dir / "random.mp3", bytes);
    auto r = RunJob({ { dir / "random.mp3", {} } }, dir / "random-out.mp3");
    // Exact error text, and no output file of header only.
    EXPECT_EQ(r.error, "Error while decoding stream #0:0 (audio): nothing could be decoded");
    EXPECT_FALSE(fs::exists(dir / "random-out.mp3"));

    // FLAC of 32 bits per sample, which this FFmpeg's parser cannot frame: not one packet
    // is read, and the job fails instead of reporting an empty output finished.
    makeTone(dir / "deep.wav", 1.0, 44100, 2, { "-b", "32" });
    testsupport::encodeAudio(dir / "deep.wav", dir / "deep.flac");
    r = RunJob({ { dir / "deep.flac", {} } }, dir / "deep-out.mp3");
    // The message gives the input's 1.000 s length, so it can be told apart from a file that is
    // simply empty.
    EXPECT_EQ(r.error,
        "Nothing could be read from stream #0:0 (flac) of a file 1.000 s long: its format may "
        "not be supported");
    EXPECT_FALSE(fs::exists(dir / "deep-out.mp3"));
}

TEST(JobTest, DamagedInputsEndWithoutCrashOrHang)
{
    TempDir dir;
    std::string noise(65536, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    testsupport::writeFile(dir / "noise.mp3", noise);
    makeTone(dir / "tone.wav", 2.0);
    std::string log;
    ASSERT_EQ(
        testsupport::runProgram(
            { "lame", "--silent", (dir / "tone.wav").string(), (dir / "tone.mp3").string() }, &log),
        0)
        << log;
    std::string mp3 = testsupport::readFile(dir / "tone.mp3");
    // Keeps only the first half of the MP3's bytes, cutting the stream off mid-way.
    testsupport::writeFile(dir / "truncated.mp3", mp3.substr(0, mp3.size() / 2));
    // MP3 data under a .flac name.
    testsupport::writeFile(dir / "mislabelled.flac", mp3);
    // A WAV header that promises far more data than the file holds.
    std::string wav = testsupport::readFile(dir / "tone.wav");
    // Overwrites the four bytes at offset 40, where a plain 44-byte WAV header holds its data
    // size, with the largest positive 32-bit little-endian value.
    wav.replace(40, 4, std::string("\xff\xff\xff\x7f", 4));
    testsupport::writeFile(dir / "lying.wav", wav);
    for (const char* name : { "noise.mp3", "truncated.mp3", "mislabelled.flac", "lying.wav" }) {
        auto r = RunJob({ { dir / name, {} } }, dir / "out.ogg",
            [](TCustomFFmpeg& job) { SetCodec(job, "libvorbis"); });
        // Each damaged file must either finish or fail with an error text; a crash or hang ends
        // the test run instead.
        EXPECT_TRUE(r.finished || !r.error.empty()) << name;
    }
}

} // namespace
