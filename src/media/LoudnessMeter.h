#pragma once
// Integrated loudness and true peak of one stream of audio, after EBU R128 / ITU-R
// BS.1770-4, as libebur128 measures them (TIntegratedLoudness, TTruePeak). A job's worker feeds
// it the packets a lossy encoder makes, which it decodes again: the encoder changes
// loudness and peaks, and the values must hold for the file as players decode it; a
// lossless encoder's frames it takes as they go in. The results are read once the job
// has ended, on whichever thread learns of that end.

#include "media/LibAVPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TIntegratedLoudness;
class TSerialWorker;
class TTruePeak;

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

    // Measures a frame as Add does, on the meter's own thread, while the caller goes on
    // (the frame is copied: the caller may refill it at once).
    void AddFrame(const AVFrame* AFrame);
    // Decodes an encoder's packet and adds its samples, on the meter's own thread; the
    // first packet opens a decoder after AEncoder, a null packet drains it at the end.
    // False when no decoder could be opened (nothing is measured then).
    bool AddPacket(const AVCodecContext* AEncoder, const AVPacket* APacket);
    // Waits until what AddFrame and AddPacket handed over is measured. The results
    // below wait for it themselves.
    void Finish() const;

    // Whether any audio was measured.
    bool Measured() const;
    // Integrated loudness in LUFS; -HUGE_VAL for silence or no audio.
    double Loudness() const;
    // The highest true peak of any channel, linear (1.0 is full scale).
    double TruePeak() const;
    // The integrated loudness of several measurements taken together, as one
    // programme of all their audio; unmeasured ones are skipped.
    static double Loudness(const std::vector<const TLoudnessMeter*>& AMeters);

private:
    template <typename T> void AddSamples(const uint8_t* const* AData, bool APlanar, int ASamples);
    void AddConverted(const uint8_t* const* AData, AVSampleFormat AFormat, int ASamples);
    bool OpenDecoder(const AVCodecContext* AEncoder);
    void Decode(const AVPacket* APacket);
    // Hands a task to the meter's thread, which starts with the first.
    void Post(std::function<void()> ATask);

    std::unique_ptr<TIntegratedLoudness> FLoudness;
    std::unique_ptr<TTruePeak> FTruePeak;
    CodecContextPtr FDecoder;
    FramePtr FDecoded;
    // Buffers for the frames AddFrame copies, of FFramePoolSize bytes; the caller's thread
    // takes them, the meter's gives them back.
    BufferPoolPtr FFramePool;
    int FFramePoolSize = 0;
    bool FDecoderFailed = false;
    int FChannels = 0;
    int FSampleRate = 0;
    // Unsigned 8-bit and 64-bit samples as doubles; grown, never shrunk.
    std::vector<double> FConverted;
    std::vector<float> FPeakInput; // one channel of a block, for the true peak
    // Last, so that it ends, running what it still holds, before the fields it uses go.
    std::unique_ptr<TSerialWorker> FWorker;
};
