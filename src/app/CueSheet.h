#pragma once
// A CUE sheet read into its audio files and tracks. Times stay in CUE frames
// (1/75 s) until the audio's sample rate turns them into positions.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct TCueFile {
    QString Name; // as the sheet writes it
    int Line = 0;
};

struct TCueTrack {
    int Number = 0;
    int Line = 0; // of its TRACK command
    int FileIndex = 0; // into TCueSheet::Files
    QString Title;
    QString Performer;
    QString Songwriter;
    int64_t Pregap = -1; // INDEX 00, frames; -1 without one
    int64_t Start = -1; // INDEX 01, frames
    int StartLine = 0;
};

struct TCueSheet {
    QString Title;
    QString Performer;
    QString Songwriter;
    QString Date;
    QString Genre;
    QString Disc;
    QString Discs;
    std::vector<TCueFile> Files;
    std::vector<TCueTrack> Tracks;
};

struct TCueError {
    int Line = 0; // 0: the sheet as a whole
    QString Text;
};

struct TCueParse {
    TCueSheet Sheet;
    std::optional<TCueError> Error;
};

constexpr int64_t CueFramesPerSecond = 75;

// Reads the sheet's text. Commands that carry nothing a track needs (CATALOG, ISRC,
// FLAGS, CD-Text fields and any REM) are passed over; anything else that is not a
// sheet command, a malformed time, or tracks out of order stop the reading with the
// line at fault.
TCueParse ParseCueSheet(const QString& AText);

// "mm:ss:ff" in frames; nullopt when malformed.
std::optional<int64_t> ParseCueTime(const QString& AText);
