#include "app/Mixer.h"

#include "media/MainThreadDispatcher.h"

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Samples are mixed in blocks of this many, staged in local arrays that do not
// overlap, so that the compiler mixes several samples per instruction.
constexpr int MixBlockSamples = 512;

void MixBlock(const int16_t* __restrict ASource, int16_t* __restrict ATarget, int AVolume)
{
    if (AVolume == MixUnityGain) {
        for (int i = 0; i < MixBlockSamples; ++i)
            ATarget[i]
                = static_cast<int16_t>(std::clamp(ASource[i] + ATarget[i], INT16_MIN, INT16_MAX));
        return;
    }
    for (int i = 0; i < MixBlockSamples; ++i) {
        // Division rounds toward zero, as the shift with a bias of 127 does.
        const auto v = static_cast<int16_t>(ASource[i] * AVolume / MixUnityGain);
        ATarget[i] = static_cast<int16_t>(std::clamp(v + ATarget[i], INT16_MIN, INT16_MAX));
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
    if (AVolume == 0)
        return;
    alignas(64) int16_t source[MixBlockSamples];
    alignas(64) int16_t target[MixBlockSamples];
    const int samples = ALength / 2;
    for (int done = 0; done < samples; done += MixBlockSamples) {
        const int count = std::min(MixBlockSamples, samples - done);
        const size_t bytes = static_cast<size_t>(count) * 2;
        std::memcpy(source, ASource + done * 2, bytes);
        std::memcpy(target, ATarget + done * 2, bytes);
        std::fill(source + count, source + MixBlockSamples, int16_t(0));
        std::fill(target + count, target + MixBlockSamples, int16_t(0));
        MixBlock(source, target, AVolume);
        std::memcpy(ATarget + done * 2, target, bytes);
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
        decoder->SetDesireAudioChannels(MixChannels);
        decoder->SetDesireAudioSampleRate(MixSampleRate);
        decoder->SetDesireAudioSampleFormat(AV_SAMPLE_FMT_S16);
        if (!LoadInput(*decoder, AInputs[j].FileName.toStdString())) {
            Log(QStringLiteral("failed to load ") + AInputs[j].Source);
            CloseMixDecoders();
            return false;
        }
        Log(QString::fromStdString(decoder->FileInfoText()));
        FFDecoders[j] = std::move(decoder);
    }
    return count > 0;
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
            MixAudioS16(FBuffer.get(), AData, ASize, FVolumes[i]);
    }
    return true;
}
