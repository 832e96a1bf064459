#include "media/LoudnessMeter.h"

#include "media/SerialWorker.h"
#include "media/TruePeak.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

int AddFrames(ebur128_state* AState, const int16_t* AData, size_t AFrames)
{
    return ebur128_add_frames_short(AState, AData, AFrames);
}
int AddFrames(ebur128_state* AState, const int32_t* AData, size_t AFrames)
{
    return ebur128_add_frames_int(AState, AData, AFrames);
}
int AddFrames(ebur128_state* AState, const float* AData, size_t AFrames)
{
    return ebur128_add_frames_float(AState, AData, AFrames);
}
int AddFrames(ebur128_state* AState, const double* AData, size_t AFrames)
{
    return ebur128_add_frames_double(AState, AData, AFrames);
}

} // namespace

struct TLoudnessMeter::TState {
    explicit TState(ebur128_state* AState)
        : St(AState)
    {
    }
    ~TState() { ebur128_destroy(&St); }
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;
    ebur128_state* St;
};

TLoudnessMeter::TLoudnessMeter() = default;
TLoudnessMeter::~TLoudnessMeter() = default;

bool TLoudnessMeter::Add(const uint8_t* const* AData, AVSampleFormat AFormat, int AChannels,
    int ASampleRate, int ASamples)
{
    if (ASamples <= 0 || AChannels <= 0 || ASampleRate <= 0)
        return false;
    if (!FState) {
        // The library gives the loudness; the true peak is this program's.
        ebur128_state* state = ebur128_init(static_cast<unsigned>(AChannels),
            static_cast<unsigned long>(ASampleRate), EBUR128_MODE_I);
        if (!state)
            return false;
        FState = std::make_unique<TState>(state);
        FTruePeak = std::make_unique<TTruePeak>(AChannels, ASampleRate);
        FChannels = AChannels;
        FSampleRate = ASampleRate;
    }
    if (AChannels != FChannels || ASampleRate != FSampleRate)
        return false;
    const bool planar = av_sample_fmt_is_planar(AFormat);
    switch (av_get_packed_sample_fmt(AFormat)) {
    case AV_SAMPLE_FMT_S16:
        AddInterleaved<int16_t>(AData, planar, ASamples);
        break;
    case AV_SAMPLE_FMT_S32:
        AddInterleaved<int32_t>(AData, planar, ASamples);
        break;
    case AV_SAMPLE_FMT_FLT:
        AddInterleaved<float>(AData, planar, ASamples);
        break;
    case AV_SAMPLE_FMT_DBL:
        AddInterleaved<double>(AData, planar, ASamples);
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
void TLoudnessMeter::AddInterleaved(const uint8_t* const* AData, bool APlanar, int ASamples)
{
    const size_t frames = static_cast<size_t>(ASamples);
    if (!APlanar || FChannels == 1) {
        AddFrames(FState->St, reinterpret_cast<const T*>(AData[0]), frames);
        FeedTruePeak(reinterpret_cast<const T*>(AData[0]), frames);
        return;
    }
    const size_t channels = static_cast<size_t>(FChannels);
    if (FScratch.size() < frames * channels * sizeof(T))
        FScratch.resize(frames * channels * sizeof(T));
    T* to = reinterpret_cast<T*>(FScratch.data());
    for (size_t c = 0; c < channels; ++c) {
        const T* from = reinterpret_cast<const T*>(AData[c]);
        for (size_t i = 0; i < frames; ++i)
            to[i * channels + c] = from[i];
    }
    AddFrames(FState->St, to, frames);
    FeedTruePeak(to, frames);
}

// Each channel scaled to full scale 1.0 as the library scales it: integers by the
// magnitude of their lowest value.
template <typename T> void TLoudnessMeter::FeedTruePeak(const T* AInterleaved, size_t AFrames)
{
    constexpr double scale = std::is_same_v<T, int16_t> ? 32768.0
        : std::is_same_v<T, int32_t>                    ? 2147483648.0
                                                        : 1.0;
    const size_t channels = static_cast<size_t>(FChannels);
    FPeakInput.resize(AFrames);
    for (size_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < AFrames; ++i)
            FPeakInput[i]
                = static_cast<float>(static_cast<double>(AInterleaved[i * channels + c]) / scale);
        FTruePeak->Add(static_cast<int>(c), FPeakInput.data(), AFrames);
    }
}

// Unsigned 8-bit and 64-bit samples become doubles at the same scale.
void TLoudnessMeter::AddConverted(const uint8_t* const* AData, AVSampleFormat AFormat, int ASamples)
{
    const bool planar = av_sample_fmt_is_planar(AFormat);
    const bool bytes = av_get_packed_sample_fmt(AFormat) == AV_SAMPLE_FMT_U8;
    const size_t frames = static_cast<size_t>(ASamples);
    const size_t channels = static_cast<size_t>(FChannels);
    if (FScratch.size() < frames * channels * sizeof(double))
        FScratch.resize(frames * channels * sizeof(double));
    double* to = reinterpret_cast<double*>(FScratch.data());
    for (size_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < frames; ++i) {
            const size_t at = planar ? i : i * channels + c;
            const uint8_t* plane = AData[planar ? c : 0];
            double value = 0;
            if (bytes) {
                value = (plane[at] - 128) / 128.0;
            } else {
                int64_t wide = 0;
                std::memcpy(&wide, plane + at * sizeof(int64_t), sizeof(wide));
                value = static_cast<double>(wide) / 9223372036854775808.0;
            }
            to[i * channels + c] = value;
        }
    }
    AddFrames(FState->St, to, frames);
    FeedTruePeak(to, frames);
}

bool TLoudnessMeter::OpenDecoder(const AVCodecContext* AEncoder)
{
    const AVCodec* codec = avcodec_find_decoder(AEncoder->codec_id);
    CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    std::unique_ptr<AVCodecParameters, void (*)(AVCodecParameters*)> parameters(
        avcodec_parameters_alloc(),
        [](AVCodecParameters* AParameters) { avcodec_parameters_free(&AParameters); });
    FDecoded.reset(av_frame_alloc());
    if (!decoder || !parameters || !FDecoded
        || avcodec_parameters_from_context(parameters.get(), AEncoder) < 0
        || avcodec_parameters_to_context(decoder.get(), parameters.get()) < 0)
        return false;
    decoder->pkt_timebase = AEncoder->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    FDecoder = std::move(decoder);
    return true;
}

// Frames and packets wait for the meter's thread a few at a time: the job's thread
// goes on encoding while the meter works, and memory stays bounded.
constexpr size_t MeterQueue = 16;

void TLoudnessMeter::Post(std::function<void()> ATask)
{
    if (!FWorker)
        FWorker = std::make_unique<TSerialWorker>(MeterQueue);
    FWorker->Post(std::move(ATask));
}

void TLoudnessMeter::Finish() const
{
    if (FWorker)
        FWorker->Finish();
}

void TLoudnessMeter::AddFrame(const AVFrame* AFrame)
{
    std::shared_ptr<AVFrame> frame(
        av_frame_clone(AFrame), [](AVFrame* AGone) { av_frame_free(&AGone); });
    if (!frame)
        return;
    Post([this, frame] {
        Add(frame->extended_data, static_cast<AVSampleFormat>(frame->format),
            frame->ch_layout.nb_channels, frame->sample_rate, frame->nb_samples);
    });
}

// The decoder is opened on the caller's thread, from the encoder it belongs to; from
// then on only the meter's thread uses it.
bool TLoudnessMeter::AddPacket(const AVCodecContext* AEncoder, const AVPacket* APacket)
{
    if (!FDecoder && (FDecoderFailed || !OpenDecoder(AEncoder))) {
        FDecoderFailed = true;
        return false;
    }
    std::shared_ptr<AVPacket> packet;
    if (APacket) {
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
    while (avcodec_receive_frame(FDecoder.get(), frame) >= 0) {
        Add(frame->extended_data, static_cast<AVSampleFormat>(frame->format),
            frame->ch_layout.nb_channels, frame->sample_rate, frame->nb_samples);
        av_frame_unref(frame);
    }
}

bool TLoudnessMeter::Measured() const
{
    Finish();
    return FState != nullptr;
}

double TLoudnessMeter::Loudness() const
{
    Finish();
    double loudness = -HUGE_VAL;
    if (FState)
        ebur128_loudness_global(FState->St, &loudness);
    return loudness;
}

double TLoudnessMeter::TruePeak() const
{
    Finish();
    double peak = 0;
    for (int c = 0; FState && c < FChannels; ++c)
        peak = std::max(peak, FTruePeak->Peak(c));
    return peak;
}

double TLoudnessMeter::Loudness(const std::vector<const TLoudnessMeter*>& AMeters)
{
    std::vector<ebur128_state*> states;
    for (const TLoudnessMeter* meter : AMeters)
        if (meter && meter->Measured())
            states.push_back(meter->FState->St);
    double loudness = -HUGE_VAL;
    if (!states.empty())
        ebur128_loudness_global_multiple(states.data(), states.size(), &loudness);
    return loudness;
}
