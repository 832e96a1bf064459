#pragma once
// libavformat's MP3 muxer puts an Info frame ahead of the audio with the frame count,
// the seek table, the encoder delay and padding, the music length and its CRC, but it
// signs the tag with its own name and leaves the encoder's settings blank. Players that
// trust only a tag signed by LAME (GStreamer's parser) then ignore the delay and the
// padding, and every track plays some 30 ms long with silence at both ends. The encoder
// is LAME, so the tag is completed as LAME writes it.

#include <iosfwd>
#include <string>

struct AVCodecContext;

// Completes the Info frame at the start of AFile, an MP3 stream that AEnc (libmp3lame)
// encoded: LAME's version, the settings fields as the library fills them for AEnc's
// settings, and the tag's CRC. The counts, delay, padding, music length and music CRC
// that the muxer wrote stay. False with AError when there is no Info frame to complete.
bool CompleteLameTag(std::iostream& AFile, const AVCodecContext* AEnc, std::string& AError);
