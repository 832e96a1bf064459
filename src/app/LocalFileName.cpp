/*
 * Maps file names between raw bytes and QString without losing bytes that are not valid UTF-8.
 * FileNameFromBytes decodes each valid UTF-8 sequence and turns every other byte into a lone code
 * unit in U+DC80..U+DCFF. FileNameBytes reverses that, so a round trip gives back the original
 * bytes. ShownFileName swaps those code units for the replacement character for display, and
 * FileNameOfDecoded finds the real entry behind a name Qt decoded with replacement characters. The
 * stat-based queries go through FileNameBytes, so they reach the file those bytes name.
 */
#include "app/LocalFileName.h"

#include <QDir>
#include <QFile>

#include <array>
#include <climits>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Byte 0x80 maps to U+DC80 and byte 0xFF to U+DCFF. Bytes below 0x80 are always valid, so they
// never need this.
constexpr char16_t FirstStrayByte = 0xDC80;

// The length of the UTF-8 sequence at `at` (1 to 4), or 0 when it is not a valid one:
// overlong forms, encoded surrogates and code points past U+10FFFF are not.
int sequenceLength(const QByteArray& ABytes, qsizetype at, char32_t& ACode)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(ABytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ACode = lead;
        return 1;
    }
    int length = 0;
    char32_t minimum = 0;
    // For example, 0xC3 0xA9: lead & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9, which is not below
    // the 0x80 minimum, so the length is 2. The overlong 0xC0 0x80 gives 0, below 0x80, so it is
    // invalid.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        ACode = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        ACode = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        ACode = lead & 0x07;
    } else
        return 0;
    // A sequence cut off by the end of the bytes is invalid, so its lead byte becomes a stray
    // byte.
    if (at + length > ABytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        ACode = (ACode << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = ACode >= 0xD800 && ACode <= 0xDFFF;
    return ACode < minimum || surrogate || ACode > 0x10FFFF ? 0 : length;
}

bool isStrayByte(QChar AChar)
{
    return AChar.unicode() >= FirstStrayByte && AChar.unicode() <= 0xDCFF;
}

// The file's status, the link's own when AFollow is false; none when it cannot be read.
std::optional<struct stat> statusOf(const QString& APath, bool AFollow = true)
{
    struct stat info = {};
    const std::string bytes = FileNameBytes(APath);
    if ((AFollow ? ::stat(bytes.c_str(), &info) : ::lstat(bytes.c_str(), &info)) != 0)
        return std::nullopt;
    return info;
}

bool exists(const QString& APath)
{
    return statusOf(APath, false).has_value();
}

// The one entry of AFolder that Qt shows as ADecoded, kept by its bytes; none when no
// entry or more than one does.
std::optional<QString> entryDecodedAs(const QString& AFolder, const QString& ADecoded)
{
    // The deleter closes the folder on every return. An empty folder is the root, since "/a"
    // splits into "" and "a".
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(
        ::opendir(FileNameBytes(AFolder.isEmpty() ? QStringLiteral("/") : AFolder).c_str()),
        ::closedir);
    if (!folder)
        return std::nullopt;
    std::optional<QString> found;
    while (const dirent* entry = ::readdir(folder.get())) {
        const QByteArray bytes(entry->d_name);
        if (QFile::decodeName(bytes) != ADecoded)
            continue;
        // Two entries can decode the same when their invalid bytes both become replacement
        // characters, so such a match yields none rather than a guess.
        if (found)
            return std::nullopt;
        found = FileNameFromBytes(bytes);
    }
    return found;
}

} // namespace

QString FileNameOfDecoded(const QString& ADecoded)
{
    if (!ADecoded.contains(QChar::ReplacementCharacter) || exists(ADecoded))
        return ADecoded;
    // The name is walked one component at a time. Each prefix that does not exist as written is
    // replaced by the entry that decodes to it; if any step finds none, the input comes back
    // unchanged.
    const QStringList parts = ADecoded.split(QLatin1Char('/'));
    QString path = parts.front();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString next = path + QLatin1Char('/') + parts[i];
        if (!exists(next)) {
            const std::optional<QString> entry = entryDecodedAs(path, parts[i]);
            if (!entry)
                return ADecoded;
            next = path + QLatin1Char('/') + *entry;
        }
        path = next;
    }
    return path;
}

QString FileNameFromBytes(const QByteArray& ABytes)
{
    QString name;
    name.reserve(ABytes.size());
    for (qsizetype at = 0; at < ABytes.size();) {
        char32_t code = 0;
        const int length = sequenceLength(ABytes, at, code);
        if (length == 0) {
            // For example, byte 0xFF becomes 0xDC80 + 0x7F, which is U+DCFF.
            name += QChar(static_cast<char16_t>(
                FirstStrayByte + static_cast<unsigned char>(ABytes[at]) - 0x80));
            ++at;
            continue;
        }
        // Code points above U+FFFF become a surrogate pair here.
        name += QString::fromUcs4(&code, 1);
        at += length;
    }
    return name;
}

std::string FileNameBytes(const QString& AName)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(AName.size()));
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        bytes += AName.mid(runStart, end - runStart).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < AName.size(); ++i) {
        const QChar c = AName[i];
        // A real pair's low surrogate can fall inside U+DC80..U+DCFF; after a high surrogate it is
        // part of a character, not a stray byte.
        const bool paired = c.isLowSurrogate() && i > 0 && AName[i - 1].isHighSurrogate();
        if (!isStrayByte(c) || paired)
            continue;
        // The text before the stray byte is encoded as UTF-8 in one piece, then the byte itself is
        // appended.
        flushRun(i);
        bytes += static_cast<char>(c.unicode() - FirstStrayByte + 0x80);
        runStart = i + 1;
    }
    flushRun(AName.size());
    return bytes;
}

QString AbsoluteFileName(const QString& APath)
{
    if (!QDir::isRelativePath(APath))
        return QDir::cleanPath(APath);
    std::array<char, PATH_MAX> here {};
    // Decoding getcwd's bytes keeps an undecodable current folder intact. If getcwd fails,
    // QDir::currentPath is used instead.
    const QString current
        = getcwd(here.data(), here.size()) ? FileNameFromBytes(here.data()) : QDir::currentPath();
    return QDir::cleanPath(current + QLatin1Char('/') + APath);
}

QString ShownFileName(const QString& AName)
{
    QString shown = AName;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (isStrayByte(shown[i]) && !(i > 0 && shown[i - 1].isHighSurrogate()))
            shown[i] = QChar::ReplacementCharacter;
    return shown;
}

QString LocalFileOfUrl(const QUrl& AUrl)
{
    if (!AUrl.isLocalFile())
        return QString();
    // The decoded forms of QUrl replace bytes that are not UTF-8; the encoded one keeps them.
    return FileNameFromBytes(
        QByteArray::fromPercentEncoding(AUrl.path(QUrl::FullyEncoded).toLatin1()));
}

bool IsFolder(const QString& APath)
{
    // statusOf follows links here, so a link to a folder counts as a folder. exists() uses lstat,
    // so a dangling link still counts as existing.
    const std::optional<struct stat> info = statusOf(APath);
    return info && S_ISDIR(info->st_mode);
}

bool IsRegularFile(const QString& APath)
{
    const std::optional<struct stat> info = statusOf(APath);
    return info && S_ISREG(info->st_mode);
}

std::optional<TFileStamp> FileStampOf(const QString& APath)
{
    const std::optional<struct stat> info = statusOf(APath);
    if (!info)
        return std::nullopt;
    // The modification time becomes nanoseconds: seconds times 10^9 plus the nanosecond part.
    return TFileStamp { static_cast<int64_t>(info->st_size),
        static_cast<int64_t>(info->st_mtim.tv_sec) * 1000000000 + info->st_mtim.tv_nsec };
}
