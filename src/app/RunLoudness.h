#pragma once
// The loudness side of a conversion run: a meter on each output the run encodes, the
// ReplayGain values they give, and the albums those outputs form. User-interface
// thread only; a meter is read once its job has ended.

#include "app/AudioFile.h"
#include "app/RunOptions.h"
#include "media/LoudnessMeter.h"
#include "media/ReplayGainTags.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TRunLoudness {
public:
    // A phase with AOutputs outputs begins; each gets a meter when AMeasure is set, and
    // AItems (one per output) group them into albums in album mode.
    void BeginPhase(TReplayGainMode AMode, bool AMeasure, const TAudioFiles& AItems);
    // The meter of output k, null when nothing is measured.
    std::shared_ptr<TLoudnessMeter> Meter(int AOutput) const;
    // Whether the phase's outputs get ReplayGain values.
    bool Tagging() const { return FMode != rgOff && !FMeters.empty(); }

    // Output k's own values, for a job that has ended; none when nothing was measured
    // (no audio, or only silence). Album values are only written by WriteAlbums.
    TReplayGainValues TrackValues(int AOutput) const;
    // Writes output k's track values into AFile when called, on any thread; does
    // nothing when the phase is not tagged. Made once the output's job has ended.
    std::function<void()> TrackWriter(const QString& AFile, int AOutput) const;
    // In album mode, at the end of the run: each album whose outputs all converted
    // gets the album's gain and peak, from all of its audio together, in every one of
    // its outputs. An album cut short by a failure or a stop gets none.
    void WriteAlbums(const std::vector<QString>& AFiles, const std::vector<bool>& AConverted) const;
    // A line for the events log when some of AFiles cannot hold the values, else empty.
    QString UnsupportedNote(const std::vector<QString>& AFiles) const;

    // Normalising: after a pass that measured every item, the gain that brings each to
    // ATarget LUFS, limited so that its true peak stays at or below -1 dBTP. Kept until
    // the next measuring pass.
    void TakeNormalizeGains(double ATarget);
    // An item's "-vol" number with its gain: unchanged for an item that gave no
    // loudness (silence) or was not measured.
    int NormalizedVolume(int AItem, int AVolumeNumber) const;

private:
    TReplayGainMode FMode = rgOff;
    std::vector<std::shared_ptr<TLoudnessMeter>> FMeters;
    // The album of each output, an index into the run's albums.
    std::vector<int> FAlbums;
    // Each item's normalising gain as a factor, and whether its true peak limits it.
    struct TNormalizeGain {
        double Factor = 1.0;
        bool PeakLimited = false;
    };
    std::vector<TNormalizeGain> FGains;
};
