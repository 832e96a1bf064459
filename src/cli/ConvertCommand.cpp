// quaverly-cli convert: the program's own conversion run over files given on the
// command line, with a profile of the shipped catalogue.

#include "cli/Commands.h"

#include "app/Catalogue.h"
#include "app/ConversionRun.h"
#include "app/Folders.h"
#include "app/JoinMixPhases.h"
#include "app/LocalFileName.h"
#include "app/MediaList.h"
#include "app/MediaProbe.h"
#include "app/QtMainThreadDispatcher.h"
#include "app/RunFolders.h"
#include "app/SheetItems.h"
#include "app/SheetText.h"
#include "cli/ConvertInputs.h"
#include "cli/StopSignals.h"
#include "media/FFLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace {

// A failed file's line; a message that begins with the file's name (as the libraries'
// messages do) does not name it twice.
void printFailure(const QString& AFile, const QString& AMessage)
{
    // For file "a.wav" and message "a.wav: Invalid data" only "Invalid data" follows the name; a
    // message with any other start is printed whole.
    const QString prefix = AFile + QStringLiteral(": ");
    const QString reason = AMessage.startsWith(prefix) ? AMessage.mid(prefix.size()) : AMessage;
    std::printf("failed: %s: %s\n", qPrintable(AFile), qPrintable(reason));
}

constexpr int exitUsage = 2;

// True once TStopSignals reports a caught signal; the conversion polls this instead of being
// killed.
bool interrupted()
{
    return TStopSignals::Caught() != 0;
}

void printUsage(std::FILE* out)
{
    std::fprintf(out,
        "Usage: quaverly-cli convert [--profile INDEX|NAME] [--bitrate B] [--rate R]\n"
        "                            [--channels C] [--volume PCT] [--outdir DIR] [-j N]\n"
        "                            [--join | --mix break|repeat|silence] [--tags-from K]\n"
        "                            [--replaygain track|album|off | --normalize LUFS]\n"
        "                            [--whole] [--encoding ENC] [--pattern TEXT]\n"
        "                            [--keep-structure] [--if-exists number|replace|skip]\n"
        "                            [--files-from LIST [--null]] FILE|FOLDER...\n"
        "       quaverly-cli convert --list-profiles\n"
        "\n"
        "Converts each FILE with a profile of the catalogue (default: the first), as the\n"
        "window does: same names (\" (2)\" when two files would share one), tags and cover\n"
        "pictures. NAME is a profile's title or extension (\"mp3\"); B, R and C must be\n"
        "among the profile's choices (B in bit/s or with k: 192k). PCT is the volume in\n"
        "per cent (default 100). DIR defaults to the program's output folder; N jobs run\n"
        "at once (default: the number of cores).\n"
        "--join joins the files end to end into one \"Joined Music\" file; --mix plays them\n"
        "at once into one \"Mixed Music\" file and, when the shorter file ends, stops\n"
        "(break), starts it again (repeat) or goes on without it (silence). --tags-from K\n"
        "writes the tags of the K-th file (from 1) into that file.\n"
        "--replaygain measures each output's loudness while converting and writes its\n"
        "ReplayGain tags (album: also the gain of each album, by album tag and album\n"
        "artist, or by folder); --normalize scales each output to LUFS integrated\n"
        "loudness (-70 to -5, e.g. -16 or -23), its true peak kept at -1 dBTP or below.\n"
        "A FOLDER gives its media files and those of its subfolders. --files-from reads\n"
        "more names from LIST (- for standard input), one a line, or ended by NUL bytes\n"
        "with --null.\n"
        "--pattern names the outputs from the files' tags (default {filename}); fields:\n"
        "{title} {artist} {album} {albumartist} {track} {disc} {year} {genre} {filename}\n"
        "{folder}, and {track:02} pads; a / makes folders. --keep-structure puts each\n"
        "output in the folder its file has below the FOLDER given, or below the common\n"
        "folder of the files given. --if-exists decides for an output whose name is\n"
        "taken: a numbered name beside it (number, the default), replace it, or skip the\n"
        "file (\"skipped: OUTPUT exists\"; it counts as done).\n"
        "A CUE sheet (.cue) gives one file per track, cut at the track's exact sample and\n"
        "named and tagged after it; so does an audio file with a sheet in its tags, or a\n"
        "FLAC file with a cue sheet block, unless --whole is given. A track runs from its\n"
        "INDEX 01 to the next track's INDEX 01, so a pregap (INDEX 00) ends the track\n"
        "before it; more than a second of audio before the first track becomes a track 0.\n"
        "A sheet is read in the character encoding found in its text, or in ENC\n"
        "(WINDOWS-1251, SHIFT_JIS, GB18030...) when given.\n"
        "Exit status 0 when every file was converted or skipped, 1 when one failed (the\n"
        "others are still converted), 2 for a usage error, 128 + the signal's number when\n"
        "stopped by SIGINT (Ctrl+C: 130), SIGTERM, SIGHUP or SIGPIPE (finished files stay;\n"
        "a stopped file is not written and an earlier file of its name stays as it was).\n");
}

struct TConvertArgs {
    QString profile;
    QString bitRate;
    QString sampleRate;
    QString channels;
    // Per cent, applied to every listed item; 0 or more, checked when parsed.
    int volume = 100;
    QString outdir;
    int jobs = TRunOptions::DefaultParallelJobs();
    bool listProfiles = false;
    bool help = false;
    bool join = false;
    // True unless --whole: sheets in tags or cue sheet blocks split a file into tracks.
    bool splitEmbedded = true;
    QByteArray sheetEncoding;
    std::optional<TMixType> mix;
    // 0 when --tags-from was not given; otherwise a position among the command-line files, counted
    // from 1.
    int tagsFrom = 0;
    TOutputNaming naming;
    QString filesFrom;
    bool nul = false;
    TReplayGainMode replayGain = rgOff;
    std::optional<double> normalize;
    QStringList files;
    // The files to convert, with folders named and lists read.
    std::vector<TConvertInput> inputs;
};

// An empty optional for any other word, which parseArgs reports as the --mix usage error.
std::optional<TMixType> mixTypeOf(const std::string& AName)
{
    if (AName == "break")
        return mtBreak;
    if (AName == "repeat")
        return mtRepeat;
    if (AName == "silence")
        return mtSilence;
    return std::nullopt;
}

// AMin - 1 stands for text that is not wholly a number, so the caller's range check rejects it:
// "12" gives 12, while "12x", "x" and numbers beyond int give AMin - 1; "-3" with AMin 0 gives -3,
// also rejected.
int toNumber(const std::string& AText, int AMin)
{
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(AText, &used);
    } catch (const std::exception&) {
        return AMin - 1;
    }
    return used == AText.size() ? value : AMin - 1;
}

// The switch an option without a value turns on; null for other words.
bool* flagOf(const std::string& AWord, TConvertArgs& AConvert)
{
    if (AWord == "--list-profiles")
        return &AConvert.listProfiles;
    if (AWord == "--join")
        return &AConvert.join;
    if (AWord == "--keep-structure")
        return &AConvert.naming.KeepStructure;
    if (AWord == "--null")
        return &AConvert.nul;
    return nullptr;
}

bool parseReplayGain(const std::string& AValue, TConvertArgs& AConvert)
{
    const std::optional<TReplayGainMode> mode = ReplayGainModeOf(AValue);
    if (!mode) {
        std::fprintf(stderr, "quaverly-cli convert: --replaygain needs track, album or off\n");
        return false;
    }
    AConvert.replayGain = *mode;
    return true;
}

bool parseLoudness(const std::string& AValue, TConvertArgs& AConvert)
{
    bool ok = false;
    const double lufs = QString::fromStdString(AValue).toDouble(&ok);
    if (!ok || !ValidNormalizeLoudness(lufs)) {
        std::fprintf(
            stderr, "quaverly-cli convert: --normalize needs a loudness from -70 to -5 LUFS\n");
        return false;
    }
    AConvert.normalize = lufs;
    return true;
}

// False with a message on standard error for a usage error.
bool parseArgs(const CommandArgs& AArgs, TConvertArgs& AConvert)
{
    for (size_t i = 0; i < AArgs.size(); ++i) {
        const std::string& word = AArgs[i];
        if (word == "--help" || word == "-h") {
            AConvert.help = true;
            return true;
        }
        // The end of the options: every word after it is a file.
        if (word == "--") {
            for (size_t f = i + 1; f < AArgs.size(); ++f)
                AConvert.files << FileNameFromBytes(QByteArray::fromStdString(AArgs[f]));
            break;
        }
        // Switches take no value, so they are tried before the value-taking options below.
        if (bool* flag = flagOf(word, AConvert)) {
            *flag = true;
            continue;
        }
        if (word == "--whole") {
            AConvert.splitEmbedded = false;
            continue;
        }
        // A word shorter than two characters or not starting with '-' is a file, so "-" alone is a
        // file; unlike the batch command, options are still recognized after files.
        if (word.size() < 2 || word[0] != '-') {
            AConvert.files << FileNameFromBytes(QByteArray::fromStdString(word));
            continue;
        }
        // Every remaining word is an option with a value; an option as the last word is a usage
        // error.
        if (i + 1 == AArgs.size()) {
            std::fprintf(stderr, "quaverly-cli convert: %s needs a value\n", word.c_str());
            return false;
        }
        const std::string& value = AArgs[++i];
        const QString text = QString::fromStdString(value);
        if (word == "--profile") {
            AConvert.profile = text;
        } else if (word == "--bitrate") {
            AConvert.bitRate
                = text.endsWith('k') ? QString::number(text.chopped(1).toLongLong() * 1000) : text;
        } else if (word == "--rate") {
            AConvert.sampleRate = text;
        } else if (word == "--channels") {
            AConvert.channels = text;
        } else if (word == "--outdir") {
            AConvert.outdir = text;
        } else if (word == "--files-from") {
            AConvert.filesFrom = text;
        } else if (word == "--pattern") {
            AConvert.naming.Pattern = text;
            // The pattern is tried at once, so a malformed one is a usage error before anything is
            // loaded.
            if (const TNamePattern pattern(text); !pattern.Error().isEmpty()) {
                std::fprintf(
                    stderr, "quaverly-cli convert: --pattern: %s\n", qPrintable(pattern.Error()));
                return false;
            }
        } else if (word == "--if-exists") {
            const auto policy = IfExistsFromName(text);
            if (!policy) {
                std::fprintf(
                    stderr, "quaverly-cli convert: --if-exists needs number, replace or skip\n");
                return false;
            }
            AConvert.naming.IfExists = *policy;
        } else if (word == "--encoding") {
            // The name is kept as Latin-1 bytes, the form IsKnownEncoding and the sheet reader are
            // given.
            if (!IsKnownEncoding(text.toLatin1())) {
                std::fprintf(stderr, "quaverly-cli convert: unknown encoding %s\n", value.c_str());
                return false;
            }
            AConvert.sheetEncoding = text.toLatin1();
        } else if (word == "--volume" && (AConvert.volume = toNumber(value, 0)) < 0) {
            std::fprintf(
                stderr, "quaverly-cli convert: --volume needs a percentage of 0 or more\n");
            return false;
        } else if (word == "-j" && (AConvert.jobs = toNumber(value, 1)) < 1) {
            std::fprintf(stderr, "quaverly-cli convert: -j needs a number of 1 or more\n");
            return false;
        } else if (word == "--mix" && !(AConvert.mix = mixTypeOf(value))) {
            std::fprintf(stderr, "quaverly-cli convert: --mix needs break, repeat or silence\n");
            return false;
        } else if (word == "--tags-from" && (AConvert.tagsFrom = toNumber(value, 1)) < 1) {
            std::fprintf(
                stderr, "quaverly-cli convert: --tags-from needs a file number of 1 or more\n");
            return false;
        } else if (word == "--replaygain" && !parseReplayGain(value, AConvert)) {
            return false;
        } else if (word == "--normalize" && !parseLoudness(value, AConvert)) {
            return false;
        } else if (word != "--volume" && word != "-j" && word != "--mix" && word != "--tags-from"
            && word != "--replaygain" && word != "--normalize") {
            std::fprintf(stderr, "quaverly-cli convert: unknown option %s\n", word.c_str());
            return false;
        }
    }
    // --files-from alone is enough, as its names are read later in gatherInputs; --list-profiles
    // needs no file.
    if (!AConvert.listProfiles && AConvert.files.isEmpty() && AConvert.filesFrom.isEmpty()) {
        std::fprintf(stderr, "quaverly-cli convert: FILE is missing\n");
        return false;
    }
    if (AConvert.join && AConvert.mix) {
        std::fprintf(stderr, "quaverly-cli convert: --join and --mix exclude each other\n");
        return false;
    }
    if (AConvert.normalize && AConvert.replayGain != rgOff) {
        std::fprintf(
            stderr, "quaverly-cli convert: --normalize and --replaygain exclude each other\n");
        return false;
    }
    // --tags-from must name a command-line file of a join or mix; with --files-from the number of
    // files is not known yet, so it is refused, and tagsFrom 3 with two files fails too.
    if (AConvert.tagsFrom > 0
        && (!(AConvert.join || AConvert.mix) || AConvert.tagsFrom > AConvert.files.size()
            || !AConvert.filesFrom.isEmpty())) {
        std::fprintf(stderr,
            "quaverly-cli convert: --tags-from needs --join or --mix and one of the files\n");
        return false;
    }
    return true;
}

// The files of the command line, of its folders and of its list; false with a message
// when the list cannot be read.
bool gatherInputs(TConvertArgs& AConvert)
{
    // Command-line names come first, then the listed ones; ExpandInputs turns them into inputs,
    // folders included.
    QStringList names = AConvert.files;
    if (!AConvert.filesFrom.isEmpty()) {
        QString error;
        const std::optional<QStringList> listed
            = ReadFileList(AConvert.filesFrom, AConvert.nul, error);
        if (!listed) {
            std::fprintf(stderr, "quaverly-cli convert: --files-from: %s\n", qPrintable(error));
            return false;
        }
        names << *listed;
    }
    AConvert.inputs = ExpandInputs(names);
    return true;
}

// The profile named by an index, a title or an extension; -1 with a message if none.
int findProfile(const TProfiles& AProfiles, const QString& AName)
{
    // With no --profile the first profile is used.
    if (AName.isEmpty())
        return 0;
    bool isNumber = false;
    const int index = AName.toInt(&isNumber);
    // A number in range is an index; an out-of-range number falls through and is compared as a
    // title or extension.
    if (isNumber && index >= 0 && index < static_cast<int>(AProfiles.size()))
        return index;
    // A dot is added for the extension test, so "mp3" and ".mp3" both match a FormatExt of ".mp3";
    // both tests ignore case.
    const QString ext = AName.startsWith('.') ? AName : "." + AName;
    for (size_t i = 0; i < AProfiles.size(); ++i)
        if (AProfiles[i].Title.compare(AName, Qt::CaseInsensitive) == 0
            || AProfiles[i].FormatExt.compare(ext, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    std::fprintf(
        stderr, "quaverly-cli convert: no profile %s (see --list-profiles)\n", qPrintable(AName));
    return -1;
}

// Sets one of the profile's settings to AValue when it is among AChoices.
bool chooseSetting(
    QString& ASetting, const QString& AValue, const QString& AChoices, const char* AOption)
{
    if (AValue.isEmpty())
        return true;
    // The value must appear among the split choices exactly as written, so "192000" matches only a
    // choice written "192000".
    const QStringList values = SplitChoiceList(AChoices, true);
    if (values.contains(AValue)) {
        ASetting = AValue;
        return true;
    }
    std::fprintf(stderr,
        "quaverly-cli convert: %s %s is not offered by the profile; it offers %s\n", AOption,
        qPrintable(AValue), qPrintable(values.join(", ")));
    return false;
}

bool configureProfile(TProfile& AProfile, const TConvertArgs& AConvert)
{
    // Stops at the first setting the profile does not offer, whose message is already printed;
    // settings chosen before it stay changed in the profile.
    return chooseSetting(
               AProfile.AudioBitRate, AConvert.bitRate, AProfile.AudioBitRates, "--bitrate")
        && chooseSetting(AProfile.SampleRate, AConvert.sampleRate, AProfile.SampleRates, "--rate")
        && chooseSetting(AProfile.Channel, AConvert.channels, AProfile.Channels, "--channels");
}

void printProfiles(const TProfiles& AProfiles)
{
    for (size_t i = 0; i < AProfiles.size(); ++i)
        std::printf("%zu  %s  (%s, %s)\n", i, qPrintable(AProfiles[i].Title),
            qPrintable(AProfiles[i].FormatExt), qPrintable(AProfiles[i].AudioCodecName));
}

// The command line as the run's host: messages on standard error, progress on a
// terminal, no end-of-run actions.
class TCliHost final : public TRunHost {
public:
    // The temporary folder is prepared once, when the host is built, and handed out unchanged by
    // TempFolder.
    TCliHost(const TMediaList& AList, QString AOutdir, const TConvertArgs& AConvert)
        : FList(AList)
        , FOutdir(std::move(AOutdir))
        , FTemp(PrepareTempFolder())
        , FJobs(AConvert.jobs)
        , FReplayGain(AConvert.replayGain)
        , FNormalize(AConvert.normalize)
        , FNaming(AConvert.naming)
        , FTerminal(isatty(fileno(stderr)))
    {
    }

    const TAudioFiles& AudioFiles() const override { return FList.Items(); }
    const TProfiles& Profiles() const override { return FList.Profiles(); }
    int MixTagsIndex() const override { return FList.MixTagsIndex; }
    int JoinTagsIndex() const override { return FList.JoinTagsIndex; }
    QString OutputFolderText() const override { return FOutdir; }
    QString TempFolder() const override { return FTemp; }
    // End-of-run actions are off and the command-line choices for jobs, loudness and naming are
    // passed through.
    TRunOptions Options() const override
    {
        TRunOptions options;
        options.OpenOutputFolder = false;
        options.ShutDownComputer = false;
        options.ParallelJobs = FJobs;
        options.ReplayGain = FReplayGain;
        options.NormalizeLoudness = FNormalize;
        options.Naming = FNaming;
        // The engine joins any number of files.
        options.MaxJoinedFiles = 0;
        return options;
    }
    void ShowWarning(const QString& AText) override
    {
        std::fprintf(stderr, "quaverly-cli convert: %s\n", qPrintable(AText));
    }
    // Reports go to standard error like warnings; the second text is not used.
    void ShowReport(const QString& AMessage, const QString&) override { ShowWarning(AMessage); }
    void SetProgress(int APercent) override
    {
        // Progress is drawn only on a terminal, so redirected standard error gets no control
        // sequences.
        if (FTerminal) {
            std::fprintf(stderr, "\r\033[K%d%%", APercent);
            std::fflush(stderr);
        }
    }
    void SetCommands(TRunCommands) override { }
    // const so the JobEnded handler, which holds the host by const reference, can clear the
    // progress line before printing.
    void ClearProgress() const
    {
        if (FTerminal)
            std::fprintf(stderr, "\r\033[K");
    }

private:
    const TMediaList& FList;
    QString FOutdir;
    QString FTemp;
    int FJobs;
    TReplayGainMode FReplayGain;
    std::optional<double> FNormalize;
    TOutputNaming FNaming;
    bool FTerminal;
};

// Probes the files into the list, as many at once as jobs may run; those that cannot
// be opened are reported and counted.
int listFiles(TMediaList& AList, const TConvertArgs& AConvert, int AProfile)
{
    // paths, probed and AConvert.inputs share positions, which lets a failure name its input and
    // each item take its input's Folder.
    QStringList paths;
    for (const TConvertInput& input : AConvert.inputs)
        paths << input.Path;
    const bool split = AConvert.splitEmbedded;
    // Probing runs up to AConvert.jobs files at once; the split flag is captured by value for the
    // probing threads.
    const auto probed = ProbeInParallel<std::vector<TProbedFile>>(paths, AConvert.jobs,
        [split](const QString& APath) { return ProbeListEntries(APath, ProbeMediaFile, split); });
    int refused = 0;
    for (size_t i = 0; i < probed.size(); ++i) {
        // One path may give several entries, such as the tracks of a sheet when splitting; each is
        // listed or refused on its own.
        for (const TProbedFile& entry : probed[i]) {
            if (!entry.Loaded) {
                ++refused;
                printFailure(paths[static_cast<qsizetype>(i)], entry.ErrorText);
                continue;
            }
            // Add returns the new item's position, through which its volume and folder are set.
            TAudioFile& item = AList[static_cast<size_t>(AList.Add(entry, AProfile, false))];
            item.Volume = AConvert.volume;
            item.Folder = AConvert.inputs[i].Folder;
        }
    }
    std::fflush(stdout);
    return refused;
}

// The list position of the file that --tags-from names; -1 without one, or when
// that file could not be listed.
int tagsItem(const TConvertArgs& AConvert, const TMediaList& AList)
{
    if (AConvert.tagsFrom < 1)
        return -1;
    // The K-th command-line name is made absolute to compare with each item's Source; if that file
    // could not be listed, nothing matches and -1 is returned.
    const QString path = AbsoluteFileName(AConvert.files[AConvert.tagsFrom - 1]);
    for (int i = 0; i < AList.Count(); ++i)
        if (AList[static_cast<size_t>(i)].Source == path)
            return i;
    return -1;
}

// Runs the conversion; a stop signal stops it. Returns the run's summary.
TRunSummary convert(TConversionRun& ARun, const TCliHost& AHost)
{
    // Set only by RunFinished; the handlers capture locals by reference, which stay valid because
    // the loop is run and left inside this function.
    std::optional<TRunSummary> summary;
    QEventLoop loop;
    QObject::connect(&ARun, &TConversionRun::RunFinished, &loop, [&](const TRunSummary& ASummary) {
        summary = ASummary;
        loop.quit();
    });
    QObject::connect(&ARun, &TConversionRun::JobEnded, &loop,
        [&](int AItem, TJobOutcome AOutcome, const QString& AMessage) {
            AHost.ClearProgress();
            // A second phase's one job combines every file.
            const bool combined = AItem < 0;
            const QString source = combined ? QStringLiteral("%1 files").arg(ARun.Items().size())
                                            : ARun.Items()[static_cast<size_t>(AItem)].Source;
            const QString output = !combined  ? ARun.TargetOf(AItem)
                : ARun.Kind() == rkJoinSecond ? ARun.JoinOutputFile()
                                              : ARun.MixOutputFile();
            // A first phase's outputs are intermediate files, removed at the end.
            const bool firstPhase = ARun.Kind() == rkJoinFirst || ARun.Kind() == rkMixFirst;
            if (AOutcome == joConverted && firstPhase)
                std::printf("%s: %s\n", ARun.Kind() == rkJoinFirst ? "joined" : "mixed",
                    qPrintable(source));
            else if (AOutcome == joConverted)
                std::printf("done: %s -> %s\n", qPrintable(source), qPrintable(output));
            else if (AOutcome == joSkipped)
                std::printf("skipped: %s exists\n", qPrintable(output));
            else if (AOutcome == joFailed)
                printFailure(source, AMessage);
            else
                std::printf("stopped: %s\n", qPrintable(source));
            std::fflush(stdout);
        });
    QTimer watch;
    // While the loop runs, this timer checks every 50 ms for a caught signal and, while the run is
    // still running, asks it to stop.
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (interrupted() && ARun.Running())
            ARun.StopBtnClick();
    });
    watch.start(50);
    ARun.ConvertButtonClick();
    // A run that ends inside ConvertButtonClick has already set summary or stopped running, so the
    // loop is entered only while it is still going.
    if (!summary && ARun.Running())
        loop.exec();
    AHost.ClearProgress();
    // Without a RunFinished event the summary is empty, all counts zero.
    return summary.value_or(TRunSummary {});
}

} // namespace

int runConvert(const CommandArgs& args)
{
    TConvertArgs options;
    if (!parseArgs(args, options)) {
        printUsage(stderr);
        return exitUsage;
    }
    if (options.help) {
        printUsage(stdout);
        return 0;
    }
    // QCoreApplication keeps references to argc and argv, so they are locals that last as long as
    // app in this function.
    int argc = 1;
    char name[] = "quaverly-cli";
    char* argv[] = { name, nullptr };
    QCoreApplication app(argc, argv);
    TProfiles profiles;
    try {
        // The catalogue is loaded before --list-profiles is handled, so listing profiles needs it
        // too.
        profiles = LoadCatalogue(CatalogueFile());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quaverly-cli convert: %s\n", e.what());
        return 1;
    }
    if (options.listProfiles) {
        printProfiles(profiles);
        return 0;
    }
    // An unreadable --files-from list is treated as a usage error.
    if (!gatherInputs(options))
        return exitUsage;
    const int profile = findProfile(profiles, options.profile);
    // The chosen profile is changed in place in profiles, which TMediaList is then built from.
    if (profile < 0 || !configureProfile(profiles[static_cast<size_t>(profile)], options))
        return exitUsage;

    // The run's events come back to this thread through its event loop.
    TQtMainThreadDispatcher dispatcher;
    TFFEncoder encoder;
    if (!encoder.LoadAVLib({})) {
        std::fprintf(stderr, "quaverly-cli: %s\n", encoder.LastErrMsg().c_str());
        return 1;
    }
    const QString outdir = options.outdir.isEmpty() ? DefaultOutputFolder() : options.outdir;
    // Never somewhere else than asked: a folder that cannot be had is a usage error.
    if (!QFileInfo(outdir).isDir() && !QDir().mkpath(outdir)) {
        std::fprintf(stderr, "quaverly-cli convert: cannot use %s as the output folder: %s\n",
            qPrintable(outdir),
            QFileInfo::exists(outdir) ? "it is not a folder" : "it cannot be created");
        return exitUsage;
    }
    // From here on a signal stops the work instead of killing the process, so that no
    // temporary or intermediate file is left behind.
    TStopSignals stopSignals;
    TMediaList list(profiles);
    const int refused = listFiles(list, options, profile);
    RemoveStaleRuns();
    // The host gets the absolute output folder, so a relative --outdir is resolved against the
    // current folder once.
    TCliHost host(list, QFileInfo(outdir).absoluteFilePath(), options);
    // Only the first phase's flags can be true here; joinNow and mixNow start false.
    bool join = options.join, mix = options.mix.has_value(), joinNow = false, mixNow = false;
    TConversionRun run(encoder, host, TPhaseFlags { join, mix, joinNow, mixNow });
    TJoinMixPhases phases(run, [](const QString& ALine) {
        GetLogger().Log(nullptr, llInfo, ALine.toUtf8().toStdString());
    });
    // The mix type defaults to break for a join, where it is not given; every item is combined
    // under one title and the tags source chosen.
    if (join || mix) {
        phases.SetMixType(options.mix.value_or(mtBreak));
        CombineItems(list, join ? JoinedTitle : MixedTitle);
        // The K-th file given, counted among those that could be listed.
        const int marked = tagsItem(options, list);
        (join ? list.JoinTagsIndex : list.MixTagsIndex) = marked;
    }
    // A join or a mix combines every file given or none.
    if ((join || mix) && refused > 0) {
        std::printf("0 converted, %d failed\n", refused);
        std::fflush(stdout);
        std::fprintf(stderr, "quaverly-cli convert: nothing was %s: %s\n",
            join ? "joined" : "mixed",
            refused == 1 ? "a file could not be read" : "files could not be read");
        return 1;
    }
    // No run starts when nothing could be listed or a signal came while probing; the summary then
    // stays zero.
    const TRunSummary summary = list.empty() || interrupted() ? TRunSummary {} : convert(run, host);

    // Files refused while listing count as failed together with those that failed in the run.
    std::printf("%d converted, %d failed", summary.Converted, summary.Failed + refused);
    if (summary.Skipped > 0)
        std::printf(", %d skipped", summary.Skipped);
    if (summary.Stopped)
        std::printf(", stopped");
    std::printf("\n");
    // A caught signal decides the exit status even when every file was done.
    if (interrupted())
        return TStopSignals::ExitStatus();
    // Also 1 when nothing was converted or skipped, such as a folder holding no media files.
    return summary.Failed + refused > 0 || summary.Converted + summary.Skipped == 0 ? 1 : 0;
}
