#pragma once
// The second phases of a join and a mix, plugged into a conversion run: one job that
// joins every intermediate file end to end, or one job whose input is the mixer. When
// a join or a mix has ended, its mix decoders are closed; the run removes its
// intermediate files, so that no later run can combine them.

#include "app/ConversionRun.h"
#include "app/MediaList.h"
#include "app/Mixer.h"

#include <QObject>

// The titles "Join All" and "Mix All" give every item.
inline const QString JoinedTitle = QStringLiteral("Joined Music");
inline const QString MixedTitle = QStringLiteral("Mixed Music");

// Every item takes ATitle and the last item's profile, as joining and mixing want.
void CombineItems(TMediaList& AList, const QString& ATitle);
// Every item's title comes from its source file name again.
void RestoreTitles(TMediaList& AList);

class TJoinMixPhases : public QObject {
public:
    // Sets the run's second-phase set-ups; must not outlive the run. The set-ups' and
    // the mixer's lines (without a time stamp) go to ALog on the UI thread; by
    // default into the events log.
    explicit TJoinMixPhases(TConversionRun& ARun, TMixer::TLogLine ALog = {});
    // Stops the run's jobs first: a mix job reads from this mixer.
    ~TJoinMixPhases() override;

    // What the next mix does when its shorter input ends.
    void SetMixType(TMixType AValue) { FMixer.SetMixType(AValue); }
    TMixType MixType() const { return FMixer.MixType(); }

private:
    bool SetUpJoin(TConversionRun& ARun);
    bool SetUpMix(TConversionRun& ARun);
    void RunFinished();

    TConversionRun& FRun;
    TMixer::TLogLine FLog;
    TMixer FMixer;
};
