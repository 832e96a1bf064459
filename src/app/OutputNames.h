#pragma once
// The one place that turns a media item into its output file: the name from the
// user's pattern or typed name, the item's folder when the tree is kept, names that
// every file system takes, and what happens when a name is taken.

#include "app/AudioFile.h"
#include "app/NamePattern.h"

#include <QSet>
#include <QString>

#include <optional>

// What a run does with an output whose name is taken by a file on disk or a source.
enum TIfExists { ieNumber, ieReplace, ieSkip };

struct TOutputNaming {
    QString Pattern = QLatin1String(TNamePattern::DefaultText);
    // Outputs go to the items' folders below the output folder.
    bool KeepStructure = false;
    // Characters that FAT, exFAT and NTFS refuse, and trailing dots, become "_".
    bool SafeNames = true;
    TIfExists IfExists = ieNumber;
};

// "number", "replace", "skip", as settings and the command line spell them; nothing
// for another word.
QString IfExistsName(TIfExists AIfExists);
std::optional<TIfExists> IfExistsFromName(const QString& AName);

// The item's output below the output folder, "/"-separated and without extension:
// never empty, no part "." or "..", each part at most 255 bytes of UTF-8. APattern is
// ANaming's pattern, parsed once for many items.
QString OutputNameOf(
    const TAudioFile& AItem, const TNamePattern& APattern, const TOutputNaming& ANaming);
QString OutputNameOf(const TAudioFile& AItem, const TOutputNaming& ANaming);

// AText cut to at most AMaxBytes of UTF-8 without splitting a character.
QString CutToUtf8Bytes(const QString& AText, qsizetype AMaxBytes);

struct TClaimedName {
    QString File;
    // The name is taken and the policy is to skip: nothing is to be written.
    bool Skip = false;
};

// The output names of one run: two items never get the same output file, no output
// replaces a source file of the list, and a file already on disk is kept as the
// policy says: a numbered name beside it, replaced, or the item skipped.
class TTakenNames {
public:
    TTakenNames(const TAudioFiles& AItems, TIfExists AIfExists);

    // AFolder/AName + AExt, or, when that is taken, the same with " (2)", " (3)" ...
    // before the extension. The name returned is taken from then on.
    TClaimedName Claim(const QString& AFolder, const QString& AName, const QString& AExt);

private:
    // One spelling per file: symbolic links and "." or ".." resolved where they exist.
    static QString Key(const QString& AFile);

    TIfExists FIfExists;
    QSet<QString> FSources;
    QSet<QString> FClaimed;
};
