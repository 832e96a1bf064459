/*
 * Tests how OutputNameOf turns an item's tags and a TOutputNaming into a relative output name
 * without extension, how TNamePattern reports pattern mistakes, and how TTakenNames hands out file
 * names under each if-exists policy. Song builds one fully tagged item, and each table case copies
 * it and then changes it through a function pointer, so the cases never affect one another.
 * Folders in the expected names are separated by '/'. The taken-names test works in a real
 * temporary folder, so files already on disk count as taken.
 */
#include "app/OutputNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Goes through the path's narrow string, so paths built with fs::path can be compared with the
// QString file names that Claim returns.
QString Q(const fs::path& APath)
{
    return QString::fromStdString(APath.string());
}

// Every field is filled so that a case can clear only the ones it tests; Track "3/12" shows that
// only the number before the slash reaches the pattern, so {track:02} gives "03" and {track:03}
// gives "003".
TAudioFile Song()
{
    TAudioFile item;
    item.Source = QStringLiteral("/music/in/Band/Record/track.flac");
    item.Folder = QStringLiteral("Band/Record");
    item.Title = QStringLiteral("Title");
    item.Artist = QStringLiteral("Artist");
    item.AlbumArtist = QStringLiteral("Album Artist");
    item.Album = QStringLiteral("Album");
    item.Track = QStringLiteral("3/12");
    item.Disc = QStringLiteral("1");
    item.Year = QStringLiteral("2024");
    item.Genre = QStringLiteral("Jazz");
    return item;
}

TEST(OutputNames, PatternFieldsFallBackAndNeverLeaveTheFolder)
{
    // One table row: the pattern, a change made to a fresh Song, and the expected name.
    struct Case {
        const char* pattern;
        void (*change)(TAudioFile&);
        const char* expected;
    };
    // A lambda with no captures converts to the plain function pointer that Case::change needs.
    const auto same = [](TAudioFile&) {};
    const Case cases[] = {
        { "{filename}", same, "track" },
        { "{albumartist}/{album}/{track:02} {title}", same, "Album Artist/Album/03 Title" },
        { "{disc}-{track:03} {artist} {year} {genre}", same, "1-003 Artist 2024 Jazz" },
        // Empty fields: fallbacks, or the field goes with the separator before it.
        { "{artist}/{album}/{track:02} {title}",
            [](TAudioFile& AItem) { AItem.Artist.clear(), AItem.Track.clear(); },
            "Album Artist/Album/Title" },
        { "{artist}/{album}/{track:02} - {title}",
            [](TAudioFile& AItem) {
                // Resetting the whole item leaves only Source, so every field falls back: artist
                // and album to their Unknown names, and title to the source's file name without
                // extension.
                AItem = {};
                AItem.Source = QStringLiteral("/in/untagged.wav");
            },
            "Unknown Artist/Unknown Album/untagged" },
        { "{album} - {track} ({year}) [{genre}]",
            [](TAudioFile& AItem) { AItem.Track.clear(), AItem.Year.clear(), AItem.Genre.clear(); },
            "Album" },
        { "{genre}", [](TAudioFile& AItem) { AItem.Genre.clear(); }, "track" },
        // Tags never make folders or climb out of the output folder.
        { "{artist}/{title}", [](TAudioFile& AItem) { AItem.Artist = "AC/DC", AItem.Title = ".."; },
            "AC_DC/__" },
        { "../{title}/./x", same, "__/Title/_/x" },
        // The folder below the added folder, as a field.
        { "{folder}/{filename}", same, "Band/Record/track" },
        { "{folder}/{filename}", [](TAudioFile& AItem) { AItem.Folder.clear(); }, "track" },
        // A name the user typed wins over the pattern.
        { "{artist}/{title}",
            [](TAudioFile& AItem) { AItem.Renamed = true, AItem.DestinationTitle = "Mine"; },
            "Mine" },
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh Song, so no change leaks into a later case.
        TAudioFile item = Song();
        c.change(item);
        TOutputNaming naming;
        naming.Pattern = c.pattern;
        // Streaming the pattern names the failing row in the test output.
        EXPECT_EQ(OutputNameOf(item, naming), c.expected) << c.pattern;
    }
}

// KeepStructure puts the item's Folder in front of the name, both for the file name and for a
// typed name.
TEST(OutputNames, KeptTreeSafeNamesAndLongNames)
{
    TAudioFile item = Song();
    TOutputNaming naming;
    naming.KeepStructure = true;
    EXPECT_EQ(OutputNameOf(item, naming), "Band/Record/track");
    item.Renamed = true;
    item.DestinationTitle = "Typed";
    EXPECT_EQ(OutputNameOf(item, naming), "Band/Record/Typed");
    // {folder} places the tree itself: it is not given twice.
    naming.Pattern = "{folder}/{title}";
    item.Renamed = false;
    EXPECT_EQ(OutputNameOf(item, naming), "Band/Record/Title");

    // Resetting the naming turns KeepStructure off again; the next expectation shows that safe
    // names are on by default.
    naming = {};
    naming.Pattern = "{artist}/{title}";
    item = Song();
    item.Artist = "Why? Because: \"me\"";
    item.Title = QStringLiteral("a<b>c|d*e\\f\tg...");
    EXPECT_EQ(OutputNameOf(item, naming), "Why_ Because_ _me_/a_b_c_d_e_f_g___");
    naming.SafeNames = false;
    EXPECT_EQ(OutputNameOf(item, naming), "Why? Because: \"me\"/a<b>c|d*e\\f\tg...");

    // Two-byte characters are never split: 127 of them fill 254 of the 255 bytes.
    item.Title = QString(300, QChar(0xe9));
    naming.Pattern = "{title}";
    // U+00E9 takes two UTF-8 bytes: 127 of them make 254 bytes, and a 128th would make 256, which
    // is over 255.
    EXPECT_EQ(OutputNameOf(item, naming), QString(127, QChar(0xe9)));
    // The note character takes four UTF-8 bytes; with "a" that makes 5, which is over 4, so the
    // whole character goes and only "a" is left.
    EXPECT_EQ(CutToUtf8Bytes(QStringLiteral("a\U0001F3B5"), 4), "a");
}

TEST(OutputNames, PatternMistakesAreNamed)
{
    // Each pattern is wrong in a different way: empty, blank, unknown field, unclosed or unopened
    // brace, a width on a field that takes none, a width that is not a number, and a zero width.
    for (const char* bad :
        { "", " ", "{nope}", "{title", "title}", "{title:02}", "{track:x}", "{track:0}" })
        EXPECT_FALSE(TNamePattern(bad).Error().isEmpty()) << bad;
    for (const char* good : { "{filename}", "{track:2}", "plain", "{folder}/{disc:02}" })
        EXPECT_TRUE(TNamePattern(good).Error().isEmpty()) << good;
    // The error quotes the field that was not recognised.
    EXPECT_TRUE(TNamePattern("{nope}").Error().contains("{nope}"));
    // The grid and a run given a broken pattern fall back to the file name.
    TOutputNaming naming;
    naming.Pattern = "{nope}";
    // A broken pattern names the file as {filename} would.
    EXPECT_EQ(OutputNameOf(Song(), naming), "track");
}

TEST(OutputNames, TakenNamesFollowThePolicy)
{
    // song.mp3 is the item's own source; mine.mp3 is a file on disk that no item of the run names.
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "song.mp3", "source");
    testsupport::writeFile(dir / "mine.mp3", "the user's own file");
    TAudioFiles items(1);
    items[0].Source = Q(dir / "song.mp3");
    const QString folder = Q(dir.path());
    // The source spelled another way is still the source.
    const QString other = folder + "/../" + Q(dir.path().filename());
    struct Expected {
        const char* song; // the source's own name
        bool songSkip;
        const char* mine; // a file on disk
        bool mineSkip;
    };
    // Number numbers both names; Replace keeps the user file's name but still numbers the source's
    // name; Skip keeps both names and marks both as skipped.
    const std::pair<TIfExists, Expected> cases[] = {
        { ieNumber, { "song (2).mp3", false, "mine (2).mp3", false } },
        { ieReplace, { "song (2).mp3", false, "mine.mp3", false } },
        { ieSkip, { "song.mp3", true, "mine.mp3", true } },
    };
    for (const auto& [policy, expected] : cases) {
        SCOPED_TRACE(IfExistsName(policy).toStdString());
        // A fresh TTakenNames for each policy, so claims made under the previous policy do not
        // count.
        TTakenNames taken(items, policy);
        const TClaimedName song = taken.Claim(other, "song", ".mp3");
        EXPECT_EQ(song.File, other + "/" + expected.song);
        EXPECT_EQ(song.Skip, expected.songSkip);
        const TClaimedName mine = taken.Claim(folder, "mine", ".mp3");
        EXPECT_EQ(mine.File, folder + "/" + expected.mine);
        EXPECT_EQ(mine.Skip, expected.mineSkip);
        // Two items of one run never share a name, whatever the policy.
        EXPECT_EQ(taken.Claim(folder, "new", ".ogg").File, folder + "/new.ogg");
        // "folder/." is the same folder as before, so this second claim of new.ogg is numbered
        // under every policy, and the path that comes back keeps the caller's spelling.
        EXPECT_EQ(taken.Claim(folder + "/.", "new", ".ogg").File, folder + "/./new (2).ogg");
        EXPECT_FALSE(taken.Claim(folder, "sub/new", ".ogg").Skip);
    }
    // No policy wrote to the disk: Claim only chooses names.
    EXPECT_EQ(testsupport::readFile(dir / "mine.mp3"), "the user's own file");

    // A numbered name still fits in 255 bytes.
    TTakenNames taken(items, ieNumber);
    const QString stem(255, QLatin1Char('x'));
    // 255 x's plus ".mp3" would make 259 bytes, so the stem is cut to 251 and the name fills
    // exactly 255.
    EXPECT_EQ(taken.Claim(folder, stem, ".mp3").File, folder + "/" + QString(251, 'x') + ".mp3");
    // The second claim needs " (2)", which is 4 more bytes, so the stem is cut to 247: 247 + 4 + 4
    // = 255.
    EXPECT_EQ(
        taken.Claim(folder, stem, ".mp3").File, folder + "/" + QString(247, 'x') + " (2).mp3");
    // IfExistsFromName maps a policy name back to its value, and a name it does not know, such as
    // "overwrite", gives no policy.
    EXPECT_EQ(IfExistsFromName("skip"), ieSkip);
    EXPECT_FALSE(IfExistsFromName("overwrite"));
}

} // namespace
