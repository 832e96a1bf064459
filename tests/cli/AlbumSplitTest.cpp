// Album images split by their CUE sheets from the command line, checked against the
// source samples, against shntool's split, and for the tags of each track.

#include "support/TestSupport.h"

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

// Bytes in one sample frame, used to turn the sample offsets in TrackStarts into byte offsets in
// the raw PCM.
constexpr size_t FrameBytes = 4; // 16-bit stereo
// Where the sheet's tracks start, in samples.
const size_t TrackStarts[] = { 0, 73500, 97608 };
// The names of the output files in sheet order, and the titles the tag test expects.
const char* const TrackNames[] = { "One", "Two", "Three" };

// The samples of a file as sox decodes them: 16-bit stereo at 44.1 kHz.
std::string samples(const fs::path& file)
{
    // The folder and the raw file in it are removed when this function returns, after the bytes
    // have been read.
    const TempDir dir;
    std::string out;
    // sox turns any input into raw signed 16-bit PCM; its messages go to out and are printed only
    // if it fails.
    EXPECT_EQ(runProgram({ "sox", file.string(), "-t", "raw", "-e", "signed", "-b", "16",
                             (dir / "pcm.raw").string() },
                  &out),
        0)
        << out;
    return testsupport::readFile(dir / "pcm.raw");
}

int convert(const TempDir& home, const std::vector<std::string>& words, std::string* out)
{
    // HOME points at the given folder, so everything the program keeps under the home stays inside
    // the test's folders; quiet logging and two jobs come before the caller's words.
    std::vector<std::string> argv = { "env", "HOME=" + home.path().string(),
        testsupport::cliProgram(), "--loglevel", "quiet", "convert", "-j", "2" };
    argv.insert(argv.end(), words.begin(), words.end());
    return runProgram(argv, out);
}

std::map<std::string, std::string> tagsOf(const fs::path& file)
{
    TagLib::FileRef ref(file.c_str());
    std::map<std::string, std::string> tags;
    // For an unreadable file the map stays empty, so every tag lookup in the test then compares
    // against an empty string.
    if (ref.isNull())
        return tags;
    for (const auto& [key, values] : ref.file()->properties())
        tags[key.to8Bit(true)] = values.toString(",").to8Bit(true);
    return tags;
}

class AlbumSplitTest : public testing::Test {
protected:
    // Runs once for the whole suite: the album WAV and its FLAC, a sheet for each, a ripped
    // folder, a FLAC with the sheet embedded, and the WAV's decoded samples kept as the reference.
    static void SetUpTestSuite()
    {
        // Heap objects, because they are made once here and deleted in TearDownTestSuite.
        dir = new TempDir;
        testsupport::makeAlbumWav(*dir / "album.wav");
        testsupport::encodeAudio(*dir / "album.wav", *dir / "album.flac");
        testsupport::writeFile(*dir / "wav.cue", testsupport::albumSheet("album.wav"));
        testsupport::writeFile(*dir / "flac.cue", testsupport::albumSheet("album.flac"));
        // A sheet ripped with a WAV whose audio became a FLAC beside it.
        fs::create_directories(*dir / "ripped");
        fs::copy_file(*dir / "album.flac", *dir / "ripped" / "rip.flac");
        // The sheet names rip.wav, but only rip.flac exists beside it, so the program has to find
        // the audio under another extension.
        testsupport::writeFile(*dir / "ripped" / "rip.cue", testsupport::albumSheet("rip.wav"));
        fs::copy_file(*dir / "album.flac", *dir / "embedded.flac");
        std::string out;
        // metaflac stores the text of flac.cue in the copy's CUESHEET tag.
        ASSERT_EQ(
            runProgram({ "metaflac", "--set-tag-from-file=CUESHEET=" + (*dir / "flac.cue").string(),
                           (*dir / "embedded.flac").string() },
                &out),
            0)
            << out;
        // Every comparison is against these samples of the WAV, decoded by sox like the outputs.
        source = new std::string(samples(*dir / "album.wav"));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        delete source;
    }

    // The source's samples of track i.
    static std::string track(size_t i)
    {
        const size_t from = TrackStarts[i] * FrameBytes;
        const size_t to
            = i + 1 < std::size(TrackStarts) ? TrackStarts[i + 1] * FrameBytes : source->size();
        return source->substr(from, to - from);
    }

    static inline TempDir* dir = nullptr;
    static inline std::string* source = nullptr;
};

} // namespace

TEST_F(AlbumSplitTest, EveryKindOfAlbumSplitsAtTheExactSampleAndJoinsBackToTheSource)
{
    // A folder holding a sheet and its audio gives the tracks only, not the whole file too.
    for (const fs::path& input : { *dir / "flac.cue", *dir / "ripped" / "rip.cue",
             *dir / "embedded.flac", *dir / "ripped" }) {
        // Names the input in any failure message, since all four inputs share one loop body.
        SCOPED_TRACE(input.string());
        // A fresh folder for each input serves as both home and output folder, so the .wav count
        // below covers one run only.
        const TempDir out;
        std::string log;
        ASSERT_EQ(
            convert(
                out, { "--profile", "wav", "--outdir", out.path().string(), input.string() }, &log),
            0)
            << log;
        std::string joined;
        for (size_t i = 0; i < std::size(TrackNames); ++i) {
            const std::string pcm = samples(out / (std::string(TrackNames[i]) + ".wav"));
            EXPECT_EQ(pcm.size(), track(i).size()) << TrackNames[i];
            // EXPECT_TRUE on == reports only the track name on a mismatch, instead of printing the
            // full binary contents.
            EXPECT_TRUE(pcm == track(i)) << TrackNames[i];
            joined += pcm;
        }
        // The tracks joined back together equal the source exactly, so no sample is lost or
        // repeated at a split.
        EXPECT_TRUE(joined == *source);
        // Exactly three .wav files: for the folder input, the album file is not converted as a
        // whole as well.
        EXPECT_EQ(std::count_if(fs::directory_iterator(out.path()), fs::directory_iterator(),
                      [](const fs::directory_entry& AFile) {
                          return AFile.path().extension() == ".wav";
                      }),
            std::ssize(TrackNames));
    }
}

TEST_F(AlbumSplitTest, SplitsWhereShntoolSplits)
{
    const TempDir out;
    fs::create_directories(out / "shntool");
    std::string log;
    // shntool splits the WAV at the sheet's points and names its files split-track01,
    // split-track02 and so on.
    ASSERT_EQ(runProgram({ "shntool", "split", "-q", "-f", (*dir / "wav.cue").string(), "-o", "wav",
                             "-d", (out / "shntool").string(), (*dir / "album.wav").string() },
                  &log),
        0)
        << log;
    ASSERT_EQ(convert(out,
                  { "--profile", "wav", "--outdir", (out / "ours").string(),
                      (*dir / "wav.cue").string() },
                  &log),
        0)
        << log;
    // Both sets of tracks are decoded by sox before comparing; the fixed "0" prefix matches
    // shntool's two-digit names for tracks 1 to 9.
    for (size_t i = 0; i < std::size(TrackNames); ++i)
        EXPECT_TRUE(samples(out / "ours" / (std::string(TrackNames[i]) + ".wav"))
            == samples(out / "shntool" / ("split-track0" + std::to_string(i + 1) + ".wav")))
            << TrackNames[i];
}

TEST_F(AlbumSplitTest, TracksTakeTheSheetsTagsInFlacAndMp3)
{
    // Both formats are made from the FLAC with the embedded sheet, so every tag below has to come
    // from that sheet.
    for (const char* profile : { "flac", "mp3" }) {
        SCOPED_TRACE(profile);
        const TempDir out;
        std::string log;
        ASSERT_EQ(convert(out,
                      { "--profile", profile, "--outdir", out.path().string(),
                          (*dir / "embedded.flac").string() },
                      &log),
            0)
            << log;
        // FLAC keeps the track number and total as two tags, while the MP3's track tag reads "3/3"
        // and has no TRACKTOTAL key, so the lookup finds an empty string.
        const bool flac = std::string(profile) == "flac";
        auto tags = tagsOf(out / (std::string("Three.") + profile));
        EXPECT_EQ(tags["TITLE"], "Three");
        EXPECT_EQ(tags["ARTIST"], "The Oscillators");
        EXPECT_EQ(tags["ALBUMARTIST"], "The Oscillators");
        EXPECT_EQ(tags["COMPOSER"], "The Writer");
        EXPECT_EQ(tags["ALBUM"], "Sine Album");
        EXPECT_EQ(tags["GENRE"], "Test Tones");
        EXPECT_EQ(tags["DATE"], "2001");
        EXPECT_EQ(tags["DISCNUMBER"], "1");
        EXPECT_EQ(tags["TRACKNUMBER"], flac ? "3" : "3/3");
        EXPECT_EQ(tags["TRACKTOTAL"], flac ? "3" : "");
        // The album file's own sheet stays out of its tracks.
        EXPECT_EQ(tags.count("CUESHEET"), 0u);
        // Track Two has its own performer in the sheet, which replaces the album's for that track.
        tags = tagsOf(out / (std::string("Two.") + profile));
        EXPECT_EQ(tags["TITLE"], "Two");
        EXPECT_EQ(tags["ARTIST"], "A Guest");
    }
}

TEST_F(AlbumSplitTest, ProbeListsTheTracksAndABadSheetFailsAlone)
{
    std::string out;
    ASSERT_EQ(runProgram({ testsupport::cliProgram(), "--loglevel", "quiet", "probe",
                             (*dir / "flac.cue").string() },
                  &out),
        0)
        << out;
    // Times are cut, not rounded: track 2 starts at 73500 / 44100 = 1.6667 s, shown as 1.666, and
    // it lasts 24108 samples = 0.5467 s, shown as 0.546.
    EXPECT_NE(
        out.find(
            "Track 1: start 00:00:00.000, length 00:00:01.666, The Oscillators: One (album.flac)"),
        std::string::npos)
        << out;
    EXPECT_NE(
        out.find("Track 2: start 00:00:01.666, length 00:00:00.546, A Guest: Two (album.flac)"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("Track 3: start 00:00:02.213, length 00:00:01.119, The Oscillators: Three"),
        std::string::npos)
        << out;

    testsupport::writeFile(
        *dir / "bad.cue", "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 99:00:00\n");
    // Probing the bad sheet exits with 1, and the message names the sheet, the line, the track and
    // the audio file.
    EXPECT_EQ(
        runProgram({ testsupport::cliProgram(), "probe", (*dir / "bad.cue").string() }, &out), 1);
    EXPECT_NE(out.find("CUE sheet bad.cue, line 3: track 1 starts past the end of album.flac"),
        std::string::npos)
        << out;
    const TempDir home;
    // The bad sheet fails on its own: the good sheet's three tracks are still made, which gives "3
    // converted, 1 failed" and exit status 1.
    EXPECT_EQ(convert(home,
                  { "--profile", "wav", "--outdir", home.path().string(),
                      (*dir / "bad.cue").string(), (*dir / "flac.cue").string() },
                  &out),
        1);
    EXPECT_NE(out.find("failed: " + (*dir / "bad.cue").string() + ": CUE sheet bad.cue, line 3: "),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("3 converted, 1 failed"), std::string::npos) << out;
}

TEST_F(AlbumSplitTest, ASheetInACodePageIsReadInItOrInTheEncodingGiven)
{
    // Titles in Windows-1251, as many Russian rips have them.
    testsupport::writeFile(*dir / "cyrillic.cue",
        "PERFORMER \"\xCA\xE8\xED\xEE\"\nTITLE \"\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8\"\n"
        "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"\xC7\xE0\xEA\xF0\xEE\xE9 \xE7\xE0 "
        "\xEC\xED\xEE\xE9 \xE4\xE2\xE5\xF0\xFC\"\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    "
        "TITLE "
        "\"\xC7\xE2\xE5\xE7\xE4\xE0 \xEF\xEE \xE8\xEC\xE5\xED\xE8 \xD1\xEE\xEB\xED\xF6\xE5\"\n    "
        "INDEX 01 00:01:00\n");
    // The sheet's text is in a single-byte code page, not UTF-8.
    const std::string cue = (*dir / "cyrillic.cue").string();
    std::string out;
    // Without --encoding, probe must read the code page on its own; track 2 starts at INDEX
    // 00:01:00, which is 1 s, and runs 2.332 s to the end of the 3.332 s album.
    ASSERT_EQ(runProgram({ testsupport::cliProgram(), "probe", cue }, &out), 0) << out;
    EXPECT_NE(
        out.find("Track 2: start 00:00:01.000, length 00:00:02.332, Кино: Звезда по имени Солнце"),
        std::string::npos)
        << out;
    // With --encoding given, the same bytes are read in that code page, and the expected text is
    // what they mean in Windows-1252.
    ASSERT_EQ(
        runProgram({ testsupport::cliProgram(), "probe", "--encoding", "WINDOWS-1252", cue }, &out),
        0)
        << out;
    EXPECT_NE(out.find("Êèíî: Çâåçäà ïî èìåíè Ñîëíöå"), std::string::npos) << out;

    const TempDir home;
    // The output file takes its name from the track title as decoded.
    ASSERT_EQ(convert(home, { "--profile", "wav", "--outdir", home.path().string(), cue }, &out), 0)
        << out;
    EXPECT_TRUE(fs::exists(home / "Закрой за мной дверь.wav")) << out;
    // An unknown encoding name is a usage error, status 2, with a message naming it.
    EXPECT_EQ(convert(home, { "--encoding", "no-such-code-page", cue }, &out), 2);
    EXPECT_NE(out.find("unknown encoding no-such-code-page"), std::string::npos) << out;
}
