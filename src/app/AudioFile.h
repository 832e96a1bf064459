#pragma once
// One entry of the media list.

#include <QString>

#include <cstdint>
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
    // Read from the source for output names only; the conversion copies them as they are.
    QString AlbumArtist;
    QString Disc;
};

// The media list in display order.
using TAudioFiles = std::vector<TAudioFile>;
