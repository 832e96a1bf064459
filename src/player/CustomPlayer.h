#pragma once
// A player of one media file at a time: the file's audio goes through the media
// libraries to its own SDL sound device. Calls come from one controlling thread
// (normally the user-interface thread); the notifications OnFileOpen, OnPosition
// and OnState reach that thread through the UI hand-over when
// TriggerEventInMainThread is set, else they run on the player's event thread.
// OnAudioHook runs on the sound device's thread.
//
// Threads of one playback: the read thread (demuxing, seeks), the refresh thread
// (ticks), the play thread (position, end of input, repeat, visualisation), SDL's
// device thread (decoding and output) and the event thread (notifications).
//
// Video is not played: a video file plays its audio.

#include "media/FFBaseComponent.h"
#include "media/FFDecoder.h"
#include "media/FFOptions.h"
#include "media/ManualResetEvent.h"
#include "player/PlayEvent.h"
#include "player/PlayerTypes.h"
#include "player/SDLLoader.h"
#include "player/Visualisation.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct TVideoState;

class TCustomPlayer : public TFFBaseComponent {
public:
    TCustomPlayer();
    ~TCustomPlayer() override;

    // The media libraries through the process-wide loader; with AAutoLoadSDL also SDL
    // under the name DefaultSDLName.
    bool LoadAVLib(const std::string& APath, bool AAutoLoadSDL = true);
    void UnloadAVLib();
    bool AVLibLoaded() const;
    bool LoadSDLLib(const std::string& APath, const std::string& AFile);
    void UnloadSDLLib();
    bool SDLLibLoaded() const;
    static constexpr const char* DefaultSDLName = "SDL";

    // AScreenHandle: the window the picture would be drawn into (kept for whoever draws
    // the visualisation); 0 = none.
    bool Open(const std::string& AFileName, uintptr_t AScreenHandle = 0, bool APaused = false);
    void Stop(bool AWaitForStop);
    void Pause();
    void Resume();
    void TogglePause();
    void StepToNextFrame();
    // Absolute, APTS in microseconds from the start of the file (a byte offset with sfByte).
    void Seek(int64_t APTS, TSeekFlags ASeekFlags = 0, bool AWaitForSeekEnd = false);
    // Relative, ADelta in seconds.
    void Seek(double ADelta, TSeekFlags ASeekFlags = 0, bool AWaitForSeekEnd = false);
    void FlushQueue();
    bool opt_default(const std::string& opt, const std::string& arg);
    // Cycles the visualisation: video -> waves -> spectrum -> video.
    void ToggleAudioDisplay();
    // What to draw now: the latest samples and their spectrum.
    TVisualisation Visualisation() const;

    const std::string& FileName() const { return Finput_filename; }
    std::string LastErrMsg() const;
    uintptr_t ScreenHandle() const { return FScreenHandle; }
    int ScreenWidth() const { return FScreenWidth; }
    void SetScreenWidth(int AValue) { FScreenWidth = AValue; }
    int ScreenHeight() const { return FScreenHeight; }
    void SetScreenHeight(int AValue) { FScreenHeight = AValue; }
    TAudioVolume AudioVolume() const { return FAudioVolume; }
    void SetAudioVolume(TAudioVolume AValue);
    bool Mute() const { return FMute; }
    void SetMute(bool AValue) { FMute = AValue; }
    TAudioDriver AudioDriver() const { return FAudioDriver; }
    void SetAudioDriver(TAudioDriver AValue) { FAudioDriver = AValue; }
    // The SDL name of the sound device to open; empty = the default device. With the
    // disk driver it is the file that receives the sound.
    std::string AudioDevice() const;
    void SetAudioDevice(const std::string& AValue);
    bool DisableAudio() const { return FDisableAudio; }
    void SetDisableAudio(bool AValue) { FDisableAudio = AValue; }

    TPlayState PlayState() const { return FState; }
    bool Paused() const;
    bool Seeking() const { return FSeeking; }
    int64_t CurrentPTS() const { return FCurrentPTS; }
    int64_t StartTime() const { return start_time; }
    // A new start while playing seeks there at once.
    void SetStartTime(int64_t AValue);
    int64_t PlayTime() const { return FPlayTime; }
    void SetPlayTime(int64_t AValue) { FPlayTime = AValue; }
    TRepeatType RepeatType() const { return FRepeatType; }
    void SetRepeatType(TRepeatType AValue) { FRepeatType = AValue; }
    bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
    void SetTriggerEventInMainThread(bool AValue) { FTriggerEventInMainThread = AValue; }

    int AudioStreamIndex() const;
    // Switches the playing audio stream; refused (LastErrMsg) when not possible.
    void SetAudioStreamIndex(int AValue);
    int VideoStreamIndex() const { return -1; }
    int SubtitleStreamIndex() const { return -1; }

    // Bound to the playing file: its stream queries describe it. Use it on the
    // controlling thread.
    TFFDecoder& Decoder() { return FDecoder; }
    bool AudioHook() const { return FAudioHook; }
    void SetAudioHook(bool AValue) { FAudioHook = AValue; }

    // Forced input format by name (empty: probe). Throws std::invalid_argument
    // "Unknown input format: %s".
    std::string ForceFormat() const;
    void SetForceFormat(const std::string& AValue);
    // Forced decoder by name (empty: by the stream's codec).
    std::string audio_codec_name() const;
    void set_audio_codec_name(const std::string& AValue);
    // Picture size and rate asked of capture inputs. Throw std::invalid_argument
    // "Frame size must be a multiple of 2" / "Incorrect frame rate: %s".
    int FrameWidth() const { return FFrameWidth; }
    void SetFrameWidth(int AValue);
    int FrameHeight() const { return FFrameHeight; }
    void SetFrameHeight(int AValue);
    std::string ForceFrameRate() const;
    void SetForceFrameRate(const std::string& AValue);

    // Options for the next Open. Read by the playback threads.
    std::atomic<int> wanted_audio_stream { -1 };
    std::atomic<int> seek_by_bytes { -1 };
    std::atomic<int64_t> start_time { AV_NOPTS_VALUE };
    std::atomic<int> workaround_bugs { 1 };
    std::atomic<bool> fast { false };
    std::atomic<bool> genpts { false };
    std::atomic<int> lowres { 0 };
    std::atomic<int> idct_algo { 0 };
    std::atomic<int> error_recognition { 1 };
    std::atomic<int> error_concealment { 3 };
    // Milliseconds between two pictures of the visualisation.
    std::atomic<int> rdftspeed { 20 };
    std::atomic<bool> CheckIOEOF { true };
    std::atomic<bool> CheckIOERR { true };
    std::atomic<bool> NegativeOneAsEOF { true };

    void SetOnFileOpen(TFileOpenEvent AEvent);
    void SetOnPosition(TPositionEvent AEvent);
    void SetOnState(TStateEvent AEvent);
    void SetOnBeforeFindStreamInfo(TPlayerBeforeFindStreamInfoEvent AEvent);
    void SetOnAudioHook(TPlayerAudioHookEvent AEvent);

protected:
    void ResetState();

private:
    friend class TPlaybackAccess;

    // Component (CustomPlayer.cpp)
    void ReportError(const std::string& AText, bool AStore);
    void SetLastErrMsg(const std::string& AText);
    bool InitSDL(uintptr_t AScreenHandle);
    void QuitSDL();
    void SetPlayState(TPlayState AState);
    void DoFileOpen(TVideoState& AState);
    void StartThreads(const std::shared_ptr<TVideoState>& AState);
    void UpdatePosition(TVideoState& AState);
    void ApplyRepeat(int64_t APTS);
    // The play window's end in µs from the start of the file; AV_NOPTS_VALUE: none.
    int64_t WindowEnd() const;
    int64_t CutEnd() const;
    std::shared_ptr<TVideoState> State() const;
    bool CheckAudioSwitch(TVideoState& AState, int AIndex);
    bool CheckAudioStream(TVideoState& AState, int AIndex);
    void StopWaiting(TVideoState& AState);
    void RunHandler(const std::function<void()>& ACall);
    void DeliverEvents();
    void EndEventThread();
    void JoinPlayThread();

    // Playback (ReadLoop.cpp, PlaybackControl.cpp, AudioOutput.cpp)
    bool OpenStream(const std::string& AFileName, const AVInputFormat* AFormat, bool APaused);
    void CloseStream();
    void PlayLoop(const std::shared_ptr<TVideoState>& AState);
    void RefreshLoop(TVideoState& AState);
    void RefreshStep(TVideoState& AState);
    void ReadLoop(TVideoState& AState);
    bool OpenInput(TVideoState& AState);
    bool ChooseStreams(TVideoState& AState);
    TAVDict InputOptions();
    void ReadPackets(TVideoState& AState);
    void SwitchAudioStream(TVideoState& AState, int AIndex);
    bool ReadEnough(TVideoState& AState, bool& AEndOfInput);
    void ExecuteSeek(TVideoState& AState);
    void FlushQueues(TVideoState& AState, int64_t APlayFrom);
    bool HandleReadFailure(TVideoState& AState, int ACode, bool& AEndOfInput);
    void LogEndOfFile(TVideoState& AState);
    void EndReading(TVideoState& AState, int AResult);
    static int InterruptCallback(void* AOpaque);
    int InterruptCheck(TVideoState& AState);
    void RequestSeek(int64_t APosition, int64_t ARelative, TSeekFlags AFlags, bool AWait);
    void TogglePauseState(TVideoState& AState);
    int OpenComponent(TVideoState& AState, int AStreamIndex);
    bool OpenAudioDevice(TVideoState& AState, AVChannelLayout& AWanted, int ARate);
    void CloseComponent(TVideoState& AState);
    static void FillAudioBuffer(void* AOpaque, uint8_t* AStream, int ALength);
    int DecodeAudioChunk(TVideoState& AState, double& ATime);
    int ReceiveAudioFrame(TVideoState& AState);
    bool KeepFrameInWindow(TVideoState& AState);
    bool PastWindowEnd(const TVideoState& AState, double ATime) const;
    int ConvertFrame(TVideoState& AState);
    bool PrepareConverter(TVideoState& AState, const AVChannelLayout& ALayout);
    void CallAudioHook(TVideoState& AState, double ATime, int ASize);
    void UpdateVisualisation(TVideoState& AState);
    double AudioClock(const TVideoState& AState) const;
    double MasterClock(const TVideoState& AState) const;

    std::string Finput_filename;
    uintptr_t FScreenHandle = 0;
    std::atomic<int> FScreenWidth { 0 };
    std::atomic<int> FScreenHeight { 0 };

    mutable std::mutex FStateLock; // guards FVideoState and FVideoStateCB
    std::shared_ptr<TVideoState> FVideoState;
    TVideoState* FVideoStateCB = nullptr;

    std::atomic<int64_t> FLastRead { INT64_MAX };
    mutable std::mutex FErrLock; // guards FLastErrMsg
    std::string FLastErrMsg;
    std::atomic<int64_t> FLastPTS { AV_NOPTS_VALUE };
    std::atomic<int64_t> FCurrentPTS { -1 };
    std::atomic<bool> FLoading { false };
    std::atomic<bool> FSDLInitialised { false };
    TFFDecoder FDecoder;
    TSDLLoader FSDLLoader;
    bool FAutoLoadSDL = true;

    std::mutex FDataLock; // one play-loop event at a time; CloseStream never twice at once
    TManualResetEvent FSeekEvent { true };
    TManualResetEvent FStopEvent { true };
    TPlayEvent FPlayEvent;
    std::atomic<bool> FSeeking { false };
    std::atomic<TPlayState> FState { psStop };
    TManualResetEvent FLooping { false }; // set by the play thread when its loop runs
    std::mutex FSeekLock; // one seek request filled in at a time
    std::atomic<bool> FRepeatDone { false }; // play thread

    std::thread FPlayThread;
    std::thread FEventThread;
    std::atomic<bool> FEventTerminated { false };
    TManualResetEvent FEventThreadDone { true };
    std::atomic<bool> FDestroying { false };

    std::atomic<TAudioVolume> FAudioVolume { MaxAudioVolume };
    std::atomic<bool> FMute { false };
    std::atomic<TAudioDriver> FAudioDriver { adDefault };
    std::atomic<bool> FDisableAudio { false };
    std::atomic<int64_t> FPlayTime { AV_NOPTS_VALUE };
    std::atomic<TRepeatType> FRepeatType { rtRewind };
    std::atomic<bool> FTriggerEventInMainThread { true };
    std::atomic<bool> FAudioHook { false };
    std::atomic<int> FShowMode { smNone };
    std::atomic<int> FFrameWidth { 0 };
    std::atomic<int> FFrameHeight { 0 };

    mutable std::mutex FSettingsLock; // guards the options and the texts below
    TFFOptions FOptions;
    std::string FForceFormat;
    std::string FAudioCodecName;
    std::string FForceFrameRate;
    std::string FAudioDevice;

    mutable std::mutex FHandlerLock; // guards the handlers
    TFileOpenEvent FOnFileOpen;
    TPositionEvent FOnPosition;
    TStateEvent FOnState;
    TPlayerBeforeFindStreamInfoEvent FOnBeforeFindStreamInfo;

    std::mutex FHookLock; // guards FOnAudioHook; the sound device's thread only tries it
    mutable std::mutex FVisualLock; // guards FVisual
    TVisualisation FVisual;
    TSpectrum FSpectrum; // play thread
    TPlayerAudioHookEvent FOnAudioHook;
};
