#pragma once
// The files that quaverly-cli convert works on: those named on the command line, the
// files below named folders, and those listed in a file or on standard input.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TConvertInput {
    QString Path; // absolute
    // The file's folder below the folder given on the command line, or below the
    // common parent of the files given one by one; "/"-separated, empty at the top.
    QString Folder;
};

// The names listed in AListFile ("-": standard input), one a line or, with ANul, each
// ended by a NUL byte; empty entries are left out. Nothing, with AError set, when the
// list cannot be read.
std::optional<QStringList> ReadFileList(const QString& AListFile, bool ANul, QString& AError);

// Every name in order: a folder gives its media files (those the open dialog offers) in
// path order, a file itself. Missing names stay, for the probe to report.
std::vector<TConvertInput> ExpandInputs(const QStringList& ANames);
