#pragma once
// ReplayGain 2.0 values and where each file type keeps them: Vorbis comments (FLAC,
// Ogg Vorbis), ID3v2 TXXX frames (MP3), iTunes freeform atoms (M4A), and for Opus the
// R128 gains of RFC 7845, which leave the stream's output gain alone.

#include <optional>
#include <string>

// The ReplayGain 2.0 reference loudness, and that of Opus's R128 gains.
constexpr double ReplayGainReference = -18.0;
constexpr double OpusGainReference = -23.0;

struct TReplayGain {
    double Gain = 0; // dB to bring the audio to the reference loudness
    double Peak = 0; // linear true peak; 1.0 is full scale
};

// From an integrated loudness in LUFS and a linear true peak.
TReplayGain ReplayGainOf(double ALoudness, double APeak);

struct TReplayGainValues {
    std::optional<TReplayGain> Track;
    // Without album values any album values the file holds are removed: they would
    // belong to other audio.
    std::optional<TReplayGain> Album;
};

// "-6.52 dB" and "0.988831", whatever the process's locale.
std::string GainText(double AGain);
std::string PeakText(double APeak);
// An Opus R128 gain: Q7.8 relative to -23 LUFS, from a ReplayGain gain.
int OpusR128Gain(double AGain);

enum TReplayGainWrite {
    rwWritten,
    rwUnsupported, // the file type keeps no ReplayGain values (WAV, AIFF, AC3, MP2, WMA)
    rwFailed, // not readable as its type, or not saved
};

// Whether a file of this name's type can hold ReplayGain values (by its extension).
bool HoldsReplayGain(const std::string& AFileName);

// Writes the values into the file's tags, leaving its other tags as they are.
TReplayGainWrite WriteReplayGainTags(
    const std::string& AFileName, const TReplayGainValues& AValues);

// The album artist a file's tags name (UTF-8), empty for none: with the album it
// tells which outputs form one album.
std::string ReadAlbumArtist(const std::string& AFileName);
