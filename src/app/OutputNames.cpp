#include "app/OutputNames.h"

#include <QDir>
#include <QFileInfo>

TTakenNames::TTakenNames(const TAudioFiles& AItems)
{
    for (const TAudioFile& item : AItems)
        FTaken.insert(Key(item.Source));
}

QString TTakenNames::Key(const QString& AFile)
{
    const QFileInfo info(AFile);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    // A file still to be written: its folder resolved.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + QLatin1Char('/') + info.fileName();
}

QString TTakenNames::Claim(const QString& AFolder, const QString& ATitle, const QString& AExt)
{
    const QString stem = AFolder + QLatin1Char('/') + ATitle;
    QString name = stem + AExt;
    for (int n = 2; FTaken.contains(Key(name)); ++n)
        name = stem + QStringLiteral(" (%1)").arg(n) + AExt;
    FTaken.insert(Key(name));
    return name;
}
