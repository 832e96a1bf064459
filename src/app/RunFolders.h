#pragma once
// The folders that hold one run's intermediate files, "run-PID-XXXXXX" inside the
// temporary folder. The process id in the name tells whether the run that made a
// folder still lives, so that what a killed or crashed run left is cleared later.

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Removes the run folders of processes that no longer exist, then makes a folder for
// this run; check isValid() on the result.
std::unique_ptr<QTemporaryDir> NewRunFolder(const QString& ATempFolder);
// Removes the run folders in ATempFolder whose process has ended; a live run's are kept.
void RemoveStaleRunFolders(const QString& ATempFolder);
// Removes the run folders of ended processes from every place a run may have used, so
// that what a killed run left goes at the next start of either program.
void RemoveStaleRuns();
