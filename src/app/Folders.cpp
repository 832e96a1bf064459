#include "app/Folders.h"

#include "app/BuildInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

QString withSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool ensureFolder(const QString& path)
{
    QDir dir(path);
    return dir.exists() || dir.mkdir(path);
}

QString installedDataFolder(const QString& programFolder)
{
    return withSeparator(QDir::cleanPath(programFolder + QLatin1String(DataFolderFromPrograms)));
}

} // namespace

QString ProgramFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    // The link names the running program with or without an application object.
    return withSeparator(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

void SetProgramFolder(const QString& folder)
{
    programFolderOverride() = folder.isEmpty() ? QString() : withSeparator(folder);
}

bool RunsInstalled()
{
    // The build folder keeps its data beside the programs; that layout wins.
    const QString program = ProgramFolder();
    return !QFileInfo::exists(program + QStringLiteral("quaverly-profiles"))
        && QFileInfo::exists(installedDataFolder(program));
}

QString DataFolder()
{
    return RunsInstalled() ? installedDataFolder(ProgramFolder()) : ProgramFolder();
}

QString SkinFolder()
{
    return DataFolder() + QStringLiteral("skin-charm");
}

QString IconThemeFolder()
{
    // Installed, the icons sit in the system's theme beside the data folder.
    return RunsInstalled() ? QDir::cleanPath(DataFolder() + QStringLiteral("../icons/hicolor"))
                           : ProgramFolder() + QStringLiteral("icons/hicolor");
}

QString MediaLibraryFolder()
{
    return DataFolder() + QStringLiteral("LibAV");
}

QString CatalogueFile()
{
    return DataFolder() + QStringLiteral("quaverly-profiles/formats.dat");
}

QString DocumentsBase()
{
    return documentsFolder() + QStringLiteral("/Larkspire/Quaverly");
}

QString DefaultOutputFolder()
{
    return DocumentsBase() + QStringLiteral("/Output");
}

QString MusicOrHomeFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return !music.isEmpty() && QDir(music).exists() ? music : QDir::homePath();
}

bool CreateDocumentFolders()
{
    const QString larkspire = documentsFolder() + QStringLiteral("/Larkspire");
    // Each level only when the one above it is there, so nothing is made in odd places.
    if (ensureFolder(documentsFolder()) && ensureFolder(larkspire) && ensureFolder(DocumentsBase()))
        ensureFolder(DefaultOutputFolder());
    return QDir(DefaultOutputFolder()).exists();
}

QStringList TempFolderPlaces()
{
    // Never the program folder: installed it is the system's, and it may be read-only.
    return { DocumentsBase() + QStringLiteral("/Temp"),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/quaverly"),
        QDir::tempPath() + QStringLiteral("/quaverly-") + QString::number(getuid()) };
}

QString PrepareTempFolder()
{
    const QStringList places = TempFolderPlaces();
    if (ensureFolder(places[0]))
        return places[0];
    for (const QString& place : places.mid(1))
        if (QDir().mkpath(place))
            return place;
    return places.back();
}
