// Converting a small music library from the command line: outputs named from tags,
// the folder tree kept, existing files kept, replaced or skipped, and the work spread
// over processes.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <taglib/infotag.h>
#include <taglib/wavfile.h>

#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

// Expected title, artist and album of one output; all three are empty for the source without tags.
struct SourceTags {
    std::string title, artist, album;
};

// 3 artists × 2 albums × 3 tracks, as FLAC tagged by flac, except one Opus tagged by
// opusenc, one WAV with only RIFF INFO tags and one FLAC without any tag.
class LibraryConvert : public testing::Test {
protected:
    // Builds the library once for the whole suite: eighteen sources under in/Artist N/Album M,
    // plus a newline list and a NUL-terminated list of their paths. Tests share the library, so
    // any test that adds a file removes it again; each test has its own Home and Out.
    static void SetUpTestSuite()
    {
        // Allocated on the heap so that it lives for the whole suite and is deleted in
        // TearDownTestSuite.
        Library = new TempDir;
        const fs::path wav = *Library / "tone.wav";
        testsupport::makeTone(wav, 0.3, 44100, 2, { "-b", "16" });
        for (int a = 1; a <= 3; ++a)
            for (int b = 1; b <= 2; ++b)
                for (int t = 1; t <= 3; ++t)
                    MakeSource(wav, a, b, t);
        // The tone is only input for the encoders, so it is removed once all eighteen sources
        // exist.
        fs::remove(wav);
        std::string lines, nulEnded;
        // Sources is a std::set, so both lists hold the paths in sorted order.
        for (const fs::path& source : Sources) {
            lines += source.string() + "\n";
            nulEnded += source.string() + '\0';
        }
        testsupport::writeFile(*Library / "list.txt", lines);
        testsupport::writeFile(*Library / "list0", nulEnded);
    }
    static void TearDownTestSuite() { delete std::exchange(Library, nullptr); }

    // Writes one source file and records the name each kind of conversion should give it, with the
    // tags it should keep.
    static void MakeSource(const fs::path& AWav, int AArtist, int AAlbum, int ATrack)
    {
        const std::string artist = "Artist " + std::to_string(AArtist);
        const std::string album = "Album " + std::to_string(AAlbum);
        // Every title holds a non-ASCII letter; e.g. artist 2, album 1, track 3 gives "Söng 213".
        const std::string title
            = "Söng " + std::to_string(AArtist) + std::to_string(AAlbum) + std::to_string(ATrack);
        const fs::path folder = *Library / "in" / artist / album;
        fs::create_directories(folder);
        const std::string number = std::to_string(ATrack);
        const std::string stem = "t" + number;
        // Only artist 2, album 1 gets other kinds: track 1 is Opus, track 2 is WAV with INFO tags
        // and track 3 is untagged FLAC. Every other combination is kind 0, a fully tagged FLAC.
        const int kind = AArtist == 2 && AAlbum == 1 ? ATrack : 0;
        fs::path file = folder / (stem + (kind == 1 ? ".opus" : kind == 2 ? ".wav" : ".flac"));
        std::string out;
        if (kind == 1) {
            ASSERT_EQ(runProgram({ "opusenc", "--quiet", "--title", title, "--artist", artist,
                                     "--album", album, "--comment", "TRACKNUMBER=" + number,
                                     AWav.string(), file.string() },
                          &out),
                0)
                << out;
        } else if (kind == 2) {
            fs::copy_file(AWav, file);
            // TagLib writes only RIFF INFO tags here, chosen by the Info flag on save; the title
            // is converted from UTF-8 explicitly because it holds ö.
            TagLib::RIFF::WAV::File wav(file.c_str());
            wav.InfoTag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
            wav.InfoTag()->setArtist(artist);
            wav.InfoTag()->setAlbum(album);
            wav.InfoTag()->setTrack(static_cast<unsigned>(ATrack));
            ASSERT_TRUE(wav.save(TagLib::RIFF::WAV::File::Info));
        } else if (kind == 3) {
            // Untagged source: its expected pattern name falls back to Unknown Artist, Unknown
            // Album and the file stem.
            ASSERT_EQ(
                runProgram({ "flac", "--silent", "-o", file.string(), AWav.string() }, &out), 0)
                << out;
        } else {
            // Only these FLACs carry ALBUMARTIST, yet the expected pattern names for the Opus and
            // WAV sources still use their artist tag.
            ASSERT_EQ(
                runProgram({ "flac", "--silent", "-T", "TITLE=" + title, "-T", "ARTIST=" + artist,
                               "-T", "ALBUMARTIST=" + artist, "-T", "ALBUM=" + album, "-T",
                               "TRACKNUMBER=" + number, "-o", file.string(), AWav.string() },
                    &out),
                0)
                << out;
        }
        Sources.insert(file);
        const fs::path relative = fs::relative(file, *Library / "in");
        // Expected name under the tag pattern: the track is padded by prefixing "0", which gives
        // two digits because tracks run from 1 to 3; e.g. Artist 1/Album 2/03 Söng 123.ogg.
        const fs::path named = kind == 3
            ? fs::path("Unknown Artist") / "Unknown Album" / (stem + ".ogg")
            : fs::path(artist) / album / ("0" + number + " " + title + ".ogg");
        ByPattern[named.string()] = kind == 3 ? SourceTags {} : SourceTags { title, artist, album };
        // Expected name when the tree is kept: the source's folders and stem with .ogg, e.g.
        // Artist 2/Album 1/t2.ogg from t2.wav.
        ByTree.insert((relative.parent_path() / (stem + ".ogg")).string());
    }

    // quaverly-cli convert with a scratch home; the exit status, output in AOut.
    int Convert(std::vector<std::string> AWords, std::string* AOut = nullptr) const
    {
        // Every run uses the ogg profile, two jobs and quiet logging, with HOME set to this test's
        // own scratch directory; the given words are appended last.
        std::vector<std::string> argv
            = { "env", "HOME=" + Home.path().string(), testsupport::cliProgram(), "--loglevel",
                  "quiet", "convert", "--profile", "ogg", "-j", "2", "--outdir", Out.string() };
        argv.insert(argv.end(), AWords.begin(), AWords.end());
        std::string out;
        // Output is always captured, and copied to the caller only when asked for.
        const int status = runProgram(argv, &out);
        if (AOut)
            *AOut = out;
        return status;
    }

    // Every file below AFolder, relative to it, with its modification time.
    static std::map<std::string, fs::file_time_type> Files(const fs::path& AFolder)
    {
        std::map<std::string, fs::file_time_type> files;
        // Modification times let tests tell whether a run rewrote a file, not only whether it
        // exists.
        for (const auto& entry : fs::recursive_directory_iterator(AFolder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), AFolder).string()] = entry.last_write_time();
        return files;
    }

    static std::set<std::string> Names(const fs::path& AFolder)
    {
        std::set<std::string> names;
        for (const auto& [name, time] : Files(AFolder))
            names.insert(name);
        return names;
    }

    static std::string In() { return (*Library / "in").string(); }
    static std::string List() { return (*Library / "list.txt").string(); }

    // Static inline members let every test of the suite share one library.
    static inline TempDir* Library = nullptr;
    static inline std::map<std::string, SourceTags> ByPattern;
    static inline std::set<std::string> ByTree;
    static inline std::set<fs::path> Sources;
    TempDir Home;
    // Out lies inside Home, so each test starts with no output folder; it depends on Home being
    // declared, and so initialized, before it.
    fs::path Out = Home / "out";
};

TEST_F(LibraryConvert, APatternNamesEveryOutputFromItsTagsAndKeepsThem)
{
    std::string out;
    // --null reads list0 as NUL-separated paths, and those paths contain spaces such as "Artist
    // 1".
    ASSERT_EQ(Convert({ "--pattern", "{albumartist}/{album}/{track:02} {title}", "--null",
                          "--files-from", (*Library / "list0").string() },
                  &out),
        0)
        << out;
    std::set<std::string> expected;
    for (const auto& [name, tags] : ByPattern)
        expected.insert(name);
    // Eighteen distinct names, one per source, so no two sources map to the same pattern path.
    ASSERT_EQ(expected.size(), 18u);
    EXPECT_EQ(Names(Out), expected) << out;
    for (const auto& [name, tags] : ByPattern) {
        SCOPED_TRACE(name);
        std::string read;
        // Tags are read back with the program's own tags command; each expected line must match
        // exactly, up to its newline.
        ASSERT_EQ(
            runProgram({ testsupport::cliProgram(), "tags", (Out / name).string() }, &read), 0);
        EXPECT_NE(read.find("Title: " + tags.title + "\n"), std::string::npos) << read;
        EXPECT_NE(read.find("Artist: " + tags.artist + "\n"), std::string::npos) << read;
        EXPECT_NE(read.find("Album: " + tags.album + "\n"), std::string::npos) << read;
    }
}

TEST_F(LibraryConvert, AKeptTreeIsConvertedAgainOnlyAsTheUserSays)
{
    // A file of the user's own, placed where the first output of the kept tree would go.
    fs::create_directories(Out / "Artist 1" / "Album 1");
    testsupport::writeFile(Out / "Artist 1" / "Album 1" / "t1.ogg", "the user's own file");
    std::string out;
    ASSERT_EQ(Convert({ "--keep-structure", "--files-from", List() }, &out), 0) << out;
    // The user's file stays; the output beside it is numbered.
    EXPECT_EQ(
        testsupport::readFile(Out / "Artist 1" / "Album 1" / "t1.ogg"), "the user's own file");
    std::set<std::string> expected = ByTree;
    // The default puts a number on the new output: t1.ogg is taken, so it becomes t1 (2).ogg.
    expected.insert((fs::path("Artist 1") / "Album 1" / "t1 (2).ogg").string());
    EXPECT_EQ(Names(Out), expected) << out;
    // Removed so that the replace run starts from exactly the tree's names.
    fs::remove(Out / "Artist 1" / "Album 1" / "t1 (2).ogg");
    ASSERT_EQ(
        Convert({ "--keep-structure", "--if-exists", "replace", "--files-from", List() }, &out), 0)
        << out;
    EXPECT_EQ(Names(Out), ByTree);
    // The file now decodes as audio, so the user's text was replaced by a conversion.
    EXPECT_GT(testsupport::decodedSeconds(Out / "Artist 1" / "Album 1" / "t1.ogg"), 0.2);

    // Run again over the converted library: nothing is written.
    const auto before = Files(Out);
    ASSERT_EQ(
        Convert({ "--keep-structure", "--if-exists", "skip", "--files-from", List() }, &out), 0)
        << out;
    // All eighteen targets exist, so the summary counts 0 converted and 18 skipped, and each skip
    // names its target with the reason "exists".
    EXPECT_NE(out.find("0 converted, 0 failed, 18 skipped"), std::string::npos) << out;
    const std::string skipped = "skipped: " + (Out / "Artist 3" / "Album 2" / "t3.ogg").string();
    EXPECT_NE(out.find(skipped + " exists\n"), std::string::npos) << out;
    // Equal names and times show that nothing was rewritten.
    EXPECT_EQ(Files(Out), before);
    // A new file in the library is the only one converted.
    const fs::path added = *Library / "in" / "Artist 1" / "Album 1" / "t9.flac";
    fs::copy_file(*Library / "in" / "Artist 1" / "Album 1" / "t1.flac", added);
    // The extra path comes after the list, so this run has nineteen sources: 18 skipped and t9
    // converted.
    ASSERT_EQ(Convert({ "--keep-structure", "--if-exists", "skip", "--files-from", List(),
                          added.string() },
                  &out),
        0)
        << out;
    // Removed before the checks so that later tests see the shared library unchanged.
    fs::remove(added);
    EXPECT_NE(out.find("1 converted, 0 failed, 18 skipped"), std::string::npos) << out;

    // Numbered names beside what is there.
    ASSERT_EQ(
        Convert({ "--keep-structure", "--if-exists", "number", "--files-from", List() }, &out), 0)
        << out;
    // 37 = 18 tree outputs + t9.ogg from the earlier run + 18 numbered copies.
    EXPECT_EQ(Files(Out).size(), 37u);
    EXPECT_TRUE(fs::exists(Out / "Artist 2" / "Album 1" / "t1 (2).ogg"));
    // Numbering never touches what is there: every file from before keeps its time.
    for (const auto& [name, time] : before)
        EXPECT_EQ(fs::last_write_time(Out / name), time) << name;
}

TEST_F(LibraryConvert, AFolderGivenIsWalkedAndItsTreeKept)
{
    std::string out;
    // Given a folder, the program walks it for sources, and the kept tree is relative to that
    // folder, so outputs start at the album level.
    ASSERT_EQ(Convert({ "--keep-structure", (*Library / "in" / "Artist 1").string() }, &out), 0)
        << out;
    std::set<std::string> expected;
    for (const char* album : { "Album 1", "Album 2" })
        for (const char* track : { "t1.ogg", "t2.ogg", "t3.ogg" })
            expected.insert((fs::path(album) / track).string());
    EXPECT_EQ(Names(Out), expected) << out;
}

// The README's GNU parallel example, on this machine: two processes at a time, four
// files each, give exactly the outputs of one run; run again, they skip everything.
TEST_F(LibraryConvert, ALibrarySpreadOverProcessesEqualsOneRun)
{
    const std::string pattern = "{albumartist}/{album}/{track:02} {title}";
    const std::string list = (*Library / "list0").string();
    std::string out;
    // One run with skip writes the reference names into Out.
    ASSERT_EQ(
        Convert(
            { "--if-exists", "skip", "--pattern", pattern, "--null", "--files-from", list }, &out),
        0)
        << out;
    const fs::path spread = Home / "spread";
    // parallel -0 reads NUL-separated paths from the :::: file, -n 4 gives four to each process,
    // -j 2 runs two at once, and -q quotes the pattern so its braces and spaces reach the program
    // intact. Eighteen files in fours make five processes, the last one with two files.
    const std::vector<std::string> parallel = { "env", "HOME=" + Home.path().string(), "parallel",
        "-0", "-q", "-j", "2", "-n", "4", testsupport::cliProgram(), "--loglevel", "quiet",
        "convert", "--profile", "ogg", "--outdir", spread.string(), "--if-exists", "skip",
        "--pattern", pattern, "::::", list };
    ASSERT_EQ(runProgram(parallel, &out), 0) << out;
    EXPECT_EQ(Names(spread), Names(Out)) << out;
    EXPECT_EQ(Names(spread).size(), 18u);

    const auto before = Files(spread);
    // The same command again: every target exists, so no file changes and no "done: " line
    // appears.
    ASSERT_EQ(runProgram(parallel, &out), 0) << out;
    EXPECT_EQ(Files(spread), before);
    EXPECT_EQ(out.find("done: "), std::string::npos) << out;
}

TEST_F(LibraryConvert, OptionMistakesAreUsageErrors)
{
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // Each mistake must be a usage error, status 2, with a message naming it.
    const Case cases[] = {
        { { "--pattern", "{nope}", In() }, "no field {nope}" },
        { { "--pattern", "{title", In() }, "has no \"}\"" },
        { { "--if-exists", "overwrite", In() }, "--if-exists needs number, replace or skip" },
        { { "--files-from", (Home / "missing.txt").string() }, "--files-from: cannot read" },
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Convert(c.words, &out), 2) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.message << "\n" << out;
    }
    // Usage errors stop before anything is written, so the output folder is never created.
    EXPECT_FALSE(fs::exists(Out));
}

} // namespace
