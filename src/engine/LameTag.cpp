/*
 * Rewrites the LAME tag in an MP3 file's leading Info or Xing frame so its settings fields match
 * what the LAME library would write for the encoder context's settings. CompleteLameTag reads the
 * first frame after any ID3v2 tag and locates the tag with FindInfoLayout. It builds a reference
 * frame by running a second LAME encoder, configured from AEnc, over one frame of silence. It then
 * copies the settings, misc and quality bytes from the reference, keeping the file's own delay and
 * padding, recomputes the CRC, and writes the frame back in place.
 */
#include "engine/LameTag.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}
#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Where the parts of an Info frame lie, counted from the frame's first byte.
struct TInfoLayout {
    size_t tag = 0; // LAME's 36-byte tag
    std::optional<size_t> quality; // the Xing quality field, when present
};

// The tag: a 9-byte version, then the fields below, then the CRC of the frame so far.
constexpr size_t kTagSize = 36;
constexpr size_t kSettingsEnd = 21; // version, method, lowpass, gains, flags, bitrate
constexpr size_t kDelayEnd = 24; // encoder delay and padding: the muxer's
constexpr size_t kMiscEnd = 28; // stereo mode, source rate, gain, preset
constexpr size_t kCrcAt = 34;
constexpr size_t kLongestFrame = 2881;

std::optional<TInfoLayout> FindInfoLayout(const TBytes& AFrame)
{
    // The frame must start with a frame sync: 0xFF, then a byte with its top three bits set.
    if (AFrame.size() < 4 || AFrame[0] != 0xFF || (AFrame[1] & 0xE0) != 0xE0)
        return std::nullopt;
    // The side-information size depends on MPEG version and channel mode; for MPEG-1 stereo it is
    // 32 bytes, so the Info id starts at byte 36.
    const bool mpeg1 = (AFrame[1] & 0x18) == 0x18;
    const bool mono = (AFrame[3] & 0xC0) == 0xC0;
    const size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    size_t at = 4 + sideInfo;
    if (AFrame.size() < at + 8)
        return std::nullopt;
    const std::string id(AFrame.begin() + at, AFrame.begin() + at + 4);
    if (id != "Info" && id != "Xing")
        return std::nullopt;
    // The last byte of the flags field says which optional fields follow. With flags 0x0F and the
    // id at 36, the quality field lies at 152 and the tag at 156.
    const uint8_t flags = AFrame[at + 7];
    at += 8;
    at += (flags & 1) ? 4 : 0; // frames
    at += (flags & 2) ? 4 : 0; // bytes
    at += (flags & 4) ? 100 : 0; // seek table
    TInfoLayout layout;
    if (flags & 8) {
        layout.quality = at;
        at += 4;
    }
    layout.tag = at;
    // The whole 36-byte tag must lie inside the bytes read, or there is no layout.
    if (AFrame.size() < at + kTagSize)
        return std::nullopt;
    return layout;
}

// CRC-16 as LAME computes it (polynomial 0x8005, reflected, starting from zero).
uint16_t Crc16(const uint8_t* AData, size_t ASize)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < ASize; ++i) {
        crc ^= AData[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// Reads an integer private option of the encoder, falling back to ADefault when there is no
// private data or the option cannot be read.
int64_t OptionOf(const AVCodecContext* AEnc, const char* AName, int64_t ADefault)
{
    int64_t value = ADefault;
    if (!AEnc->priv_data || av_opt_get_int(AEnc->priv_data, AName, 0, &value) < 0)
        return ADefault;
    return value;
}

struct TLameClose {
    void operator()(lame_global_flags* AFlags) const { lame_close(AFlags); }
};

// The Info frame that the LAME library writes for AEnc's settings, from a second
// encoder set up the same way as libavcodec sets up its own, fed one frame of silence.
TBytes ReferenceFrame(const AVCodecContext* AEnc)
{
    // The handle is closed on every return path through TLameClose.
    std::unique_ptr<lame_global_flags, TLameClose> lame(lame_init());
    if (!lame)
        return {};
    const int channels = AEnc->ch_layout.nb_channels;
    lame_set_num_channels(lame.get(), channels);
    lame_set_in_samplerate(lame.get(), AEnc->sample_rate);
    lame_set_out_samplerate(lame.get(), AEnc->sample_rate);
    // Joint stereo is chosen unless the encoder's joint_stereo option reads 0; an unreadable
    // option counts as joint stereo.
    if (channels == 1)
        lame_set_mode(lame.get(), MONO);
    else
        lame_set_mode(lame.get(), OptionOf(AEnc, "joint_stereo", 1) ? JOINT_STEREO : STEREO);
    if (AEnc->compression_level != FF_COMPRESSION_DEFAULT)
        lame_set_quality(lame.get(), AEnc->compression_level);
    // Rate control follows the encoder: qscale selects VBR with quality global_quality /
    // FF_QP2LAMBDA, and ABR or CBR take kbps from bit_rate, so 192000 becomes 192.
    if (AEnc->flags & AV_CODEC_FLAG_QSCALE) {
        lame_set_VBR(lame.get(), vbr_default);
        lame_set_VBR_quality(lame.get(), float(AEnc->global_quality) / FF_QP2LAMBDA);
    } else if (OptionOf(AEnc, "abr", 0)) {
        lame_set_VBR(lame.get(), vbr_abr);
        lame_set_VBR_mean_bitrate_kbps(lame.get(), int(AEnc->bit_rate / 1000));
    } else {
        lame_set_brate(lame.get(), int(AEnc->bit_rate / 1000));
    }
    if (AEnc->cutoff)
        lame_set_lowpassfreq(lame.get(), AEnc->cutoff);
    // Without the VBR tag enabled, lame_get_lametag_frame would return no frame to compare with.
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lame_init_params(lame.get()) < 0)
        return {};
    std::vector<short> silence(size_t(lame_get_framesize(lame.get())) * 2);
    TBytes out(kLongestFrame * 4);
    // Both encoding and flushing must succeed so the library has finished its stream before its
    // tag frame is read.
    if (lame_encode_buffer(lame.get(), silence.data(), silence.data(),
            lame_get_framesize(lame.get()), out.data(), int(out.size()))
            < 0
        || lame_encode_flush(lame.get(), out.data(), int(out.size())) < 0)
        return {};
    TBytes frame(kLongestFrame);
    // The frame shrinks to the byte count the library returns; an empty frame is then rejected by
    // FindInfoLayout.
    frame.resize(lame_get_lametag_frame(lame.get(), frame.data(), frame.size()));
    return frame;
}

// Skips an ID3v2 tag at the start of the file; returns where the first frame begins.
std::streamoff FirstFrameOffset(std::istream& AFile)
{
    std::array<uint8_t, 10> head {};
    AFile.seekg(0);
    if (!AFile.read(reinterpret_cast<char*>(head.data()), head.size()))
        return 0;
    if (head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return 0;
    // The ID3v2 size is syncsafe, 7 bits per byte: size bytes 00 00 02 01 give 257, so the first
    // frame starts at 267, or 277 with a footer.
    const std::streamoff size = (std::streamoff(head[6] & 0x7F) << 21)
        | (std::streamoff(head[7] & 0x7F) << 14) | (std::streamoff(head[8] & 0x7F) << 7)
        | std::streamoff(head[9] & 0x7F);
    const bool footer = head[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

void Copy(const TBytes& AFrom, size_t AFromAt, TBytes& ATo, size_t AToAt, size_t ACount)
{
    std::copy_n(
        AFrom.begin() + std::ptrdiff_t(AFromAt), ACount, ATo.begin() + std::ptrdiff_t(AToAt));
}

} // namespace

bool CompleteLameTag(std::iostream& AFile, const AVCodecContext* AEnc, std::string& AError)
{
    const std::streamoff start = FirstFrameOffset(AFile);
    TBytes frame(kLongestFrame);
    // A short read near the end of the file sets the stream's fail state, so it is cleared before
    // seeking and after reading; gcount gives the bytes actually read.
    AFile.clear();
    AFile.seekg(start);
    AFile.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size()));
    frame.resize(size_t(AFile.gcount()));
    AFile.clear();
    const std::optional<TInfoLayout> ours = FindInfoLayout(frame);
    if (!ours) {
        AError = "no Info frame ahead of the audio";
        return false;
    }
    const TBytes reference = ReferenceFrame(AEnc);
    const std::optional<TInfoLayout> lames = FindInfoLayout(reference);
    if (!lames) {
        AError = "the LAME library wrote no Info frame for the encoder's settings";
        return false;
    }
    const size_t tag = ours->tag;
    // Bytes 21 to 24 and 28 to 34 of the tag keep the file's own values; only the settings and
    // misc ranges come from the reference.
    Copy(reference, lames->tag, frame, tag, kSettingsEnd);
    Copy(reference, lames->tag + kDelayEnd, frame, tag + kDelayEnd, kMiscEnd - kDelayEnd);
    // The quality field is copied only when both frames carry it.
    if (ours->quality && lames->quality)
        Copy(reference, *lames->quality, frame, *ours->quality, 4);
    // The CRC covers every byte of the frame up to the CRC field and is stored high byte first:
    // 0x1234 is written as 0x12, 0x34.
    const uint16_t crc = Crc16(frame.data(), tag + kCrcAt);
    frame[tag + kCrcAt] = uint8_t(crc >> 8);
    frame[tag + kCrcAt + 1] = uint8_t(crc);
    AFile.seekp(start);
    // Only the bytes through the end of the tag are written back; the rest of the file is
    // untouched.
    AFile.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(tag + kTagSize));
    AFile.flush();
    if (!AFile) {
        AError = "the Info frame could not be written back";
        return false;
    }
    return true;
}
