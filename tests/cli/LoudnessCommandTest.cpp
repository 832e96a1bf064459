// Loudness while converting, judged by tools users have: loudgain measures the outputs
// on its own, GStreamer and opusinfo read back the tags players use.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

struct TLoudgainRow {
    double loudness = 0;
    double peak = 0; // linear true peak
    double gain = 0; // dB
};

// loudgain's own measurement of the files taken as one album; the row "Album" is the
// album's. Opus gains are relative to -23 LUFS there, as in the files' tags.
std::map<std::string, TLoudgainRow> loudgain(const std::vector<fs::path>& files)
{
    std::vector<std::string> argv = { "loudgain", "-a", "-O", "-s", "s", "-q" };
    for (const fs::path& file : files)
        argv.push_back(file.string());
    std::string out;
    EXPECT_EQ(runProgram(argv, &out), 0) << out;
    std::map<std::string, TLoudgainRow> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        if (cells.size() < 9 || cells[0] == "File")
            continue;
        const std::string name
            = cells[0] == "Album" ? "Album" : fs::path(cells[0]).filename().string();
        rows[name] = { std::stod(cells[1]), std::stod(cells[3]), std::stod(cells[8]) };
    }
    return rows;
}

// "name: value" lines of a program's output whose name holds AWord, as numbers.
std::map<std::string, double> taggedNumbers(
    const std::vector<std::string>& AArgv, const std::string& AWord, char ASeparator)
{
    std::string out;
    runProgram(AArgv, &out);
    std::map<std::string, double> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(ASeparator);
        if (at == std::string::npos || line.find(AWord) == std::string::npos)
            continue;
        const size_t start = line.find_first_not_of(" \t");
        values[line.substr(start, at - start)] = std::stod(line.substr(at + 1));
    }
    return values;
}

// The track and album gain and peak as GStreamer reads them; for Opus, opusinfo's R128
// gains in dB (relative to -23 LUFS, so comparable to loudgain's Opus rows).
struct TTags {
    double trackGain = NAN, trackPeak = NAN, albumGain = NAN, albumPeak = NAN;
};
TTags readTags(const fs::path& file)
{
    TTags tags;
    if (file.extension() == ".opus") {
        auto values = taggedNumbers({ "opusinfo", file.string() }, "R128_", '=');
        if (values.count("R128_TRACK_GAIN"))
            tags.trackGain = values["R128_TRACK_GAIN"] / 256.0;
        if (values.count("R128_ALBUM_GAIN"))
            tags.albumGain = values["R128_ALBUM_GAIN"] / 256.0;
        return tags;
    }
    auto values = taggedNumbers({ "gst-discoverer-1.0", "-v", file.string() }, "replaygain", ':');
    for (auto [name, field] : { std::pair { "replaygain track gain", &TTags::trackGain },
             { "replaygain track peak", &TTags::trackPeak },
             { "replaygain album gain", &TTags::albumGain },
             { "replaygain album peak", &TTags::albumPeak } })
        if (values.count(name))
            tags.*field = values[name];
    return tags;
}

double decibels(double ALinear)
{
    return 20 * std::log10(ALinear);
}

std::vector<std::string> convertArgs(const TempDir& AHome, std::vector<std::string> AWords)
{
    std::vector<std::string> argv = { "env", "HOME=" + AHome.path().string(),
        testsupport::cliProgram(), "--loglevel", "quiet", "convert" };
    argv.insert(argv.end(), AWords.begin(), AWords.end());
    return argv;
}

void makeNoise(const fs::path& AFile, double AGain, double ASeconds = 3)
{
    fs::create_directories(AFile.parent_path());
    ASSERT_EQ(runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", AFile.string(),
                  "synth", std::to_string(ASeconds), "pinknoise", "gain", std::to_string(AGain) }),
        0);
}

} // namespace

// Three tracks of one folder at different levels form an album; a track of another
// folder is an album of its own. Every output's tags agree with what loudgain measures
// on the output itself, lossy or not.
TEST(LoudnessCommandTest, AlbumAndTrackGainsAgreeWithLoudgainForEveryTaggedFormat)
{
    TempDir dir;
    makeNoise(dir / "album" / "loud.wav", -4);
    makeNoise(dir / "album" / "middle.wav", -12);
    makeNoise(dir / "album" / "quiet.wav", -22);
    makeNoise(dir / "single" / "solo.wav", -9);
    for (const std::string format : { "mp3", "flac", "ogg", "opus", "m4a" }) {
        SCOPED_TRACE(format);
        const fs::path out = dir / ("out-" + format);
        std::string log;
        ASSERT_EQ(runProgram(convertArgs(dir,
                                 { "--profile", format, "--replaygain", "album", "--outdir",
                                     out.string(), (dir / "album" / "loud.wav").string(),
                                     (dir / "album" / "middle.wav").string(),
                                     (dir / "album" / "quiet.wav").string(),
                                     (dir / "single" / "solo.wav").string() }),
                      &log),
            0)
            << log;
        std::vector<fs::path> album;
        for (const char* name : { "loud", "middle", "quiet" })
            album.push_back(out / (name + ("." + format)));
        const auto measured = loudgain(album);
        for (const fs::path& file : album) {
            SCOPED_TRACE(file.filename().string());
            const TTags tags = readTags(file);
            const TLoudgainRow& row = measured.at(file.filename().string());
            EXPECT_NEAR(tags.trackGain, row.gain, 0.05);
            EXPECT_NEAR(tags.albumGain, measured.at("Album").gain, 0.05);
            if (format != "opus") {
                EXPECT_NEAR(decibels(tags.trackPeak), decibels(row.peak), 0.05);
                EXPECT_NEAR(decibels(tags.albumPeak), decibels(measured.at("Album").peak), 0.05);
            }
        }
        const fs::path solo = out / ("solo." + format);
        const TTags soloTags = readTags(solo);
        EXPECT_NEAR(soloTags.trackGain, loudgain({ solo }).at("solo." + format).gain, 0.05);
        EXPECT_DOUBLE_EQ(soloTags.albumGain, soloTags.trackGain);
    }
}

// Quiet speech is raised and loud noise lowered to the target; neither output's true
// peak goes above -1 dBTP, and neither holds ReplayGain tags.
TEST(LoudnessCommandTest, NormalizeBringsSpeechAndLoudNoiseToTheTarget)
{
    TempDir dir;
    // Speech compressed as podcasts are: its peaks leave room for -16 LUFS.
    ASSERT_EQ(runProgram({ "espeak-ng", "-a", "40", "-w", (dir / "raw.wav").string(),
                  "Loudness is measured in a first pass, then every file is converted with "
                  "its own gain." }),
        0);
    ASSERT_EQ(runProgram({ "sox", (dir / "raw.wav").string(), (dir / "speech.wav").string(),
                  "compand", "0,0.1", "-60,-60,-30,-12,0,-9" }),
        0);
    makeNoise(dir / "noise.wav", -1, 4);
    for (const std::string format : { "flac", "ogg" }) {
        SCOPED_TRACE(format);
        const fs::path out = dir / ("out-" + format);
        std::string log;
        ASSERT_EQ(
            runProgram(convertArgs(dir,
                           { "--profile", format, "--normalize", "-16", "--outdir", out.string(),
                               (dir / "speech.wav").string(), (dir / "noise.wav").string() }),
                &log),
            0)
            << log;
        for (const char* name : { "speech", "noise" }) {
            const fs::path file = out / (name + ("." + format));
            SCOPED_TRACE(file.filename().string());
            const TLoudgainRow row = loudgain({ file }).at(file.filename().string());
            EXPECT_NEAR(row.loudness, -16.0, 0.5);
            EXPECT_LE(decibels(row.peak), -1.0);
            EXPECT_TRUE(std::isnan(readTags(file).trackGain));
        }
    }
}

// A joined file is one track: its gain is measured on the joined audio, and in album
// mode it is an album of its own.
TEST(LoudnessCommandTest, AJoinedFileGetsTheGainOfItsWholeAudio)
{
    TempDir dir;
    makeNoise(dir / "in" / "loud.wav", -4, 2);
    makeNoise(dir / "in" / "quiet.wav", -20, 2);
    std::string log;
    ASSERT_EQ(runProgram(convertArgs(dir,
                             { "--profile", "flac", "--join", "--replaygain", "album", "--outdir",
                                 (dir / "out").string(), (dir / "in" / "loud.wav").string(),
                                 (dir / "in" / "quiet.wav").string() }),
                  &log),
        0)
        << log;
    std::vector<fs::path> outputs;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
        outputs.push_back(entry.path());
    ASSERT_EQ(outputs.size(), 1u);
    const TTags tags = readTags(outputs[0]);
    EXPECT_NEAR(tags.trackGain, loudgain(outputs).at(outputs[0].filename().string()).gain, 0.05);
    EXPECT_DOUBLE_EQ(tags.albumGain, tags.trackGain);
}
