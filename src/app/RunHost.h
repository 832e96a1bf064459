#pragma once
// What a conversion run needs from the window or program that drives it. Called on
// the user-interface thread only.

#include "app/AudioFile.h"
#include "app/Profile.h"
#include "app/RunOptions.h"

#include <QString>

// The run commands as the user sees them: Convert, Pause and Stop, and the list and
// setting controls that a run locks.
enum TRunCommands {
    rcIdle, // Convert and the controls enabled; Pause and Stop disabled
    rcRunning, // Convert and the controls disabled; Pause and Stop enabled
    rcPaused, // as running, with Pause disabled and Convert enabled to resume
};

class TRunHost {
public:
    virtual ~TRunHost() = default;

    // The list and catalogue as they are now; a run copies them when a phase starts.
    virtual const TAudioFiles& AudioFiles() const = 0;
    virtual const TProfiles& Profiles() const = 0;
    // Items whose tags go into a mix or join output; -1 for none.
    virtual int MixTagsIndex() const { return -1; }
    virtual int JoinTagsIndex() const { return -1; }
    // The output folder as the user typed it, and the temporary folder.
    virtual QString OutputFolderText() const = 0;
    virtual QString TempFolder() const = 0;
    // Read when a phase starts (parallel jobs) and when a run ends (the actions).
    virtual TRunOptions Options() const = 0;

    // A warning with an OK button; returns once the user has seen it.
    virtual void ShowWarning(const QString& AText) = 0;
    // A failure, with the code-line mark of the error report.
    virtual void ShowReport(const QString& AMessage, const QString& AMark) = 0;
    virtual void SetProgress(int APercent) = 0;
    virtual void SetCommands(TRunCommands AState) = 0;
    // Stops the preview player before a run.
    virtual void StopPreview() { }
    // Saves the settings before the computer is shut down.
    virtual void SaveSettings() { }
};
