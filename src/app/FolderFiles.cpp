#include "app/FolderFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

QStringList MatchingFilesUnder(const QString& folder, const QStringList& masks)
{
    std::vector<QRegularExpression> patterns;
    for (const QString& mask : masks)
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(mask),
            QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (std::any_of(patterns.begin(), patterns.end(),
                [&](const QRegularExpression& p) { return p.match(name).hasMatch(); }))
            files << path;
    }
    files.sort();
    return files;
}

QString RelativeFolderOf(const QString& file, const QString& base)
{
    const QString folder
        = QDir(QDir::cleanPath(base)).relativeFilePath(QFileInfo(file).absolutePath());
    if (folder == QLatin1String(".") || folder == QLatin1String("..")
        || folder.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(folder))
        return {};
    return folder;
}
