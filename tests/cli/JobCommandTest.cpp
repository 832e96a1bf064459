/*
 * Runs the job command of the command-line program as a child process and judges it by exit
 * status, captured output and the files it leaves behind. soxSeconds measures output length with
 * soxi, and the tests compare that to the known lengths of the generated tones. Other tests check
 * that --loglevel hides library messages and that the device library is loaded only for a device
 * format. They also check that usage errors exit with 2 and runtime failures with 1 without
 * leaving files, and that a signal stops a running job without touching an earlier output.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

// Returns the duration in seconds that soxi -D prints, or -1 when soxi fails, so that a missing
// file fails the comparison instead of reaching stod.
double soxSeconds(const fs::path& AFile)
{
    std::string out;
    if (runProgram({ "soxi", "-D", AFile.string() }, &out) != 0)
        return -1;
    return std::stod(out);
}

TEST(JobCommandTest, ConvertsJoinsAndReportsProgress)
{
    TempDir dir;
    testsupport::makeTone(dir / "a.wav", 5.0, 44100, 2, { "-b", "16" });
    testsupport::makeTone(dir / "b.wav", 7.0, 44100, 2, { "-b", "16" });
    std::string out;
    // Joining a 5-second and a 7-second tone through -O -Join must give one file of about 12
    // seconds.
    ASSERT_EQ(runProgram({ testsupport::cliProgram(), "job", "-i", (dir / "a.wav").string(), "-i",
                             (dir / "b.wav").string(), "-o", (dir / "joined.wav").string(), "-O",
                             "-Join" },
                  &out),
        0)
        << out;
    EXPECT_NEAR(soxSeconds(dir / "joined.wav"), 12.0, 0.1);
    EXPECT_NE(out.find("finished"), std::string::npos);

    // The -I options apply to the input: starting at 1 s and taking 5 s of the 7-second tone
    // leaves exactly 5 s, checked to a millisecond.
    ASSERT_EQ(runProgram({ testsupport::cliProgram(), "job", "-i", (dir / "b.wav").string(), "-I",
                             "-ss 1 -t 5", "-o", (dir / "trimmed.wav").string(), "-O", "-vol 128" },
                  &out),
        0)
        << out;
    EXPECT_NEAR(soxSeconds(dir / "trimmed.wav"), 5.0, 0.001);
}

TEST(JobCommandTest, LogLevelGovernsTheLibrariesMessages)
{
    TempDir dir;
    testsupport::makeTone(dir / "a.wav", 1.0, 44100, 2, { "-b", "16" });
    const std::string in = (dir / "a.wav").string();
    const std::string out = (dir / "a.flac").string();
    std::string text;
    ASSERT_EQ(runProgram({ testsupport::cliProgram(), "job", "-i", in, "-o", out }, &text), 0)
        << text;
    // At the default level, the libraries' description of the input reaches the captured output
    // tagged [info].
    EXPECT_NE(text.find("[info] Input #0, wav"), std::string::npos) << text;
    ASSERT_EQ(
        runProgram({ testsupport::cliProgram(), "--loglevel", "error", "job", "-i", in, "-o", out },
            &text),
        0);
    // The same job with --loglevel error must print no input description at all.
    EXPECT_EQ(text.find("Input #0"), std::string::npos) << text;
}

// The device formats come with a library that brings a hundred more: a job opens it
// only when a format names a device (here the filter-graph source).
TEST(JobCommandTest, TheDeviceLibraryOpensWhenAFormatNamesADevice)
{
    TempDir dir;
    testsupport::makeTone(dir / "a.wav", 1.0, 44100, 2, { "-b", "16" });
    // LD_DEBUG=files makes the dynamic loader log each shared library it opens as file=NAME;
    // matching only this prefix accepts any version suffix.
    const std::string deviceLibrary = "file=libavdevice.so";
    std::string text;
    ASSERT_EQ(
        runProgram({ "env", "LD_DEBUG=files", testsupport::cliProgram(), "--loglevel", "error",
                       "job", "-i", (dir / "a.wav").string(), "-o", (dir / "copy.wav").string() },
            &text),
        0)
        << text;
    // A wav-to-wav copy names no device format, so the loader log must not mention the library.
    EXPECT_EQ(text.find(deviceLibrary), std::string::npos);
    // -f lavfi makes the input a filter-graph source description, which is a device format, so the
    // library must load; the 1.5 s duration is checked on the output.
    ASSERT_EQ(runProgram({ "env", "LD_DEBUG=files", testsupport::cliProgram(), "--loglevel",
                             "error", "job", "-i", "sine=frequency=440:duration=1.5", "-I",
                             "-f lavfi", "-o", (dir / "sine.wav").string() },
                  &text),
        0)
        << text;
    EXPECT_NE(text.find(deviceLibrary), std::string::npos);
    EXPECT_NEAR(soxSeconds(dir / "sine.wav"), 1.5, 0.001);
}

TEST(JobCommandTest, UsageAndFailures)
{
    TempDir dir;
    testsupport::makeTone(dir / "a.wav", 1.0);
    testsupport::writeFile(dir / "empty.wav", "");
    std::string in = (dir / "a.wav").string();
    std::string out;
    // Exit status 2 marks usage errors: no output, no input, and an -I given before any -i.
    EXPECT_EQ(runProgram({ testsupport::cliProgram(), "job", "-i", in }, &out), 2);
    EXPECT_EQ(runProgram({ testsupport::cliProgram(), "job", "-o", "x.mp3" }, &out), 2);
    EXPECT_EQ(
        runProgram(
            { testsupport::cliProgram(), "job", "-I", "-ss 1", "-i", in, "-o", "x.mp3" }, &out),
        2);
    // --help is not an error: it exits 0 and prints the job's usage.
    EXPECT_EQ(runProgram({ testsupport::cliProgram(), "job", "--help" }, &out), 0);
    EXPECT_NE(out.find("Usage: quaverly-cli job"), std::string::npos);

    // Runtime failures: each case must exit 1, and its message must appear in the captured output.
    struct {
        std::vector<std::string> args;
        std::string message;
    } failures[] = {
        { { "-i", (dir / "empty.wav").string(), "-o", (dir / "o.mp3").string() },
            "Invalid data found when processing input" },
        { { "-i", in, "-o", in }, "Output file is the same as input file: " + in },
        { { "-i", in, "-o", (dir / "o.mp3").string(), "-O", "-c:a nosuchcodec" },
            "Unknown encoder 'nosuchcodec'" },
        { { "-i", in, "-o", (dir / "o.mp3").string(), "-O", "-ac two" },
            "Expected integer for ac but found two" },
    };
    for (const auto& f : failures) {
        std::vector<std::string> argv { testsupport::cliProgram(), "job" };
        argv.insert(argv.end(), f.args.begin(), f.args.end());
        EXPECT_EQ(runProgram(argv, &out), 1) << out;
        EXPECT_NE(out.find(f.message), std::string::npos) << out;
    }
    // Only a.wav and empty.wav remain, so none of the failing jobs left an output or a partial
    // file in dir.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A stop leaves an earlier file of the output's name exactly as it was, and no
// temporary file.
TEST(JobCommandTest, SignalsStopLeavingAnEarlierFileAsItWas)
{
    TempDir dir;
    // Slowest encoder setting on CD-quality input: the job runs for seconds, well past
    // its first progress line, even on a fast machine.
    testsupport::makeTone(dir / "long.wav", 240.0, 44100, 2, { "-b", "16" });
    const std::string output = (dir / "out.mp3").string();
    // Each signal gets a fresh job, and the output is reset to the earlier content before the job
    // starts.
    for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGPIPE }) {
        SCOPED_TRACE(strsignal(signal));
        testsupport::writeFile(output, "earlier");
        testsupport::RunningProgram job(
            { testsupport::cliProgram(), "job", "-i", (dir / "long.wav").string(), "-o", output,
                "-O", "-c:a libmp3lame -compression_level 0" });
        // Waiting for the first progress line means the encoder is already running, so the signal
        // interrupts real work and not start-up.
        ASSERT_TRUE(job.waitForOutput("progress:")) << job.output();
        job.signal(signal);
        // The expected status is 128 plus the signal number, e.g. 130 for SIGINT, which is 2.
        EXPECT_EQ(job.wait(), 128 + signal) << job.output();
        EXPECT_TRUE(testsupport::readFile(output) == "earlier");
        // Two entries, long.wav and out.mp3, mean no temporary file was left beside the output.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    }
}

} // namespace
