#pragma once
// The second phases of a join and a mix, plugged into a conversion run: one job that
// joins every intermediate file end to end, or one job whose input is the mixer. When
// a join or a mix has ended, its intermediate files and mix decoders are let go, so
// that no later run can combine them.

#include "app/ConversionRun.h"
#include "app/Mixer.h"

#include <QObject>

class TJoinMixPhases : public QObject {
public:
    // Sets the run's second-phase set-ups; lives as long as the run.
    explicit TJoinMixPhases(TConversionRun& ARun);

    // What the next mix does when its shorter input ends.
    void SetMixType(TMixType AValue) { FMixer.SetMixType(AValue); }
    TMixType MixType() const { return FMixer.MixType(); }

private:
    bool SetUpJoin(TConversionRun& ARun);
    bool SetUpMix(TConversionRun& ARun);
    void RunFinished();

    TConversionRun& FRun;
    TMixer FMixer;
};
