#pragma once

#include <string>

// The front cover picture of an audio file, as its tags hold it.
struct TCoverPicture {
    std::string MimeType; // "image/jpeg", "image/png"; may be empty
    std::string Description;
    std::string Data; // the picture file's bytes

    bool Empty() const { return Data.empty(); }
};

// Reads the cover from ID3v2 (MP3, WAV, AIFF), FLAC and Ogg pictures (FLAC, Vorbis,
// Opus) or the MP4 "covr" atom (M4A). Prefers a picture marked as the front cover over
// the first one. Empty when the file has none or TagLib cannot read the file.
TCoverPicture ReadCoverPicture(const std::string& AFileName);

// Puts the cover into the file as its front cover, replacing any cover it held, and
// saves it. False when the file's type cannot hold a picture or saving failed.
bool WriteCoverPicture(const std::string& AFileName, const TCoverPicture& APicture);
