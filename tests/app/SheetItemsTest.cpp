/*
 * Tests how a CUE sheet, whether a file of its own or embedded in a FLAC's tags or its cuesheet
 * block, becomes one list entry per track with exact times and tags. It also checks that a bad
 * sheet becomes one failed entry naming its line, and that audio named by a sheet is left out of a
 * folder listing. SetUpTestSuite builds the album FLAC once in a shared temporary folder. Each
 * test writes its own sheet text there through sheet(). Times are in microseconds, and ranges
 * flattens the entries into start and end pairs.
 */
#include "app/SheetItems.h"
#include "app/MediaList.h"
#include "media/FFDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// An album as FLAC made by the flac tool, with its sheet still naming the WAV it was
// ripped to.
class SheetItemsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The decoder library is loaded before any probe in the suite.
        ASSERT_TRUE(TFFDecoder().LoadAVLib({}));
        // A static on the heap, so the folder lives across every test of the suite and is removed
        // in TearDownTestSuite.
        album = new TempDir;
        testsupport::makeAlbumWav(*album / "rip.wav");
        testsupport::encodeAudio(*album / "rip.wav", *album / "album.flac");
        // Only the FLAC is left, yet the sheets still name album.wav, and the probes are expected
        // to give album.flac as each track's source.
        fs::remove(*album / "rip.wav");
    }
    static void TearDownTestSuite()
    {
        delete album;
        album = nullptr;
    }

    // Writes the text into the shared folder and returns its path; writing the same name again
    // replaces the file.
    fs::path sheet(const std::string& name, const std::string& text) const
    {
        testsupport::writeFile(*album / name, text);
        return *album / name;
    }

    static TempDir* album;
};

TempDir* SheetItemsTest::album = nullptr;

std::vector<int64_t> ranges(const std::vector<TProbedFile>& entries)
{
    std::vector<int64_t> values;
    for (const TProbedFile& entry : entries)
        values.insert(values.end(), { entry.Item.TimeStart, entry.Item.TimeEnd });
    return values;
}

} // namespace

TEST_F(SheetItemsTest, ListsEachTrackWithItsExactRangeAndTags)
{
    const fs::path cue = sheet("album.cue", testsupport::albumSheet("album.wav"));
    // true asks for a sheet to be split into tracks; the same call with false gives the whole file
    // as one entry.
    const std::vector<TProbedFile> tracks = ProbeListEntries(q(cue), ProbeMediaFile, true);
    ASSERT_EQ(tracks.size(), 3u);
    // At 75 frames a second, frame 125 is 1.6667 s (1666667 µs) and frame 166 is 2.2133 s (2213333
    // µs); the last track ends at this probed length of the whole file.
    const int64_t duration = ProbeMediaFile(q(*album / "album.flac")).Item.TrimmedLength;
    // Frames 125 and 166 are samples 73500 and 97608; the last track runs to the end.
    EXPECT_EQ(
        ranges(tracks), (std::vector<int64_t> { 0, 1666667, 1666667, 2213333, 2213333, duration }));
    const struct {
        const char* Title;
        const char* Artist;
        const char* Composer;
    } expected[] = { { "One", "The Oscillators", "" }, { "Two", "A Guest", "" },
        { "Three", "The Oscillators", "The Writer" } };
    for (size_t i = 0; i < tracks.size(); ++i) {
        const TAudioFile& item = tracks[i].Item;
        EXPECT_TRUE(tracks[i].Loaded);
        EXPECT_EQ(item.Source, q(*album / "album.flac"));
        EXPECT_EQ(item.Sheet, q(cue));
        EXPECT_EQ(item.Title, expected[i].Title);
        // The destination title is taken from the sheet's TITLE.
        EXPECT_EQ(item.DestinationTitle, expected[i].Title);
        EXPECT_EQ(item.Artist, expected[i].Artist);
        EXPECT_EQ(item.Composer, expected[i].Composer);
        EXPECT_EQ(item.AlbumArtist, "The Oscillators");
        EXPECT_EQ(item.Album, "Sine Album");
        EXPECT_EQ(item.Genre, "Test Tones");
        EXPECT_EQ(item.Year, "2001");
        EXPECT_EQ(item.Disc, "1");
        EXPECT_EQ(item.Track, QString::number(i + 1));
        EXPECT_EQ(item.TrackTotal, "3");
        // Each track's length is the length of its own range.
        EXPECT_EQ(item.TrimmedLength, item.TimeEnd - item.TimeStart);
    }

    // The list keeps what the sheet gave.
    const TProfiles profiles(1);
    TMediaList list(profiles);
    list.Add(tracks[1], 0, false);
    EXPECT_EQ(list[0].TimeStart, 1666667);
    EXPECT_EQ(list[0].TimeEnd, 2213333);
    EXPECT_EQ(list[0].DestinationTitle, "Two");
}

TEST_F(SheetItemsTest, SplitsOneFilePerTrackAndKeepsAudioBeforeTheFirstTrack)
{
    // Track 1's INDEX 00 at 0 and INDEX 01 at 1.6667 s give a separate "Track 00" for the audio
    // before it; track 2 starts at 2 s; the second FILE block starts over at 0, so track 3 is the
    // whole file again.
    const fs::path cue = sheet("files.cue",
        "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"
        "    INDEX 01 00:01:50\n  TRACK 02 AUDIO\n    TITLE \"a/b\"\n    INDEX 01 00:02:00\n"
        "FILE \"album.flac\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
    const std::vector<TProbedFile> tracks = ProbeCueSheet(q(cue), ProbeMediaFile);
    const int64_t duration = ProbeMediaFile(q(*album / "album.flac")).Item.TrimmedLength;
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(ranges(tracks),
        (std::vector<int64_t> { 0, 1666667, 1666667, 2000000, 2000000, duration, 0, duration }));
    QStringList names;
    for (const TProbedFile& track : tracks)
        names << track.Item.Track + QLatin1Char(':') + track.Item.DestinationTitle;
    // Tracks without a TITLE are named "Track NN", and the '/' in "a/b" becomes '-'.
    EXPECT_EQ(names.join(','), "0:Track 00,1:Track 01,2:a-b,3:Track 03");
}

TEST_F(SheetItemsTest, RefusesABadSheetWithOneMessageNamingItsLine)
{
    // Each case breaks the sheet in a different way: the audio file is missing, an INDEX lies past
    // the end, a line is binary junk, and the sheet names itself as its audio.
    const struct {
        const char* Name;
        std::string Text;
        const char* Message;
    } cases[] = {
        { "missing.cue", "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
            "CUE sheet missing.cue, line 1: the audio file gone.wav is missing" },
        { "late.cue",
            "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n",
            "CUE sheet late.cue, line 5: track 2 starts past the end of album.flac (00:00:03)" },
        { "garbage.cue", "FILE \"album.flac\" WAVE\nPK\x03\x04\x14\n",
            "CUE sheet garbage.cue, line 2: \"PK\x03\x04\x14\" is not a CUE sheet command" },
        { "text.cue", "FILE \"text.cue\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
            "CUE sheet text.cue, line 1: the audio file text.cue cannot be read: " },
    };
    // Each bad sheet gives one entry that did not load but is still an album track; startsWith is
    // used because the text.cue message ends with the reader's own reason.
    for (const auto& c : cases) {
        const std::vector<TProbedFile> entries
            = ProbeListEntries(q(sheet(c.Name, c.Text)), ProbeMediaFile, true);
        ASSERT_EQ(entries.size(), 1u) << c.Name;
        EXPECT_FALSE(entries[0].Loaded);
        EXPECT_TRUE(entries[0].Item.IsAlbumTrack());
        EXPECT_TRUE(entries[0].ErrorText.startsWith(QString::fromUtf8(c.Message)))
            << entries[0].ErrorText.toStdString();
    }
}

TEST_F(SheetItemsTest, SplitsASheetEmbeddedInTheTagsOrTheFlacBlockWhenAsked)
{
    // A CUESHEET tag keeps the titles; the FLAC block only the times.
    const struct {
        const char* Name;
        const char* Option;
        const char* ThirdTitle;
    } cases[] = { { "tag.flac", "--set-tag-from-file=CUESHEET=", "Three" },
        { "block.flac", "--import-cuesheet-from=", "Track 03" } };
    // This sheet names album.flac itself, and it is embedded into a copy of that file.
    const fs::path cue = sheet("embedded.cue", testsupport::albumSheet("album.flac"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path flac = *album / c.Name;
        // A copy is embedded, so album.flac stays plain for the duration probe below.
        fs::copy_file(*album / "album.flac", flac);
        std::string out;
        ASSERT_EQ(
            testsupport::runProgram({ "metaflac", c.Option + cue.string(), flac.string() }, &out),
            0)
            << out;

        const std::vector<TProbedFile> tracks = ProbeListEntries(q(flac), ProbeMediaFile, true);
        ASSERT_EQ(tracks.size(), 3u);
        // A CUESHEET tag keeps the titles, so the third track is "Three"; the FLAC block keeps
        // only times, so it gets the generic name.
        EXPECT_EQ(tracks[2].Item.DestinationTitle, c.ThirdTitle);
        EXPECT_EQ(tracks[2].Item.Source, q(flac));
        const int64_t duration = ProbeMediaFile(q(*album / "album.flac")).Item.TrimmedLength;
        EXPECT_EQ(ranges(tracks),
            (std::vector<int64_t> { 0, 1666667, 1666667, 2213333, 2213333, duration }));
        // Without splitting, the same file is one whole-file entry starting at 0.
        const std::vector<TProbedFile> whole = ProbeListEntries(q(flac), ProbeMediaFile, false);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_FALSE(whole[0].Item.IsAlbumTrack());
        EXPECT_EQ(whole[0].Item.TimeStart, 0);
    }
}

TEST_F(SheetItemsTest, LeavesOutOfAFolderTheAudioThatASheetNames)
{
    const fs::path cue = sheet("folder.cue", testsupport::albumSheet("album.wav"));
    const QStringList files { q(*album / "album.flac"), q(cue), q(*album / "other.flac") };
    // album.flac, named by folder.cue through album.wav, is dropped, while the sheet and the
    // unrelated file keep their order.
    EXPECT_EQ(WithoutSheetAudio(files), (QStringList { q(cue), q(*album / "other.flac") }));
}
