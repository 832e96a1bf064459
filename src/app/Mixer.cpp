#include "app/Mixer.h"

#include "media/MainThreadDispatcher.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// Samples are mixed in blocks of this many, staged in local arrays that do not
// overlap, so that the compiler mixes several samples per instruction.
constexpr int MixBlockSamples = 512;

// A sum of two samples, wide enough that integers do not overflow before clipping.
template <typename T>
using TSum = std::conditional_t<std::is_same_v<T, int16_t>, int,
    std::conditional_t<std::is_same_v<T, int32_t>, int64_t, T>>;

template <typename T> T Clipped(TSum<T> AValue)
{
    if constexpr (std::is_floating_point_v<T>)
        return AValue;
    else
        return static_cast<T>(std::clamp<TSum<T>>(
            AValue, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

template <typename T> void MixBlock(const T* __restrict ASource, T* __restrict ATarget, int AVolume)
{
    if (AVolume == MixUnityGain) {
        for (int i = 0; i < MixBlockSamples; ++i)
            ATarget[i] = Clipped<T>(TSum<T>(ASource[i]) + ATarget[i]);
        return;
    }
    for (int i = 0; i < MixBlockSamples; ++i) {
        // Integer division rounds toward zero, as the shift with a bias of 127 does.
        const auto v = static_cast<T>(
            TSum<T>(ASource[i]) * static_cast<TSum<T>>(AVolume) / TSum<T>(MixUnityGain));
        ATarget[i] = Clipped<T>(TSum<T>(v) + ATarget[i]);
    }
}

template <typename T>
void MixSamples(const uint8_t* ASource, uint8_t* ATarget, int ALength, int AVolume)
{
    if (AVolume == 0)
        return;
    alignas(64) T source[MixBlockSamples];
    alignas(64) T target[MixBlockSamples];
    constexpr int size = sizeof(T);
    const int samples = ALength / size;
    for (int done = 0; done < samples; done += MixBlockSamples) {
        const int count = std::min(MixBlockSamples, samples - done);
        const size_t bytes = static_cast<size_t>(count) * size;
        std::memcpy(source, ASource + done * size, bytes);
        std::memcpy(target, ATarget + done * size, bytes);
        std::fill(source + count, source + MixBlockSamples, T(0));
        std::fill(target + count, target + MixBlockSamples, T(0));
        MixBlock(source, target, AVolume);
        std::memcpy(ATarget + done * size, target, bytes);
    }
}

// The formats a mix is made in, from the narrowest: float holds 16- and 24-bit samples
// as they are, 32-bit integers also hold those of 32-bit sources, which float rounds.
constexpr AVSampleFormat MixFormats[] = { AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S32 };

// The index in MixFormats of the format that holds an input in AFormat.
int MixFormatRank(AVSampleFormat AFormat)
{
    switch (av_get_packed_sample_fmt(AFormat)) {
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
        return 1;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S64:
        return 2;
    default:
        return 0;
    }
}

// The intermediate files are PCM WAV written by the first phase: read in large
// packets they cost far less than in the WAV reader's usual 4096 bytes, and there
// is no other codec hiding behind their PCM tag to probe for. Blocks of the mix
// stay at most FrameSize bytes.
constexpr const char* IntermediatePacketBytes = "65536";

bool LoadInput(TFFDecoder& ADecoder, const std::string& AFileName)
{
    ADecoder.opt_default("max_size", IntermediatePacketBytes);
    ADecoder.opt_default("max_probe_packets", "1");
    return ADecoder.LoadFile(AFileName);
}

} // namespace

void MixAudioS16(const uint8_t* ASource, uint8_t* ATarget, int ALength, int AVolume)
{
    MixSamples<int16_t>(ASource, ATarget, ALength, AVolume);
}

void MixAudio(
    AVSampleFormat AFormat, const uint8_t* ASource, uint8_t* ATarget, int ALength, int AVolume)
{
    switch (AFormat) {
    case AV_SAMPLE_FMT_S32:
        MixSamples<int32_t>(ASource, ATarget, ALength, AVolume);
        break;
    case AV_SAMPLE_FMT_FLT:
        MixSamples<float>(ASource, ATarget, ALength, AVolume);
        break;
    default:
        MixAudioS16(ASource, ATarget, ALength, AVolume);
    }
}

TMixer::TMixer(TLogLine AOnLog)
    : FOnLog(std::move(AOnLog))
{
    FWIA.OnReadWaveData
        = [this](TWaveInputAdapter* ASender, uint8_t* AData, TInputWaveInfo* AInfo) {
              return WIAReadWaveData(ASender, AData, AInfo);
          };
}

TMixer::~TMixer()
{
    FWIA.OnReadWaveData = nullptr;
}

void TMixer::Log(const QString& ALine) const
{
    if (FOnLog)
        RunInMainThread([&] { FOnLog(ALine); });
}

bool TMixer::OpenMixDecoders(const std::vector<TMixInput>& AInputs)
{
    CloseMixDecoders();
    const size_t count = AInputs.size();
    FFDecoders.resize(count);
    // Each item's volume was applied when its intermediate file was made.
    FVolumes.assign(count, MixUnityGain);
    FReadSizes.assign(count, 0);
    FReachEOFs.assign(count, false);
    FNeedToReads.assign(count, true);
    for (size_t j = 0; j < count; ++j) {
        auto decoder = std::make_unique<TFFDecoder>();
        if (!LoadInput(*decoder, AInputs[j].FileName.toStdString())) {
            Log(QStringLiteral("failed to load ") + AInputs[j].Source);
            CloseMixDecoders();
            return false;
        }
        Log(QString::fromStdString(decoder->FileInfoText()));
        FFDecoders[j] = std::move(decoder);
    }
    if (count == 0)
        return false;
    ChooseFormat();
    return true;
}

AVSampleFormat FormatHolding(const std::vector<AVSampleFormat>& AFormats)
{
    int rank = 0;
    for (const AVSampleFormat format : AFormats)
        rank = std::max(rank, MixFormatRank(format));
    return MixFormats[rank];
}

void TMixer::ChooseFormat()
{
    const TAudioStreamInfo first = FFDecoders.front()->FirstAudioStreamInfo();
    std::vector<AVSampleFormat> formats;
    for (const auto& decoder : FFDecoders)
        formats.push_back(decoder->FirstAudioStreamInfo().SampleFormat);
    FFormat = { first.SampleRate, first.Channels, FormatHolding(formats) };
    for (const auto& decoder : FFDecoders) {
        decoder->SetDesireAudioSampleRate(FFormat.SampleRate);
        decoder->SetDesireAudioChannels(FFormat.Channels);
        decoder->SetDesireAudioSampleFormat(FFormat.SampleFormat);
    }
}

void TMixer::CloseMixDecoders()
{
    FFDecoders.clear();
    FReadSizes.clear();
}

void TMixer::EnsureMixBuffer(int ASize)
{
    if (FBuffer && FBufSize >= ASize)
        return;
    FBuffer.reset();
    FBuffer = std::make_unique<uint8_t[]>(ASize);
    FBufSize = ASize;
}

void TMixer::PeekInput(size_t I, int AMax)
{
    if (!FNeedToReads[I]) {
        FReadSizes[I] = 0;
        return;
    }
    FReadSizes[I] = FFDecoders[I]->ReadAudio(nullptr, AMax);
    if (FReadSizes[I] <= 0) {
        Log(QStringLiteral("file reach EOF: ") + QString::fromStdString(FFDecoders[I]->FileName()));
        FReachEOFs[I] = true;
        FNeedToReads[I] = false;
    }
}

bool TMixer::RefillEndedInput(size_t I, int AMax)
{
    if (FMixType != mtRepeat)
        return true; // silence for this block
    TFFDecoder& decoder = *FFDecoders[I];
    const std::string name = decoder.FileName();
    FReadSizes[I] = LoadInput(decoder, name) ? decoder.ReadAudio(nullptr, AMax) : -1;
    if (FReadSizes[I] <= 0) {
        Log(QStringLiteral("failed to read audio buffer: ") + QString::fromStdString(name));
        return false;
    }
    Log(QStringLiteral("reopen file: ") + QString::fromStdString(name));
    FNeedToReads[I] = true;
    return true;
}

int TMixer::WIAReadWaveData(TWaveInputAdapter*, uint8_t* AData, TInputWaveInfo* AWaveInfo)
{
    const size_t count = FFDecoders.size();
    const int frameSize = AWaveInfo->FrameSize;
    for (size_t i = 0; i < count; ++i)
        PeekInput(i, frameSize);
    const auto ended = static_cast<size_t>(std::count(FReachEOFs.begin(), FReachEOFs.end(), true));
    if (ended == count) {
        Log(QStringLiteral("all error or EOF"));
        return AVERROR_EOF;
    }
    if (ended > 0 && FMixType == mtBreak) {
        Log(QStringLiteral("one error or EOF"));
        return AVERROR_EOF;
    }
    for (size_t i = 0; i < count; ++i)
        if (FReadSizes[i] <= 0 && !RefillEndedInput(i, frameSize))
            return AVERROR_EOF;

    int n = INT_MAX;
    for (int size : FReadSizes)
        if (size > 0)
            n = std::min(n, size);
    return MixInputs(AData, n) ? n : AVERROR_BUG;
}

bool TMixer::MixInputs(uint8_t* AData, int ASize)
{
    bool first = true;
    for (size_t i = 0; i < FFDecoders.size(); ++i) {
        if (FReadSizes[i] <= 0)
            continue;
        // The first input at full gain added to silence is that input itself: it is
        // read straight into the block instead of being added to zeros.
        const bool direct = first && FVolumes[i] == MixUnityGain;
        if (first && !direct)
            std::memset(AData, 0, static_cast<size_t>(ASize));
        first = false;
        if (!direct)
            EnsureMixBuffer(ASize);
        // At least ASize bytes were available, so the read gives exactly that many.
        if (FFDecoders[i]->ReadAudio(direct ? AData : FBuffer.get(), ASize) != ASize) {
            Log(QStringLiteral("failed to read audio buffer: ")
                + QString::fromStdString(FFDecoders[i]->FileName()));
            return false;
        }
        if (!direct)
            MixAudio(FFormat.SampleFormat, FBuffer.get(), AData, ASize, FVolumes[i]);
    }
    return true;
}
