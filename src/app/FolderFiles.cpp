#include "app/FolderFiles.h"

#include <QDirIterator>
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
