/*
 * Runs the batch subcommand of the command-line program as a child process and checks its exit
 * status, its output lines and the files it writes. Each run takes encoder options in FFmpeg's
 * syntax through -O, an output extension, an output folder, a job count and the input files. The
 * expected statuses are 1 when any file fails, 2 for a usage error and 130 after SIGINT.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;
using testsupport::decodedSeconds;
using testsupport::makeTone;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

// Encoder options for 128 kbit/s MP3, shared by the tests that convert.
const std::vector<std::string> mp3Options = { "-O", "-c:a libmp3lame -b:a 128k", "--ext", ".mp3" };

TEST(BatchCommandTest, ConvertsEveryGoodFileAndReportsTheBrokenOnes)
{
    TempDir dir;
    fs::create_directories(dir / "in" / "other");
    makeTone(dir / "in" / "one.wav", 2.0);
    makeTone(dir / "in" / "other" / "one.wav", 3.0, 48000, 1);
    makeTone(dir / "in" / "ünï tone.flac", 1.5);
    // A file named as a WAV whose contents aren't audio; it must fail on its own, without stopping
    // the others.
    testsupport::writeFile(dir / "in" / "broken.wav", std::string(3000, '\x17'));
    std::vector<std::string> argv = { testsupport::cliProgram(), "--loglevel", "quiet", "batch" };
    argv.insert(argv.end(), mp3Options.begin(), mp3Options.end());
    for (const char* word : { "--outdir", "", "-j", "2" })
        argv.push_back(word);
    // argv.size() - 3 is the word after --outdir, since -j and 2 follow it; it is set to the
    // output folder here.
    argv[argv.size() - 3] = (dir / "out").string();
    // The two one.wav files share a name from two folders, and the broken file sits between the
    // good ones.
    for (const char* file : { "one.wav", "broken.wav", "other/one.wav", "ünï tone.flac" })
        argv.push_back((dir / "in" / file).string());

    std::string out;
    // One failure makes the whole run exit with 1.
    EXPECT_EQ(runProgram(argv, &out), 1) << out;
    EXPECT_NE(out.find("failed: " + (dir / "in" / "broken.wav").string() + ": "), std::string::npos)
        << out;
    EXPECT_NE(out.find("3 converted, 1 failed"), std::string::npos) << out;
    // Same name from two folders: the later one gets a distinct name.
    for (auto [name, seconds] :
        { std::pair { "one.mp3", 2.0 }, { "one (2).mp3", 3.0 }, { "ünï tone.mp3", 1.5 } })
        EXPECT_NEAR(decodedSeconds(dir / "out" / name), seconds, 0.06) << name;
    // Only three files appear: the broken input writes nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 3);
}

TEST(BatchCommandTest, UsageErrors)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "--ext", ".mp3", "--outdir", "/tmp", "x.wav" }, // no -O
             { "-O", "", "--outdir", "/tmp", "x.wav" }, // no --ext
             { "-O", "", "--ext", ".mp3", "x.wav" }, // no --outdir
             { "-O", "", "--ext", ".mp3", "--outdir", "/tmp" }, // no file
             { "-O", "", "--ext", ".mp3", "--outdir", "/tmp", "-j", "0", "x.wav" },
         }) {
        // No --loglevel here, so the usage message shows up in out when a case fails.
        std::vector<std::string> argv = { testsupport::cliProgram(), "batch" };
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        EXPECT_EQ(runProgram(argv, &out), 2) << out;
    }
}

// Ctrl+C stops every running job: finished files stay, stopped ones write nothing.
TEST(BatchCommandTest, InterruptKeepsFinishedFilesAndWritesNoStoppedOne)
{
    TempDir dir;
    std::vector<std::string> argv = { testsupport::cliProgram(), "--loglevel", "quiet", "batch" };
    argv.insert(argv.end(), mp3Options.begin(), mp3Options.end());
    argv.insert(argv.end(), { "--outdir", (dir / "out").string(), "-j", "2" });
    // A one-second file finishes soon, while the two 60-second files are still being encoded.
    makeTone(dir / "short.wav", 1.0);
    argv.push_back((dir / "short.wav").string());
    for (int i = 0; i < 2; ++i) {
        makeTone(dir / ("long" + std::to_string(i) + ".wav"), 60.0);
        argv.push_back((dir / ("long" + std::to_string(i) + ".wav")).string());
    }
    testsupport::RunningProgram batch(argv);
    // The signal is sent only after the short file is reported done, so one output is finished and
    // the long ones are not.
    ASSERT_TRUE(batch.waitForOutput("done: " + (dir / "short.wav").string())) << batch.output();
    batch.signal(SIGINT);
    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(batch.wait(), 130) << batch.output();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
        left.push_back(entry.path().filename().string());
    // The folder holds only the finished file: neither long file left a partial or temporary file.
    EXPECT_EQ(left, std::vector<std::string> { "short.mp3" });
    EXPECT_NEAR(decodedSeconds(dir / "out" / "short.mp3"), 1.0, 0.06);
}

} // namespace
