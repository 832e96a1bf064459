// The encoder's reports during a run: progress, the end of each job and the end of the
// run with its tags, its next phase and its closing actions.
#include "app/ConversionRun.h"

#include "app/EventsLog.h"
#include "app/OutputTags.h"
#include "app/PowerOff.h"
#include "app/UrlOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <numeric>

int RunProgress(const std::vector<double>& AShares)
{
    if (AShares.empty())
        return 0;
    const double done = std::accumulate(AShares.begin(), AShares.end(), 0.0);
    return static_cast<int>(std::nearbyint(100.0 / static_cast<double>(AShares.size()) * done));
}

void TConversionRun::FFEncoderTerminate(const TTerminateInfo& AInfo)
{
    if (!FRunning)
        return;
    if (AInfo.TaskIndex < 0)
        EndOfRun();
    else if (static_cast<size_t>(AInfo.TaskIndex) < FOutcomes.size())
        JobTerminated(AInfo);
}

int TConversionRun::ItemOfTask(int ATask) const
{
    return static_cast<size_t>(ATask) < FTaskItems.size() ? FTaskItems[static_cast<size_t>(ATask)]
                                                          : -1;
}

void TConversionRun::FFEncoderProgress(const TProgressInfo& AInfo)
{
    // The mix shows a fixed 95 until it ends.
    if (!FRunning || FKind == rkMixSecond || AInfo.TotalDuration <= 0
        || static_cast<size_t>(AInfo.TaskIndex) >= FShares.size())
        return;
    double& share = FShares[static_cast<size_t>(AInfo.TaskIndex)];
    share = std::clamp(static_cast<double>(AInfo.CurrentDuration) / AInfo.TotalDuration, 0.0, 1.0);
    ShowProgress(AInfo.TaskIndex);
}

void TConversionRun::ShowProgress(int ATask)
{
    // A normalising run shows its measuring in the first half, its conversion in the second.
    int whole = RunProgress(FShares);
    if (FLoudnessPass != lpNone)
        whole = (FLoudnessPass == lpApply ? 50 : 0) + whole / 2;
    const int followed = FollowedTask(ATask);
    const int current
        = static_cast<int>(std::nearbyint(100.0 * FShares[static_cast<size_t>(followed)]));
    FHost.SetProgress(whole);
    emit Progress(whole, current, ItemOfTask(followed));
}

int TConversionRun::FollowedTask(int AReporting) const
{
    // Jobs start in list order, so the first that has not ended is running (or next).
    const auto first = std::find(FEnded.begin(), FEnded.end(), false);
    return first == FEnded.end() ? AReporting : static_cast<int>(first - FEnded.begin());
}

void TConversionRun::JobTerminated(const TTerminateInfo& AInfo)
{
    const int task = AInfo.TaskIndex;
    const TJobOutcome outcome = AInfo.Exception ? joFailed
        : AInfo.Finished                        ? joConverted
                                                : joStopped;
    const QString message = QString::fromStdString(AInfo.ExceptionMsg);
    FOutcomes[static_cast<size_t>(task)] = outcome;
    FEnded[static_cast<size_t>(task)] = true;
    const bool measuring = FLoudnessPass == lpMeasure;
    // A failed job counts as done: the bar shows how much of the run is behind it.
    if (outcome != joStopped && FKind != rkMixSecond) {
        FShares[static_cast<size_t>(task)] = 1.0;
        ShowProgress(task);
    }
    if (measuring && outcome == joFailed)
        FUnmeasured[static_cast<size_t>(ItemOfTask(task))] = true;
    // Only a failure of measuring is an item's end; a measured item goes on.
    if (!measuring || outcome == joFailed)
        emit JobEnded(ItemOfTask(task), outcome, message);
    if (outcome == joConverted && FKind == rkPlain && !measuring)
        StartTagWrite(task);
    if (outcome != joFailed)
        return;
    // The run goes on with its other jobs; their commands stay as they are until the
    // end of the run.
    ++FFailed;
    FFlags.JoinConvertedFilesNow = false;
    FFlags.MixNow = false;
    // Named, so that two failures with the library's same text can be told apart.
    const QString text = QStringLiteral("Conversion terminated with error: %1: %2")
                             .arg(QDir::toNativeSeparators(FileOfTask(task)), message);
    EventsLog().AddTimed(QStringLiteral("-> ") + text);
    FHost.ShowReport(text, QStringLiteral("CLM_Terminate"));
}

QString TConversionRun::FileOfTask(int ATask) const
{
    const int item = ItemOfTask(ATask);
    if (item >= 0)
        return FItems[static_cast<size_t>(item)].Source;
    return FKind == rkJoinSecond ? JoinOutputFile() : MixOutputFile();
}

void TConversionRun::EndOfRun()
{
    FRunning = false;
    InputOptionsList.clear();
    OutputOptionsList.clear();
    if (FLoudnessPass == lpMeasure) {
        EndOfMeasuring();
        return;
    }
    FLoudnessPass = lpNone;
    WriteRunTags();
    const TRunOptions options = FHost.Options();
    // A stopped first phase, or one with a file that failed, combines nothing: the
    // combined file either holds every file or is not written.
    const bool firstPhase = FKind == rkJoinFirst || FKind == rkMixFirst;
    const bool clean = FFailed == 0 && !FStopped;
    const bool combineNext = firstPhase && clean;
    const bool succeeded = !firstPhase && clean;
    if (!combineNext)
        LogOutcome(succeeded, options);
    // The mix's second phase shows a fixed 95 from its start.
    if (!combineNext || FKind != rkMixFirst)
        FHost.SetProgress(0);
    FHost.SetCommands(rcIdle);
    if (combineNext) {
        (FKind == rkJoinFirst ? FFlags.JoinConvertedFilesNow : FFlags.MixNow) = true;
        ConvertButtonClick();
        return;
    }
    if (succeeded && options.OpenOutputFolder && !options.ShutDownComputer)
        OpenUrl(QUrl::fromLocalFile(FOutputFolder));
    Finish();
}

void TConversionRun::EndOfMeasuring()
{
    const bool combined = FKind != rkPlain;
    const bool anyLeft = std::count(FUnmeasured.begin(), FUnmeasured.end(), false) > 0;
    if (FStopped || (combined && FFailed > 0) || !anyLeft) {
        FLoudnessPass = lpNone;
        LogOutcome(false, FHost.Options());
        FHost.SetProgress(0);
        FHost.SetCommands(rcIdle);
        Finish();
        return;
    }
    FLoudness.TakeNormalizeGains(FNormalizeTarget);
    FLoudnessPass = lpApply;
    FHost.SetCommands(rcIdle);
    ConvertButtonClick();
}

void TConversionRun::WriteRunTags()
{
    if (FKind == rkMixSecond && FFlags.MixNow)
        WriteCombinedTags(MixOutputFile(), FHost.MixTagsIndex());
    if (FKind == rkJoinSecond && FFlags.JoinConvertedFilesNow)
        WriteCombinedTags(JoinOutputFile(), FHost.JoinTagsIndex());
    if (FKind != rkPlain)
        return;
    // Only files this run wrote: a failed or stopped job leaves any older file of its
    // name alone.
    std::vector<bool> converted(FItems.size(), false);
    for (size_t task = 0; task < FOutcomes.size(); ++task) {
        const int item = FTaskItems[task];
        converted[static_cast<size_t>(item)] = FOutcomes[task] == joConverted;
        if (FTagWrites[task].valid())
            FTagWrites[task].get();
        else if (FOutcomes[task] == joConverted)
            WriteOutputTags(FTargets[static_cast<size_t>(item)], FItems[static_cast<size_t>(item)]);
    }
    FLoudness.WriteAlbums(FTargets, converted);
}

// The combined output of a join or a mix is one track, and in album mode an album of
// its own.
void TConversionRun::WriteCombinedTags(const QString& AFile, int AItem)
{
    if (AItem >= 0 && static_cast<size_t>(AItem) < FItems.size())
        WriteOutputTags(AFile, FItems[static_cast<size_t>(AItem)]);
    const bool converted = !FOutcomes.empty() && FOutcomes.front() == joConverted;
    if (converted)
        FLoudness.TrackWriter(AFile, 0)();
    FLoudness.WriteAlbums({ AFile }, { converted });
}

std::vector<QString> TConversionRun::PhaseOutputs() const
{
    if (FKind == rkJoinSecond)
        return { JoinOutputFile() };
    if (FKind == rkMixSecond)
        return { MixOutputFile() };
    return FTargets;
}

// A converted output takes its tags at once on a worker, so that the last job's tags
// are all the end of the run still waits for.
void TConversionRun::StartTagWrite(int ATask)
{
    const size_t item = static_cast<size_t>(FTaskItems[static_cast<size_t>(ATask)]);
    FTagWrites[static_cast<size_t>(ATask)] = std::async(std::launch::async,
        [file = FTargets[item], source = FItems[item],
            gains = FLoudness.TrackWriter(FTargets[item], static_cast<int>(item))] {
            WriteOutputTags(file, source);
            gains();
        });
}

void TConversionRun::LogOutcome(bool ASucceeded, const TRunOptions& AOptions)
{
    if (ASucceeded) {
        if (!AOptions.ShutDownComputer) {
            EventsLog().AddTimed(QStringLiteral("-> Conversion successfully done."));
            return;
        }
        FHost.SaveSettings();
        ShutDownComputer();
        return;
    }
    if (FFailed > 0)
        EventsLog().AddTimed(
            QStringLiteral("-> Conversion finished with errors: %1 could not be converted.")
                .arg(FFailed == 1 ? QStringLiteral("1 file")
                                  : QStringLiteral("%1 files").arg(FFailed)));
    if (FStopped)
        EventsLog().AddTimed(QStringLiteral("-> Conversion ended before it was complete."));
}

void TConversionRun::ShutDownComputer()
{
    QString reason;
    if (!PowerOffComputer(reason))
        FHost.ShowReport(
            QStringLiteral("Error trying to shut down the computer"), QStringLiteral("CLM_Shut"));
}

void TConversionRun::FinishWithoutJobs()
{
    // Every output was there already: a run again over a converted library.
    LogOutcome(FFailed == 0 && FSkipped > 0, FHost.Options());
    Finish();
}

void TConversionRun::Finish()
{
    FUnderWay = false;
    FLoudnessPass = lpNone;
    FFlags.JoinConvertedFilesNow = false;
    FFlags.MixNow = false;
    // The intermediate files go once the run has been reported over, also after a
    // failure or a stop.
    const std::unique_ptr<QTemporaryDir> intermediates = std::move(FIntermediateFolder);
    TRunSummary summary;
    summary.Converted
        = static_cast<int>(std::count(FOutcomes.begin(), FOutcomes.end(), joConverted));
    summary.Failed = FFailed;
    summary.Skipped = FSkipped;
    summary.Stopped = FStopped;
    summary.OutputFolder = FOutputFolder;
    emit RunFinished(summary);
}
