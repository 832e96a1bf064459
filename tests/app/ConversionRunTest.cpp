/*
 * Drives a TConversionRun end to end through the fixture's host and checks what it leaves behind.
 * Items are added with AddItem, and the run is started by ConvertButtonClick or RunToEnd. The
 * tests then read the option strings, the summary, the host's command, progress, warning and
 * report records, the log and the written files. Real tones are converted, measured with sox and
 * read back with TagLib and gst-discoverer, while the Progress and JobEnded signals are connected
 * to record the order of events. Join and mix runs pass through a first phase and then a second
 * phase, whose set-up SetPhaseSetUp replaces.
 */
#include "RunFixture.h"

#include "media/CoverPicture.h"

#include <functional>
#include <regex>

using namespace runtest;
using testsupport::makeTone;
using testsupport::runProgram;

namespace {

// The cover image's bytes. The length is given as 69 because the data holds zero bytes that would
// end a plain C string. The tag test writes them to cover.png and expects each cover-carrying
// output to hold exactly these bytes.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01"
    "\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41"
    "\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00"
    "\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

// sox's "stat" figure named AName for a file, -1 when it does not decode.
double SoxStat(const fs::path& AFile, const std::string& AName)
{
    // sox decodes the file into a null output (-n) through the stat effect; a non-zero exit status
    // means the file could not be read.
    std::string out;
    if (runProgram({ "sox", AFile.string(), "-n", "stat" }, &out) != 0)
        return -1;
    // The pattern is AName, anything up to the next colon, whitespace, then the number. A line
    // such as "Length (seconds):    2.000000" therefore gives 2.0.
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(AName + R"([^:]*:\s+([0-9.]+))")))
        return -1;
    return std::stod(m[1]);
}

// Bytes written into a folder so far, whatever name the file in progress has.
uintmax_t WrittenBytes(const fs::path& AFolder)
{
    // The error_code overloads keep the walk from throwing. A missing folder yields no entries and
    // 0, and an entry whose type or size cannot be read while a job writes is skipped rather than
    // counted.
    uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(AFolder, error)) {
        const uintmax_t size = entry.is_regular_file(error) ? entry.file_size(error) : 0;
        if (!error)
            bytes += size;
    }
    return bytes;
}

// Serves events until AValue() has stayed the same for AQuietMs, at most 30 s.
bool HoldsStill(const std::function<uintmax_t()>& AValue, int AQuietMs)
{
    // total caps the wait at 30 s, and quiet restarts at every change. True therefore means
    // AValue() went AQuietMs without changing; with 1000, for example, the output must keep its
    // size for a full second.
    QElapsedTimer total;
    QElapsedTimer quiet;
    total.start();
    quiet.start();
    uintmax_t last = AValue();
    while (total.elapsed() < 30000) {
        // Events are served for up to 20 ms per pass, so the run's queued work goes on between
        // samples.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const uintmax_t now = AValue();
        if (now != last) {
            last = now;
            quiet.restart();
        } else if (quiet.elapsed() >= AQuietMs) {
            return true;
        }
    }
    return false;
}

} // namespace

// VolumeNumber maps a percentage onto the scale where 100 is 256, rounding to the nearest: 1 gives
// 2.56 → 3 and 33 gives 84.48 → 84. RunProgress turns each job's share of completion into one
// percentage for the run.
TEST(ConversionRunNumbers, VolumeNumberAndProgress)
{
    // An integer percentage never lands on a half: V × 256 / 100 = V × 2.56.
    for (auto [percent, number] : { std::pair { 0, 0 }, { 1, 3 }, { 33, 84 }, { 50, 128 },
             { 99, 253 }, { 100, 256 }, { 200, 512 } })
        EXPECT_EQ(VolumeNumber(percent), number) << percent;

    // The run's percentage is the mean of the shares times 100, rounded. The first case is 1.75 /
    // 4 = 0.4375, and an empty list gives 0.
    struct {
        std::vector<double> shares;
        int percent;
    } cases[] = {
        { { 1, 0.75, 0, 0 }, 44 }, // 25 × 0.75 + 25 = 43.75
        { { 0.5, 0, 0, 0 }, 12 }, // 12.5: halves go to the even neighbour
        { { 0.5, 0.5, 0, 0 }, 25 }, // two jobs side by side
        { { 1, 1, 1 }, 100 },
        { {}, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunProgress(c.shares), c.percent);
}

using ConversionRunTest = RunFixture;

TEST_F(ConversionRunTest, OptionStringsFollowTheItemsTrimVolumeAndProfile)
{
    makeTone(Dir / "tone.wav", 1.0);
    // A profile appended to the catalogue. Only the trimmed item points at it, through ProfileInd
    // set to the last index.
    TProfile example;
    example.FormatExt = ".mp3";
    example.AudioCodecName = "libmp3lame";
    example.Channel = "2";
    example.SampleRate = "44100";
    example.AudioBitRate = "192000";
    Host.Catalogue.push_back(example);
    TAudioFile& trimmed = AddItem(Dir / "tone.wav", 1.0);
    trimmed.ProfileInd = static_cast<int>(Host.Catalogue.size()) - 1;
    // Times are in microseconds. The start becomes -ss_microsecond 10000000, and the length, 70 s
    // - 10 s, becomes -t_microsecond 60000000.
    trimmed.TimeStart = 10'000'000;
    trimmed.TimeEnd = 70'000'000;
    // The plain item keeps the default profile and its own 1 s length, so its output gets -ss 0
    // and -t 1000000, with a file name taken from DestinationTitle.
    TAudioFile& plain = AddItem(Dir / "tone.wav", 1.0);
    plain.DestinationTitle = "other";
    // Volume 50 gives -vol 128, half of the 256 the trimmed item gets with its volume left unset.
    plain.Volume = 50;

    Run.ConvertButtonClick();
    // The option lists are filled when the run starts, with one entry per item in item order.
    ASSERT_TRUE(Run.Running());
    ASSERT_EQ(Run.InputOptionsList.size(), 2u);
    EXPECT_EQ(Run.InputOptionsList[0].Options, " -ss_microsecond 10000000");
    EXPECT_EQ(Run.OutputOptionsList[0].Options,
        " -c:a libmp3lame -ac 2 -ar 44100 -b:a 192000 -vol 256 -t_microsecond 60000000");
    EXPECT_EQ(Run.InputOptionsList[1].Options, " -ss_microsecond 0");
    // The shipped profile's extra parameters keep the source's cover picture out of
    // the audio stream (it goes into the tags at the end).
    EXPECT_EQ(Run.OutputOptionsList[1].Options,
        " -c:a libmp3lame -ac 2 -ar 44100 -b:a 128000 -vol 128 -t_microsecond 1000000 -vn -sn -dn");
    EXPECT_EQ(Run.InputOptionsList[1].FileName, (Dir / "tone.wav").string());
    EXPECT_EQ(Run.OutputOptionsList[1].FileName, (Dir / "out" / "other.mp3").string());
    // Stopping empties the lists once the run has wound down.
    Run.StopBtnClick();
    EXPECT_TRUE(ServeUntil([&] { return !Run.Running(); }));
    EXPECT_TRUE(Run.InputOptionsList.empty());
}

TEST_F(ConversionRunTest, PlainRunConvertsEveryItemInParallel)
{
    makeTone(Dir / "a.wav", 2.0);
    makeTone(Dir / "b.wav", 3.0, 48000, 1, { "-b", "16" });
    // b.flac is encoded from b.wav, so one item starts from a compressed source.
    testsupport::encodeAudio(Dir / "b.wav", Dir / "b.flac");
    AddItem(Dir / "a.wav", 2.0);
    // The same source a second time; this item writes .ogg under its own title, at half volume.
    TAudioFile& quiet = AddItem(Dir / "a.wav", 2.0, ".ogg");
    quiet.DestinationTitle = "quiet";
    quiet.Volume = 50;
    AddItem(Dir / "b.flac", 3.0);
    TAudioFile& trimmed = AddItem(Dir / "b.wav", 3.0);
    trimmed.DestinationTitle = "cut";
    trimmed.TimeStart = 1'000'000;
    trimmed.TimeEnd = 2'500'000;

    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Summary->Converted, 4);
    EXPECT_EQ(Summary->Failed, 0);
    EXPECT_TRUE(Host.Reports.empty());
    // Lengths are checked within 0.06 s. The trimmed item keeps 1 s to 2.5 s, so 1.5 s.
    EXPECT_NEAR(SoxStat(Dir / "out" / "a.mp3", "Length"), 2.0, 0.06);
    EXPECT_NEAR(SoxStat(Dir / "out" / "b.mp3", "Length"), 3.0, 0.06);
    EXPECT_NEAR(SoxStat(Dir / "out" / "cut.mp3", "Length"), 1.5, 0.06);
    // Volume 50 must halve the peak: the ratio of the two outputs' maximum amplitudes is compared
    // with 0.5, within 0.05.
    EXPECT_NEAR(SoxStat(Dir / "out" / "quiet.ogg", "Maximum amplitude")
            / SoxStat(Dir / "out" / "a.mp3", "Maximum amplitude"),
        0.5, 0.05);
    // The host gets rcRunning when the run starts and rcIdle when it ends, with nothing in
    // between, and the preview is stopped once.
    EXPECT_EQ(Host.Commands, (std::vector { rcRunning, rcIdle }));
    EXPECT_EQ(Host.PreviewStops, 1);
    ASSERT_GE(Host.ProgressValues.size(), 2u);
    // The last progress value is a reset to 0; the value before it must be the full 100.
    EXPECT_EQ(Host.ProgressValues.end()[-2], 100);
    EXPECT_EQ(Host.ProgressValues.back(), 0);
    EXPECT_TRUE(Logged("-> Conversion is started."));
    EXPECT_TRUE(Logged("-> Conversion successfully done."));
    // A successful run opens the output folder once and does not power off.
    EXPECT_EQ(OpenedUrls, (std::vector { QUrl::fromLocalFile(Host.Output) }));
    EXPECT_EQ(PowerOffs, 0);
}

TEST_F(ConversionRunTest, TheCurrentFileGaugeFollowsTheOldestRunningJob)
{
    // A 40 s item beside two 1 s items, so the short jobs end while the long one is still running.
    makeTone(Dir / "long.wav", 40.0);
    makeTone(Dir / "short.wav", 1.0);
    AddItem(Dir / "long.wav", 40.0);
    AddItem(Dir / "short.wav", 1.0);
    AddItem(Dir / "short.wav", 1.0).DestinationTitle = "third";
    // (item, share of the followed job) as the window's gauge receives them.
    std::vector<std::pair<int, int>> shown;
    // Counts how many gauge values arrived before item 0 ended; every value before that index must
    // belong to item 0.
    size_t beforeFirstEnded = 0;
    // The first Progress argument is not recorded.
    QObject::connect(&Run, &TConversionRun::Progress,
        [&](int, int ACurrent, int AItem) { shown.emplace_back(AItem, ACurrent); });
    QObject::connect(&Run, &TConversionRun::JobEnded, [&](int AItem, TJobOutcome, const QString&) {
        if (AItem == 0)
            beforeFirstEnded = shown.size();
    });

    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(Summary->Converted, 3);
    // The short jobs beside it end first; the gauge stays on the long one and only rises.
    ASSERT_GT(beforeFirstEnded, 0u);
    for (size_t i = 0; i < beforeFirstEnded; ++i) {
        EXPECT_EQ(shown[i].first, 0) << i;
        if (i > 0) {
            EXPECT_GE(shown[i].second, shown[i - 1].second) << i;
        }
    }
    // Item 0's last value before it ends must be its full 100.
    EXPECT_EQ(shown[beforeFirstEnded - 1], std::make_pair(0, 100));
}

TEST_F(ConversionRunTest, AJobErrorIsReportedAndTheOtherItemsStillConvert)
{
    // One job at a time, so the jobs end in item order.
    Host.RunOptions.ParallelJobs = 1;
    makeTone(Dir / "good.wav", 0.5);
    MakeUndecodable(Dir / "broken.mp3");
    AddItem(Dir / "good.wav", 0.5);
    // The broken item claims 5 s; its job ends as joFailed.
    AddItem(Dir / "broken.mp3", 5.0);
    AddItem(Dir / "good.wav", 0.5).DestinationTitle = "later";
    std::vector<std::pair<int, TJobOutcome>> ended;
    QObject::connect(
        &Run, &TConversionRun::JobEnded, [&](int AItem, TJobOutcome AOutcome, const QString&) {
            ended.emplace_back(AItem, AOutcome);
        });

    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(ended,
        (std::vector<std::pair<int, TJobOutcome>> {
            { 0, joConverted }, { 1, joFailed }, { 2, joConverted } }));
    ASSERT_EQ(Host.Reports.size(), 1u);
    // The failure names its file: the library's text alone may be the same for two.
    const QString named = "Conversion terminated with error: " + Q(Dir / "broken.mp3") + ": ";
    EXPECT_TRUE(Host.Reports[0].first.startsWith(named)) << Host.Reports[0].first.toStdString();
    // The report carries the key CLM_Terminate alongside its text.
    EXPECT_EQ(Host.Reports[0].second, "CLM_Terminate");
    EXPECT_TRUE(Logged("-> " + named));
    EXPECT_TRUE(fs::exists(Dir / "out" / "later.mp3"));
    EXPECT_EQ(Summary->Converted, 2);
    EXPECT_EQ(Summary->Failed, 1);
    // The commands stay locked while the remaining jobs run.
    EXPECT_EQ(Host.Commands, (std::vector { rcRunning, rcIdle }));
    EXPECT_FALSE(Logged("-> Conversion successfully done."));
    EXPECT_TRUE(Logged("-> Conversion finished with errors: 1 file could not be converted."));
    // No folder is opened after a failed item.
    EXPECT_TRUE(OpenedUrls.empty());
}

TEST_F(ConversionRunTest, AnItemThatCannotBeOpenedIsReportedAndTheOthersConvert)
{
    makeTone(Dir / "good.wav", 0.5);
    // A missing source fails when its task is added (CLM_FFAddTaskToMerged), and the other item
    // still converts.
    AddItem(Dir / "missing.wav", 1.0);
    AddItem(Dir / "good.wav", 0.5);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(Host.Reports.size(), 1u);
    EXPECT_EQ(Host.Reports[0].second, "CLM_FFAddTaskToMerged");
    EXPECT_TRUE(Host.Reports[0].first.contains("missing.wav"));
    EXPECT_EQ(Summary->Converted, 1);
    EXPECT_EQ(Summary->Failed, 1);
    EXPECT_TRUE(fs::exists(Dir / "out" / "good.mp3"));
    EXPECT_FALSE(Logged("-> Conversion successfully done."));
}

// A stopped job writes nothing: an earlier file of its output's name stays as it was.
TEST_F(ConversionRunTest, StopEndsTheRunLeavingEarlierFilesAsTheyWere)
{
    // One job at a time with 300 s items, so the stop lands during the first job.
    Host.RunOptions.ParallelJobs = 1;
    makeTone(Dir / "long.wav", 300.0);
    for (const char* title : { "one", "two" })
        AddItem(Dir / "long.wav", 300.0).DestinationTitle = title;
    Host.Items[0].Title = "First";
    testsupport::writeFile(Dir / "out" / "one.mp3", "earlier");

    ASSERT_TRUE(RunToEnd([&] {
        Run.ConvertButtonClick();
        // More than one progress value means the job is under way before the stop.
        ASSERT_TRUE(ServeUntil([&] { return Host.ProgressValues.size() > 1; }));
        Run.StopBtnClick();
    }));
    EXPECT_TRUE(Summary->Stopped);
    EXPECT_EQ(Summary->Converted, 0);
    EXPECT_TRUE(Logged("-> Conversion is stopped by user."));
    EXPECT_FALSE(Logged("-> Conversion successfully done."));
    EXPECT_TRUE(OpenedUrls.empty());
    EXPECT_TRUE(testsupport::readFile(Dir / "out" / "one.mp3") == "earlier");
    // Only the earlier file remains in out; the stopped job left no partial output.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "out"), fs::directory_iterator()), 1);
}

// A converted file takes its tags while the other jobs go on, not only when the run ends.
TEST_F(ConversionRunTest, AConvertedFileIsTaggedWhileLaterJobsRun)
{
    // One job at a time: the long item runs after the short one, so the tag check happens while a
    // job is still going.
    Host.RunOptions.ParallelJobs = 1;
    makeTone(Dir / "short.wav", 0.5);
    makeTone(Dir / "long.wav", 300.0);
    AddItem(Dir / "short.wav", 0.5).Title = "Early";
    AddItem(Dir / "long.wav", 300.0);
    std::vector<int> ended;
    QObject::connect(&Run, &TConversionRun::JobEnded,
        [&](int AItem, TJobOutcome, const QString&) { ended.push_back(AItem); });

    ASSERT_TRUE(RunToEnd([&] {
        Run.ConvertButtonClick();
        // The short output must show its title before the run ends; at that point only item 0 has
        // ended.
        EXPECT_TRUE(ServeUntil([&] { return TagTitle(Dir / "out" / "short.mp3") == "Early"; }));
        EXPECT_EQ(ended, std::vector<int> { 0 });
        Run.StopBtnClick();
    }));
}

// A paused run holds its job: the output stops growing while the run stays under way,
// and grows again once "Convert" resumes it.
TEST_F(ConversionRunTest, PauseHoldsTheRunAndConvertResumesIt)
{
    makeTone(Dir / "long.wav", 30.0);
    AddItem(Dir / "long.wav", 30.0);
    const auto written = [&] { return WrittenBytes(Dir / "out"); };
    ASSERT_TRUE(RunToEnd([&] {
        Run.ConvertButtonClick();
        // Pause right after the start. State, command and log line change at once, and this log
        // line has no leading "-> ", unlike the run's other messages.
        Run.PauseBtnClick();
        EXPECT_TRUE(Run.Paused());
        EXPECT_EQ(Host.Commands.back(), rcPaused);
        EXPECT_TRUE(Logged("Conversion is paused."));
        EXPECT_FALSE(Logged("-> Conversion is paused."));
        // Paused means the output keeps its size for a second, while the run stays under way and
        // no summary exists yet.
        EXPECT_TRUE(HoldsStill(written, 1000));
        const uintmax_t held = written();
        EXPECT_TRUE(Run.Running());
        EXPECT_FALSE(Summary.has_value());
        // Convert resumes the run, and the output must grow past the held size.
        Run.ConvertButtonClick();
        EXPECT_FALSE(Run.Paused());
        EXPECT_TRUE(ServeUntil([&] { return written() > held; }));
    }));
    // The commands record the pause and the resume between start and end.
    EXPECT_EQ(Host.Commands, (std::vector { rcRunning, rcPaused, rcRunning, rcIdle }));
    EXPECT_EQ(Summary->Converted, 1);
    // Pausing loses nothing: the output still holds the full 30 s.
    EXPECT_NEAR(SoxStat(Dir / "out" / "long.mp3", "Length"), 30.0, 0.06);
}

TEST_F(ConversionRunTest, AMissingOutputFolderSendsTheOutputsToTheTemporaryFolder)
{
    makeTone(Dir / "tone.wav", 0.5);
    AddItem(Dir / "tone.wav", 0.5);
    // The output folder does not exist, so the run warns, writes to Host.Temp and then opens that
    // folder.
    Host.Output = Q(Dir / "deleted");
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Host.Warnings,
        (std::vector { "Output folder does not exit. Converting to \"" + Host.Temp + "\"." }));
    EXPECT_TRUE(fs::exists(Dir / "temp" / "tone.mp3"));
    EXPECT_EQ(OpenedUrls, (std::vector { QUrl::fromLocalFile(Host.Temp) }));

    // Nor can the temporary folder be made: nothing runs.
    testsupport::writeFile(Dir / "file", "");
    Host.Temp = Q(Dir / "file" / "temp");
    // Commands are cleared, so an empty list shows the run never started.
    Host.Commands.clear();
    Run.ConvertButtonClick();
    EXPECT_EQ(Host.Warnings.back(),
        "Could not create temporary directory. Please choose another output folder.");
    EXPECT_TRUE(Host.Commands.empty());
    EXPECT_FALSE(Run.Running());
}

TEST_F(ConversionRunTest, TagsAndTheSourceCoverReachEveryOutputFormat)
{
    makeTone(Dir / "tone.wav", 0.5);
    testsupport::writeFile(Dir / "cover.png", kPng);
    // The source MP3 carries its own title and cover. The items' texts replace the tags, while the
    // cover is carried over.
    testsupport::encodeAudio(Dir / "tone.wav", Dir / "source.mp3",
        { "--ti", (Dir / "cover.png").string(), "--tt", "Old title" });
    // One item per output format under test.
    const QString exts[] = { ".mp3", ".flac", ".ogg", ".opus", ".m4a", ".wav", ".aiff" };
    for (const QString& ext : exts) {
        TAudioFile& item = AddItem(Dir / "source.mp3", 0.5, ext);
        // Non-ASCII letters check that titles survive as UTF-8 in every format.
        item.Title = QStringLiteral("Tïtle ünïcode");
        item.Artist = "Artist";
        item.Album = "Album";
        item.Genre = "Genre";
        item.Year = "2024";
        item.Track = "7";
    }
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(Summary->Converted, 7) << Host.Reports.size();
    for (const QString& ext : exts) {
        const fs::path out = Dir / "out" / ("source" + ext.toStdString());
        SCOPED_TRACE(out.string());
        TagLib::FileRef file(out.c_str());
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(file.tag()->title().to8Bit(true), "Tïtle ünïcode");
        EXPECT_EQ(file.tag()->artist().to8Bit(true), "Artist");
        EXPECT_EQ(file.tag()->year(), 2024u);
        EXPECT_EQ(file.tag()->track(), 7u);
        // Covers are not checked for WAV and AIFF outputs.
        if (ext == ".wav" || ext == ".aiff")
            continue;
        EXPECT_EQ(ReadCoverPicture(out.string()).Data, kPng);
        std::string discovered;
        // gst-discoverer is a second reader, so the title and the 69-byte image must also be
        // visible outside TagLib and ReadCoverPicture.
        runProgram({ "gst-discoverer-1.0", "-v", out.string() }, &discovered);
        EXPECT_NE(discovered.find("title: Tïtle ünïcode"), std::string::npos) << discovered;
        EXPECT_NE(discovered.find("image: buffer of 69 bytes"), std::string::npos) << discovered;
    }
}

// The item's empty texts leave what the conversion copied from the source; a text the
// user gave replaces it.
TEST_F(ConversionRunTest, EmptyItemTextsKeepTheSourcesTags)
{
    makeTone(Dir / "tone.wav", 0.5, 44100, 2, { "-b", "16" });
    std::string out;
    // opusenc writes a source whose title, artist and album the outputs should inherit; its output
    // text is shown if it fails.
    ASSERT_EQ(
        runProgram({ "opusenc", "--quiet", "--title", "Öpus title", "--artist", "Band", "--album",
                       "Record", (Dir / "tone.wav").string(), (Dir / "source.opus").string() },
            &out),
        0)
        << out;
    // Each item sets only Artist, so title and album must come from the source.
    for (const QString ext : { ".mp3", ".ogg", ".flac" })
        AddItem(Dir / "source.opus", 0.5, ext).Artist = "New artist";
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(Summary->Converted, 3);
    for (const char* ext : { ".mp3", ".ogg", ".flac" }) {
        const fs::path file = Dir / "out" / (std::string("source") + ext);
        SCOPED_TRACE(file.string());
        TagLib::FileRef ref(file.c_str());
        ASSERT_FALSE(ref.isNull());
        EXPECT_EQ(ref.tag()->title().to8Bit(true), "Öpus title");
        EXPECT_EQ(ref.tag()->album().to8Bit(true), "Record");
        EXPECT_EQ(ref.tag()->artist().to8Bit(true), "New artist");
    }
}

TEST_F(ConversionRunTest, EndOfRunActionsFollowTheOptionsAndOnlyAfterSuccess)
{
    makeTone(Dir / "tone.wav", 0.3);
    MakeUndecodable(Dir / "broken.mp3");
    // The fields of each row, in order: the two run options, whether the source is broken, whether
    // powering off succeeds, then the expected folder openings, power-off attempts, report key and
    // report text prefix. Shutting down replaces opening the folder, and a broken item blocks both
    // end actions.
    struct {
        bool open, shutDown, broken, powerOffWorks;
        int opened, powerOffs;
        const char* report;
        const char* reportText;
    } cases[] = {
        { true, false, false, true, 1, 0, nullptr, nullptr },
        { false, false, false, true, 0, 0, nullptr, nullptr },
        { true, true, false, true, 0, 1, nullptr, nullptr },
        { true, true, false, false, 0, 1, "CLM_Shut", "Error trying to shut down the computer" },
        { true, true, true, true, 0, 0, "CLM_Terminate", "Conversion terminated with error: " },
    };
    // The host's records are reset before each row, so each row's counts stand alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.open << c.shutDown << c.broken << c.powerOffWorks);
        Host.Items.clear();
        AddItem(Dir / (c.broken ? "broken.mp3" : "tone.wav"), 0.3);
        Host.RunOptions.OpenOutputFolder = c.open;
        Host.RunOptions.ShutDownComputer = c.shutDown;
        PowerOffSucceeds = c.powerOffWorks;
        OpenedUrls.clear();
        PowerOffs = 0;
        Host.Reports.clear();
        Host.SettingsSaved = 0;
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(static_cast<int>(OpenedUrls.size()), c.opened);
        EXPECT_EQ(PowerOffs, c.powerOffs);
        // Settings are saved exactly as often as a power-off is tried.
        EXPECT_EQ(Host.SettingsSaved, c.powerOffs);
        if (c.report) {
            ASSERT_EQ(Host.Reports.size(), 1u);
            EXPECT_EQ(Host.Reports[0].second, c.report);
            EXPECT_TRUE(Host.Reports[0].first.startsWith(c.reportText))
                << Host.Reports[0].first.toStdString();
        } else {
            EXPECT_TRUE(Host.Reports.empty());
        }
    }
}

TEST_F(ConversionRunTest, AJoinRunsItsFirstPhaseThenHandsOverToTheSecond)
{
    makeTone(Dir / "tone.wav", 0.3);
    // Twenty items with JoinAllMusic set are refused with a warning, and nothing is under way.
    for (int i = 0; i < 20; ++i)
        AddItem(Dir / "tone.wav", 0.3);
    JoinAllMusic = true;
    Run.ConvertButtonClick();
    EXPECT_EQ(Host.Warnings, (std::vector<QString> { "Cannot merge more than 20 files." }));
    EXPECT_FALSE(Run.Running());
    EXPECT_FALSE(Run.UnderWay());

    // Each run has a folder of its own in the temporary folder, gone when the run ends;
    // an intermediate file of an earlier run lies elsewhere.
    Host.Items.resize(2);
    // Two items are kept. A stale mus2.wav directly in the temporary folder must not be taken for
    // this run's intermediate file.
    fs::create_directories(Dir / "temp");
    testsupport::writeFile(Dir / "temp" / "mus2.wav", "stale");
    std::vector<bool> seen;
    fs::path folder;
    // The hook takes the place of the second phase's set-up. Returning false makes that phase
    // fail, which the summary counts as one failure and which opens no folder.
    Run.SetPhaseSetUp(rkJoinSecond, [&](TConversionRun& ARun) {
        EXPECT_EQ(ARun.Kind(), rkJoinSecond);
        // Between the phases the run is still under way: its list must stay as it is.
        EXPECT_TRUE(ARun.UnderWay());
        // Both intermediate files exist when the second phase begins; they are named mus1.wav and
        // so on, inside a folder one level under temp.
        seen = { fs::exists(ARun.IntermediateFile(0).toStdString()),
            fs::exists(ARun.IntermediateFile(1).toStdString()) };
        const fs::path first = ARun.IntermediateFile(0).toStdString();
        EXPECT_EQ(first.filename(), "mus1.wav");
        folder = first.parent_path();
        EXPECT_EQ(folder.parent_path(), Dir / "temp");
        return false;
    });
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(Run.UnderWay());
    EXPECT_EQ(seen, (std::vector { true, true }));
    // The run's own folder is removed at the end.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(JoinConvertedFilesNow);
    EXPECT_EQ(Summary->Failed, 1);
    EXPECT_TRUE(OpenedUrls.empty());
}

// A join or a mix combines every item or nothing: an item that failed, or a stop in
// the first phase, ends the run before its second phase.
TEST_F(ConversionRunTest, AFailedOrStoppedFirstPhaseCombinesNothing)
{
    // One job at a time, so the tone's job ends before the second item's job.
    Host.RunOptions.ParallelJobs = 1;
    makeTone(Dir / "tone.wav", 0.3);
    makeTone(Dir / "long.wav", 120.0);
    MakeUndecodable(Dir / "broken.mp3");
    int setUps = 0;
    // The hooks count their calls and refuse; none of the four runs may reach them.
    for (TRunKind kind : { rkJoinSecond, rkMixSecond })
        Run.SetPhaseSetUp(kind, [&](TConversionRun&) { return ++setUps, false; });
    for (bool join : { true, false }) {
        for (bool stop : { false, true }) {
            SCOPED_TRACE(std::string(join ? "join" : "mix") + (stop ? ", stopped" : ", failed"));
            Host.Items.clear();
            AddItem(Dir / "tone.wav", 0.3);
            // The second item is either a 120 s tone to be stopped or an undecodable file that
            // fails.
            AddItem(stop ? Dir / "long.wav" : Dir / "broken.mp3", stop ? 120.0 : 5.0);
            JoinAllMusic = join;
            MixAllMusic = !join;
            QMetaObject::Connection stopper;
            // Held while the long item converts, then stopped from the event loop.
            if (stop)
                stopper = QObject::connect(&Run, &TConversionRun::JobEnded, [&](int AItem) {
                    if (AItem != 0)
                        return;
                    Run.PauseBtnClick();
                    QTimer::singleShot(0, &Run, [&] { Run.StopBtnClick(); });
                });
            ASSERT_TRUE(RunToEnd());
            // Disconnected, so the next combination starts without a stopper.
            QObject::disconnect(stopper);
            EXPECT_EQ(setUps, 0);
            EXPECT_FALSE(JoinConvertedFilesNow || MixNow);
            EXPECT_EQ(Summary->Stopped, stop);
            EXPECT_EQ(Summary->Failed, stop ? 0 : 1);
            // In every combination only the tone converts.
            EXPECT_EQ(Summary->Converted, 1);
        }
    }
    // No combined output is written in any case.
    EXPECT_TRUE(fs::is_empty(Dir / "out"));
    EXPECT_FALSE(Logged("-> Conversion successfully done."));
    EXPECT_TRUE(Logged("-> Conversion ended before it was complete."));
}

TEST_F(ConversionRunTest, AJobErrorInTheSecondPhaseEndsTheRunOnce)
{
    makeTone(Dir / "tone.wav", 0.3);
    MakeUndecodable(Dir / "broken.mp3");
    AddItem(Dir / "tone.wav", 0.3);
    AddItem(Dir / "tone.wav", 0.3);
    JoinAllMusic = true;
    int setUps = 0;
    // The second phase adds the broken file as task 0, writing to the join output. Set-up
    // succeeds, and the failure comes while the phase runs.
    Run.SetPhaseSetUp(rkJoinSecond, [&](TConversionRun& ARun) {
        ++setUps;
        const int task = ARun.Encoder().AddTask((Dir / "broken.mp3").string());
        return task == 0 && ARun.Encoder().SetOutput(0, ARun.JoinOutputFile().toStdString()) == 0;
    });
    ASSERT_TRUE(RunToEnd());
    // The failure in the second phase ends the run without a second set-up and yields a single
    // report.
    EXPECT_EQ(setUps, 1);
    ASSERT_EQ(Host.Reports.size(), 1u);
    EXPECT_EQ(Host.Reports[0].second, "CLM_Terminate");
    EXPECT_FALSE(JoinConvertedFilesNow);
    EXPECT_FALSE(MixNow);
    // The JoinAllMusic option stays set; only the flags for the current run are cleared.
    EXPECT_TRUE(JoinAllMusic);
    EXPECT_FALSE(Logged("-> Conversion successfully done."));
    EXPECT_TRUE(OpenedUrls.empty());
}
