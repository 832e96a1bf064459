/*
 * Turns the names given to the convert command into absolute input files, each paired with the
 * folder below which its output is placed. ReadFileList gathers names from a list file or standard
 * input. ExpandInputs replaces each folder with the media files under it, each relative to that
 * folder. It keeps every other name as one input. Files named one by one get their folder only
 * after all names are seen, relative to the deepest parent they share.
 */
#include "cli/ConvertInputs.h"

#include "app/FolderFiles.h"
#include "app/LocalFileName.h"
#include "app/OpenDialogFilter.h"
#include "app/SheetItems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// The deepest folder that holds every one of AFiles.
QString commonParent(const QStringList& AFiles)
{
    // Empty for an empty list; otherwise starts from the first file's folder and climbs until each
    // later folder is it or lies below it.
    QString common;
    for (const QString& file : AFiles) {
        const QString folder = QFileInfo(AbsoluteFileName(file)).path();
        if (common.isEmpty())
            common = folder;
        // Example: /a/b/x.mp3 then /a/c/y.mp3 gives /a/b, climbs to /a, stops since /a/c starts
        // with "/a/". The added slash keeps /a/bc from counting as below /a/b; the root check ends
        // the climb.
        while (common != folder && !folder.startsWith(common + QLatin1Char('/'))
            && common != QDir::rootPath())
            common = QFileInfo(common).path();
    }
    return common;
}

} // namespace

std::optional<QStringList> ReadFileList(const QString& AListFile, bool ANul, QString& AError)
{
    QFile list;
    // The comma expression sets the file name before opening, so both branches yield one open
    // result.
    const bool opened = AListFile == QLatin1String("-")
        ? list.open(stdin, QIODevice::ReadOnly)
        : (list.setFileName(AListFile), list.open(QIODevice::ReadOnly));
    if (!opened) {
        AError = QStringLiteral("cannot read %1: %2").arg(AListFile, list.errorString());
        return std::nullopt;
    }
    QStringList names;
    // Skipping empty pieces drops the final terminator's empty tail and blank lines.
    for (const QByteArray& name : list.readAll().split(ANul ? '\0' : '\n'))
        if (!name.isEmpty())
            names << FileNameFromBytes(name);
    return names;
}

std::vector<TConvertInput> ExpandInputs(const QStringList& ANames)
{
    const QStringList masks = SupportedMasks(BuildOpenDialogFilter());
    std::vector<TConvertInput> inputs;
    // Files given by themselves, placed below their common parent.
    std::vector<size_t> loose;
    QStringList looseFiles;
    for (const QString& name : ANames) {
        const QString path = AbsoluteFileName(name);
        if (!IsFolder(path)) {
            // Only the index is kept, because the common parent is known only after every name is
            // read.
            loose.push_back(inputs.size());
            looseFiles << path;
            inputs.push_back({ path, QString() });
            continue;
        }
        const QString folder = path;
        // An album in the folder is converted through its sheet only, not also whole.
        for (const QString& file : WithoutSheetAudio(MatchingFilesUnder(folder, masks)))
            inputs.push_back({ file, RelativeFolderOf(file, folder) });
    }
    // Runs after the loop so every loose file's folder counts.
    const QString common = commonParent(looseFiles);
    for (const size_t index : loose)
        inputs[index].Folder = RelativeFolderOf(inputs[index].Path, common);
    return inputs;
}
