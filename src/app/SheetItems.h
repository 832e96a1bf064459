#pragma once
// Album images: a CUE sheet, or one embedded in an audio file's tags, becomes one list
// entry per track, trimmed to the track's range and tagged from the sheet.
//
// A track runs from its INDEX 01 to the next track's INDEX 01, so a pregap (INDEX 00)
// stays at the end of the track before it; audio of more than a second before the
// first track's INDEX 01 becomes a hidden track 0. The last track of a file runs to
// the file's end.

#include "app/CueSheet.h"
#include "app/MediaProbe.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

bool IsCueSheet(const QString& APath);

// The entries one added path gives the list: the tracks of a sheet (.cue), the tracks of
// a sheet embedded in the file when ASplitEmbedded is set, else the file itself. A sheet
// file is read in ASheetEncoding when one is given. A sheet that cannot be used gives
// one refused entry whose ErrorText names the sheet and the line at fault. Safe on any
// thread.
std::vector<TProbedFile> ProbeListEntries(const QString& APath, TProbeFunction AProbe,
    bool ASplitEmbedded, const QByteArray& ASheetEncoding = {});

// The tracks of a sheet file whose text is read in AEncoding, or in the encoding found
// in its bytes when AEncoding is empty.
std::vector<TProbedFile> ProbeCueSheet(
    const QString& ASheet, TProbeFunction AProbe, const QByteArray& AEncoding = {});

// The sheet file as its text reads in AEncoding; nullopt when it cannot be read or
// parsed that way.
std::optional<TCueSheet> ReadCueSheetIn(const QString& ASheet, const QByteArray& AEncoding);

// Gives a track item of ASheet (read in AEncoding) the texts the sheet now holds for its
// track number (a hidden track 0 has none of its own), as when it was listed; a name the
// user typed is kept.
void RetitleSheetItem(TAudioFile& AItem, const TCueSheet& ASheet, const QByteArray& AEncoding);

// AFiles without the audio files that a sheet among them names, so that an album in
// a folder is listed through its sheet only.
QStringList WithoutSheetAudio(const QStringList& AFiles);

// CUE frames (1/75 s) in microseconds, rounded to the nearest: the sample position the
// trim computes from it at any usual rate is the frame's exact sample.
int64_t CueFramesToMicroseconds(int64_t AFrames);
