/*
 * Runs whole conversions that join or mix the list's items and checks the decoded output sample by
 * sample. RunFixture supplies the run and a recording host with the items, catalogue, output and
 * temporary folders; JoinMixTest adds the join and mix phases on that run, and CombineAs gives
 * every item one title and profile as the combine commands do. A join converts each item to an
 * intermediate file in the temporary folder, then encodes those files as one; the tests check that
 * no intermediate file is left. MixRunTest mixes a 1 s tone with a 2.5 s one and compares each mix
 * type against the clipped sum.
 */
#include "DecodedPcm.h"
#include "RunFixture.h"

#include "app/JoinMixPhases.h"

#include <cmath>
#include <map>

using namespace runtest;
using testsupport::makeTone;

namespace {

class JoinMixTest : public RunFixture {
protected:
    // Every item of the list, titled and on one profile as "Join All" and "Mix All" leave them.
    void CombineAs(const QString& ATitle)
    {
        // The last item's profile decides the output format for all of them.
        for (TAudioFile& item : Host.Items) {
            item.DestinationTitle = ATitle;
            item.ProfileInd = Host.Items.back().ProfileInd;
        }
    }

    bool IntermediatesLeft() const
    {
        // A missing temp folder counts as clean, just as an empty one does.
        return fs::exists(Dir / "temp") && !fs::is_empty(Dir / "temp");
    }

    // Built on the fixture's run; SetMixType on it chooses how a mix treats items of unequal
    // length.
    TJoinMixPhases Phases { Run };
};

// The quietest 10 ms of interleaved stereo PCM, as root mean square.
double QuietestWindow(const std::vector<int16_t>& APcm)
{
    // 441 frames are 10 ms at 44100 Hz; with 2 channels that is 882 interleaved samples per
    // window. A trailing part shorter than a window is skipped.
    constexpr size_t window = 441 * 2;
    // Above any 16-bit RMS (at most 32768), so the first full window replaces it; audio shorter
    // than a window returns this value.
    double quietest = 1e9;
    for (size_t at = 0; at + window <= APcm.size(); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i)
            sum += double(APcm[i]) * APcm[i];
        quietest = std::min(quietest, std::sqrt(sum / window));
    }
    return quietest;
}

// Three items of different rates, channels and formats; the middle one is trimmed and at half
// volume.
TEST_F(JoinMixTest, AJoinOfMixedFormatsIsTheSumOfTheTrimmedItemsWithoutGaps)
{
    makeTone(Dir / "a.wav", 1.0, 22050, 1);
    makeTone(Dir / "b.wav", 1.5, 48000, 2, { "-b", "16" });
    testsupport::encodeAudio(Dir / "b.wav", Dir / "b.flac");
    makeTone(Dir / "c.wav", 0.8, 44100, 2);
    testsupport::encodeAudio(Dir / "c.wav", Dir / "c.mp3");
    AddItem(Dir / "a.wav", 1.0).Title = "First";
    TAudioFile& middle = AddItem(Dir / "b.flac", 1.5);
    middle.Title = "Middle";
    // Times are in microseconds: start 250000 is 0.25 s, and end 1250000 leaves 1000000 µs, the
    // -t_microsecond of the first phase.
    middle.TimeStart = 250000;
    middle.TimeEnd = 1250000;
    // Volume 50 percent becomes -vol 128 in the item's phase, half of the 256 that the joined
    // file's phase keeps.
    middle.Volume = 50;
    AddItem(Dir / "c.mp3", 0.8);
    CombineAs("Joined Music");
    JoinAllMusic = true;
    Host.JoinTags = 1;
    // Each phase's option strings: the items become lossless PCM at their own volume, in
    // the 32-bit samples the MP3 encoder takes, and only the joined file is encoded, at an
    // unchanged volume.
    std::map<TRunKind, std::pair<TInputOptions, TOutputOptions>> phases;
    std::string intermediate;
    QObject::connect(&Run, &TConversionRun::PhaseStarted, [&](TRunKind AKind) {
        // Records the second item's input options each time, with output entry 1 in the first
        // phase and entry 0 in the joined phase.
        phases[AKind] = { Run.InputOptionsList[1], Run.OutputOptionsList[AKind == rkJoinFirst] };
        intermediate = Run.IntermediateFile(1).toStdString();
    });

    ASSERT_TRUE(RunToEnd());
    const auto& [firstIn, firstOut] = phases[rkJoinFirst];
    EXPECT_EQ(firstIn.Options, " -ss_microsecond 250000");
    EXPECT_EQ(firstOut.Options,
        " -c:a pcm_s32le -ac 2 -ar 44100 -vol 128 -t_microsecond 1000000 -vn -sn -dn");
    // IntermediateFile takes a 0-based index while the name counts from 1, so the second item's
    // file is mus2.wav.
    EXPECT_EQ(fs::path(intermediate).filename(), "mus2.wav");
    EXPECT_EQ(firstOut.FileName, intermediate);
    const auto& [secondIn, secondOut] = phases[rkJoinSecond];
    EXPECT_EQ(secondIn.FileName, intermediate);
    EXPECT_EQ(secondIn.Options, "");
    // The MP3's float samples and the others' 32-bit ones are joined in 32 bits.
    EXPECT_EQ(secondOut.Options,
        " -c:a libmp3lame -ac 2 -ar 44100 -b:a 128000 -vol 256 -vn -sn -dn -sample_fmt s32");
    EXPECT_TRUE(secondOut.Join);
    EXPECT_TRUE(Host.Reports.empty()) << Host.Reports[0].first.toStdString();
    EXPECT_TRUE(Logged("-> Conversion successfully done."));
    const fs::path out = Dir / "out" / "Joined Music.mp3";
    const std::vector<int16_t> pcm = ReadPcm(out);
    // Expected length 1.0 + 1.0 + 0.8 = 2.8 s, within one MP3 frame of 1152 samples per channel.
    EXPECT_NEAR(double(pcm.size()) / 2 / 44100, 2.8, 1152.0 / 44100);
    // A near-silent 10 ms window anywhere would mean a gap between the items.
    EXPECT_GT(QuietestWindow(pcm), 3000) << "a silent gap";
    // JoinTags 1 takes the tags from the second item, titled Middle.
    EXPECT_EQ(TagTitle(out), "Middle");
    EXPECT_FALSE(IntermediatesLeft());
    EXPECT_FALSE(JoinConvertedFilesNow);
}

// A plain file in place of the temp folder's parent makes creating the run's intermediate folder
// fail.
TEST_F(JoinMixTest, ARunWithoutAFolderForItsIntermediatesStopsBeforeItsJobs)
{
    makeTone(Dir / "a.wav", 0.3);
    AddItem(Dir / "a.wav", 0.3);
    AddItem(Dir / "a.wav", 0.3);
    CombineAs("Joined Music");
    JoinAllMusic = true;
    testsupport::writeFile(Dir / "file", "x");
    Host.Temp = Q(Dir / "file" / "temp");
    // RunToEnd still succeeds: the run ends on its own, with one report naming the folder and the
    // mark CLM_SetOutputFile.
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(Host.Reports.size(), 1u);
    EXPECT_TRUE(Host.Reports[0].first.startsWith(
        "Cannot create a folder for the intermediate files in \"" + Host.Temp + "\""))
        << Host.Reports[0].first.toStdString();
    EXPECT_EQ(Host.Reports[0].second, "CLM_SetOutputFile");
    EXPECT_TRUE(Logged("-> Cannot create a folder for the intermediate files"));
    EXPECT_EQ(Summary->Converted, 0);
    EXPECT_FALSE(JoinConvertedFilesNow);
    // Nothing was converted, so the output folder stays empty.
    EXPECT_TRUE(fs::is_empty(Dir / "out"));
}

// A tone made by sox, 24-bit unless told: one sine per channel, each at its own pitch.
void MakeTones(const fs::path& AFile, int ARate, int AChannels, int APitch, int ABits = 24)
{
    std::vector<std::string> argv { "sox", "-n", "-b", std::to_string(ABits), "-r",
        std::to_string(ARate), "-c", std::to_string(AChannels), AFile.string(), "synth", "0.5" };
    // Each channel's sine is 110 Hz above the previous one, so the channels differ and a swap or a
    // downmix would show in the samples.
    for (int c = 0; c < AChannels; ++c)
        argv.insert(argv.end(), { "sine", std::to_string(APitch + 110 * c) });
    argv.insert(argv.end(), { "vol", "0.5" });
    ASSERT_EQ(testsupport::runProgram(argv), 0);
}

TEST_F(JoinMixTest, AJoinOfTwentyFourBitFilesKeepsEverySample)
{
    // A 24-bit file after a 16-bit one keeps its bits too.
    for (const int firstBits : { 24, 16 }) {
        SCOPED_TRACE(firstBits);
        const fs::path out = Dir / "out" / std::to_string(firstBits);
        fs::create_directories(out);
        Host.Output = Q(out);
        Host.Items.clear();
        MakeTones(Dir / "a.wav", 96000, 2, 440, firstBits);
        MakeTones(Dir / "b.wav", 96000, 2, 330);
        // The FLAC profile is set to the sources' 96000 Hz so no resampling changes the samples.
        Host.Catalogue[static_cast<size_t>(ProfileFor(".flac"))].SampleRate = "96000";
        AddItem(Dir / "a.wav", 0.5, ".flac");
        AddItem(Dir / "b.wav", 0.5, ".flac");
        CombineAs("Joined Music");
        JoinAllMusic = true;
        ASSERT_TRUE(RunToEnd());
        const TNativePcm joined = ReadNativePcm(out / "Joined Music.flac");
        EXPECT_EQ(joined.Info.SampleRate, 96000);
        // Both sources read in 32 bits and appended give the expected join; exact equality means
        // no sample was requantised.
        std::vector<int32_t> both = ReadNativePcm(Dir / "a.wav").Samples;
        const std::vector<int32_t> second = ReadNativePcm(Dir / "b.wav").Samples;
        both.insert(both.end(), second.begin(), second.end());
        ASSERT_EQ(joined.Samples.size(), both.size());
        EXPECT_TRUE(joined.Samples == both) << "the joined file lost precision";
    }
}

// A join or a mix of one file gives what converting that file gives: its sample format,
// the profile's rate and channels, every channel on its own.
TEST_F(JoinMixTest, AJoinOrAMixOfOneFileGivesThePlainConversionsAudio)
{
    MakeTones(Dir / "surround.wav", 48000, 6, 220);
    MakeTones(Dir / "hires.wav", 96000, 2, 440);
    makeTone(Dir / "cd.wav", 0.5);
    testsupport::encodeAudio(Dir / "cd.wav", Dir / "cd.mp3");
    // Each case sets the profile's rate and channels, converts the item plainly, then as a join
    // and as a mix of that item alone.
    struct {
        const char* source;
        QString ext;
        QString rate;
        QString channels;
        int outRate;
        int outChannels;
        AVSampleFormat outFormat;
        bool lossless; // the plain conversion keeps the source's samples
    } cases[] = {
        { "surround.wav", ".flac", "48000", "6", 48000, 6, AV_SAMPLE_FMT_S32, true },
        { "hires.wav", ".flac", "96000", "2", 96000, 2, AV_SAMPLE_FMT_S32, true },
        { "surround.wav", ".wav", "44100", "2", 44100, 2, AV_SAMPLE_FMT_S16, false },
        { "cd.mp3", ".flac", "44100", "2", 44100, 2, AV_SAMPLE_FMT_S16, false },
        { "cd.mp3", ".m4a", "44100", "2", 44100, 2, AV_SAMPLE_FMT_FLTP, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            std::string(c.source) + " to " + c.ext.toStdString() + " " + c.channels.toStdString());
        TProfile& profile = Host.Catalogue[static_cast<size_t>(ProfileFor(c.ext))];
        profile.SampleRate = c.rate;
        profile.Channel = c.channels;
        const fs::path out = Dir / "out" / (std::string(c.source) + c.ext.toStdString());
        fs::create_directories(out);
        Host.Output = Q(out);
        Host.Items.clear();
        AddItem(Dir / c.source, 0.5, c.ext).DestinationTitle = "Plain";
        // Both flags off gives the plain conversion that the join and the mix are compared with.
        JoinAllMusic = MixAllMusic = false;
        ASSERT_TRUE(RunToEnd());
        const TNativePcm plain = ReadNativePcm(out / ("Plain" + c.ext.toStdString()));
        EXPECT_EQ(plain.Info.SampleRate, c.outRate);
        EXPECT_EQ(plain.Info.Channels, c.outChannels);
        EXPECT_EQ(plain.Info.SampleFormat, c.outFormat);
        // Only where format, rate and channels stay the source's can the plain result equal the
        // source itself.
        if (c.lossless) {
            EXPECT_TRUE(plain.Samples == ReadNativePcm(Dir / c.source).Samples);
        }
        // The join and the mix of one item must match the plain conversion in format and in every
        // sample.
        for (const QString& title : { JoinedTitle, MixedTitle }) {
            CombineAs(title);
            JoinAllMusic = title == JoinedTitle;
            MixAllMusic = !JoinAllMusic;
            ASSERT_TRUE(RunToEnd());
            const TNativePcm combined = ReadNativePcm(out / (title + c.ext).toStdString());
            EXPECT_EQ(combined.Info.SampleRate, plain.Info.SampleRate) << title.toStdString();
            EXPECT_EQ(combined.Info.Channels, plain.Info.Channels) << title.toStdString();
            EXPECT_EQ(combined.Info.SampleFormat, plain.Info.SampleFormat) << title.toStdString();
            EXPECT_TRUE(combined.Samples == plain.Samples) << title.toStdString();
        }
    }
    EXPECT_TRUE(Host.Reports.empty());
}

class MixRunTest : public JoinMixTest {
protected:
    void SetUp() override
    {
        // short.wav is 1 s and long.wav 2.5 s of a 660 Hz sine; both are read back as the
        // decoder's default PCM for the expected values.
        makeTone(Dir / "short.wav", 1.0);
        testsupport::runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
            (Dir / "long.wav").string(), "synth", "2.5", "sine", "660", "vol", "0.5" });
        AddItem(Dir / "short.wav", 1.0, ".wav").Title = "Short";
        AddItem(Dir / "long.wav", 2.5, ".wav").Title = "Long";
        CombineAs("Mixed Music");
        MixAllMusic = true;
        FShort = ReadPcm(Dir / "short.wav");
        FLong = ReadPcm(Dir / "long.wav");
    }

    std::vector<int16_t> Mix(TMixType AType)
    {
        // The same output name is used by every call, so each result must come from its own run.
        Phases.SetMixType(AType);
        // An earlier mix's file would give this one a numbered name.
        fs::remove(Dir / "out" / "Mixed Music.wav");
        EXPECT_TRUE(RunToEnd());
        EXPECT_FALSE(MixNow);
        EXPECT_FALSE(IntermediatesLeft());
        return ReadPcm(Dir / "out" / "Mixed Music.wav");
    }

    int LoggedLines(const QString& ALine) const
    {
        return static_cast<int>(LogLines().count(ALine));
    }

    // Lines that name the short item's intermediate file after AText.
    int LoggedForShort(const QString& AText) const
    {
        // Counts log lines that start with AText and the temp folder and end in mus1.wav, the
        // short item's intermediate.
        int count = 0;
        for (const QString& line : LogLines())
            count += line.startsWith(AText + Q(Dir / "temp")) && line.endsWith("/mus1.wav");
        return count;
    }

    std::vector<int16_t> FShort;
    std::vector<int16_t> FLong;
};

TEST_F(MixRunTest, EachMixTypeGivesItsLengthAndContent)
{
    Host.MixTags = 1;
    struct {
        TMixType type;
        size_t samples;
        int reopened;
    } cases[] = { { mtBreak, FShort.size(), 0 }, { mtRepeat, FLong.size(), 2 },
        { mtSilence, FLong.size(), 0 } };
    for (const auto& c : cases) {
        const int reopenedBefore = LoggedForShort("reopen file: ");
        const std::vector<int16_t> mix = Mix(c.type);
        ASSERT_EQ(mix.size(), c.samples) << c.type;
        EXPECT_EQ(LoggedForShort("reopen file: ") - reopenedBefore, c.reopened);
        EXPECT_TRUE(Logged("File Size: N/A")) << "the mixer's input has no size";
        // MixTags 1 takes the tags from the second item, titled Long.
        EXPECT_EQ(TagTitle(Dir / "out" / "Mixed Music.wav"), "Long");
        for (size_t i = 0; i < mix.size(); ++i) {
            // For mtRepeat the short item wraps at i modulo its length; otherwise it adds until
            // its end and zero after. The sum is clipped to 16 bits.
            const int shortPart = c.type == mtRepeat ? FShort[i % FShort.size()]
                : i < FShort.size()                  ? FShort[i]
                                                     : 0;
            ASSERT_EQ(mix[i], Clip(shortPart + FLong[i])) << "type " << c.type << " sample " << i;
        }
    }
    EXPECT_TRUE(Host.Reports.empty());
}

TEST_F(MixRunTest, AnItemsVolumeIsAppliedOnceAndOnlyToIt)
{
    // Half volume on the short item only; the tolerance of 1 allows for rounding the halved
    // samples.
    Host.Items[0].Volume = 50;
    const std::vector<int16_t> mix = Mix(mtSilence);
    ASSERT_EQ(mix.size(), FLong.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        const double shortPart = i < FShort.size() ? FShort[i] / 2.0 : 0;
        ASSERT_NEAR(mix[i], shortPart + FLong[i], 1.0) << "sample " << i;
    }
}

TEST_F(MixRunTest, AnItemWhoseFirstPhaseFailedStopsTheMixBeforeItsJob)
{
    MakeUndecodable(Dir / "broken.mp3");
    // The long item's source becomes an undecodable file, so its first phase fails.
    Host.Items[1].Source = Q(Dir / "broken.mp3");
    ASSERT_TRUE(RunToEnd());
    // The mix never began: the failure, which names the file, ended the run.
    EXPECT_EQ(LoggedLines("failed to load " + Host.Items[1].Source), 0);
    ASSERT_EQ(Host.Reports.size(), 1u);
    // The report names the broken file.
    EXPECT_TRUE(Host.Reports[0].first.contains(Host.Items[1].Source));
    EXPECT_FALSE(MixNow);
    EXPECT_FALSE(fs::exists(Dir / "out" / "Mixed Music.wav"));
    EXPECT_FALSE(IntermediatesLeft());
    EXPECT_FALSE(Logged("-> Conversion successfully done."));
}

TEST_F(MixRunTest, TwoRunsAtOnceInOneTemporaryFolderKeepTheirOwnIntermediates)
{
    // A second run beside the first, as the command line's beside the window's: a join
    // of the same files the other way round, into another folder.
    TRecordingHost host = Host;
    // Swapped items make the join the long tone followed by the short one.
    std::swap(host.Items[0], host.Items[1]);
    for (TAudioFile& item : host.Items)
        item.DestinationTitle = "Joined Music";
    fs::create_directories(Dir / "out2");
    host.Output = Q(Dir / "out2");
    TFFEncoder encoder;
    bool join = true, mix = false, joinNow = false, mixNow = false;
    // Its own encoder, host copy and flags; it shares the temporary folder with the fixture's run.
    TConversionRun run(encoder, host, TPhaseFlags { join, mix, joinNow, mixNow });
    TJoinMixPhases phases(run);
    bool joined = false;
    QObject::connect(&run, &TConversionRun::RunFinished, [&] { joined = true; });
    // The fixture's run mixes with mtBreak, so its result is as long as the short item.
    Phases.SetMixType(mtBreak);

    // Both runs start before either finishes, so their intermediate files are in the temporary
    // folder at the same time.
    ASSERT_TRUE(RunToEnd([&] {
        run.ConvertButtonClick();
        Run.ConvertButtonClick();
    }));
    // The second run may finish later, so events are served until its RunFinished has fired.
    ASSERT_TRUE(ServeUntil([&] { return joined; }));
    const std::vector<int16_t> mixed = ReadPcm(Dir / "out" / "Mixed Music.wav");
    ASSERT_EQ(mixed.size(), FShort.size());
    for (size_t i = 0; i < mixed.size(); ++i)
        ASSERT_EQ(mixed[i], Clip(FShort[i] + FLong[i])) << "sample " << i;
    std::vector<int16_t> both = FLong;
    both.insert(both.end(), FShort.begin(), FShort.end());
    EXPECT_TRUE(ReadPcm(Dir / "out2" / "Joined Music.wav") == both);
    EXPECT_TRUE(Host.Reports.empty());
    EXPECT_TRUE(host.Reports.empty());
    EXPECT_FALSE(IntermediatesLeft());
}

} // namespace
