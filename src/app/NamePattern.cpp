/*
 * Turns a name pattern into a list of pieces once, then fills those pieces in for each item to
 * build its folder parts and file name. The constructor runs Parse. On failure FError says why and
 * FPieces is emptied, so Expand then gives a single empty part. Parse splits the text into literal
 * pieces and field pieces, and AddField turns each field's spec into a TPiece. Expand walks the
 * pieces with Value. It starts a new part at each literal "/" and removes the literal text around
 * fields that come out empty.
 */
#include "app/NamePattern.h"

#include "app/LocalFileName.h"
#include "app/MediaList.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace {

// AddField casts each entry's index to TField, so this array must stay in the enum's order.
struct TFieldName {
    const char* Name;
    bool Padded; // takes a width: "{track:02}"
};

// In the order of TNamePattern's fields.
constexpr std::array<TFieldName, 10> kFields { { { "title", false }, { "artist", false },
    { "album", false }, { "albumartist", false }, { "track", true }, { "disc", true },
    { "year", true }, { "genre", false }, { "filename", false }, { "folder", false } } };

// These are the characters Expand removes before an empty field, and also after one that begins a
// part.
bool isSeparator(QChar AChar)
{
    return AChar.isSpace() || QStringLiteral("-_.,;:~").contains(AChar);
}

bool isOpener(QChar AChar)
{
    return AChar == QLatin1Char('(') || AChar == QLatin1Char('[');
}

bool isCloser(QChar AChar)
{
    return AChar == QLatin1Char(')') || AChar == QLatin1Char(']');
}

// Gives the first text that is not blank, trimmed. For example, Artist "  " and AlbumArtist "
// Band" give "Band".
QString firstOf(std::initializer_list<const QString*> ATexts, const QString& AFallback)
{
    for (const QString* text : ATexts)
        if (const QString trimmed = text->trimmed(); !trimmed.isEmpty())
            return trimmed;
    return AFallback;
}

// "3" of "3/12", padded to AWidth digits; a text that does not begin with a digit
// ("A1" of a record's side) stays as it is.
QString number(const QString& AText, int AWidth)
{
    // Keeps only the leading digits and pads them with zeros. For example, "3/12" at width 2 gives
    // "03". Width 0 (no width in the pattern) pads nothing, and a longer number such as "123" at
    // width 2 is never cut.
    const QString text = AText.trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit())
        ++digits;
    if (digits == 0)
        return text;
    return text.left(digits).rightJustified(AWidth, QLatin1Char('0'));
}

} // namespace

TNamePattern::TNamePattern(const QString& AText)
{
    if (!Parse(AText))
        FPieces.clear();
}

// Literal characters collect until a "{" ends them. They are pushed as a piece of their own before
// the field, so pieces keep the pattern's order.
bool TNamePattern::Parse(const QString& AText)
{
    if (AText.trimmed().isEmpty()) {
        FError = QStringLiteral("The name pattern is empty.");
        return false;
    }
    QString literal;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c == QLatin1Char('}')) {
            FError = QStringLiteral("A \"}\" in the name pattern has no \"{\" before it.");
            return false;
        }
        if (c != QLatin1Char('{')) {
            literal += c;
            continue;
        }
        // The search finds the first "}" after the brace, so "{a{b}" gives the spec "a{b", which
        // AddField rejects as an unknown field.
        const qsizetype close = AText.indexOf(QLatin1Char('}'), i + 1);
        if (close < 0) {
            FError = QStringLiteral("A \"{\" in the name pattern has no \"}\" after it.");
            return false;
        }
        if (!literal.isEmpty())
            FPieces.push_back({ std::exchange(literal, QString()) });
        if (!AddField(AText.mid(i + 1, close - i - 1)))
            return false;
        i = close;
    }
    if (!literal.isEmpty())
        FPieces.push_back({ literal });
    return true;
}

// With no colon, left(-1) gives the whole spec as the name. "{track:02}" reads "02" as width 2.
// Only the padded fields take a width, and only from 1 to 9.
bool TNamePattern::AddField(const QString& ASpec)
{
    const qsizetype colon = ASpec.indexOf(QLatin1Char(':'));
    const QString name = ASpec.left(colon);
    for (size_t f = 0; f < kFields.size(); ++f) {
        if (name != QLatin1String(kFields[f].Name))
            continue;
        TPiece piece { {}, static_cast<TField>(f) };
        if (colon >= 0) {
            bool ok = false;
            piece.Width = ASpec.mid(colon + 1).toInt(&ok);
            if (!kFields[f].Padded || !ok || piece.Width < 1 || piece.Width > 9) {
                FError = QStringLiteral("{%1} cannot be padded so: only {track}, {disc} and "
                                        "{year} take a width, as in {track:02}.")
                             .arg(ASpec);
                return false;
            }
        }
        // Records whether any piece is {folder}, for callers that need the item's folder.
        FUsesFolder = FUsesFolder || piece.Field == fFolder;
        FPieces.push_back(piece);
        return true;
    }
    FError = QStringLiteral("The name pattern has no field {%1}. Fields: {title} {artist} "
                            "{album} {albumartist} {track} {disc} {year} {genre} {filename} "
                            "{folder}.")
                 .arg(ASpec);
    return false;
}

// The file-name fallback is worked out for every field, although only title and filename use it.
QString TNamePattern::Value(const TAudioFile& AItem, const TPiece& APiece)
{
    // A track cut from an album image is named after its title in the sheet.
    const QString fileName = AItem.IsAlbumTrack()
        ? AItem.DestinationTitle
        : DestinationTitleOf(ShownFileName(QFileInfo(AItem.Source).fileName()));
    const QString unknownArtist = QStringLiteral("Unknown Artist");
    switch (APiece.Field) {
    case fTitle:
        return firstOf({ &AItem.Title }, fileName);
    case fArtist:
        return firstOf({ &AItem.Artist, &AItem.AlbumArtist }, unknownArtist);
    case fAlbumArtist:
        return firstOf({ &AItem.AlbumArtist, &AItem.Artist }, unknownArtist);
    case fAlbum:
        return firstOf({ &AItem.Album }, QStringLiteral("Unknown Album"));
    case fTrack:
        return number(AItem.Track, APiece.Width);
    case fDisc:
        return number(AItem.Disc, APiece.Width);
    case fYear:
        return number(AItem.Year, APiece.Width);
    case fGenre:
        return AItem.Genre.trimmed();
    case fFileName:
        return fileName;
    case fFolder:
        return AItem.Folder;
    case fNone:
        break;
    }
    return {};
}

// valueEnd marks where the last value ended in the current part, so trimming never eats into a
// value. drop says what to skip after an empty field: only closers, or also separators when the
// part is still empty.
QStringList TNamePattern::Expand(const TAudioFile& AItem) const
{
    QStringList parts;
    QString current;
    qsizetype valueEnd = 0; // literal text after this point may be dropped
    enum { dNone, dClosers, dSeparators } drop = dNone;
    const auto newPart = [&] {
        parts << std::exchange(current, QString());
        valueEnd = 0;
        drop = dNone;
    };
    for (const TPiece& piece : FPieces) {
        // A literal "/" always starts a new part. Skipping goes on until a character is kept, and
        // that character ends it.
        if (piece.Field == fNone) {
            for (const QChar c : piece.Text) {
                if (c == QLatin1Char('/')) {
                    newPart();
                } else if ((drop == dSeparators && isSeparator(c))
                    || (drop != dNone && isCloser(c))) {
                    continue;
                } else {
                    current += c;
                    drop = dNone;
                }
            }
            continue;
        }
        QString value = Value(AItem, piece);
        if (value.isEmpty()) {
            // "{album} - {track}" without a track is "{album}"; "({year})" goes whole.
            while (current.size() > valueEnd
                && (isSeparator(current.back()) || isOpener(current.back())))
                current.chop(1);
            drop = current.isEmpty() ? dSeparators : dClosers;
            continue;
        }
        // Only a folder value may keep its "/", so only {folder} can open folders of its own.
        if (piece.Field != fFolder)
            value.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QStringList folders = value.split(QLatin1Char('/'));
        for (qsizetype f = 0; f < folders.size(); ++f) {
            if (f > 0)
                newPart();
            current += folders[f];
        }
        valueEnd = current.size();
        drop = dNone;
    }
    // The last part, the file name, is always added, even when empty.
    parts << current;
    return parts;
}
