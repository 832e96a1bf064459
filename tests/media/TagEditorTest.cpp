/*
 * Tests TTagEditor on real files. makeAudio encodes a two-second tone with outside encoders: lame,
 * flac and oggenc, or GStreamer for m4a and wma. setTags writes a Tags record through an editor,
 * readTags reopens the file in a fresh editor, and expectTags compares field by field. Tags saved
 * here are also read back with gst-discoverer. Other cases cover a tag that outgrows its room,
 * checks on year and track, cleared fields, unreadable and unwritable files, upper-case
 * extensions, WMA files left untouched, and types that TagLib finds from the content.
 */
#include "media/TagEditor.h"
#include "media/AuException.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <taglib/infotag.h>
#include <taglib/wavfile.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::runProgram;

namespace {

// Encodes a short tone into the format of `file`'s extension with a tool other than
// TagLib, so that the tag writer meets files the way other programs write them.
void makeAudio(const fs::path& file, const std::vector<std::string>& lameTags = {})
{
    const fs::path wav = file.parent_path() / "source.wav";
    // Makes a 2 s, 44.1 kHz, stereo, 16-bit source, which is removed after encoding so only the
    // target file stays in the directory.
    testsupport::makeTone(wav, 2.0, 44100, 2, { "-b", "16" });
    const std::string ext = file.extension().string();
    std::vector<std::string> argv;
    if (ext == ".mp3") {
        argv = { "lame", "--quiet" };
        argv.insert(argv.end(), lameTags.begin(), lameTags.end());
        // lame takes the input before the output, with any tag switches placed ahead of both.
        argv.insert(argv.end(), { wav.string(), file.string() });
    } else if (ext == ".flac") {
        argv = { "flac", "--silent", "-f", "-o", file.string(), wav.string() };
    } else if (ext == ".ogg") {
        argv = { "oggenc", "--quiet", "-o", file.string(), wav.string() };
    } else {
        // Every extension other than mp3, flac and ogg goes through GStreamer: m4a as AAC in MP4,
        // anything else as WMA v2 in ASF.
        const bool m4a = ext == ".m4a";
        argv = { "gst-launch-1.0", "-q", "filesrc", "location=" + wav.string(), "!", "wavparse",
            "!", "audioconvert", "!", m4a ? "avenc_aac" : "avenc_wmav2", "!",
            m4a ? "mp4mux" : "avmux_asf", "!", "filesink", "location=" + file.string() };
    }
    std::string out;
    // A failed ASSERT only returns from makeAudio, and callers then go on and fail their own
    // checks.
    ASSERT_EQ(runProgram(argv, &out), 0) << out;
    fs::remove(wav);
}

struct Tags {
    std::string title, artist, album, genre, year, track;
};

void setTags(TTagEditor& editor, const Tags& tags)
{
    editor.SetTitle(tags.title);
    editor.SetArtist(tags.artist);
    editor.SetAlbum(tags.album);
    editor.SetGenre(tags.genre);
    editor.SetYear(tags.year);
    editor.SetTrack(tags.track);
}

Tags readTags(const fs::path& file)
{
    // A new editor each time, so the values come from the file and not from the writer's memory.
    TTagEditor editor;
    editor.SetFileName(file.string());
    EXPECT_TRUE(editor.Valid()) << file;
    return { editor.Title(), editor.Artist(), editor.Album(), editor.Genre(), editor.Year(),
        editor.Track() };
}

void expectTags(const Tags& actual, const Tags& expected)
{
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.artist, expected.artist);
    EXPECT_EQ(actual.album, expected.album);
    EXPECT_EQ(actual.genre, expected.genre);
    EXPECT_EQ(actual.year, expected.year);
    EXPECT_EQ(actual.track, expected.track);
}

class TagEditorFormat : public testing::TestWithParam<const char*> { };

TEST_P(TagEditorFormat, SavedTagsReadBackHereAndInAnotherProgram)
{
    testsupport::TempDir dir;
    // The non-ASCII name checks that the path passes intact through the encoders and the editor.
    const fs::path file = dir / (std::string("Grüße – ß") + GetParam());
    makeAudio(file);

    TTagEditor editor;
    editor.SetFileName(file.string());
    ASSERT_TRUE(editor.Valid());
    // Encoders may pad the start and end, so the duration only has to lie within one second of 2.
    EXPECT_NEAR(editor.Duration(), 2, 1);
    EXPECT_GT(editor.Bitrate(), 0u);

    const Tags tags { "Tïtle & «quotes»", "Ærtist 日本", "Albüm", "Génre", "2024", "7" };
    setTags(editor, tags);
    editor.Save();
    expectTags(readTags(file), tags);

    std::string out;
    ASSERT_EQ(runProgram({ "gst-discoverer-1.0", "-v", file.string() }, &out), 0) << out;
    // gst-discoverer prints each tag as a name, a colon-space and the value on its own line, so
    // the search looks for the value between ": " and a newline.
    for (const auto& text : { tags.title, tags.artist, tags.album, tags.genre })
        EXPECT_NE(out.find(": " + text + "\n"), std::string::npos) << text << "\n" << out;
    EXPECT_NE(out.find("track number: 7"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Formats, TagEditorFormat, testing::Values(".mp3", ".flac", ".ogg", ".m4a"),
    [](const testing::TestParamInfo<const char*>& format) {
        // Skips the leading dot, so the instances are named mp3, flac, ogg and m4a.
        return std::string(format.param + 1);
    });

// A tag that outgrows its room moves the audio after it, here over more than one
// mebibyte: the audio must come through byte for byte.
TEST(TagEditor, AGrowingTagLeavesTheAudioAfterItIntact)
{
    testsupport::TempDir dir;
    const fs::path wav = dir / "noise.wav";
    std::string out;
    ASSERT_EQ(runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth",
                             "30", "whitenoise" },
                  &out),
        0)
        << out;
    const fs::path flac = dir / "noise.flac";
    const fs::path mp3 = dir / "noise.mp3";
    // --no-padding leaves no spare room in the FLAC metadata, so any larger tag has to move the
    // audio.
    ASSERT_EQ(
        runProgram({ "flac", "--silent", "--no-padding", "-o", flac.string(), wav.string() }, &out),
        0)
        << out;
    ASSERT_EQ(runProgram({ "lame", "--quiet", "-b", "320", wav.string(), mp3.string() }, &out), 0)
        << out;
    const std::string mp3Audio = testsupport::readFile(mp3);
    // Both files exceed 1u << 20 bytes, so the audio that moves spans more than one mebibyte.
    ASSERT_GT(mp3Audio.size(), 1u << 20);
    ASSERT_GT(fs::file_size(flac), 1u << 20);

    // A 3000-character title is meant to outgrow the tag room the encoders leave.
    const Tags tags { std::string(3000, 'x'), "Artist", "Album", "Genre", "2024", "7" };
    for (const fs::path& file : { flac, mp3 }) {
        TTagEditor editor;
        editor.SetFileName(file.string());
        setTags(editor, tags);
        editor.Save();
        expectTags(readTags(file), tags);
    }
    // flac -t checks the decoded audio against the checksum the encoder stored.
    EXPECT_EQ(runProgram({ "flac", "--silent", "-t", flac.string() }, &out), 0) << out;
    // The MP3 has no checksum to test, so the bytes of the original file must still appear as one
    // run inside the retagged file.
    EXPECT_NE(testsupport::readFile(mp3).find(mp3Audio), std::string::npos);
}

TEST(TagEditor, YearAndTrackAreWrittenOnlyWhenTheyAreNonNegativeNumbers)
{
    testsupport::TempDir dir;
    struct Case {
        const char* year;
        const char* track;
        const char* readYear;
        const char* readTrack;
    };
    // Each file starts with year 1999 and track 4. A valid number replaces the old value, and
    // anything else keeps it: nineteen, -5, empty and 20 24 leave 1999, and x, empty and 4/9 leave
    // track 4.
    const Case cases[] = {
        { "1987", "12", "1987", "12" },
        { "nineteen", "3", "1999", "3" },
        { "-5", "x", "1999", "4" },
        { "", "", "1999", "4" },
        { "20 24", "4/9", "1999", "4" },
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "numbers.mp3";
        // The file is made anew for each case, so every case starts from year 1999, track 4 and
        // title Old.
        fs::remove(file);
        makeAudio(file, { "--ty", "1999", "--tn", "4", "--tt", "Old" });
        TTagEditor editor;
        editor.SetFileName(file.string());
        editor.SetTitle("New");
        editor.SetYear(c.year);
        editor.SetTrack(c.track);
        editor.Save();
        const Tags read = readTags(file);
        EXPECT_EQ(read.title, "New") << c.year;
        EXPECT_EQ(read.year, c.readYear) << c.year;
        EXPECT_EQ(read.track, c.readTrack) << c.track;
    }
}

TEST(TagEditor, EmptyTextsClearTheirFieldsAndMissingNumbersReadAsZero)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "clear.mp3";
    makeAudio(file, { "--tt", "Title", "--ta", "Artist", "--tl", "Album", "--tg", "Rock" });
    // lame was given no year or track, and the test expects missing numbers to read as 0.
    expectTags(readTags(file), { "Title", "Artist", "Album", "Rock", "0", "0" });

    TTagEditor editor;
    editor.SetFileName(file.string());
    setTags(editor, {});
    editor.Save();
    // Empty strings clear the text fields, while empty year and track are not written and still
    // read as 0.
    expectTags(readTags(file), { "", "", "", "", "0", "0" });
}

TEST(TagEditor, UnreadableFilesAreNotValidAndNotTouched)
{
    testsupport::TempDir dir;
    const fs::path garbage = dir / "garbage.flac";
    testsupport::writeFile(garbage, std::string(5000, 'x'));

    for (const fs::path& file : { garbage, dir / "missing.ogg", dir / "notes.txt" }) {
        TTagEditor editor;
        // The title set before SetFileName must not survive a failed open.
        editor.SetTitle("stale");
        editor.SetFileName(file.string());
        EXPECT_FALSE(editor.Valid()) << file;
        EXPECT_EQ(editor.Title(), "") << file;
        EXPECT_EQ(editor.Year(), "") << file;
        EXPECT_EQ(editor.Duration(), 0u);
        EXPECT_EQ(editor.Bitrate(), 0u);
    }

    TTagEditor editor;
    editor.SetFileName(garbage.string());
    editor.SetTitle("Title");
    EXPECT_NO_THROW(editor.Save());
    // Saving a file that is not valid raises nothing and leaves its 5000 bytes as they were.
    EXPECT_EQ(testsupport::readFile(garbage), std::string(5000, 'x'));
}

TEST(TagEditor, ExtensionIsComparedInLowerCase)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "LOUD.MP3";
    // lame writes a lower-case name and the file is renamed afterwards, so only the read has to
    // cope with .MP3.
    makeAudio(dir / "loud.mp3", { "--tt", "Loud" });
    fs::rename(dir / "loud.mp3", file);
    EXPECT_EQ(readTags(file).title, "Loud");
}

// Files of more types than the six that are written here, tagged by other programs (a
// WAV file by TagLib itself, in its RIFF INFO chunk only), and a name whose extension
// says nothing: TagLib tells the type by the content.
TEST(TagEditor, ReadsTheTagsOfEveryTypeTagLibReads)
{
    testsupport::TempDir dir;
    const fs::path wav = dir / "tone.wav";
    testsupport::makeTone(wav, 1.0, 44100, 2, { "-b", "16" });
    const fs::path info = dir / "info.wav";
    fs::copy_file(wav, info);
    {
        // The scope closes the TagLib file before any editor opens it.
        TagLib::RIFF::WAV::File file(info.c_str());
        file.InfoTag()->setTitle(TagLib::String("Wäve", TagLib::String::UTF8));
        file.InfoTag()->setArtist("Artist");
        file.InfoTag()->setAlbum("Album");
        ASSERT_TRUE(file.save(TagLib::RIFF::WAV::File::Info));
    }
    const std::vector<std::string> tags { "-T", "TITLE=Wäve", "-T", "ARTIST=Artist", "-T",
        "ALBUM=Album", "-T", "ALBUMARTIST=Band", "-T", "DISCNUMBER=2/3" };
    std::vector<std::string> oga
        = { "flac", "--silent", "--ogg", "-o", (dir / "ogg.oga").string() };
    oga.insert(oga.end(), tags.begin(), tags.end());
    oga.push_back(wav.string());
    std::string out;
    ASSERT_EQ(runProgram(oga, &out), 0) << out;
    ASSERT_EQ(runProgram({ "opusenc", "--quiet", "--title", "Wäve", "--artist", "Artist", "--album",
                             "Album", "--comment", "ALBUMARTIST=Band", "--comment", "DISCNUMBER=2",
                             wav.string(), (dir / "opus.opus").string() },
                  &out),
        0)
        << out;
    // A copy with an extension that names no type, so the type has to come from the content.
    fs::copy_file(dir / "opus.opus", dir / "opus-named.bin");

    for (const char* name : { "info.wav", "ogg.oga", "opus.opus", "opus-named.bin" }) {
        SCOPED_TRACE(name);
        TTagEditor editor;
        editor.SetFileName((dir / name).string());
        ASSERT_TRUE(editor.Valid());
        EXPECT_EQ(editor.Title(), "Wäve");
        EXPECT_EQ(editor.Artist(), "Artist");
        EXPECT_EQ(editor.Album(), "Album");
        const bool riff = std::string(name) == "info.wav";
        // The RIFF INFO tag written above holds no album artist or disc, so both read empty for
        // the WAV file.
        EXPECT_EQ(editor.AlbumArtist(), riff ? "" : "Band");
        // DISCNUMBER=2/3 in the Ogg file reads as 2, the number before the slash.
        EXPECT_EQ(editor.Disc(), riff ? "" : "2");
    }
}

TEST(TagEditor, SaveLeavesWmaFilesAlone)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "clip.wma";
    makeAudio(file);
    const std::string before = testsupport::readFile(file);

    TTagEditor editor;
    editor.SetFileName(file.string());
    EXPECT_TRUE(editor.Valid());
    setTags(editor, { "T", "A", "B", "G", "2000", "1" });
    EXPECT_NO_THROW(editor.Save());
    // Save must leave the WMA file byte for byte as it was.
    EXPECT_EQ(testsupport::readFile(file), before);
}

// An immutable file cannot be opened for writing even by root.
class ImmutableFile {
public:
    explicit ImmutableFile(fs::path file)
        : m_file(std::move(file))
        , m_set(runProgram({ "chattr", "+i", m_file.string() }) == 0)
    {
    }
    ~ImmutableFile()
    {
        if (m_set)
            runProgram({ "chattr", "-i", m_file.string() });
    }
    bool set() const { return m_set; }

private:
    fs::path m_file;
    bool m_set;
};

TEST(TagEditor, SaveThatCannotWriteRaises)
{
    testsupport::TempDir dir;
    const fs::path file = dir / "locked.flac";
    makeAudio(file);
    // Read-only permissions stop a normal user, but for root only the immutable flag does, hence
    // the skip when root cannot set it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    ImmutableFile locked(file);
    if (!locked.set() && geteuid() == 0)
        GTEST_SKIP() << "cannot make a file unwritable for root here";

    TTagEditor editor;
    editor.SetFileName(file.string());
    ASSERT_TRUE(editor.Valid());
    editor.SetTitle("Never");
    try {
        editor.Save();
        FAIL() << "Save reported success";
    } catch (const EAuException& e) {
        // The failure must come as EAuException with this message; any other exception escapes and
        // fails the test.
        EXPECT_STREQ(e.what(), "Failed to save tags");
    }
}

} // namespace
