#pragma once

#include <string>

// The CUE sheet a FLAC file keeps in its own CUESHEET metadata block (where rippers put
// a CD's track layout), written out as sheet text: one FILE, and each track with its
// INDEX 00 and INDEX 01 in CUE frames. Empty when the file has no such block, is not a
// FLAC file, or holds a position that is not a whole CUE frame (1/75 s) at its sample
// rate, since the text could not then say it exactly. The lead-out track is left out.
std::string ReadFlacCueSheet(const std::string& AFileName);
