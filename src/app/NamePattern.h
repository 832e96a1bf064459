#pragma once
// An output name pattern: literal text and fields in braces, "{albumartist}/{album}/
// {track:02} {title}". A "/" starts a folder. Parsed once, expanded for every item.

#include "app/AudioFile.h"

#include <QString>
#include <QStringList>

#include <vector>

class TNamePattern {
public:
    static constexpr const char* DefaultText = "{filename}";

    explicit TNamePattern(const QString& AText);

    // Empty when the pattern can be used, else what is wrong with it.
    const QString& Error() const { return FError; }
    bool UsesFolder() const { return FUsesFolder; }

    // The item's name below the output folder, one entry per folder and the file name
    // last, before any clean-up: empty fields have fallen back or, with no fallback,
    // vanished with the separator before them. A field's own "/" never starts a folder.
    QStringList Expand(const TAudioFile& AItem) const;

private:
    enum TField {
        fTitle,
        fArtist,
        fAlbum,
        fAlbumArtist,
        fTrack,
        fDisc,
        fYear,
        fGenre,
        fFileName,
        fFolder,
        fNone
    };
    struct TPiece {
        QString Text; // a literal, when Field is fNone
        TField Field = fNone;
        int Width = 0; // zero-padded to this many digits
    };

    bool Parse(const QString& AText);
    bool AddField(const QString& ASpec);
    static QString Value(const TAudioFile& AItem, const TPiece& APiece);

    std::vector<TPiece> FPieces;
    QString FError;
    bool FUsesFolder = false;
};
