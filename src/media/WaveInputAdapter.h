#pragma once
// A source of PCM that the application computes itself (the mix of several files).
// The engine opens it as an input of the "waveinput" format whose file name is the
// adapter's id in decimal; the input then asks OnReadWaveData for every block.

#include "media/FFBaseComponent.h"

#include <cstdint>
#include <functional>

// The PCM format of the open input and where its reading stands.
struct TInputWaveInfo {
    int64_t TimeStamp = 0; // start of the block being read, microseconds
    int32_t FrameNumber = 0; // number of the block being read, 1 for the first
    int32_t FrameSize = 0; // the most bytes one block may carry
    int64_t TotalSize = 0; // bytes delivered before this block
    int32_t SampleRate = 0;
    int32_t SampleFormat = 0; // bits per sample: 8, 16 or 32
    int32_t Channels = 0;
};

class TWaveInputAdapter;

using TWaveInputNotifyEvent = std::function<void(TWaveInputAdapter* Sender)>;
// Writes up to AWaveInfo->FrameSize bytes of interleaved PCM to AData and returns
// how many; AVERROR_EOF ends the input, any other negative value is a read error.
using TReadWaveDataEvent
    = std::function<int(TWaveInputAdapter* Sender, uint8_t* AData, TInputWaveInfo* AWaveInfo)>;

class TWaveInputAdapter : public TFFBaseComponent {
public:
    TWaveInputAdapter();
    ~TWaveInputAdapter() override;

    // The number an input names this adapter by; never 0, unique in the process.
    int64_t Id() const { return FId; }
    // The living adapter with that id, or nullptr. An input resolves its adapter at
    // every call; one whose adapter is gone reads nothing more.
    static TWaveInputAdapter* Find(int64_t AId);

    void* UserData() const { return FData; }
    void SetUserData(void* AValue) { FData = AValue; }
    // The record of the input currently open; null before its header is read.
    TInputWaveInfo* WaveInfo() const { return FWaveInfo; }

    // Set the events while no input is open. OnReadHeader runs on the thread that
    // opens the input, OnReadWaveData on the thread that reads it (a job's worker),
    // OnReadClose on the thread that closes it.
    TWaveInputNotifyEvent OnReadHeader;
    TWaveInputNotifyEvent OnReadClose;
    TReadWaveDataEvent OnReadWaveData;

    // Called by the input that names this adapter.
    void DoReadHeader(TInputWaveInfo* AWaveInfo);
    // -1 without a handler.
    int DoReadWaveData(uint8_t* AData, TInputWaveInfo* AWaveInfo);
    void DoReadClose();

private:
    const int64_t FId;
    void* FData = nullptr;
    TInputWaveInfo* FWaveInfo = nullptr;
};
