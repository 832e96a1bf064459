/*
 * Names each run's folder after the process id and clears the folders whose process has ended.
 * NewRunFolder sweeps its temporary folder before it makes the new one.
 */
#include "app/RunFolders.h"

#include "app/Folders.h"
#include "media/ProcessLives.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

const QString runPrefix = QStringLiteral("run-");

} // namespace

void RemoveStaleRunFolders(const QString& ATempFolder)
{
    // Only names of the form run-<digits>-<word characters> are considered, and the digits are
    // read as the process id. Anything else under the prefix is left alone.
    static const QRegularExpression name(QStringLiteral("^run-(\\d+)-\\w+$"));
    const QDir temp(ATempFolder);
    const QStringList folders
        = temp.entryList({ runPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        const QRegularExpressionMatch match = name.match(folder);
        if (match.hasMatch() && !ProcessLives(static_cast<pid_t>(match.captured(1).toLongLong())))
            QDir(temp.filePath(folder)).removeRecursively();
    }
}

void RemoveStaleRuns()
{
    for (const QString& place : TempFolderPlaces())
        RemoveStaleRunFolders(place);
}

std::unique_ptr<QTemporaryDir> NewRunFolder(const QString& ATempFolder)
{
    RemoveStaleRunFolders(ATempFolder);
    // QTemporaryDir replaces XXXXXX with random characters, so two runs of one process get
    // different folders.
    return std::make_unique<QTemporaryDir>(ATempFolder + QLatin1Char('/') + runPrefix
        + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
}
