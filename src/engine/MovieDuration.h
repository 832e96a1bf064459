#pragma once
// An AAC track in MP4 starts with the encoder's priming samples, which the edit list
// skips, so the track's own clock runs ahead of the presentation by that delay.
// GStreamer's demuxer ends a track once a sample's time on the track's clock reaches
// the movie's duration, so the last packet, which holds the end of the sound, was never
// decoded there and every file came out about 15 ms short. The movie's duration is
// raised to just past the start of the last sample of every track; the edit list still
// says where the sound ends, so the presentation keeps its exact length.

#include <iosfwd>
#include <string>

// Raises the movie duration of the MP4 file AFile where a track needs it. False with
// AError when the file's boxes cannot be read.
bool CoverLastSamples(std::iostream& AFile, std::string& AError);
