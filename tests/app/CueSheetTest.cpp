/*
 * Tests for ParseCueSheet and DecodeSheetText. A full album sheet is decoded and parsed, and its
 * album fields, files and tracks are checked. Faulty sheets must name the line and the cause of
 * the error. Sheets in several encodings must be detected, or must take the encoding the user
 * chose.
 */
#include "app/CueSheet.h"
#include "app/SheetText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Covers quoted and unquoted values, CRLF line ends, album REM fields, a track with INDEX 00 and
// FLAGS, and a second FILE whose track restarts at 00:00:00.
const char* const AlbumSheet = "\xEF\xBB\xBF"
                               "REM GENRE \"Art Rock\"\r\n"
                               "REM DATE 1999\r\n"
                               "REM DISCNUMBER 2\r\n"
                               "REM TOTALDISCS 3\r\n"
                               "CATALOG 0123456789012\r\n"
                               "PERFORMER \"The Band\"\r\n"
                               "SONGWRITER Somebody Else\r\n"
                               "TITLE \"An Album\"\r\n"
                               "FILE \"side a.wav\" WAVE\r\n"
                               "  TRACK 01 AUDIO\r\n"
                               "    TITLE \"First Song\"\r\n"
                               "    INDEX 01 00:00:00\r\n"
                               "  TRACK 02 AUDIO\r\n"
                               "    TITLE Second Song\r\n"
                               "    PERFORMER \"A Guest\"\r\n"
                               "    FLAGS DCP\r\n"
                               "    INDEX 00 01:02:03\r\n"
                               "    INDEX 01 01:04:74\r\n"
                               "FILE side b.flac WAVE\r\n"
                               "  TRACK 03 AUDIO\r\n"
                               "    SONGWRITER \"Writer\"\r\n"
                               "    INDEX 01 00:00:00\r\n";

} // namespace

TEST(CueSheet, ReadsAlbumAndTracksWithTheirFilesAndTimes)
{
    const TCueParse parse = ParseCueSheet(DecodeSheetText(AlbumSheet).Text);
    // If parsing fails, the assertion prints the error's line and text.
    ASSERT_FALSE(parse.Error) << parse.Error->Line << ": " << parse.Error->Text.toStdString();
    const TCueSheet& sheet = parse.Sheet;
    EXPECT_EQ(sheet.Title, "An Album");
    EXPECT_EQ(sheet.Performer, "The Band");
    EXPECT_EQ(sheet.Songwriter, "Somebody Else");
    EXPECT_EQ(sheet.Genre, "Art Rock");
    EXPECT_EQ(sheet.Date, "1999");
    EXPECT_EQ(sheet.Disc, "2");
    EXPECT_EQ(sheet.Discs, "3");
    ASSERT_EQ(sheet.Files.size(), 2u);
    EXPECT_EQ(sheet.Files[0].Name, "side a.wav");
    EXPECT_EQ(sheet.Files[1].Name, "side b.flac");
    // Lines count from 1: the second FILE is the 19th line of the sheet.
    EXPECT_EQ(sheet.Files[1].Line, 19);
    ASSERT_EQ(sheet.Tracks.size(), 3u);
    const TCueTrack& second = sheet.Tracks[1];
    EXPECT_EQ(second.Number, 2);
    EXPECT_EQ(second.Title, "Second Song");
    EXPECT_EQ(second.Performer, "A Guest");
    // Times are in CD frames, 75 per second. INDEX 00 01:02:03 gives a pregap at 62 × 75 + 3 =
    // 4653, and INDEX 01 01:04:74 gives a start at 64 × 75 + 74 = 4874.
    EXPECT_EQ(second.Pregap, (62 * 75) + 3);
    EXPECT_EQ(second.Start, (64 * 75) + 74);
    EXPECT_EQ(second.FileIndex, 0);
    // Each track takes the index of the FILE above it, and the third track's start counts from the
    // beginning of its own file.
    EXPECT_EQ(sheet.Tracks[2].FileIndex, 1);
    EXPECT_EQ(sheet.Tracks[2].Songwriter, "Writer");
    EXPECT_EQ(sheet.Tracks[2].Start, 0);
}

// The two head lines make the next line number 3. Seconds must be below 60, frames below 75, and
// the form exactly mm:ss:ff. A track lacking INDEX 01 is reported on the line of the next TRACK,
// and an overlap on the later INDEX.
TEST(CueSheet, NamesTheLineAtFault)
{
    const std::string head = "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n";
    const struct {
        std::string Text;
        int Line;
        const char* Says;
    } cases[] = {
        { head + "    INDEX 01 00:00:00\n\x01\x7f garbage here\n", 4,
            "is not a CUE sheet command" },
        { "INDEX 01 00:00:00\n", 1, "before any TRACK" },
        { "TITLE x\n  TRACK 01 AUDIO\n", 2, "before any FILE" },
        { head + "    INDEX 01 00:60:00\n", 3, "mm:ss:ff" },
        { head + "    INDEX 01 00:00:75\n", 3, "mm:ss:ff" },
        { head + "    INDEX 01 1:2\n", 3, "mm:ss:ff" },
        { head + "    INDEX 00 00:00:00\n  TRACK 02 AUDIO\n", 4, "track 1 has no INDEX 01" },
        { head + "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n", 4, "track 2 has no INDEX 01" },
        { head + "    INDEX 01 00:10:00\n  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n", 5,
            "track 2 starts before the end of track 1" },
        { "REM only a remark\n", 0, "lists no TRACK" },
    };
    for (const auto& c : cases) {
        const TCueParse parse = ParseCueSheet(QString::fromStdString(c.Text));
        ASSERT_TRUE(parse.Error) << c.Text;
        EXPECT_EQ(parse.Error->Line, c.Line) << c.Text;
        EXPECT_TRUE(parse.Error->Text.contains(QLatin1String(c.Says)))
            << c.Text << " -> " << parse.Error->Text.toStdString();
    }
}

TEST(SheetText, ReadsSheetsInTheirOwnEncoding)
{
    // "Кино" and "Группа крови" in Windows-1251; "坂本龍一", "日本の歌" and
    // "戦場のメリークリスマス" in Shift-JIS.
    const QByteArray cyrillic = "PERFORMER \"\xCA\xE8\xED\xEE\"\nTITLE \"\xC3\xF0\xF3\xEF\xEF\xE0 "
                                "\xEA\xF0\xEE\xE2\xE8\"\nFILE \"a.wav\" WAVE\n";
    const QByteArray japanese
        = "PERFORMER \"\x8D\xE2\x96{\x97\xB4\x88\xEA\"\nTITLE \"\x93\xFA\x96{\x82\xCC\x89\xCC\"\n"
          "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"\x90\xED\x8F\xEA\x82\xCC\x83\x81\x83"
          "\x8A\x81[\x83N\x83\x8A\x83X\x83}\x83X\"\n";
    // Each case gives the raw bytes, the encoding the user chose (empty for none), the title
    // expected after parsing and the encoding the decoder must report.
    const struct {
        QByteArray Bytes;
        QByteArray Chosen;
        QString Title;
        QByteArray Encoding;
    } cases[] = {
        { cyrillic, {}, QStringLiteral("Группа крови"), "WINDOWS-1251" },
        { japanese, {}, QStringLiteral("日本の歌"), "SHIFT_JIS" },
        // "髙橋の歌" in Windows' Shift-JIS, whose 髙 plain Shift-JIS lacks.
        { "TITLE \"\x83\x41\x83\x8B\x83\x6F\x83\x80\"\nTITLE "
          "\"\xFB\xFC\x8B\xB4\x82\xCC\x89\xCC\"\n",
            {}, QStringLiteral("髙橋の歌"), "CP932" },
        { QStringLiteral("TITLE \"Ærø\"\n").toUtf8(), {}, QStringLiteral("Ærø"), "UTF-8" },
        // The user's choice wins over what the bytes suggest.
        { cyrillic, "WINDOWS-1252", QStringLiteral("Ãðóïïà êðîâè"), "WINDOWS-1252" },
        { cyrillic, "no such encoding", QStringLiteral("Ãðóïïà êðîâè"), "WINDOWS-1252" },
    };
    for (const auto& c : cases) {
        const TSheetText text = DecodeSheetText(c.Bytes, c.Chosen);
        // Encoding names are compared upper-cased. In the last case, an unknown chosen name still
        // yields WINDOWS-1252 rather than the encoding the bytes suggest.
        EXPECT_EQ(text.Encoding.toUpper(), c.Encoding) << c.Bytes.toStdString();
        const TCueParse parse = ParseCueSheet(text.Text);
        EXPECT_EQ(parse.Sheet.Title, c.Title) << parse.Sheet.Title.toStdString();
    }
}
