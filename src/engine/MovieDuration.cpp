/*
 * Walks the box tree of an MP4 file opened for reading and writing. FindBox scans sibling boxes in
 * a byte range, FindPath chains it down a list of types, and ReadClock reads a header's time scale
 * and duration. CoverLastSamples reads the movie header and, for each track, takes the start of
 * the last sample as the media duration minus the last stts delta. It rescales that start to the
 * movie clock and writes a larger movie duration in place only when some track needs one. All
 * reads share one stream position, so every read seeks first.
 */
#include "engine/MovieDuration.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <optional>

namespace {

// Offsets within the file: body lies 8 or 16 bytes after at, depending on the size form, and end
// is at plus the box size.
struct TBox {
    std::streamoff at = 0; // the box's first byte
    std::streamoff body = 0; // after the size and type
    std::streamoff end = 0;
};

// Reads ABytes (at most 8) as a big-endian unsigned value; for example, bytes 00 00 01 00 with
// ABytes 4 give 256. A short read sets the stream's fail state, which FindBox checks.
uint64_t ReadBig(std::istream& AFile, std::streamoff AAt, int ABytes)
{
    std::array<unsigned char, 8> bytes {};
    AFile.seekg(AAt);
    AFile.read(reinterpret_cast<char*>(bytes.data()), ABytes);
    uint64_t value = 0;
    for (int i = 0; i < ABytes; ++i)
        value = value << 8 | bytes[size_t(i)];
    return value;
}

// Fills the bytes from the last one backward, dropping bits above ABytes*8, so 0x0102 with ABytes
// 4 is written as 00 00 01 02; callers must check that the value fits.
void WriteBig(std::ostream& AFile, std::streamoff AAt, int ABytes, uint64_t AValue)
{
    std::array<char, 8> bytes {};
    for (int i = ABytes - 1; i >= 0; --i, AValue >>= 8)
        bytes[size_t(i)] = char(AValue & 0xFF);
    AFile.seekp(AAt);
    AFile.write(bytes.data(), ABytes);
}

// The first child of type AType in [AFrom, ATo).
std::optional<TBox> FindBox(
    std::istream& AFile, std::streamoff AFrom, std::streamoff ATo, const char* AType)
{
    // A box needs at least its 4-byte size and 4-byte type inside the range.
    for (std::streamoff at = AFrom; at + 8 <= ATo;) {
        uint64_t size = ReadBig(AFile, at, 4);
        std::array<char, 4> name {};
        AFile.seekg(at + 4);
        AFile.read(name.data(), 4);
        std::streamoff header = 8;
        // Size 1 means a 64-bit size follows the type, making the header 16 bytes; size 0 means
        // the box runs to the end of the range.
        if (size == 1) {
            size = ReadBig(AFile, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = uint64_t(ATo - at);
        }
        // A size smaller than its own header, such as 4, would advance by less than a header or
        // not at all, so the scan stops with no result.
        if (!AFile || size < uint64_t(header) || at + std::streamoff(size) > ATo)
            return std::nullopt;
        if (std::string(name.data(), 4) == AType)
            return TBox { at, at + header, at + std::streamoff(size) };
        at += std::streamoff(size);
    }
    return std::nullopt;
}

std::optional<TBox> FindPath(
    std::istream& AFile, TBox AIn, std::initializer_list<const char*> APath)
{
    // Each type is searched in the body of the box found before it; an empty path returns AIn.
    std::optional<TBox> box = AIn;
    for (const char* type : APath)
        if (!(box = FindBox(AFile, box->body, box->end, type)))
            return std::nullopt;
    return box;
}

// Time scale and duration of an mvhd or mdhd box; where the duration lies and its width.
struct TClock {
    uint64_t scale = 0;
    uint64_t duration = 0;
    std::streamoff durationAt = 0;
    int width = 4;
};

TClock ReadClock(std::istream& AFile, const TBox& ABox)
{
    // Version 1 has 8-byte creation and modification times after the 4 version and flag bytes,
    // which puts the scale at body+20; version 0 has 4-byte times, which puts it at body+12.
    const bool wide = ReadBig(AFile, ABox.body, 1) == 1;
    TClock clock;
    clock.width = wide ? 8 : 4;
    const std::streamoff scaleAt = ABox.body + (wide ? 20 : 12);
    clock.scale = ReadBig(AFile, scaleAt, 4);
    clock.durationAt = scaleAt + 4;
    clock.duration = ReadBig(AFile, clock.durationAt, clock.width);
    return clock;
}

// Where the track's last sample starts on its own clock, in that clock's units.
std::optional<uint64_t> LastSampleStart(
    std::istream& AFile, const TBox& ATrak, const TClock& AMedia)
{
    std::optional<TBox> stts = FindPath(AFile, ATrak, { "mdia", "minf", "stbl", "stts" });
    if (!stts)
        return std::nullopt;
    // stts holds 4 version and flag bytes, an entry count, then 8-byte entries of sample count and
    // delta; the last entry's delta is the last sample's length.
    const uint64_t entries = ReadBig(AFile, stts->body + 4, 4);
    if (entries == 0 || stts->body + 8 + std::streamoff(entries) * 8 > stts->end)
        return std::nullopt;
    const uint64_t lastDelta
        = ReadBig(AFile, stts->body + 8 + std::streamoff(entries - 1) * 8 + 4, 4);
    if (lastDelta > AMedia.duration)
        return std::nullopt;
    // For example, a media duration of 441344 with a last delta of 1024 puts the last sample at
    // 440320.
    return AMedia.duration - lastDelta;
}

} // namespace

bool CoverLastSamples(std::iostream& AFile, std::string& AError)
{
    AFile.seekg(0, std::ios::end);
    const std::streamoff size = AFile.tellg();
    std::optional<TBox> moov = FindBox(AFile, 0, size, "moov");
    std::optional<TBox> mvhd = moov ? FindBox(AFile, moov->body, moov->end, "mvhd") : std::nullopt;
    if (!mvhd) {
        AError = "no movie header";
        return false;
    }
    TClock movie = ReadClock(AFile, *mvhd);
    // Starts at the current duration, so the value can only grow.
    uint64_t needed = movie.duration;
    // Each search resumes at the end of the previous trak, so every track is visited once and in
    // file order.
    for (std::streamoff at = moov->body;;) {
        std::optional<TBox> trak = FindBox(AFile, at, moov->end, "trak");
        if (!trak)
            break;
        at = trak->end;
        std::optional<TBox> mdhd = FindPath(AFile, *trak, { "mdia", "mdhd" });
        if (!mdhd)
            continue;
        const TClock media = ReadClock(AFile, *mdhd);
        std::optional<uint64_t> last = LastSampleStart(AFile, *trak, media);
        // A zero scale would be a divisor in the rescale.
        if (!last || media.scale == 0)
            continue;
        // The first tick of the movie's clock that lies after the sample's start.
        const auto past = uint64_t(av_rescale_rnd(int64_t(*last), int64_t(movie.scale),
                              int64_t(media.scale), AV_ROUND_DOWN))
            + 1;
        // For example, a start of 440320 at scale 44100 on a movie clock of 1000 gives
        // floor(9984.58) + 1 = 9985.
        needed = std::max(needed, past);
    }
    // Nothing is written when no track reaches past the current duration.
    if (needed == movie.duration)
        return true;
    // A version-0 header holds 32 bits, and WriteBig would silently drop anything larger.
    if (movie.width == 4 && needed > UINT32_MAX) {
        AError = "the movie duration does not fit its header";
        return false;
    }
    // Earlier reads may have left eof or fail set, which would block the write.
    AFile.clear();
    WriteBig(AFile, movie.durationAt, movie.width, needed);
    AFile.flush();
    if (!AFile) {
        AError = "the movie header could not be written back";
        return false;
    }
    return true;
}
