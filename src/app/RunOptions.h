#pragma once
// What the user chose for conversion runs: the two end-of-run actions, how many
// jobs run at once, what is done about loudness, how outputs are named and whether an
// audio file with a CUE sheet in its tags is added as its tracks. Kept in the settings
// store between sessions.

#include "app/OutputNames.h"

#include <optional>
#include <string>

class QSettings;

// "ReplayGain": none, each output's own gain, or that and its album's gain too.
enum TReplayGainMode { rgOff, rgTrack, rgAlbum };

struct TRunOptions {
    // "Open output folder when conversion completed"
    bool OpenOutputFolder = true;
    // "Shut down computer when conversion completed"
    bool ShutDownComputer = false;
    // "Parallel jobs": 1 converts the items one after another, in list order.
    int ParallelJobs = DefaultParallelJobs();
    TReplayGainMode ReplayGain = rgOff;
    // "Normalize loudness to N LUFS": each output scaled to that integrated loudness
    // instead of tagged; none when off.
    std::optional<double> NormalizeLoudness;
    // "Output names"
    TOutputNaming Naming;
    // "Split files with an embedded CUE sheet into tracks"
    bool SplitEmbeddedSheets = true;
    // A join of more files than this is refused ("Cannot merge more than 20 files.");
    // 0 for no limit. Not kept in the settings store.
    int MaxJoinedFiles = 19;

    // The number of cores.
    static int DefaultParallelJobs();
    static constexpr int MaxParallelJobs = 8;
    // The loudness targets offered, in LUFS.
    static constexpr double MinNormalizeLoudness = -70.0;
    static constexpr double MaxNormalizeLoudness = -5.0;

    // Values absent, of the wrong type or out of range read as their defaults.
    static TRunOptions Read(QSettings& AStore);
    void Write(QSettings& AStore) const;
};

// "off", "track" and "album", as the command line and the settings store spell them.
std::optional<TReplayGainMode> ReplayGainModeOf(const std::string& AName);
const char* ReplayGainModeName(TReplayGainMode AMode);
// Whether a normalisation target lies in the offered range.
bool ValidNormalizeLoudness(double ALufs);

// The options in the program's own settings store.
TRunOptions StoredRunOptions();
void StoreRunOptions(const TRunOptions& AOptions);
// Reads the stored options, lets AChange alter them and stores them again.
template <typename TChange> void ChangeStoredRunOptions(TChange AChange)
{
    TRunOptions options = StoredRunOptions();
    AChange(options);
    StoreRunOptions(options);
}
