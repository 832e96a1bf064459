#pragma once
// What the user chose for conversion runs: the two end-of-run actions, how many jobs
// run at once and how outputs are named. Kept in the settings store between sessions.

#include "app/OutputNames.h"

class QSettings;

struct TRunOptions {
    // "Open output folder when conversion completed"
    bool OpenOutputFolder = true;
    // "Shut down computer when conversion completed"
    bool ShutDownComputer = false;
    // "Parallel jobs": 1 converts the items one after another, in list order.
    int ParallelJobs = DefaultParallelJobs();
    // "Output names"
    TOutputNaming Naming;

    // The number of cores.
    static int DefaultParallelJobs();
    static constexpr int MaxParallelJobs = 8;

    // Values absent, of the wrong type or out of range read as their defaults.
    static TRunOptions Read(QSettings& AStore);
    void Write(QSettings& AStore) const;
};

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
