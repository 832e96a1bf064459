#pragma once
// One entry of the media list.

#include "app/LocalFileName.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct TAudioFile {
    QString Source;
    QString SourceTitleExt;
    int64_t TrimmedLength = 0;
    double EstimatedSize = 0.0;
    QString DestinationTitle;
    // The user typed DestinationTitle: it names the output instead of the name pattern.
    bool Renamed = false;
    // The folder of Source below the folder it was added from, "/"-separated; empty for
    // a file added on its own or lying in that folder itself.
    QString Folder;
    QString Status = QStringLiteral("-");
    int64_t TimeStart = 0;
    int64_t TimeEnd = 0;
    int Volume = 100;
    int ProfileInd = 0;
    QString Title;
    QString Artist;
    QString Album;
    QString Genre;
    QString Year;
    QString Track;
    // Tags beyond the six: read from the source (album artist and disc, for output names)
    // or given by an album's CUE sheet; written only when set.
    QString AlbumArtist;
    QString Composer;
    QString Disc;
    QString TrackTotal;
    // A track cut from an album image: the CUE sheet it came from (the source itself when
    // the sheet is embedded in it) and the encoding the sheet's text was read in.
    QString Sheet;
    QByteArray SheetEncoding;

    bool IsAlbumTrack() const { return !Sheet.isEmpty(); }
    // The source as it was probed: its whole length and what its file looked like.
    int64_t ProbedLength = 0;
    std::optional<TFileStamp> Stamp;
};

// The media list in display order.
using TAudioFiles = std::vector<TAudioFile>;
