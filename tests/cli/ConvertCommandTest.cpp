/*
 * Runs the convert subcommand as a child process under env, with HOME set to the test's temporary
 * folder, so the folders the program makes under the home stay inside it. The tests cover parallel
 * conversion with tags, the profile list and usage errors, stop signals, the clearing of what
 * ended runs left, names that aren't UTF-8, joining and mixing, two runs at once, and combinations
 * that fail. The expected exit statuses are 0 on success, 1 when a file fails, 2 for a usage error
 * and 128 plus the signal after a stop signal.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::decodedSeconds;
using testsupport::makeTone;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

std::vector<std::string> convertArgs(const TempDir& home, std::vector<std::string> words)
{
    // Each run gets quiet logging and the convert subcommand before the caller's words.
    std::vector<std::string> argv = { "env", "HOME=" + home.path().string(),
        testsupport::cliProgram(), "--loglevel", "quiet", "convert" };
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

} // namespace

TEST(ConvertCommandTest, ConvertsMixedFilesInParallelWithTagsAndReportsTheBrokenOne)
{
    TempDir dir;
    fs::create_directories(dir / "in" / "other");
    // makeTone takes the length in seconds, the sample rate, the channel count and extra sox
    // options.
    makeTone(dir / "in" / "one.wav", 2.0, 44100, 2, { "-b", "16" });
    makeTone(dir / "in" / "other" / "one.wav", 1.0, 48000, 1, { "-b", "16" });
    testsupport::encodeAudio(dir / "in" / "one.wav", dir / "in" / "ünï.flac");
    // lame's title and artist options give the MP3 non-ASCII tags, which the OGG output must keep.
    testsupport::encodeAudio(
        dir / "in" / "one.wav", dir / "in" / "tagged.mp3", { "--tt", "Söng", "--ta", "Ärtist" });
    testsupport::writeFile(dir / "in" / "broken.wav", std::string(3000, '\x17'));
    std::vector<std::string> words
        = { "--profile", "ogg", "--bitrate", "96k", "-j", "2", "--outdir", (dir / "out").string() };
    for (const char* file : { "one.wav", "broken.wav", "other/one.wav", "ünï.flac", "tagged.mp3" })
        words.push_back((dir / "in" / file).string());

    std::string out;
    EXPECT_EQ(runProgram(convertArgs(dir, words), &out), 1) << out;
    EXPECT_NE(out.find("failed: " + (dir / "in" / "broken.wav").string() + ": "), std::string::npos)
        << out;
    // Four good inputs are converted and the broken one fails, so the exit status is 1.
    EXPECT_NE(out.find("4 converted, 1 failed"), std::string::npos) << out;
    // The second one.wav gets the name "one (2)" because the first one.wav already took "one".
    for (auto [name, seconds] : { std::pair { "one.ogg", 2.0 }, { "one (2).ogg", 1.0 },
             { "ünï.ogg", 2.0 }, { "tagged.ogg", 2.0 } })
        EXPECT_NEAR(decodedSeconds(dir / "out" / name), seconds, 0.06) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 4);
    std::string tags;
    // The tags subcommand's status isn't checked; only its printed text is searched.
    runProgram({ testsupport::cliProgram(), "tags", (dir / "out" / "tagged.ogg").string() }, &tags);
    EXPECT_NE(tags.find("Söng"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Ärtist"), std::string::npos) << tags;
}

TEST(ConvertCommandTest, ListsTheCatalogueAndRefusesBadUsage)
{
    TempDir dir;
    std::string out;
    ASSERT_EQ(runProgram(convertArgs(dir, { "--list-profiles" }), &out), 0);
    // The list starts with profile 0, MP3, and profile 4, FLAC, begins a later line.
    EXPECT_TRUE(std::regex_search(out, std::regex("^0  MP3")));
    EXPECT_TRUE(std::regex_search(out, std::regex("\n4  FLAC")));
    for (const std::vector<std::string>& words :
        std::vector<std::vector<std::string>> {
            {}, // no file
            { "--profile", "nosuch", "x.wav" }, // unknown profile
            { "--bitrate", "100k", "x.wav" }, // not among the profile's choices
            { "--rate", "12345", "x.wav" }, { "--channels", "7", "x.wav" },
            { "--volume", "-5", "x.wav" }, { "-j", "0", "x.wav" }, { "--frobnicate", "1", "x.wav" },
            { "--join", "--mix", "break", "x.wav" }, { "--mix", "loud", "x.wav" },
            { "--tags-from", "1", "x.wav" }, // neither joined nor mixed
            { "--join", "--tags-from", "2", "x.wav" }, // no second file
            { "--outdir", (dir / "a file").string(), "x.wav" }, // not a folder
            { "--outdir", (dir / "a file" / "sub").string(), "x.wav" }, // cannot be made
        }) {
        // The file is rewritten before each case and checked after it, so no refused run may write
        // to it, even when --outdir names it or a folder beneath it.
        testsupport::writeFile(dir / "a file", "kept");
        EXPECT_EQ(runProgram(convertArgs(dir, words), &out), 2) << out;
        EXPECT_TRUE(testsupport::readFile(dir / "a file") == "kept");
    }
    // Nor was an output folder made elsewhere.
    EXPECT_FALSE(fs::exists(dir / "Documents"));
}

// Ctrl+C stops the run: finished files stay and decode, a stopped one writes nothing
// and leaves an earlier file of its name as it was.
TEST(ConvertCommandTest, InterruptKeepsFinishedFilesAndNoPartialOne)
{
    TempDir dir;
    makeTone(dir / "short.wav", 1.0, 44100, 2, { "-b", "16" });
    // Two minutes of audio keeps the long file converting well after the short one is done.
    makeTone(dir / "long.wav", 120.0, 44100, 2, { "-b", "16" });
    fs::create_directories(dir / "out");
    // An earlier output of the same name that the stopped job must leave alone.
    testsupport::writeFile(dir / "out" / "long.mp3", "earlier");
    testsupport::RunningProgram convert(convertArgs(dir,
        { "-j", "2", "--outdir", (dir / "out").string(), (dir / "short.wav").string(),
            (dir / "long.wav").string() }));
    ASSERT_TRUE(convert.waitForOutput("done: " + (dir / "short.wav").string())) << convert.output();
    convert.signal(SIGINT);
    EXPECT_EQ(convert.wait(), 130) << convert.output();
    EXPECT_NEAR(decodedSeconds(dir / "out" / "short.mp3"), 1.0, 0.06);
    // The stopped job left the earlier long.mp3 with the bytes it had.
    EXPECT_TRUE(testsupport::readFile(dir / "out" / "long.mp3") == "earlier");
    // Two entries, the new short.mp3 and the old long.mp3, so the stopped job left no temporary
    // file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
}

// Every stop signal stops a join in its second phase as Ctrl+C does: the earlier joined
// file stays as it was, and the run's intermediate files go. Intermediate files that a
// run whose process has ended left behind are removed at the next start; a live run's
// are not.
TEST(ConvertCommandTest, SignalsStopAJoinWritingNothingAndClearingIntermediates)
{
    TempDir dir;
    makeTone(dir / "a.wav", 60.0, 44100, 2, { "-b", "16" });
    makeTone(dir / "b.wav", 60.0, 44100, 2, { "-b", "16" });
    const fs::path temp = dir / "Documents" / "Larkspire" / "Quaverly" / "Temp";
    // The child exits at once and waitpid reaps it, so its pid belongs to a process that has
    // ended.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const fs::path stale = temp / ("run-" + std::to_string(ended) + "-AbC123");
    // The test's own pid belongs to a live process, so this folder must survive every run.
    const fs::path live = temp / ("run-" + std::to_string(getpid()) + "-AbC123");
    for (const fs::path& folder : { stale, live }) {
        fs::create_directories(folder);
        testsupport::writeFile(folder / "mus1.wav", "left behind");
    }
    fs::create_directories(dir / "out");
    const fs::path joined = dir / "out" / "Joined Music.mp3";
    // Each signal gets a fresh run, with the old joined file put back first.
    for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGPIPE }) {
        SCOPED_TRACE(strsignal(signal));
        testsupport::writeFile(joined, "earlier");
        testsupport::RunningProgram convert(convertArgs(dir,
            { "--profile", "mp3", "-j", "1", "--join", "--outdir", (dir / "out").string(),
                (dir / "a.wav").string(), (dir / "b.wav").string() }));
        // Both files are in; the joined file is being written.
        ASSERT_TRUE(convert.waitForOutput("joined: ", 2)) << convert.output();
        convert.signal(signal);
        // The status is 128 plus the signal's number, as for Ctrl+C.
        EXPECT_EQ(convert.wait(), 128 + signal) << convert.output();
        EXPECT_EQ(convert.output().find("done: "), std::string::npos) << convert.output();
        EXPECT_TRUE(testsupport::readFile(joined) == "earlier");
        // Only the old joined file is in the output folder; the stopped run wrote nothing beside
        // it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
        std::vector<fs::path> folders(fs::directory_iterator(temp), fs::directory_iterator {});
        // Only the live folder is left: the ended run's folder went at start-up, and the run's own
        // went when it stopped.
        EXPECT_EQ(folders, std::vector { live });
    }
}

// What a killed run left goes at the next start, even of a plain conversion: its run
// folders wherever runs put them, and its temporary files beside the outputs. What a
// live process writes, and files of other names, stay.
TEST(ConvertCommandTest, AStartClearsWhatKilledRunsLeft)
{
    TempDir dir;
    makeTone(dir / "a.wav", 0.5, 44100, 2, { "-b", "16" });
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended);
    const std::string living = std::to_string(getpid());
    const fs::path out = dir / "out";
    // Left by a pid that has ended: a run folder under the home's Temp folder, a run folder under
    // the cache, and a .part file beside the outputs.
    const std::vector<fs::path> gone {
        dir / ("Documents/Larkspire/Quaverly/Temp/run-" + dead + "-AbC123"),
        dir / (".cache/quaverly/run-" + dead + "-XyZ789"), out / (".other.mp3." + dead + "-3.part")
    };
    // Kept: the same kinds of things named for the live test process, and a .part file whose name
    // carries no pid.
    const std::vector<fs::path> kept { dir / (".cache/quaverly/run-" + living + "-XyZ789"),
        out / (".other.mp3." + living + "-0.part"), out / ".notes.part" };
    for (const fs::path& folder : { gone[0], gone[1], kept[0], out })
        fs::create_directories(folder);
    for (const fs::path& file : { gone[2], kept[1], kept[2] })
        testsupport::writeFile(file, "left behind");

    // The outer env sets XDG_CACHE_HOME and then runs the env from convertArgs, which adds HOME,
    // so both places the program looks lie inside the test folder.
    std::vector<std::string> argv { "env", "XDG_CACHE_HOME=" + (dir / ".cache").string() };
    for (const std::string& word : convertArgs(
             dir, { "--profile", "mp3", "--outdir", out.string(), (dir / "a.wav").string() }))
        argv.push_back(word);
    std::string text;
    // An ordinary single-file conversion is enough to set off the clearing.
    ASSERT_EQ(runProgram(argv, &text), 0) << text;
    EXPECT_TRUE(fs::exists(out / "a.mp3"));
    for (const fs::path& path : gone)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : kept)
        EXPECT_TRUE(fs::exists(path)) << path;
}

// A name that is not UTF-8 is opened by its bytes however it is given: relative or
// absolute on the command line, or in a list of names.
TEST(ConvertCommandTest, AFileWhoseNameIsNotUtf8ConvertsHoweverItIsNamed)
{
    TempDir dir;
    // Byte 0xE9 with no continuation bytes after it is not valid UTF-8.
    const std::string latin1 = "caf\xe9.wav";
    makeTone(dir / latin1, 0.5, 44100, 2, { "-b", "16" });
    // The list holds the absolute name ended by a NUL byte, which is read with --null.
    testsupport::writeFile(dir / "list", (dir / latin1).string() + '\0');
    const std::vector<std::vector<std::string>> namings { { latin1 }, { (dir / latin1).string() },
        { "--files-from", (dir / "list").string(), "--null" } };
    const fs::path before = fs::current_path();
    // The working folder becomes the test folder, so the bare relative name resolves; it is set
    // back after the loop.
    fs::current_path(dir.path());
    for (const auto& naming : namings) {
        SCOPED_TRACE(naming.front());
        // Each naming starts from an empty output folder, so the check below sees only that run's
        // file.
        fs::remove_all(dir / "out");
        std::vector<std::string> words { "--profile", "mp3", "--outdir", (dir / "out").string() };
        words.insert(words.end(), naming.begin(), naming.end());
        std::string out;
        EXPECT_EQ(runProgram(convertArgs(dir, words), &out), 0) << out;
        // The output name has the invalid byte replaced by U+FFFD, whose UTF-8 bytes are EF BF BD.
        EXPECT_TRUE(fs::exists(dir / "out" / "caf\xef\xbf\xbd.mp3")) << out;
    }
    fs::current_path(before);
}

TEST(ConvertCommandTest, JoinsAndMixesIntoOneFileWithTheChosenFilesTags)
{
    TempDir dir;
    makeTone(dir / "short.wav", 1.0, 44100, 2, { "-b", "16" });
    // The inputs differ in rate and channels: 44.1 kHz stereo and 22.05 kHz mono.
    makeTone(dir / "long.wav", 2.5, 22050, 1, { "-b", "16" });
    testsupport::encodeAudio(dir / "short.wav", dir / "tagged.mp3", { "--tt", "Söng" });
    const std::string shortFile = (dir / "short.wav").string();
    const std::string longFile = (dir / "long.wav").string();

    std::string out;
    // --tags-from 2 takes the tags of the second file given, tagged.mp3, whose title the joined
    // file must carry.
    EXPECT_EQ(runProgram(
                  convertArgs(dir,
                      { "--profile", "mp3", "--outdir", (dir / "joined").string(), "--join",
                          shortFile, (dir / "tagged.mp3").string(), longFile, "--tags-from", "2" }),
                  &out),
        0)
        << out;
    // A join counts as one converted file.
    EXPECT_NE(out.find("1 converted, 0 failed"), std::string::npos) << out;
    // One line per file joined, and the joined file once: the intermediate files are gone.
    for (const fs::path& file : { dir / "short.wav", dir / "tagged.mp3", dir / "long.wav" })
        EXPECT_NE(out.find("joined: " + file.string() + "\n"), std::string::npos) << out;
    // Five lines: one "joined" line for each of the three inputs, the "done" line and the summary.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
    EXPECT_NE(out.find("done: 3 files -> " + (dir / "joined" / "Joined Music.mp3").string()),
        std::string::npos)
        << out;
    // sox keeps the encoder's delay and padding of the MP3 file it decodes, and the
    // MP3 item's own length carries lame's.
    EXPECT_NEAR(decodedSeconds(dir / "joined" / "Joined Music.mp3"), 4.5, 0.1);
    std::string tags;
    runProgram(
        { testsupport::cliProgram(), "tags", (dir / "joined" / "Joined Music.mp3").string() },
        &tags);
    EXPECT_NE(tags.find("Söng"), std::string::npos) << tags;

    // "break" ends with the shorter input (1.0 s); "repeat" and "silence" run to the longer one's
    // 2.5 s.
    for (auto [type, seconds] :
        { std::pair { "break", 1.0 }, { "repeat", 2.5 }, { "silence", 2.5 } }) {
        const fs::path folder = dir / type;
        EXPECT_EQ(runProgram(convertArgs(dir,
                                 { "--profile", "wav", "--outdir", folder.string(), "--mix", type,
                                     shortFile, longFile }),
                      &out),
            0)
            << out;
        // Output is WAV, so the length can be checked to within 1 ms.
        EXPECT_NEAR(decodedSeconds(folder / "Mixed Music.wav"), seconds, 0.001) << type;
        // One file in the folder: the mix's intermediate files are gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

TEST(ConvertCommandTest, TwoCombiningRunsAtOnceKeepTheirOwnIntermediateFiles)
{
    TempDir dir;
    makeTone(dir / "short.wav", 1.0, 44100, 2, { "-b", "16" });
    makeTone(dir / "long.wav", 2.5, 44100, 2, { "-b", "16" });
    const std::string shortFile = (dir / "short.wav").string();
    const std::string longFile = (dir / "long.wav").string();
    // Both runs share one home and so one temporary folder; a shell starts them
    // together and reports both exit statuses.
    auto command = [&](const std::vector<std::string>& AWords) {
        std::string line;
        for (const std::string& word : convertArgs(dir, AWords))
            line += "'" + word + "' ";
        return line;
    };
    const std::string script = command({ "--profile", "wav", "--outdir", (dir / "mixed").string(),
                                   "--mix", "break", shortFile, longFile })
        + "& a=$!; "
        + command({ "--profile", "wav", "--outdir", (dir / "joined").string(), "--join", longFile,
            shortFile })
        + "& b=$!; wait $a; echo \"mix $?\"; wait $b; echo \"join $?\"";
    std::string out;
    // The shell's own status isn't checked; "mix" and "join" report each run's status.
    runProgram({ "sh", "-c", script }, &out);
    EXPECT_NE(out.find("mix 0"), std::string::npos) << out;
    EXPECT_NE(out.find("join 0"), std::string::npos) << out;
    EXPECT_NEAR(decodedSeconds(dir / "mixed" / "Mixed Music.wav"), 1.0, 0.001);
    // The join lasts 2.5 + 1.0 = 3.5 s.
    EXPECT_NEAR(decodedSeconds(dir / "joined" / "Joined Music.wav"), 3.5, 0.001);
    // No file anywhere under the test folder starts with "mus", so neither run left an
    // intermediate file.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("mus")) << entry.path();
}

// A join or a mix combines every file it was given or writes nothing, naming the file
// that stopped it; the command line joins more files than the window's 20.
TEST(ConvertCommandTest, AJoinOrMixOfAFileThatCannotBeReadWritesNothing)
{
    TempDir dir;
    makeTone(dir / "tone.wav", 0.5, 44100, 2, { "-b", "16" });
    // A zero-byte file with an MP3 name can't be decoded.
    testsupport::writeFile(dir / "empty.mp3", "");
    const std::string tone = (dir / "tone.wav").string();
    const std::string empty = (dir / "empty.mp3").string();
    for (const std::vector<std::string>& combine :
        std::vector<std::vector<std::string>> { { "--join" }, { "--mix", "break" } }) {
        std::vector<std::string> words = { "--profile", "wav", "--outdir", (dir / "out").string() };
        words.insert(words.end(), combine.begin(), combine.end());
        // The unreadable file sits between two good ones.
        words.insert(words.end(), { tone, empty, tone });
        std::string out;
        EXPECT_EQ(runProgram(convertArgs(dir, words), &out), 1) << out;
        EXPECT_NE(out.find("failed: " + empty + ": "), std::string::npos) << out;
        // fs::is_empty throws if the folder is missing, so this also requires the run to have made
        // the output folder.
        EXPECT_TRUE(fs::is_empty(dir / "out")) << out;
    }

    std::vector<std::string> words
        = { "--profile", "wav", "--outdir", (dir / "twenty").string(), "--join" };
    // Twenty copies of the half-second tone, which should join into 10 s.
    words.insert(words.end(), 20, tone);
    std::string out;
    EXPECT_EQ(runProgram(convertArgs(dir, words), &out), 0) << out;
    EXPECT_NEAR(decodedSeconds(dir / "twenty" / "Joined Music.wav"), 10.0, 0.001) << out;
}
