#pragma once
// Integrated loudness and true peak of one stream of audio, after EBU R128 / ITU-R
// BS.1770-4 (libebur128). A job's worker feeds it the packets it encodes, which it
// decodes again: a lossy encoder changes loudness and peaks, and the values must hold
// for the file as players decode it. The results are read once the job has ended, on
// whichever thread learns of that end.

#include "media/LibAVPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class TLoudnessMeter {
public:
    TLoudnessMeter();
    ~TLoudnessMeter();
    TLoudnessMeter(const TLoudnessMeter&) = delete;
    TLoudnessMeter& operator=(const TLoudnessMeter&) = delete;

    // Adds ASamples samples per channel, planar or interleaved as AFormat says. The
    // first call fixes the channels and the rate; a later block of another shape is
    // left out (one output stream has one shape). False when the block was left out.
    bool Add(const uint8_t* const* AData, AVSampleFormat AFormat, int AChannels, int ASampleRate,
        int ASamples);

    // Decodes an encoder's packet and adds its samples; the first packet opens a
    // decoder after AEncoder, a null packet drains it at the end. False when no decoder
    // could be opened (nothing is measured then).
    bool AddPacket(const AVCodecContext* AEncoder, const AVPacket* APacket);

    // Whether any audio was measured.
    bool Measured() const { return FState != nullptr; }
    // Integrated loudness in LUFS; -HUGE_VAL for silence or no audio.
    double Loudness() const;
    // The highest true peak of any channel, linear (1.0 is full scale).
    double TruePeak() const;
    // The integrated loudness of several measurements taken together, as one
    // programme of all their audio; unmeasured ones are skipped.
    static double Loudness(const std::vector<const TLoudnessMeter*>& AMeters);

private:
    // libebur128's state, whose type cannot be declared ahead.
    struct TState;
    template <typename T>
    void AddInterleaved(const uint8_t* const* AData, bool APlanar, int ASamples);
    void AddConverted(const uint8_t* const* AData, AVSampleFormat AFormat, int ASamples);
    bool OpenDecoder(const AVCodecContext* AEncoder);

    std::unique_ptr<TState> FState;
    CodecContextPtr FDecoder;
    FramePtr FDecoded;
    bool FDecoderFailed = false;
    int FChannels = 0;
    int FSampleRate = 0;
    // Planar blocks interleaved, and formats libebur128 does not read converted; grown,
    // never shrunk.
    std::vector<uint8_t> FScratch;
};
