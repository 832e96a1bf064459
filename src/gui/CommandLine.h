#pragma once
// The window program's command line: its own options, the files and folders to list,
// and the arguments left for Qt. A file may have any name: one that begins with "-"
// is given after "--" or as a path, and Qt takes its options only where no file of
// that name exists.

#include <QString>
#include <QStringList>

#include <vector>

struct TCommandLine {
    enum TAction { caRun, caHelp, caVersion, caError };
    TAction Action = caRun;
    // What was wrong, for caError.
    QString Error;
    // Files and folders to list, in their order, with their names' own bytes.
    QStringList Files;
    // The program's name and Qt's options with their values, for QApplication.
    std::vector<char*> QtArguments;
};

TCommandLine ParseCommandLine(int argc, char** argv);

// What --help prints.
QString UsageText();
