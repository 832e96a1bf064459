#pragma once
// The mixer: one decoder per intermediate file delivers PCM in the mix's format, the
// samples are added, and the sum is handed to the mix job through the PCM input
// adapter.
//
// The set-up (OpenMixDecoders, MixType) runs on the user-interface thread before the
// mix job starts; WIAReadWaveData runs on the job's worker while it runs. Nothing is
// touched by both at once, so the mixer needs no lock.

#include "media/FFDecoder.h"
#include "media/WaveInputAdapter.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What a mix does when one of its inputs ends.
enum TMixType {
    mtBreak, // the mix ends with the first input that ends
    mtRepeat, // the input starts again; the mix ends once every input has ended
    mtSilence, // the input falls silent; the mix ends once every input has ended
};

// One input of a mix: the file to decode and the item it was made from.
struct TMixInput {
    QString FileName;
    QString Source;
};

// The PCM a mix is made in: the rate and channels of its first input (every input was
// made at the output's), and the widest sample format among its inputs, one of s16,
// flt and s32.
struct TMixFormat {
    int SampleRate = 0;
    int Channels = 0;
    AVSampleFormat SampleFormat = AV_SAMPLE_FMT_S16;
};

// The one of s16, flt and s32 that holds the samples of every one of AFormats.
AVSampleFormat FormatHolding(const std::vector<AVSampleFormat>& AFormats);

// The gain that leaves an input's level unchanged.
constexpr int MixUnityGain = 128;

// Adds ALength bytes of signed 16-bit samples from ASource into ATarget with gain
// AVolume (0..128), rounding toward zero and clipping the sum.
void MixAudioS16(const uint8_t* ASource, uint8_t* ATarget, int ALength, int AVolume);
// The same for samples of a mix format: integers as above, float samples are added
// as they are (the encoder's conversion clips them).
void MixAudio(
    AVSampleFormat AFormat, const uint8_t* ASource, uint8_t* ATarget, int ALength, int AVolume);

class TMixer {
public:
    // Receives the mixer's log lines (without a time stamp) on the user-interface
    // thread: lines written on the worker are handed over.
    using TLogLine = std::function<void(const QString&)>;

    explicit TMixer(TLogLine AOnLog);
    ~TMixer();
    TMixer(const TMixer&) = delete;
    TMixer& operator=(const TMixer&) = delete;

    // The adapter whose input the mix job reads; its OnReadWaveData is this mixer.
    TWaveInputAdapter& WIA() { return FWIA; }

    TMixType MixType() const { return FMixType; }
    void SetMixType(TMixType AValue) { FMixType = AValue; }

    // Opens one decoder per input, in order, logging each file's description, and
    // chooses the mix's format. On a file that cannot be opened: logs "failed to load "
    // + its source, closes them all, False. False also without inputs.
    bool OpenMixDecoders(const std::vector<TMixInput>& AInputs);
    void CloseMixDecoders();
    int DecoderCount() const { return static_cast<int>(FFDecoders.size()); }
    // The format of the PCM that WIAReadWaveData delivers, once the decoders are open.
    const TMixFormat& Format() const { return FFormat; }
    void EnsureMixBuffer(int ASize);

    // The next block of the mix: bytes written to AData (at most FrameSize), or
    // AVERROR_EOF when the mix has ended.
    int WIAReadWaveData(TWaveInputAdapter* Sender, uint8_t* AData, TInputWaveInfo* AWaveInfo);

private:
    void Log(const QString& ALine) const;
    // Reads how many bytes input I can give next (at most AMax); logs its end.
    void PeekInput(size_t I, int AMax);
    // What an input that has nothing for this block does; False ends the mix.
    bool RefillEndedInput(size_t I, int AMax);
    // Adds ASize bytes of every input that has them into AData; False when one of
    // them cannot give them.
    bool MixInputs(uint8_t* AData, int ASize);
    // Chooses the mix's format from the open decoders and asks each of them for it.
    void ChooseFormat();

    TLogLine FOnLog;
    TWaveInputAdapter FWIA;
    TMixType FMixType = mtBreak;
    TMixFormat FFormat;
    std::vector<std::unique_ptr<TFFDecoder>> FFDecoders;
    std::vector<int> FVolumes;
    std::vector<int> FReadSizes;
    std::vector<char> FReachEOFs;
    std::vector<char> FNeedToReads;
    std::unique_ptr<uint8_t[]> FBuffer;
    int FBufSize = 0;
};
