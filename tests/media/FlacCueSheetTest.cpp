/*
 * Builds an album WAV, encodes it to FLAC and has metaflac embed the album's cue sheet in the FLAC
 * file. It then checks that ReadFlacCueSheet turns the block back into cue text. Files that are
 * not FLAC, are missing, or are cut short must give either no text or the whole sheet.
 */
#include "media/FlacCueSheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// The album's sheet put into a FLAC file's own block by metaflac.
class FlacCueSheetTest : public testing::Test {
protected:
    // Each step needs the file the previous one made.
    void SetUp() override
    {
        testsupport::makeAlbumWav(dir / "album.wav");
        testsupport::encodeAudio(dir / "album.wav", flac);
        testsupport::writeFile(dir / "album.cue", testsupport::albumSheet("album.wav"));
        std::string out;
        ASSERT_EQ(testsupport::runProgram(
                      { "metaflac", "--import-cuesheet-from=" + (dir / "album.cue").string(),
                          flac.string() },
                      &out),
            0)
            << out;
    }

    TempDir dir;
    // Declared after dir, from which it is built.
    const fs::path flac = dir / "album.flac";
};

} // namespace

TEST_F(FlacCueSheetTest, TheBlockReadsAsTheSheetsTracksAndIndexes)
{
    // The file name becomes "embedded" and the track and index times are kept.
    EXPECT_EQ(ReadFlacCueSheet(flac.string()),
        "FILE \"embedded\" WAVE\n"
        "  TRACK 01 AUDIO\n"
        "    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n"
        "    INDEX 00 00:01:17\n"
        "    INDEX 01 00:01:50\n"
        "  TRACK 03 AUDIO\n"
        "    INDEX 01 00:02:16\n");
}

TEST_F(FlacCueSheetTest, FilesWithoutAWholeBlockGiveNoSheet)
{
    EXPECT_EQ(ReadFlacCueSheet((dir / "album.wav").string()), "");
    EXPECT_EQ(ReadFlacCueSheet((dir / "missing.flac").string()), "");
    // Cut anywhere inside the metadata, the file gives no sheet or a whole one, never
    // a read past what is there.
    const std::string bytes = testsupport::readFile(flac);
    const std::string whole = ReadFlacCueSheet(flac.string());
    // Tries prefixes growing by 7 bytes, covering up to the first 8192 bytes.
    for (size_t length = 0; length < 8192 && length < bytes.size(); length += 7) {
        testsupport::writeFile(dir / "cut.flac", bytes.substr(0, length));
        const std::string text = ReadFlacCueSheet((dir / "cut.flac").string());
        EXPECT_TRUE(text.empty() || text == whole) << length;
    }
}
