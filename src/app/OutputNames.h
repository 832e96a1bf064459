#pragma once

#include "app/AudioFile.h"

#include <QSet>
#include <QString>

// The output names of one run: two items never get the same output file, and no
// output replaces a source file of the list (a source converted into its own folder
// with its own extension).
class TTakenNames {
public:
    // The items' sources count as taken.
    explicit TTakenNames(const TAudioFiles& AItems);

    // AFolder/ATitle + AExt, or, when that is taken, the same with " (2)", " (3)" ...
    // before the extension. The name returned is taken from then on.
    QString Claim(const QString& AFolder, const QString& ATitle, const QString& AExt);

private:
    // One spelling per file: symbolic links and "." or ".." resolved where they exist.
    static QString Key(const QString& AFile);

    QSet<QString> FTaken;
};
