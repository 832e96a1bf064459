/*
 * Reads the metadata blocks at the head of a FLAC file, after any ID3v2 tag, and keeps only the
 * STREAMINFO and CUESHEET blocks. ReadFlacCueSheet takes the sample rate from the first and turns
 * the second's tracks and indexes into CUE text through SheetText and CueTime.
 */
#include "media/FlacCueSheet.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

namespace {

constexpr int StreamInfoBlock = 0;
constexpr int CueSheetBlock = 5;
constexpr size_t TrackCountAt = 395; // after the catalogue, lead-in and CD flag
constexpr size_t TrackSize = 36;
constexpr size_t IndexSize = 12;
constexpr int LeadOutCd = 170;
constexpr int LeadOutOther = 255;

// Reads ACount bytes starting at AAt as one big-endian number; the caller must keep AAt + ACount
// within ABytes.
uint64_t BigEndian(const std::string& ABytes, size_t AAt, size_t ACount)
{
    uint64_t value = 0;
    for (size_t i = 0; i < ACount; ++i)
        value = value << 8 | static_cast<uint8_t>(ABytes[AAt + i]);
    return value;
}

// The blocks before the audio, by type; a file that is not FLAC gives none.
class TFlacBlocks {
public:
    explicit TFlacBlocks(const std::string& AFileName)
        : FIn(AFileName, std::ios::binary)
    {
        if (!SkipId3() || Read(4) != "fLaC")
            return;
        // Each block has a four-byte header: the top bit marks the last block, the next seven bits
        // give the type, and three bytes give the length of what follows.
        for (bool last = false; !last;) {
            const std::string header = Read(4);
            // A file cut short inside the headers ends the scan, keeping the blocks found so far.
            if (header.size() != 4)
                return;
            last = header[0] & 0x80;
            const int type = header[0] & 0x7f;
            const auto length = static_cast<std::streamsize>(BigEndian(header, 1, 3));
            if (type == StreamInfoBlock || type == CueSheetBlock)
                FBlocks.push_back({ type, Read(length) });
            else
                FIn.seekg(length, std::ios::cur);
        }
    }

    std::optional<std::string> Block(int AType) const
    {
        for (const auto& [type, bytes] : FBlocks)
            if (type == AType)
                return bytes;
        return std::nullopt;
    }

private:
    std::string Read(std::streamsize ACount)
    {
        std::string bytes(static_cast<size_t>(ACount), '\0');
        FIn.read(bytes.data(), ACount);
        // A short read leaves fewer bytes than were asked for, and callers detect that by size.
        bytes.resize(static_cast<size_t>(FIn.gcount()));
        return bytes;
    }

    // Some taggers put an ID3v2 tag before the FLAC signature.
    bool SkipId3()
    {
        const std::string header = Read(10);
        if (header.size() < 10 || header.compare(0, 3, "ID3") != 0) {
            // With no tag, the short-read failure is cleared and the stream rewound, so the
            // signature is read from the start.
            FIn.clear();
            FIn.seekg(0);
            return static_cast<bool>(FIn);
        }
        // The tag size is four bytes of seven bits each: for example 00 00 02 01 gives 2 * 128 + 1
        // = 257 bytes after the 10-byte header.
        const auto size = static_cast<std::streamsize>((header[6] & 0x7f) << 21
            | (header[7] & 0x7f) << 14 | (header[8] & 0x7f) << 7 | (header[9] & 0x7f));
        FIn.seekg(size, std::ios::cur);
        return static_cast<bool>(FIn);
    }

    std::ifstream FIn;
    std::vector<std::pair<int, std::string>> FBlocks;
};

// "mm:ss:ff" for a position in samples, when it is a whole CUE frame.
std::optional<std::string> CueTime(uint64_t ASample, uint64_t ARate)
{
    // Only positions that are a whole number of 1/75 s frames are written. At 44100 Hz, sample 588
    // gives 588 * 75 = 44100, exactly one frame, "00:00:01"; sample 100 has no exact frame.
    if (ARate == 0 || ASample * 75 % ARate != 0)
        return std::nullopt;
    const uint64_t frames = ASample * 75 / ARate;
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu",
        static_cast<unsigned long long>(frames / (75 * 60)),
        static_cast<unsigned long long>(frames / 75 % 60),
        static_cast<unsigned long long>(frames % 75));
    return text;
}

// The sheet text of the block's tracks; empty when a position cannot be said exactly
// or the block ends before its tracks do.
std::string SheetText(const std::string& ABlock, uint64_t ARate)
{
    if (ABlock.size() <= TrackCountAt)
        return {};
    std::string text = "FILE \"embedded\" WAVE\n";
    size_t at = TrackCountAt + 1;
    // The track count is one byte. Each track is 36 bytes, with its 8-byte sample offset first,
    // its number next and its index count last, followed by that many 12-byte indexes.
    for (uint64_t track = BigEndian(ABlock, TrackCountAt, 1); track > 0; --track) {
        if (at + TrackSize > ABlock.size())
            return {};
        const uint64_t offset = BigEndian(ABlock, at, 8);
        const int number = static_cast<int>(BigEndian(ABlock, at + 8, 1));
        const uint64_t indexes = BigEndian(ABlock, at + TrackSize - 1, 1);
        at += TrackSize;
        if (at + indexes * IndexSize > ABlock.size())
            return {};
        // The lead-out track ends the sheet; CD sheets and other sheets number it differently.
        if (number == LeadOutCd || number == LeadOutOther)
            break;
        char line[32];
        std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n", number);
        text += line;
        for (uint64_t i = 0; i < indexes; ++i, at += IndexSize) {
            // An index's offset counts from its track's offset, so the two are added.
            const auto time = CueTime(offset + BigEndian(ABlock, at, 8), ARate);
            if (!time)
                return {};
            std::snprintf(line, sizeof line, "    INDEX %02d ",
                static_cast<int>(BigEndian(ABlock, at + 8, 1)));
            text += line + *time + "\n";
        }
    }
    return text;
}

} // namespace

std::string ReadFlacCueSheet(const std::string& AFileName)
{
    const TFlacBlocks blocks(AFileName);
    const auto info = blocks.Block(StreamInfoBlock);
    const auto sheet = blocks.Block(CueSheetBlock);
    // At least 13 bytes are needed for the sample-rate read below.
    if (!info || !sheet || info->size() < 13)
        return {};
    // Three bytes from offset 10 with the low four bits dropped leave the 20-bit sample rate.
    const uint64_t rate = BigEndian(*info, 10, 3) >> 4;
    return SheetText(*sheet, rate);
}
