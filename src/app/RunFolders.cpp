#include "app/RunFolders.h"

#include "app/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

const QString runPrefix = QStringLiteral("run-");

bool ProcessLives(qint64 APid)
{
    // EPERM: it exists, it is only someone else's.
    return APid > 0 && (kill(static_cast<pid_t>(APid), 0) == 0 || errno == EPERM);
}

} // namespace

void RemoveStaleRunFolders(const QString& ATempFolder)
{
    static const QRegularExpression name(QStringLiteral("^run-(\\d+)-\\w+$"));
    const QDir temp(ATempFolder);
    const QStringList folders
        = temp.entryList({ runPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        const QRegularExpressionMatch match = name.match(folder);
        if (match.hasMatch() && !ProcessLives(match.captured(1).toLongLong()))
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
    return std::make_unique<QTemporaryDir>(ATempFolder + QLatin1Char('/') + runPrefix
        + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
}
