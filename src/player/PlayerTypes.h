#pragma once
// The player's enumerations and event signatures.

#include "media/DecoderTypes.h"

#include <cstdint>
#include <functional>

struct AVFormatContext;
class TCustomPlayer;

enum TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };
enum TRepeatType { rtNone, rtStop, rtLoop, rtPause, rtRewind };
// What is drawn while playing: nothing chosen yet, the video, the waveform, the spectrum.
enum TShowMode { smNone = -1, smVideo = 0, smWaves = 1, smSpectrum = 2 };

// The SDL audio driver a player asks for. adDirectSound and adWaveOut name the
// Windows back-ends; the others are the ones SDL offers on Linux. adDefault leaves
// the choice to SDL (and to SDL_AUDIODRIVER in the environment).
enum TAudioDriver {
    adDefault,
    adDirectSound,
    adWaveOut,
    adPulseAudio,
    adPipeWire,
    adAlsa,
    adDisk,
    adDummy
};

// SDL's name of the driver; empty for adDefault.
const char* AudioDriverName(TAudioDriver ADriver);

// 0 (silent) .. 128 (unchanged).
using TAudioVolume = int;
inline constexpr TAudioVolume MaxAudioVolume = 128;

const char* PlayStateName(TPlayState AState);

using TFileOpenEvent = std::function<void(TCustomPlayer* Sender, int64_t ADuration, int AFrameWidth,
    int AFrameHeight, int& AScreenWidth, int& AScreenHeight)>;
using TPositionEvent = std::function<void(TCustomPlayer* Sender, int64_t APTS)>;
using TStateEvent = std::function<void(TCustomPlayer* Sender, TPlayState APlayState)>;
using TPlayerBeforeFindStreamInfoEvent
    = std::function<void(TCustomPlayer* Sender, AVFormatContext* AFormatContext)>;
// Runs on the sound device's thread: ASample holds ASize bytes of signed 16-bit
// samples at the device's rate and channel count.
using TPlayerAudioHookEvent = std::function<void(TCustomPlayer* Sender, int64_t APTS,
    const uint8_t* ASample, int ASize, int ASampleRate, int AChannels)>;
