/*
 * Builds two-second audio files with outside tools (lame, oggenc, opusenc, gst-launch and
 * makeTone) in the formats listed in kSources. For each, it converts the file with TFFmpeg to
 * every target in kTargets. The test measures the source's length with DecodeAudio and requires
 * each output to decode to within 0.1 s of it. Each source's outputOptions are added to every
 * target's options, so a source that also carries video can drop it.
 */
#include "MediaCheck.h"
#include "engine/FFmpeg.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using testsupport::makeTone;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

// Runs the command and fails the test with its captured output when it exits non-zero; the ASSERT
// only returns from run, so callers must check HasFatalFailure.
void run(const std::vector<std::string>& AArgv)
{
    std::string out;
    ASSERT_EQ(runProgram(AArgv, &out), 0) << AArgv[0] << ": " << out;
}

// Splits the pipeline at single spaces into gst-launch-1.0 arguments, e.g. "a ! b" gives "a", "!",
// "b"; there is no quoting, and two spaces in a row give an empty argument.
void gst(const std::string& APipeline)
{
    std::vector<std::string> argv { "gst-launch-1.0", "-q" };
    for (size_t start = 0; start < APipeline.size();) {
        // When no further space is found, find returns npos and min clamps end to the string's
        // size, so the last word is taken whole.
        size_t end = std::min(APipeline.find(' ', start), APipeline.size());
        argv.push_back(APipeline.substr(start, end - start));
        start = end + 1;
    }
    run(argv);
}

// Two seconds of audio in a format the world sends us, made by someone else's encoder.
struct TSource {
    const char* name;
    std::function<void(const fs::path& ADir, const fs::path& AFile)> make;
    const char* outputOptions;
};

// 86 buffers × 1024 samples gives 88064 samples per channel, ending in a converter so each
// pipeline can append its encoder.
const char* kGstAudio = "audiotestsrc num-buffers=86 samplesperbuffer=1024 ! audioconvert ! ";

const TSource kSources[] = {
    { "vbr.mp3",
        [](const fs::path& d, const fs::path& f) {
            // lame is given 16-bit input.
            makeTone(d / "src.wav", 2.0, 44100, 2, { "-b", "16" });
            run({ "lame", "--silent", "-V", "2", (d / "src.wav").string(), f.string() });
        },
        "" },
    { "hires.flac",
        [](const fs::path&, const fs::path& f) {
            makeTone(f, 2.0, 96000, 2, { "-b", "24" });
        },
        "" },
    { "surround.flac", [](const fs::path&, const fs::path& f) { makeTone(f, 2.0, 48000, 6); }, "" },
    { "tone.ogg",
        [](const fs::path& d, const fs::path& f) {
            makeTone(d / "src.wav", 2.0, 44100, 2, { "-b", "16" });
            run({ "oggenc", "-Q", "-o", f.string(), (d / "src.wav").string() });
        },
        "" },
    { "tone.opus",
        [](const fs::path& d, const fs::path& f) {
            makeTone(d / "src.wav", 2.0, 44100, 2, { "-b", "16" });
            run({ "opusenc", "--quiet", (d / "src.wav").string(), f.string() });
        },
        "" },
    { "tone.m4a",
        [](const fs::path&, const fs::path& f) {
            gst(std::string(kGstAudio) + "avenc_aac ! mp4mux ! filesink location=" + f.string());
        },
        "" },
    { "tone.wma",
        [](const fs::path&, const fs::path& f) {
            gst(std::string(kGstAudio)
                + "avenc_wmav2 ! avmux_asf ! filesink location=" + f.string());
        },
        "" },
    { "video.mkv",
        [](const fs::path&, const fs::path& f) {
            // The muxer is named m, and the JPEG video branch and the Vorbis audio branch both
            // link into it.
            gst("matroskamux name=m ! filesink location=" + f.string()
                + " videotestsrc num-buffers=20 ! video/x-raw,width=64,height=48,framerate=10/1"
                  " ! jpegenc ! m. "
                + kGstAudio + "vorbisenc ! m.");
        },
        "-vn" },
    { "u8.wav",
        [](const fs::path&, const fs::path& f) {
            // Unsigned 8-bit mono at 8000 Hz.
            makeTone(f, 2.0, 8000, 1, { "-e", "unsigned-integer", "-b", "8" });
        },
        "" },
    { "tone.aiff", [](const fs::path&, const fs::path& f) { makeTone(f, 2.0); }, "" },
};

// Each pair is the target's extension and the codec options added for it; an empty string adds no
// codec option.
const std::pair<const char*, const char*> kTargets[]
    = { { "mp3", "-c:a libmp3lame -b:a 128k" }, { "flac", "" }, { "ogg", "-c:a libvorbis" },
          { "opus", "-c:a libopus" }, { "m4a", "-c:a aac" }, { "wav", "" } };

class RealWorldTest : public ::testing::TestWithParam<TSource> { };

TEST_P(RealWorldTest, ConvertsToEveryTargetAtTheSourceLength)
{
    TempDir dir;
    fs::path in = dir / GetParam().name;
    GetParam().make(dir.path(), in);
    // Stops here when the source could not be made, since run's ASSERT could not end this test
    // body.
    if (HasFatalFailure())
        return;
    double length = DecodeAudio(in).seconds();
    // Guards against a source tool that wrote a much shorter file than intended.
    ASSERT_GT(length, 1.5);
    for (const auto& [ext, options] : kTargets) {
        fs::path out = dir / (std::string("out.") + ext);
        TFFmpeg job;
        ASSERT_GE(job.AddInput(in.string(), {}), 0) << job.FLastErrMsg;
        // Target options and the source's own options are joined with a space, e.g. "-c:a
        // libvorbis -vn".
        ASSERT_GE(job.SetOutput(out.string(),
                      MakeOutputOptions(
                          out.string(), std::string(options) + " " + GetParam().outputOptions, "")),
            0)
            << job.FLastErrMsg;
        job.StartConvert();
        // FatalMessage explains why a job that was started did not finish.
        ASSERT_TRUE(job.Finished()) << ext << ": " << job.FatalMessage();
        TDecodedAudio a = DecodeAudio(out);
        EXPECT_NEAR(a.seconds(), length, 0.1) << GetParam().name << " -> " << ext;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, RealWorldTest, ::testing::ValuesIn(kSources), [](const auto& p) {
    std::string name = p.param.name;
    // gtest parameter names allow only letters, digits and underscores, so "vbr.mp3" becomes
    // "vbr_mp3".
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

} // namespace
