/*
 * Measures the loudness and true peak of audio on a worker thread. Raw frames come through
 * AddFrame, which copies them into pooled buffers, and encoded packets come through AddPacket,
 * which clones them for a decoder opened from their encoder. Both post a task to a TSerialWorker
 * created on first use, and every task ends in Add. The first accepted call to Add creates the
 * TIntegratedLoudness and TTruePeak measurers and fixes the channel count and sample rate, which
 * later calls must match. The queries call Finish on the worker before reading the measurers.
 */
#include "media/LoudnessMeter.h"

#include "media/IntegratedLoudness.h"
#include "media/SerialWorker.h"
#include "media/TruePeak.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

constexpr int MaxChannels = 64;
constexpr int MinRate = 16;

// Full scale of each sample type, 1.0 in floating point: integers are scaled by the
// magnitude of their lowest value.
template <typename T> constexpr double FullScale()
{
    if constexpr (std::is_same_v<T, int16_t>)
        return 32768.0;
    else if constexpr (std::is_same_v<T, int32_t>)
        return 2147483648.0;
    else
        return 1.0;
}

} // namespace

TLoudnessMeter::TLoudnessMeter() = default;
TLoudnessMeter::~TLoudnessMeter() = default;

// Returns false for input that is not measured: bad counts, a layout other than the first one, or
// an unhandled sample format.
bool TLoudnessMeter::Add(const uint8_t* const* AData, AVSampleFormat AFormat, int AChannels,
    int ASampleRate, int ASamples)
{
    // What libebur128 would refuse to measure is left out too: 100 ms must hold samples.
    if (ASamples <= 0 || AChannels <= 0 || AChannels > MaxChannels || ASampleRate < MinRate)
        return false;
    // The first call that passes the checks above sets the layout for the meter's whole life.
    if (!FLoudness) {
        FLoudness = std::make_unique<TIntegratedLoudness>(AChannels, ASampleRate);
        FTruePeak = std::make_unique<TTruePeak>(AChannels, ASampleRate);
        FChannels = AChannels;
        FSampleRate = ASampleRate;
    }
    if (AChannels != FChannels || ASampleRate != FSampleRate)
        return false;
    const bool planar = av_sample_fmt_is_planar(AFormat);
    // The packed form of the format lets one case cover both its planar and interleaved variants;
    // planar tells them apart.
    switch (av_get_packed_sample_fmt(AFormat)) {
    case AV_SAMPLE_FMT_S16:
        AddSamples<int16_t>(AData, planar, ASamples);
        break;
    case AV_SAMPLE_FMT_S32:
        AddSamples<int32_t>(AData, planar, ASamples);
        break;
    case AV_SAMPLE_FMT_FLT:
        AddSamples<float>(AData, planar, ASamples);
        break;
    case AV_SAMPLE_FMT_DBL:
        AddSamples<double>(AData, planar, ASamples);
        break;
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_S64:
        AddConverted(AData, AFormat, ASamples);
        break;
    default:
        return false;
    }
    return true;
}

template <typename T>
void TLoudnessMeter::AddSamples(const uint8_t* const* AData, bool APlanar, int ASamples)
{
    const size_t frames = static_cast<size_t>(ASamples);
    const size_t channels = static_cast<size_t>(FChannels);
    // Sized by MaxChannels, and Add's check keeps FChannels within that bound.
    std::array<const T*, MaxChannels> starts {};
    for (size_t c = 0; c < channels; ++c)
        starts[c] = APlanar ? reinterpret_cast<const T*>(AData[c])
                            : reinterpret_cast<const T*>(AData[0]) + c;
    const size_t stride = APlanar ? 1 : channels;
    FLoudness->Add(starts.data(), stride, frames, FullScale<T>());
    // The true-peak measurer takes one channel at a time as contiguous floats at full scale 1.0,
    // so each channel is copied out and scaled here.
    FPeakInput.resize(frames);
    for (size_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < frames; ++i)
            FPeakInput[i]
                = static_cast<float>(static_cast<double>(starts[c][i * stride]) / FullScale<T>());
        FTruePeak->Add(static_cast<int>(c), FPeakInput.data(), frames);
    }
}

// Unsigned 8-bit and 64-bit samples become doubles at the same scale.
void TLoudnessMeter::AddConverted(const uint8_t* const* AData, AVSampleFormat AFormat, int ASamples)
{
    const bool planar = av_sample_fmt_is_planar(AFormat);
    const bool bytes = av_get_packed_sample_fmt(AFormat) == AV_SAMPLE_FMT_U8;
    const size_t frames = static_cast<size_t>(ASamples);
    const size_t channels = static_cast<size_t>(FChannels);
    // Converted samples are stored interleaved, whether the input was planar or not.
    FConverted.resize(frames * channels);
    for (size_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < frames; ++i) {
            const size_t at = planar ? i : i * channels + c;
            const uint8_t* plane = AData[planar ? c : 0];
            double value = 0;
            if (bytes) {
                // Unsigned bytes centre on 128: 0 gives -1.0, 128 gives 0, and 255 gives
                // 0.9921875.
                value = (plane[at] - 128) / 128.0;
            } else {
                int64_t wide = 0;
                // memcpy reads the 8 bytes without assuming that the plane is aligned for int64_t.
                std::memcpy(&wide, plane + at * sizeof(int64_t), sizeof(wide));
                // Divided by 2^63, the magnitude of the lowest 64-bit value, as FullScale does for
                // the narrower integers.
                value = static_cast<double>(wide) / 9223372036854775808.0;
            }
            FConverted[i * channels + c] = value;
        }
    }
    const uint8_t* interleaved = reinterpret_cast<const uint8_t*>(FConverted.data());
    // The doubles are then measured as interleaved samples at full scale 1.0.
    AddSamples<double>(&interleaved, false, ASamples);
}

bool TLoudnessMeter::OpenDecoder(const AVCodecContext* AEncoder)
{
    const AVCodec* codec = avcodec_find_decoder(AEncoder->codec_id);
    CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    // The encoder's settings reach the decoder through an AVCodecParameters, which is freed on
    // every return path.
    std::unique_ptr<AVCodecParameters, void (*)(AVCodecParameters*)> parameters(
        avcodec_parameters_alloc(),
        [](AVCodecParameters* AParameters) { avcodec_parameters_free(&AParameters); });
    FDecoded.reset(av_frame_alloc());
    if (!decoder || !parameters || !FDecoded
        || avcodec_parameters_from_context(parameters.get(), AEncoder) < 0
        || avcodec_parameters_to_context(decoder.get(), parameters.get()) < 0)
        return false;
    // pkt_timebase tells the decoder the time base of the packets' timestamps, here the encoder's.
    decoder->pkt_timebase = AEncoder->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    // FDecoder is set only once the decoder has opened, so an empty FDecoder means there is no
    // decoder yet or the open failed.
    FDecoder = std::move(decoder);
    return true;
}

// Frames and packets wait for the meter's thread a few at a time: the job's thread
// goes on encoding while the meter works, and memory stays bounded.
constexpr size_t MeterQueue = 16;

void TLoudnessMeter::Post(std::function<void()> ATask)
{
    // The worker and its thread are created only when the first task arrives; a meter that is
    // never fed has none.
    if (!FWorker)
        FWorker = std::make_unique<TSerialWorker>(MeterQueue);
    FWorker->Post(std::move(ATask));
}

void TLoudnessMeter::Finish() const
{
    if (FWorker)
        FWorker->Finish();
}

// The samples are copied into a buffer of the meter's own rather than referenced: the
// caller's frame stays writable, so that it is refilled in place instead of being
// allocated anew for every frame while the meter holds the old one.
void TLoudnessMeter::AddFrame(const AVFrame* AFrame)
{
    const auto format = static_cast<AVSampleFormat>(AFrame->format);
    const int channels = AFrame->ch_layout.nb_channels;
    const int samples = AFrame->nb_samples;
    const int rate = AFrame->sample_rate;
    const int size = av_samples_get_buffer_size(nullptr, channels, samples, format, 1);
    if (size <= 0)
        return;
    // The pool is remade when a frame needs a larger buffer than the pool gives, so every buffer
    // fits; smaller frames reuse the larger buffers.
    if (!FFramePool || size > FFramePoolSize) {
        FFramePool.reset(av_buffer_pool_init(static_cast<size_t>(size), nullptr));
        FFramePoolSize = size;
    }
    // The shared_ptr gives the buffer back to the pool when the last copy of the task that
    // captures it is destroyed.
    std::shared_ptr<AVBufferRef> copy(FFramePool ? av_buffer_pool_get(FFramePool.get()) : nullptr,
        [](AVBufferRef* AGone) { av_buffer_unref(&AGone); });
    std::vector<uint8_t*> planes(static_cast<size_t>(channels));
    if (!copy
        || av_samples_fill_arrays(planes.data(), nullptr, copy->data, channels, samples, format, 1)
            < 0)
        return;
    av_samples_copy(planes.data(), AFrame->extended_data, 0, 0, samples, channels, format);
    // The task holds this, so the meter must outlive its queued tasks; planes point into copy's
    // buffer, which the task keeps alive.
    Post([this, copy, planes = std::move(planes), format, channels, rate, samples] {
        Add(planes.data(), format, channels, rate, samples);
    });
}

// The decoder is opened on the caller's thread, from the encoder it belongs to; from
// then on only the meter's thread uses it.
bool TLoudnessMeter::AddPacket(const AVCodecContext* AEncoder, const AVPacket* APacket)
{
    // A decoder that failed to open is not tried again, and every later packet is refused.
    if (!FDecoder && (FDecoderFailed || !OpenDecoder(AEncoder))) {
        FDecoderFailed = true;
        return false;
    }
    std::shared_ptr<AVPacket> packet;
    // A null packet is passed on as it is: avcodec_send_packet takes it as the start of draining,
    // and the loop in Decode then takes the remaining frames.
    if (APacket) {
        // The clone holds its own reference to the packet's data, so the caller may reuse its
        // packet once this returns.
        packet.reset(av_packet_clone(APacket), [](AVPacket* AGone) { av_packet_free(&AGone); });
        if (!packet)
            return true;
    }
    Post([this, packet] { Decode(packet.get()); });
    return true;
}

void TLoudnessMeter::Decode(const AVPacket* APacket)
{
    // A packet the decoder refuses is left out; the encoder made it, so that is rare.
    if (avcodec_send_packet(FDecoder.get(), APacket) < 0)
        return;
    AVFrame* frame = FDecoded.get();
    // Takes every frame the decoder has until it returns a negative code, either because it needs
    // more input or because it has finished.
    while (avcodec_receive_frame(FDecoder.get(), frame) >= 0) {
        Add(frame->extended_data, static_cast<AVSampleFormat>(frame->format),
            frame->ch_layout.nb_channels, frame->sample_rate, frame->nb_samples);
        // Releases the frame's data once it is measured; the same FDecoded frame receives the next
        // one.
        av_frame_unref(frame);
    }
}

bool TLoudnessMeter::Measured() const
{
    Finish();
    // True once some input has passed Add's checks.
    return FLoudness != nullptr;
}

double TLoudnessMeter::Loudness() const
{
    return Loudness({ this });
}

double TLoudnessMeter::TruePeak() const
{
    Finish();
    double peak = 0;
    // The highest peak over all channels; 0 when nothing was measured.
    for (int c = 0; FLoudness && c < FChannels; ++c)
        peak = std::max(peak, FTruePeak->Peak(c));
    return peak;
}

double TLoudnessMeter::Loudness(const std::vector<const TLoudnessMeter*>& AMeters)
{
    std::vector<const TIntegratedLoudness*> parts;
    for (const TLoudnessMeter* meter : AMeters)
        if (meter && meter->Measured())
            parts.push_back(meter->FLoudness.get());
    return TIntegratedLoudness::Loudness(parts);
}
