#pragma once
// A conversion run: the media list converted by the encoder, one job per item or, for
// a join or a mix, a first phase into intermediate files and a second phase that
// combines them. The window and the command line drive the same run through a host.
//
// Everything here runs on the user-interface thread: the encoder raises its progress
// and termination events there.

#include "app/AudioFile.h"
#include "app/Profile.h"
#include "app/RunHost.h"
#include "app/RunLoudness.h"
#include "engine/FFEncoder.h"
#include "engine/JobOptions.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

// The five kinds of run. The kind is decided by the join and mix flags when a run
// starts and is kept until it ends.
enum TRunKind { rkPlain, rkJoinFirst, rkJoinSecond, rkMixFirst, rkMixSecond };

TRunKind RunKindOf(
    bool AJoinAllMusic, bool AMixAllMusic, bool AJoinConvertedFilesNow, bool AMixNow);
bool IsSecondPhase(TRunKind AKind);

// The join and mix flags of whoever owns the run (the main window keeps them). A run
// reads them when it starts and ends; it sets a phase flag at the end of a first phase
// and clears the phase flags at the end of a last phase and on a job error.
struct TPhaseFlags {
    bool& JoinAllMusic;
    bool& MixAllMusic;
    bool& JoinConvertedFilesNow;
    bool& MixNow;
};

// The "-vol" number for a volume percentage: V × 256 / 100 to the nearest integer,
// halves to the even neighbour; 256 leaves the volume unchanged.
int VolumeNumber(int APercent);

// The share of a phase done, in per cent, from each job's share done (0..1): every job
// fills an equal part, so jobs running side by side add up. One job after another
// gives 100 / n × (current / total) + 100 / n × index.
int RunProgress(const std::vector<double>& AShares);

// Normalising converts in two passes: one that only measures each item's loudness,
// then the conversion with each item's gain.
enum TLoudnessPass { lpNone, lpMeasure, lpApply };

// How one job of a run ended; joSkipped for an item whose output existed and was kept
// (it had no job).
enum TJobOutcome { joConverted, joFailed, joStopped, joSkipped };

// What a whole run (both phases of a join or a mix) came to.
struct TRunSummary {
    int Converted = 0; // jobs of the last phase that finished
    int Failed = 0; // items and jobs that failed in any phase
    int Skipped = 0; // items whose output existed and was kept
    bool Stopped = false;
    QString OutputFolder;
};

class TConversionRun : public QObject {
    Q_OBJECT

public:
    // The run takes over the encoder's progress and termination events.
    TConversionRun(
        TFFEncoder& AEncoder, TRunHost& AHost, TPhaseFlags AFlags, QObject* AParent = nullptr);
    ~TConversionRun() override;

    // "Convert": starts a run, or resumes a paused one.
    void ConvertButtonClick();
    // "Pause" and "Stop". Stop waits until every job has ended.
    void PauseBtnClick();
    void StopBtnClick();
    // The conversion window's Cancel: a stop, logged as a cancellation.
    void Cancel();

    // A phase is running, paused or not.
    bool Running() const { return FRunning; }
    // From "Convert" until the run has finished, between the phases of a join or a mix
    // too: the list the run was built from must keep its items meanwhile.
    bool UnderWay() const { return FUnderWay; }
    bool Paused() const { return FRunning && FEncoder.Paused(); }
    TRunKind Kind() const { return FKind; }

    // The second phases are set up by whoever offers joining and mixing. A set-up adds
    // its job to Encoder() with the option lists below and returns true to start it;
    // false leaves the run idle (the set-up has reported why). Without a set-up for a
    // second phase that phase does not run.
    using TPhaseSetUp = std::function<bool(TConversionRun& ARun)>;
    void SetPhaseSetUp(TRunKind AKind, TPhaseSetUp ASetUp);

    // For the set-ups: the run's copy of the list and catalogue, taken when the phase
    // started, and the folders it writes to.
    const TAudioFiles& Items() const { return FItems; }
    const TProfile& ProfileOf(int AItem) const;
    const QString& OutputFolder() const { return FOutputFolder; }
    const QString& TempFolder() const { return FTempFolder; }
    // Item k's intermediate file: "mus" + (k + 1) + ".wav" in a folder of this run's
    // own inside the temporary folder, so that runs going on at the same time (the
    // window and the command line) never read each other's. The first phase of a join
    // or a mix writes lossless PCM, so that the combined file is encoded only once and
    // joined items meet without an encoder's padding between them.
    QString IntermediateFile(int AItem) const;
    // The combined outputs: the last item's title and profile for a join, the first
    // item's for a mix. Never a source file of the list, nor, unless the user chose to
    // replace, a file already there. Named when the second phase begins.
    const QString& JoinOutputFile() const { return FCombinedOutput; }
    const QString& MixOutputFile() const { return FCombinedOutput; }
    // Item k's output in a plain run (the kept file of a skipped item), its
    // intermediate file in a first phase.
    const QString& TargetOf(int AItem) const { return FTargets[static_cast<size_t>(AItem)]; }
    TFFEncoder& Encoder() { return FEncoder; }
    TRunHost& Host() { return FHost; }

    // One element per item, rebuilt when a phase starts and emptied when it ends.
    std::vector<TInputOptions> InputOptionsList;
    std::vector<TOutputOptions> OutputOptionsList;
    // Appends " " + APiece to the output options of element k.
    void AppendOutputOption(int AItem, const QString& APiece);
    // "-c:a", "-ac", "-ar", "-b:a" of the profile and "-vol" N; then "-t_microsecond"
    // with ALength when given; then the profile's extra parameters.
    void AppendProfileOptions(
        int AItem, const TProfile& AProfile, int AVolumePercent, std::optional<int64_t> ALength);
    // The first phase's options for an intermediate file: PCM at the profile's "-ac" and
    // "-ar" that keeps a source in sample format ASource as the profile's encoder takes
    // it, "-vol" N and "-t_microsecond" ALength when given.
    void AppendIntermediateOptions(int AItem, AVSampleFormat ASource, const TProfile& AProfile,
        int AVolumePercent, std::optional<int64_t> ALength);
    // The measuring pass's options: the same audio as the conversion, decoded and
    // resampled to floating-point PCM that no file receives.
    void AppendMeasureOptions(
        int AItem, const TProfile& AProfile, int AVolumePercent, std::optional<int64_t> ALength);
    // A set-up step failed: APrefix + the encoder's last error is logged, and shown with
    // AMark unless this set-up has shown one already.
    void SetUpFailed(const QString& APrefix, const QString& AMark);
    // A set-up step failed with AText: logged, and shown as SetUpFailed shows it.
    void ReportSetUpError(const QString& AText, const QString& AMark);

signals:
    // A phase's jobs were started.
    void PhaseStarted(TRunKind AKind);
    // Share of the phase done and share of the followed job done, in per cent; AItem
    // is that job's item, -1 for a second phase's job. The followed job is the oldest
    // one still running, so that parallel jobs do not take turns on one gauge.
    void Progress(int AWhole, int ACurrent, int AItem);
    void JobEnded(int AItem, TJobOutcome AOutcome, const QString& AMessage);
    // The run is over (after the second phase of a join or a mix).
    void RunFinished(const TRunSummary& ASummary);

private:
    void FFEncoderProgress(const TProgressInfo& AInfo);
    void FFEncoderTerminate(const TTerminateInfo& AInfo);
    // "-c:a" ACodec, the profile's "-ac" and "-ar", "-b:a" ABitRate unless empty, "-vol"
    // N and "-t_microsecond" ALength when given.
    void AppendAudioOptions(int AItem, const QString& ACodec, const TProfile& AProfile,
        const QString& ABitRate, int AVolumePercent, std::optional<int64_t> ALength);
    void ShowProgress(int ATask);
    // The oldest job that has not ended; AReporting when every job has.
    int FollowedTask(int AReporting) const;
    void JobTerminated(const TTerminateInfo& AInfo);
    void EndOfRun();
    // The measuring pass has ended: the conversion with the gains follows, unless the
    // run was stopped or a combined file lost an item.
    void EndOfMeasuring();
    void WriteRunTags();
    void WriteCombinedTags(const QString& AFile, int AItem);
    // The files this phase's jobs write: the items' targets, or the combined output.
    std::vector<QString> PhaseOutputs() const;
    void StartTagWrite(int ATask);
    void LogOutcome(bool ASucceeded, const TRunOptions& AOptions);
    void ShutDownComputer();
    void FinishWithoutJobs();
    // The run is idle again: the phase flags are cleared and RunFinished is raised.
    void Finish();

    // The list can be converted: not empty, not too long to join, an output folder.
    bool CanStart();
    bool ChooseOutputFolder();
    void BeginPhase(TRunKind AKind);
    void AssignTargets();
    void NameCombinedOutput();
    void SkipItem(int AItem);
    bool MakeIntermediateFolder();
    bool SetUpItemJobs();
    bool SetUpItemJob(int AItem);
    // Item k's output options for the pass and kind of run, once its job ATask has
    // opened the source.
    void AppendItemOptions(int AItem, int ATask);
    bool SetUpSecondPhase();
    void StartPhase(int AInitialProgress);
    void Resume();
    void StopRun(const QString& ALine);
    int ItemOfTask(int ATask) const;
    // The source of a job's item; the combined file for a second phase's job.
    QString FileOfTask(int ATask) const;

    TFFEncoder& FEncoder;
    TRunHost& FHost;
    TPhaseFlags FFlags;
    std::array<TPhaseSetUp, 5> FSetUps;

    TRunKind FKind = rkPlain;
    bool FRunning = false;
    bool FUnderWay = false;
    TAudioFiles FItems;
    TProfiles FProfiles;
    QString FOutputFolder;
    QString FTempFolder;
    // Holds the intermediate files of a join or a mix from its first phase to the end
    // of the run, which removes it with them.
    std::unique_ptr<QTemporaryDir> FIntermediateFolder;
    // Item k's output in a plain run (distinct within the run), its intermediate file
    // in a first phase.
    std::vector<QString> FTargets;
    // Items whose output exists and is kept.
    std::vector<bool> FSkips;
    QString FCombinedOutput;
    // Meters on the outputs and the ReplayGain values they give.
    TRunLoudness FLoudness;
    TLoudnessPass FLoudnessPass = lpNone;
    double FNormalizeTarget = 0; // LUFS, taken when the measuring pass starts
    // Items whose measuring failed; the conversion pass leaves them out.
    std::vector<bool> FUnmeasured;
    // The item of each job; empty for a second phase.
    std::vector<int> FTaskItems;
    // Share of each job done, 0..1.
    std::vector<double> FShares;
    // How each job ended; joStopped until it ends.
    std::vector<TJobOutcome> FOutcomes;
    std::vector<bool> FEnded;
    // Tags of a plain run's converted outputs, written on workers while other jobs go on;
    // the end of the run waits for them. Empty where the end of the run writes them.
    std::vector<std::future<void>> FTagWrites;
    // The first failure of a set-up is shown in a window; later ones are logged.
    bool FSetUpReported = false;
    QString FSetUpError;
    // Over both phases of a run.
    int FFailed = 0;
    int FSkipped = 0;
    bool FStopped = false;
};
