/*
 * Turns a media item into a relative output path and hands out the final file names for one run.
 * OutputNameOf takes the parts from the item's typed name or its expanded pattern, puts the item's
 * folder in front when the tree is kept, and cleans each part with cleanPart, which relies on
 * CutToUtf8Bytes. TTakenNames first records a resolved key for each source of the list. Claim then
 * tries numbered candidates in turn and records each name it returns, so all the claims of one run
 * must go through one object.
 */
#include "app/OutputNames.h"

#include "app/LocalFileName.h"
#include "app/MediaList.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Each path part is cut to this many bytes of UTF-8, and so is each claimed file name together
// with its number and extension.
constexpr qsizetype kMaxNameBytes = 255;

int utf8Bytes(char32_t ACodePoint)
{
    // UTF-8 length of one code point: 'é' (0xE9) takes 2 bytes, '€' (0x20AC) takes 3, and anything
    // above 0xFFFF takes 4.
    return ACodePoint < 0x80 ? 1 : ACodePoint < 0x800 ? 2 : ACodePoint < 0x10000 ? 3 : 4;
}

bool refusedByWindows(QChar AChar)
{
    // Control characters, DEL and the nine characters listed here; they are replaced only when
    // safe names are on.
    return AChar.unicode() < 0x20 || AChar.unicode() == 0x7f
        || QStringLiteral("\\:*?\"<>|").contains(AChar);
}

// One part of a path as a name every file system here takes; empty when nothing is left.
QString cleanPart(QString APart, bool ASafe)
{
    // "/" and NUL are replaced in both modes, because no file system takes them inside a name.
    APart.replace(QLatin1Char('/'), QLatin1Char('_'));
    APart.replace(QChar(0), QLatin1Char('_'));
    APart = APart.trimmed();
    // fill keeps the length, so "." becomes "_" and ".." becomes "__".
    if (APart == QLatin1String(".") || APart == QLatin1String(".."))
        APart.fill(QLatin1Char('_'));
    // Without safe names, only the byte limit applies.
    if (!ASafe)
        return CutToUtf8Bytes(APart, kMaxNameBytes);
    for (QChar& c : APart)
        if (refusedByWindows(c))
            c = QLatin1Char('_');
    APart = CutToUtf8Bytes(APart, kMaxNameBytes);
    // Trailing dots are turned into "_" after the cut, so a cut that happens to end on a dot is
    // caught as well. The swap keeps the byte count, so the limit still holds: "Vol." becomes
    // "Vol_".
    for (qsizetype i = APart.size() - 1; i >= 0 && APart[i] == QLatin1Char('.'); --i)
        APart[i] = QLatin1Char('_');
    return APart;
}

QStringList folderParts(const TAudioFile& AItem)
{
    // An item with no folder gives no parts rather than one empty part.
    return AItem.Folder.isEmpty() ? QStringList() : AItem.Folder.split(QLatin1Char('/'));
}

} // namespace

QString IfExistsName(TIfExists AIfExists)
{
    // Indexed by the enum value, so this order must follow ieNumber, ieReplace, ieSkip.
    static const char* const names[] = { "number", "replace", "skip" };
    return QLatin1String(names[AIfExists]);
}

std::optional<TIfExists> IfExistsFromName(const QString& AName)
{
    // The match is case-sensitive: "Skip" gives nothing.
    for (const TIfExists value : { ieNumber, ieReplace, ieSkip })
        if (AName == IfExistsName(value))
            return value;
    return std::nullopt;
}

QString CutToUtf8Bytes(const QString& AText, qsizetype AMaxBytes)
{
    qsizetype bytes = 0;
    // A surrogate pair counts as one code point of 4 bytes, and a lone surrogate counts as 3. The
    // text is cut before the first character that would pass the limit: "aé€" with 4 bytes counts
    // 1, then 3, then 6, so the result is "aé".
    for (qsizetype i = 0; i < AText.size();) {
        const bool pair
            = AText[i].isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate();
        const char32_t code
            = pair ? QChar::surrogateToUcs4(AText[i], AText[i + 1]) : AText[i].unicode();
        bytes += utf8Bytes(code);
        if (bytes > AMaxBytes)
            return AText.left(i);
        i += pair ? 2 : 1;
    }
    return AText;
}

QString OutputNameOf(
    const TAudioFile& AItem, const TNamePattern& APattern, const TOutputNaming& ANaming)
{
    QStringList parts;
    // A typed name replaces the pattern: the path is only the item's folder (when the tree is
    // kept) and the typed title.
    if (AItem.Renamed) {
        parts = ANaming.KeepStructure ? folderParts(AItem) : QStringList();
        parts << AItem.DestinationTitle;
    } else {
        parts = APattern.Expand(AItem);
        // When the pattern reports UsesFolder, the item's folder is not put in front.
        if (ANaming.KeepStructure && !APattern.UsesFolder())
            parts = folderParts(AItem) + parts;
    }
    // The last part is the file name and the rest are folders. If the name cleans to nothing, the
    // source's file name is tried through ShownFileName and DestinationTitleOf, and after that
    // "_".
    QString name = cleanPart(parts.takeLast(), ANaming.SafeNames);
    if (name.isEmpty())
        name = cleanPart(DestinationTitleOf(ShownFileName(QFileInfo(AItem.Source).fileName())),
            ANaming.SafeNames);
    if (name.isEmpty())
        name = QStringLiteral("_");
    QStringList path;
    // Folder parts that clean to nothing are dropped, so the result never contains "//".
    for (const QString& part : parts)
        if (QString folder = cleanPart(part, ANaming.SafeNames); !folder.isEmpty())
            path << folder;
    path << name;
    return path.join(QLatin1Char('/'));
}

QString OutputNameOf(const TAudioFile& AItem, const TOutputNaming& ANaming)
{
    // A pattern that does not parse falls back to the default pattern instead of failing the item.
    const TNamePattern pattern(ANaming.Pattern);
    return OutputNameOf(AItem,
        pattern.Error().isEmpty() ? pattern
                                  : TNamePattern(QLatin1String(TNamePattern::DefaultText)),
        ANaming);
}

TTakenNames::TTakenNames(const TAudioFiles& AItems, TIfExists AIfExists)
    : FIfExists(AIfExists)
{
    // Sources are stored by key, so another spelling of the same file still matches.
    for (const TAudioFile& item : AItems)
        FSources.insert(Key(item.Source));
}

QString TTakenNames::Key(const QString& AFile)
{
    const QFileInfo info(AFile);
    // canonicalFilePath is empty for a path that does not exist yet, which is the usual case for
    // an output.
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    // A file still to be written: its folder resolved.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // When even the folder is missing, the path is only made absolute and cleaned, with no links
    // resolved.
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + QLatin1Char('/') + info.fileName();
}

TClaimedName TTakenNames::Claim(const QString& AFolder, const QString& AName, const QString& AExt)
{
    // With no "/", slash is -1: left(0) is empty and mid(0) is the whole name.
    const qsizetype slash = AName.lastIndexOf(QLatin1Char('/'));
    const QString folder = AFolder + QLatin1Char('/') + AName.left(slash + 1);
    const QString stem = AName.mid(slash + 1);
    for (int n = 1;; ++n) {
        const QString suffix = (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) + AExt;
        // The stem's room shrinks by the suffix's bytes: 250 for ".flac" and 246 for " (2).flac",
        // so the whole name stays within 255.
        const qsizetype room = kMaxNameBytes - suffix.toUtf8().size();
        const QString file = folder + CutToUtf8Bytes(stem, room) + suffix;
        const QString key = Key(file);
        // A name already handed out in this run is never given twice, whatever the policy.
        if (FClaimed.contains(key))
            continue;
        const bool source = FSources.contains(key);
        const QFileInfo info(file);
        // Under replace, files on disk are not checked and get overwritten; sources are still
        // avoided.
        const bool onDisk
            = !source && FIfExists != ieReplace && (info.exists() || info.isSymLink());
        // A source is never replaced; a file on disk is when the user said so.
        if ((source || onDisk) && FIfExists == ieNumber)
            continue;
        // Number moves on for any collision and replace only for a source. Skip returns the plain
        // name, with Skip set when that name is a source or is on disk.
        if (source && FIfExists == ieReplace)
            continue;
        // The key is recorded even for a skipped name, so a later item with the same name gets "
        // (2)".
        FClaimed.insert(key);
        return { file, source || onDisk };
    }
}
