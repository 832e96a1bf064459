#include "app/FolderFiles.h"

#include "app/LocalFileName.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool hidden(const fs::path& APath)
{
    return APath.filename().native().starts_with('.');
}

} // namespace

QStringList MatchingFilesUnder(const QString& folder, const QStringList& masks)
{
    std::vector<QRegularExpression> patterns;
    for (const QString& mask : masks)
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(mask),
            QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    // The names are taken as the file system holds them, valid UTF-8 or not; hidden
    // files and folders (a desktop's trash, AppleDouble companions) are not the user's
    // media. A folder that cannot be read is passed over.
    std::error_code error;
    fs::recursive_directory_iterator it(
        FileNameBytes(folder), fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code entryError;
        if (hidden(path)) {
            if (it->is_directory(entryError))
                it.disable_recursion_pending();
            continue;
        }
        // A pipe or a device would block whoever opens it.
        if (!it->is_regular_file(entryError))
            continue;
        const QString name
            = ShownFileName(FileNameFromBytes(QByteArray::fromStdString(path.filename().native())));
        if (std::any_of(patterns.begin(), patterns.end(),
                [&](const QRegularExpression& p) { return p.match(name).hasMatch(); }))
            files << FileNameFromBytes(QByteArray::fromStdString(path.native()));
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
