#include "app/Mixer.h"

#include "media/MainThreadDispatcher.h"

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <climits>
#include <cstring>

void MixAudioS16(const uint8_t* ASource, uint8_t* ATarget, int ALength, int AVolume)
{
    if (AVolume == 0)
        return;
    for (int i = 0; i + 1 < ALength; i += 2) {
        int16_t s;
        int16_t t;
        std::memcpy(&s, ASource + i, 2);
        std::memcpy(&t, ATarget + i, 2);
        // Division rounds toward zero, as the shift with a bias of 127 does.
        const auto v = static_cast<int16_t>(s * AVolume / MixUnityGain);
        const int sum = std::clamp(v + t, INT16_MIN, INT16_MAX);
        const auto out = static_cast<int16_t>(sum);
        std::memcpy(ATarget + i, &out, 2);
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
        if (!decoder->LoadFile(AInputs[j].FileName.toStdString())) {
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
    FReadSizes[I] = decoder.LoadFile(name) ? decoder.ReadAudio(nullptr, AMax) : -1;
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
    std::memset(AData, 0, n);
    for (size_t i = 0; i < count; ++i) {
        if (FReadSizes[i] <= 0)
            continue;
        EnsureMixBuffer(n);
        // At least n bytes were available, so the read gives exactly n.
        if (FFDecoders[i]->ReadAudio(FBuffer.get(), n) != n) {
            Log(QStringLiteral("failed to read audio buffer: ")
                + QString::fromStdString(FFDecoders[i]->FileName()));
            return AVERROR_BUG;
        }
        MixAudioS16(FBuffer.get(), AData, n, FVolumes[i]);
    }
    return n;
}
