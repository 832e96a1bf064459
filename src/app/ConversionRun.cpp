// Starting a run: the output folder, the jobs with their option strings and names,
// pause, resume and stop.
#include "app/ConversionRun.h"

#include "app/EventsLog.h"
#include "app/LocalFileName.h"
#include "app/OutputNames.h"
#include "app/RunFolders.h"
#include "engine/EncoderSampleFormat.h"

#include <QDir>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <utility>

namespace {

const TProfile& NoProfile()
{
    static const TProfile profile;
    return profile;
}

std::string Utf8(const QString& AText)
{
    return AText.toUtf8().toStdString();
}

// The PCM codec of an intermediate file that keeps a source's samples as the profile's
// encoder takes them in a plain conversion, so that the combined file gets the audio a plain
// conversion gives. A source whose format is not known yet is kept in float.
QString IntermediateCodecFor(AVSampleFormat ASource, const TProfile& AProfile)
{
    const AVSampleFormat format = ASource == AV_SAMPLE_FMT_NONE
        ? AV_SAMPLE_FMT_FLT
        : av_get_packed_sample_fmt(EncoderSampleFormat(
            avcodec_find_encoder_by_name(Utf8(AProfile.AudioCodecName).c_str()), ASource));
    return QString::fromLatin1(avcodec_get_name(av_get_pcm_codec(format, 0)));
}

} // namespace

bool IsSecondPhase(TRunKind AKind)
{
    return AKind == rkJoinSecond || AKind == rkMixSecond;
}

TRunKind RunKindOf(bool AJoinAllMusic, bool AMixAllMusic, bool AJoinConvertedFilesNow, bool AMixNow)
{
    if (AMixNow)
        return rkMixSecond;
    if (AJoinAllMusic)
        return AJoinConvertedFilesNow ? rkJoinSecond : rkJoinFirst;
    return AMixAllMusic ? rkMixFirst : rkPlain;
}

int VolumeNumber(int APercent)
{
    // The default rounding mode rounds halves to the even neighbour.
    return static_cast<int>(std::nearbyint(APercent * 256.0 / 100.0));
}

TConversionRun::TConversionRun(
    TFFEncoder& AEncoder, TRunHost& AHost, TPhaseFlags AFlags, QObject* AParent)
    : QObject(AParent)
    , FEncoder(AEncoder)
    , FHost(AHost)
    , FFlags(AFlags)
{
    FEncoder.OnProgress
        = [this](TCustomEncoder*, const TProgressInfo* AInfo) { FFEncoderProgress(*AInfo); };
    FEncoder.OnTerminate
        = [this](TCustomEncoder*, const TTerminateInfo& AInfo) { FFEncoderTerminate(AInfo); };
}

TConversionRun::~TConversionRun()
{
    // The jobs' last events find the run ended and change nothing.
    FRunning = false;
    FEncoder.Stop(true);
    FEncoder.OnProgress = nullptr;
    FEncoder.OnTerminate = nullptr;
}

void TConversionRun::SetPhaseSetUp(TRunKind AKind, TPhaseSetUp ASetUp)
{
    FSetUps[AKind] = std::move(ASetUp);
}

const TProfile& TConversionRun::ProfileOf(int AItem) const
{
    const int index = FItems[static_cast<size_t>(AItem)].ProfileInd;
    return index >= 0 && static_cast<size_t>(index) < FProfiles.size()
        ? FProfiles[static_cast<size_t>(index)]
        : NoProfile();
}

QString TConversionRun::IntermediateFile(int AItem) const
{
    const QString name
        = QStringLiteral("mus") + QString::number(AItem + 1) + QStringLiteral(".wav");
    return FIntermediateFolder ? FIntermediateFolder->filePath(name) : QString();
}

void TConversionRun::AppendOutputOption(int AItem, const QString& APiece)
{
    std::string& options = OutputOptionsList[static_cast<size_t>(AItem)].Options;
    options += ' ';
    options += Utf8(APiece);
}

void TConversionRun::AppendAudioOptions(int AItem, const QString& ACodec, const TProfile& AProfile,
    const QString& ABitRate, int AVolumePercent, std::optional<int64_t> ALength)
{
    AppendOutputOption(AItem, QStringLiteral("-c:a ") + ACodec);
    AppendOutputOption(AItem, QStringLiteral("-ac ") + AProfile.Channel);
    AppendOutputOption(AItem, QStringLiteral("-ar ") + AProfile.SampleRate);
    if (!ABitRate.isEmpty())
        AppendOutputOption(AItem, QStringLiteral("-b:a ") + ABitRate);
    int volume = VolumeNumber(AVolumePercent);
    if (FLoudnessPass == lpApply)
        volume = FLoudness.NormalizedVolume(AItem, volume);
    AppendOutputOption(AItem, QStringLiteral("-vol ") + QString::number(volume));
    if (ALength)
        AppendOutputOption(AItem, QStringLiteral("-t_microsecond ") + QString::number(*ALength));
}

void TConversionRun::AppendProfileOptions(
    int AItem, const TProfile& AProfile, int AVolumePercent, std::optional<int64_t> ALength)
{
    AppendAudioOptions(
        AItem, AProfile.AudioCodecName, AProfile, AProfile.AudioBitRate, AVolumePercent, ALength);
    // The catalogue's extra parameters keep pictures, subtitles and data out of audio
    // files ("-vn -sn -dn").
    if (const QString extra = AProfile.ExtraParam.trimmed(); !extra.isEmpty())
        AppendOutputOption(AItem, extra);
}

void TConversionRun::AppendIntermediateOptions(int AItem, AVSampleFormat ASource,
    const TProfile& AProfile, int AVolumePercent, std::optional<int64_t> ALength)
{
    AppendAudioOptions(AItem, IntermediateCodecFor(ASource, AProfile), AProfile, QString(),
        AVolumePercent, ALength);
    AppendOutputOption(AItem, QStringLiteral("-vn -sn -dn"));
}

void TConversionRun::AppendMeasureOptions(
    int AItem, const TProfile& AProfile, int AVolumePercent, std::optional<int64_t> ALength)
{
    AppendAudioOptions(
        AItem, QStringLiteral("pcm_f32le"), AProfile, QString(), AVolumePercent, ALength);
    AppendOutputOption(AItem, QStringLiteral("-vn -sn -dn -f null"));
}

void TConversionRun::ConvertButtonClick()
{
    if (FRunning) {
        // Also offered by the menu while a run goes: only a paused run is affected.
        if (FEncoder.Paused())
            Resume();
        return;
    }
    // The end of a first phase comes here for the second, with its run under way.
    const bool nextPhase = std::exchange(FUnderWay, true);
    if (!CanStart()) {
        if (nextPhase)
            Finish();
        else
            FUnderWay = false;
        return;
    }
    FHost.StopPreview();
    BeginPhase(RunKindOf(
        FFlags.JoinAllMusic, FFlags.MixAllMusic, FFlags.JoinConvertedFilesNow, FFlags.MixNow));
    if (IsSecondPhase(FKind) ? !SetUpSecondPhase() : !SetUpItemJobs()) {
        Finish();
        return;
    }
    if (FEncoder.TasksCount() == 0) {
        FinishWithoutJobs();
        return;
    }
    StartPhase(FKind == rkMixSecond ? 95 : 0);
}

bool TConversionRun::CanStart()
{
    const TAudioFiles& items = FHost.AudioFiles();
    if (items.empty())
        return false;
    const int limit = FHost.Options().MaxJoinedFiles;
    if (FFlags.JoinAllMusic && limit > 0 && items.size() > static_cast<size_t>(limit)) {
        FHost.ShowWarning(QStringLiteral("Cannot merge more than 20 files."));
        return false;
    }
    return ChooseOutputFolder();
}

bool TConversionRun::ChooseOutputFolder()
{
    FOutputFolder = FHost.OutputFolderText();
    FTempFolder = FHost.TempFolder();
    if (QFileInfo(FOutputFolder).isDir())
        return true;
    FHost.ShowWarning(
        QStringLiteral("Output folder does not exit. Converting to \"%1\".").arg(FTempFolder));
    if (!QFileInfo(FTempFolder).isDir() && !QDir().mkpath(FTempFolder)) {
        FHost.ShowWarning(QStringLiteral(
            "Could not create temporary directory. Please choose another output folder."));
        return false;
    }
    FOutputFolder = FTempFolder;
    return true;
}

void TConversionRun::BeginPhase(TRunKind AKind)
{
    FKind = AKind;
    const TRunOptions options = FHost.Options();
    // A second phase, and the conversion after measuring, belong to the run that began.
    if (!IsSecondPhase(AKind) && FLoudnessPass != lpApply) {
        FFailed = 0;
        FSkipped = 0;
        FStopped = false;
        FIntermediateFolder.reset();
        FLoudnessPass = options.NormalizeLoudness ? lpMeasure : lpNone;
        FNormalizeTarget = options.NormalizeLoudness.value_or(0.0);
    }
    FItems = FHost.AudioFiles();
    FProfiles = FHost.Profiles();
    if (FLoudnessPass == lpMeasure)
        FUnmeasured.assign(FItems.size(), false);
    FEncoder.ClearTasks();
    InputOptionsList.assign(FItems.size(), TInputOptions {});
    OutputOptionsList.assign(FItems.size(), TOutputOptions {});
    // Tags: intermediate files are not measured; a second phase's one output is. A
    // normalised run measures in its first pass and tags nothing.
    const TReplayGainMode tags = options.NormalizeLoudness ? rgOff : options.ReplayGain;
    const bool measured = FLoudnessPass == lpMeasure
        || (tags != rgOff && !FItems.empty() && (AKind == rkPlain || IsSecondPhase(AKind)));
    FLoudness.BeginPhase(
        tags, measured, IsSecondPhase(AKind) ? TAudioFiles { FItems.front() } : FItems);
    for (size_t k = 0; k < OutputOptionsList.size(); ++k)
        OutputOptionsList[k].LoudnessMeter = FLoudness.Meter(static_cast<int>(k));
    FTaskItems.clear();
    FTargets.clear();
    FSkips.clear();
    FCombinedOutput.clear();
    FShares.clear();
    FOutcomes.clear();
    FEnded.clear();
    FTagWrites.clear();
    FSetUpReported = false;
    if (IsSecondPhase(AKind) && !FItems.empty())
        NameCombinedOutput();
}

void TConversionRun::NameCombinedOutput()
{
    const int item = FKind == rkJoinSecond ? static_cast<int>(FItems.size()) - 1 : 0;
    TOutputNaming naming = FHost.Options().Naming;
    naming.KeepStructure = false;
    // One file made of many is never skipped: it is new work.
    TTakenNames taken(FItems, naming.IfExists == ieSkip ? ieNumber : naming.IfExists);
    TAudioFile combined = FItems[static_cast<size_t>(item)];
    combined.Renamed = true;
    FCombinedOutput
        = taken.Claim(FOutputFolder, OutputNameOf(combined, naming), ProfileOf(item).FormatExt)
              .File;
}

bool TConversionRun::MakeIntermediateFolder()
{
    QDir().mkpath(FTempFolder);
    FIntermediateFolder = NewRunFolder(FTempFolder);
    if (FIntermediateFolder->isValid())
        return true;
    FSetUpError
        = QStringLiteral("Cannot create a folder for the intermediate files in \"%1\": %2")
              .arg(QDir::toNativeSeparators(FTempFolder), FIntermediateFolder->errorString());
    FIntermediateFolder.reset();
    EventsLog().AddTimed(QStringLiteral("-> ") + FSetUpError);
    FHost.ShowReport(FSetUpError, QStringLiteral("CLM_SetOutputFile"));
    return false;
}

bool TConversionRun::SetUpItemJobs()
{
    if (FKind != rkPlain && !MakeIntermediateFolder())
        return false;
    AssignTargets();
    for (int k = 0; k < static_cast<int>(FItems.size()); ++k) {
        if (FSkips[static_cast<size_t>(k)]) {
            // Told once: by the measuring pass of a normalised run.
            if (FLoudnessPass != lpApply)
                SkipItem(k);
            continue;
        }
        if (FLoudnessPass == lpApply && FUnmeasured[static_cast<size_t>(k)])
            continue;
        if (SetUpItemJob(k))
            continue;
        // An item of a join or a mix cannot be left out of the combined file.
        if (FKind != rkPlain)
            return false;
        ++FFailed;
        emit JobEnded(k, joFailed, FSetUpError);
    }
    return true;
}

void TConversionRun::AssignTargets()
{
    const TOutputNaming naming = FHost.Options().Naming;
    const TNamePattern pattern(naming.Pattern);
    TTakenNames taken(FItems, naming.IfExists);
    for (int k = 0; k < static_cast<int>(FItems.size()); ++k) {
        const TAudioFile& item = FItems[static_cast<size_t>(k)];
        TClaimedName name { IntermediateFile(k) };
        if (FKind == rkPlain)
            name = taken.Claim(
                FOutputFolder, OutputNameOf(item, pattern, naming), ProfileOf(k).FormatExt);
        FSkips.push_back(name.Skip);
        QString target = std::move(name.File);
        FTargets.push_back(std::move(target));
    }
}

void TConversionRun::SkipItem(int AItem)
{
    ++FSkipped;
    const QString& target = FTargets[static_cast<size_t>(AItem)];
    EventsLog().AddTimed(
        QStringLiteral("-> skipped: %1 exists").arg(QDir::toNativeSeparators(target)));
    emit JobEnded(AItem, joSkipped, target);
}

bool TConversionRun::SetUpItemJob(int AItem)
{
    const TAudioFile& item = FItems[static_cast<size_t>(AItem)];
    TInputOptions& input = InputOptionsList[static_cast<size_t>(AItem)];
    TOutputOptions& output = OutputOptionsList[static_cast<size_t>(AItem)];
    input.FileName = FileNameBytes(item.Source);
    output.FileName = Utf8(FTargets[static_cast<size_t>(AItem)]);
    input.Options += " -ss_microsecond " + std::to_string(item.TimeStart);
    // The folders that the name pattern or the kept tree give the output.
    const QString folder = QFileInfo(FTargets[static_cast<size_t>(AItem)]).path();
    if (FLoudnessPass != lpMeasure && !QDir().mkpath(folder)) {
        ReportSetUpError(QStringLiteral("Cannot set output file: cannot create the folder \"%1\"")
                             .arg(QDir::toNativeSeparators(folder)),
            QStringLiteral("CLM_SetOutputFile"));
        return false;
    }
    const int task = FEncoder.AddTask(input.FileName, &input);
    if (task < 0) {
        SetUpFailed(QString(), QStringLiteral("CLM_FFAddTaskToMerged"));
        return false;
    }
    AppendItemOptions(AItem, task);
    if (FEncoder.SetOutput(task, output.FileName, &output) < 0) {
        SetUpFailed(
            QStringLiteral("Cannot set output file: "), QStringLiteral("CLM_SetOutputFile"));
        FEncoder.RemoveTask(task);
        return false;
    }
    FTaskItems.push_back(AItem);
    return true;
}

void TConversionRun::AppendItemOptions(int AItem, int ATask)
{
    const TAudioFile& item = FItems[static_cast<size_t>(AItem)];
    // A length the decoder could not tell gives no limit rather than a negative one.
    const int64_t length = item.TimeEnd - item.TimeStart;
    const auto limit = length > 0 ? std::optional<int64_t>(length) : std::nullopt;
    if (FLoudnessPass == lpMeasure) {
        AppendMeasureOptions(AItem, ProfileOf(AItem), item.Volume, limit);
    } else if (FKind == rkPlain) {
        AppendProfileOptions(AItem, ProfileOf(AItem), item.Volume, limit);
    } else {
        TFFDecoder* source = FEncoder.Decoders(ATask, 0);
        AppendIntermediateOptions(AItem,
            source ? source->FirstAudioStreamInfo().SampleFormat : AV_SAMPLE_FMT_NONE,
            ProfileOf(AItem), item.Volume, limit);
    }
    // A track takes the tags of its sheet, not the album file's, which may carry the
    // whole sheet and its chapters.
    if (item.IsAlbumTrack())
        AppendOutputOption(AItem, QStringLiteral("-map_metadata -1 -map_chapters -1"));
}

void TConversionRun::SetUpFailed(const QString& APrefix, const QString& AMark)
{
    ReportSetUpError(APrefix + QString::fromStdString(FEncoder.LastErrMsg()), AMark);
}

void TConversionRun::ReportSetUpError(const QString& AText, const QString& AMark)
{
    FSetUpError = AText;
    EventsLog().AddTimed(QStringLiteral("-> ") + FSetUpError);
    // One window per set-up: a folder that cannot be written fails every item alike,
    // and the events log lists them all.
    if (!std::exchange(FSetUpReported, true))
        FHost.ShowReport(FSetUpError, AMark);
}

bool TConversionRun::SetUpSecondPhase()
{
    const TPhaseSetUp& setUp = FSetUps[FKind];
    if (setUp && setUp(*this))
        return true;
    if (!setUp)
        EventsLog().AddTimed(QStringLiteral("-> The files cannot be combined by this program."));
    // The next "Convert" starts over with the first phase.
    ++FFailed;
    FFlags.JoinConvertedFilesNow = false;
    FFlags.MixNow = false;
    return false;
}

void TConversionRun::StartPhase(int AInitialProgress)
{
    EventsLog().AddTimed(FLoudnessPass == lpMeasure
            ? QStringLiteral("-> Measuring loudness before converting.")
            : QStringLiteral("-> Conversion is started."));
    if (const QString note = FLoudness.UnsupportedNote(PhaseOutputs()); !note.isEmpty())
        EventsLog().AddTimed(note);
    FHost.SetCommands(rcRunning);
    const size_t jobs = static_cast<size_t>(FEncoder.TasksCount());
    FShares.assign(jobs, 0.0);
    FOutcomes.assign(jobs, joStopped);
    FEnded.assign(jobs, false);
    FTagWrites.clear();
    FTagWrites.resize(jobs);
    FRunning = true;
    FHost.SetProgress(AInitialProgress);
    emit PhaseStarted(FKind);
    // A second phase is one job.
    FEncoder.Start(IsSecondPhase(FKind) ? 1 : FHost.Options().ParallelJobs);
}

void TConversionRun::PauseBtnClick()
{
    if (!FRunning || FEncoder.Paused())
        return;
    FEncoder.Pause();
    FHost.SetCommands(rcPaused);
    EventsLog().AddTimed(QStringLiteral("Conversion is paused."));
}

void TConversionRun::Resume()
{
    FHost.SetCommands(rcRunning);
    FEncoder.Resume();
}

void TConversionRun::StopBtnClick()
{
    StopRun(QStringLiteral("-> Conversion is stopped by user."));
}

void TConversionRun::Cancel()
{
    StopRun(QStringLiteral("-> Conversion cancelled by user"));
}

void TConversionRun::StopRun(const QString& ALine)
{
    if (!FRunning)
        return;
    FStopped = true;
    // Logged first: the jobs' ends and the end of the run arrive while Stop waits.
    EventsLog().AddTimed(ALine);
    FEncoder.Stop(true);
    if (FEncoder.Paused())
        FEncoder.Resume();
}
