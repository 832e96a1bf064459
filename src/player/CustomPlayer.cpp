/*
 * Drives a media player built on FFmpeg and SDL: it loads the libraries, opens a file into a
 * shared TVideoState, runs an event thread and a play thread over it, and passes pause, seek,
 * stream-switch and stop requests to that state. Callers must load libav (and SDL) before Open.
 * Open stops and joins any previous playback, sets up SDL audio, opens the stream and only then
 * starts the threads. Settings strings and options sit under FSettingsLock, callbacks under
 * FHandlerLock, the state pointer under FStateLock and the error text under FErrLock. Stop queues
 * a quit for the play loop and can wait for it, escalating to closing the stream itself.
 */
#include "player/CustomPlayer.h"

#include "media/FFLoader.h"
#include "media/FormatText.h"
#include "media/MainThreadDispatcher.h"
#include "player/SDLAudio.h"
#include "player/VideoState.h"

extern "C" {
#include <libavutil/parseutils.h>
}

#include <stdexcept>

TCustomPlayer::TCustomPlayer()
{
    // FLoading decides whether settings are cleared too, and options are only rebuilt if libav is
    // already loaded.
    ResetState();
}

TCustomPlayer::~TCustomPlayer()
{
    // Callbacks are dropped under their locks before playback is stopped, so shutting down raises
    // no position, state or audio-hook callbacks into the owner.
    FDestroying = true;
    {
        std::lock_guard guard(FHandlerLock);
        FOnPosition = nullptr;
        FOnState = nullptr;
    }
    {
        std::lock_guard guard(FHookLock);
        FOnAudioHook = nullptr;
    }
    // Order matters: stop and wait for the play loop, end the event thread, join the play thread,
    // then release SDL audio.
    Stop(true);
    EndEventThread();
    JoinPlayThread();
    QuitSDL();
}

bool TCustomPlayer::LoadAVLib(const std::string& APath, bool AAutoLoadSDL)
{
    FFLoader().SetLibraryPath(APath);
    // On failure the loader's message becomes the last error and options stay untouched.
    if (!FFLoader().Load(AllLibraries)) {
        SetLastErrMsg(FFLoader().LastErrMsg());
        return false;
    }
    {
        std::lock_guard guard(FSettingsLock);
        FOptions.init_opts();
    }
    FAutoLoadSDL = AAutoLoadSDL;
    // With auto-load, a failed SDL load makes this return false even though libav stays loaded.
    return !AAutoLoadSDL || LoadSDLLib(APath, DefaultSDLName);
}

void TCustomPlayer::UnloadAVLib()
{
    FFLoader().Unload(AllLibraries);
    // SDL is unloaded only when LoadAVLib loaded it.
    if (FAutoLoadSDL)
        UnloadSDLLib();
}

bool TCustomPlayer::AVLibLoaded() const
{
    // With auto-load, SDL must be loaded as well for this to report true.
    return FFLoader().Loaded(AllLibraries) && (!FAutoLoadSDL || SDLLibLoaded());
}

bool TCustomPlayer::LoadSDLLib(const std::string& APath, const std::string& AFile)
{
    if (FSDLLoader.Load(APath, AFile))
        return true;
    SetLastErrMsg(FSDLLoader.LastErrMsg());
    return false;
}

void TCustomPlayer::UnloadSDLLib()
{
    FSDLLoader.Unload();
}

bool TCustomPlayer::SDLLibLoaded() const
{
    return FSDLLoader.Loaded();
}

std::string TCustomPlayer::LastErrMsg() const
{
    std::lock_guard guard(FErrLock);
    return FLastErrMsg;
}

void TCustomPlayer::SetLastErrMsg(const std::string& AText)
{
    std::lock_guard guard(FErrLock);
    FLastErrMsg = AText;
}

void TCustomPlayer::ReportError(const std::string& AText, bool AStore)
{
    // Always logged; stored as the last error only when AStore is set.
    GetLogger().Log(this, llError, AText);
    if (AStore)
        SetLastErrMsg(AText);
}

void TCustomPlayer::ResetState()
{
    FState = psStop;
    FLastPTS = AV_NOPTS_VALUE;
    FCurrentPTS = -1;
    wanted_audio_stream = -1;
    seek_by_bytes = -1;
    FSeekEvent.Set();
    FSeeking = false;
    FRepeatDone = false;
    // During Open, FLoading stops the reset here, so the start time, frame size, forced format,
    // codec, frame rate and options set for the file being opened survive the Stop and QuitSDL
    // that Open runs first.
    if (FLoading)
        return;
    start_time = AV_NOPTS_VALUE;
    FPlayTime = AV_NOPTS_VALUE;
    FRepeatType = rtRewind;
    FFrameWidth = 0;
    FFrameHeight = 0;
    std::lock_guard guard(FSettingsLock);
    FForceFormat.clear();
    FAudioCodecName.clear();
    FForceFrameRate.clear();
    if (FFLoader().Loaded(AllLibraries))
        FOptions.init_opts();
}

std::shared_ptr<TVideoState> TCustomPlayer::State() const
{
    // A copy of the shared pointer keeps the state alive for the caller even if FVideoState is
    // replaced meanwhile.
    std::lock_guard guard(FStateLock);
    return FVideoState;
}

bool TCustomPlayer::InitSDL(uintptr_t AScreenHandle)
{
    std::string error;
    if (!AcquireSDLAudio(AudioDriverName(FAudioDriver), error)) {
        // The screen handle appears only in this message.
        ReportError(FormatValues("Could not initialize SDL with ScreenHandle(%u): %s",
                        static_cast<unsigned>(AScreenHandle), error),
            true);
        return false;
    }
    // Paired with QuitSDL's exchange, so each successful acquire is released once.
    FSDLInitialised = true;
    GetLogger().Log(this, llDebug, "using audio driver: %s", SDLAudioDriver());
    return true;
}

void TCustomPlayer::QuitSDL()
{
    // exchange makes repeated calls, such as from StopWaiting and the destructor, release SDL
    // audio only once; the state is reset on every call.
    if (FSDLInitialised.exchange(false))
        ReleaseSDLAudio();
    ResetState();
}

bool TCustomPlayer::Open(const std::string& AFileName, uintptr_t AScreenHandle, bool APaused)
{
    if (!FFLoader().Loaded(AllLibraries)) {
        ReportError("libav not loaded.", true);
        return false;
    }
    if (!SDLLibLoaded()) {
        ReportError("sdl not loaded.", true);
        return false;
    }
    // Set before stopping, so the ResetState reached through Stop and QuitSDL keeps the new file's
    // settings.
    FLoading = true;
    Stop(true);
    // The previous play thread must be gone before SDL and the state are set up anew.
    JoinPlayThread();
    if (!InitSDL(AScreenHandle)) {
        FLoading = false;
        return false;
    }
    const AVInputFormat* format = nullptr;
    if (const std::string forced = ForceFormat(); !forced.empty())
        format = av_find_input_format(forced.c_str());
    const bool opened = OpenStream(AFileName, format, APaused);
    FLoading = false;
    {
        std::lock_guard guard(FSettingsLock);
        // Options are rebuilt after each open attempt, so values set through opt_default apply to
        // one Open only.
        FOptions.init_opts();
    }
    if (!opened) {
        // FLoading is already false here, so this reset also clears the file's settings.
        QuitSDL();
        return false;
    }
    std::shared_ptr<TVideoState> state = State();
    Finput_filename = AFileName;
    FScreenHandle = AScreenHandle;
    FDecoder.SetFileHandle(state->ic.get());
    // The open event runs before the threads start, so a handler's screen size is in place before
    // playback.
    DoFileOpen(*state);
    StartThreads(state);
    return true;
}

void TCustomPlayer::DoFileOpen(TVideoState& AState)
{
    TFileOpenEvent handler;
    {
        std::lock_guard guard(FHandlerLock);
        // The handler is copied under the lock and called outside it.
        handler = FOnFileOpen;
    }
    if (!handler)
        return;
    int width = FScreenWidth;
    int height = FScreenHeight;
    // Image sequences report a duration of 0.
    const int64_t duration = AState.IsImage2 ? 0 : AState.Duration.load();
    RunInMainThread([&] { handler(this, duration, -1, -1, width, height); });
    // Values the handler changed through its width and height parameters are written back.
    FScreenWidth = width;
    FScreenHeight = height;
}

void TCustomPlayer::StartThreads(const std::shared_ptr<TVideoState>& AState)
{
    EndEventThread();
    JoinPlayThread();
    FEventTerminated = false;
    FEventThreadDone.Reset();
    // Events are reset before the threads start so that waits on them belong to this playback.
    FEventThread = std::thread([this] { DeliverEvents(); });
    FLooping.Reset();
    FStopEvent.Reset();
    FPlayThread = std::thread([this, AState] {
        SetPlayState(psPlay);
        try {
            PlayLoop(AState);
        } catch (const std::exception& error) {
            GetLogger().Log(this, llFatal, std::string("PlayThread Exception: ") + error.what());
            // A failed loop closes the stream under FDataLock; either way psStop is reported and
            // FStopEvent set, which JoinPlayThread waits for.
            std::lock_guard lock(FDataLock);
            CloseStream();
        }
        SetPlayState(psStop);
        FStopEvent.Set();
    });
    // Returns only once FLooping is signalled.
    FLooping.Wait();
}

void TCustomPlayer::JoinPlayThread()
{
    if (!FPlayThread.joinable())
        return;
    FStopEvent.Wait();
    FPlayThread.join();
}

void TCustomPlayer::EndEventThread()
{
    if (!FEventThread.joinable())
        return;
    // The flag is set before waking the thread through the play event, so it sees the request and
    // exits.
    FEventTerminated = true;
    FPlayEvent.Event().Set();
    FEventThreadDone.Wait();
    FEventThread.join();
}

void TCustomPlayer::Stop(bool AWaitForStop)
{
    std::shared_ptr<TVideoState> state = State();
    if (!state) {
        // With no published state, a state still being built is flagged to abort under FStateLock.
        FLastRead = 0;
        std::lock_guard guard(FStateLock);
        if (FVideoStateCB)
            FVideoStateCB->abort_request = 1;
        return;
    }
    if (state->paused) {
        // A paused loop is resumed first so it can act on the quit.
        TogglePauseState(*state);
    }
    state->events.Push(TLoopQueue::lkQuit);
    if (AWaitForStop)
        StopWaiting(*state);
}

namespace {

// A timed mutex's own timed wait is invisible to the thread sanitizer of this
// compiler generation; short tries do the same.
bool TryLockFor(std::unique_lock<std::mutex>& ALock, std::chrono::milliseconds ATimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + ATimeout;
    // Polls every 2 ms until the lock is taken or the deadline passes.
    while (!ALock.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

// Waits for the play thread in 100 ms passes. A play loop that does not answer is
// asked again; from the eleventh pass, while the read thread is stuck in a read,
// and in the twenty-first in any case, the playback is closed from here.
void TCustomPlayer::StopWaiting(TVideoState& AState)
{
    int pass = 1;
    while (!FStopEvent.WaitFor(std::chrono::milliseconds(100))) {
        if (!State())
            break;
        std::unique_lock lock(FDataLock, std::defer_lock);
        // A pass that cannot take FDataLock within 100 ms is not counted and the wait starts
        // again.
        if (!TryLockFor(lock, std::chrono::milliseconds(100)))
            continue;
        ++pass;
        if (pass <= 10 || (pass <= 20 && !AState.Reading)) {
            AState.events.Push(TLoopQueue::lkQuit);
            continue;
        }
        CloseStream();
        break;
    }
    // Runs whether the loop stopped in time or the stream was closed here.
    QuitSDL();
}

bool TCustomPlayer::Paused() const
{
    std::shared_ptr<TVideoState> state = State();
    // No state counts as paused.
    return !state || state->paused;
}

void TCustomPlayer::Pause()
{
    std::shared_ptr<TVideoState> state = State();
    // Already paused or nothing open makes this a no-op, with no state event.
    if (!state || state->paused)
        return;
    TogglePauseState(*state);
    SetPlayState(psPause);
}

void TCustomPlayer::Resume()
{
    std::shared_ptr<TVideoState> state = State();
    if (!state || !state->paused)
        return;
    TogglePauseState(*state);
    SetPlayState(psResume);
}

void TCustomPlayer::TogglePause()
{
    std::shared_ptr<TVideoState> state = State();
    if (!state)
        return;
    TogglePauseState(*state);
    // The reported state follows the toggle's result.
    SetPlayState(state->paused ? psPause : psResume);
}

void TCustomPlayer::StepToNextFrame()
{
    std::shared_ptr<TVideoState> state = State();
    if (!state)
        return;
    // Stepping needs a running loop, so a paused one is resumed and psStep reported.
    if (state->paused)
        TogglePauseState(*state);
    SetPlayState(psStep);
}

void TCustomPlayer::Seek(int64_t APTS, TSeekFlags ASeekFlags, bool AWaitForSeekEnd)
{
    std::shared_ptr<TVideoState> state = State();
    if (!state || APTS == AV_NOPTS_VALUE)
        return;
    int64_t position = APTS;
    // In time mode APTS is relative to the file start: with Duration 60000000, StartTime 1000000
    // and APTS 90000000 the target is 61000000. Byte positions pass unchanged.
    if (!(ASeekFlags & sfByte)) {
        if (const int64_t duration = state->Duration; duration > 0)
            position = std::min(position, duration);
        position += state->StartTime;
    }
    RequestSeek(position, 0, ASeekFlags, AWaitForSeekEnd);
}

void TCustomPlayer::Seek(double ADelta, TSeekFlags ASeekFlags, bool AWaitForSeekEnd)
{
    std::shared_ptr<TVideoState> state = State();
    if (!state)
        return;
    if (ASeekFlags & sfByte) {
        const int64_t rate = state->BitRate;
        // Seconds become bytes through the bit rate: 10 s at 1600000 bit/s moves 2000000 bytes; an
        // unknown rate uses 180000 bytes per second.
        const double delta = rate > 0 ? ADelta * static_cast<double>(rate) / 8 : ADelta * 180000;
        const double position
            = static_cast<double>(std::max<int64_t>(state->audio_pkt_pos, 0)) + delta;
        RequestSeek(std::llround(position), std::llround(delta), ASeekFlags, AWaitForSeekEnd);
        return;
    }
    const double base = MasterClock(*state);
    // Seconds from the master clock become microseconds: clock 12.5 with ADelta -2.5 requests
    // 10000000 with a relative move of -2500000.
    RequestSeek(std::llround((base + ADelta) * 1e6), std::llround(ADelta * 1e6), ASeekFlags,
        AWaitForSeekEnd);
}

void TCustomPlayer::FlushQueue()
{
    if (std::shared_ptr<TVideoState> state = State())
        state->flush_req = 1;
}

bool TCustomPlayer::opt_default(const std::string& opt, const std::string& arg)
{
    if (!FFLoader().Loaded(AllLibraries)) {
        ReportError("libav not loaded.", true);
        return false;
    }
    std::lock_guard guard(FSettingsLock);
    // A negative library result is failure.
    return FOptions.opt_default(opt, arg) >= 0;
}

void TCustomPlayer::ToggleAudioDisplay()
{
    std::shared_ptr<TVideoState> state = State();
    const int current = state ? state->show_mode.load() : FShowMode.load();
    // Cycles to the next mode and wraps from smSpectrum to smVideo; the mode is kept in FShowMode
    // too, so it survives without a state.
    const int next = current == smSpectrum ? smVideo : current + 1;
    FShowMode = next;
    if (state)
        state->show_mode = next;
    std::lock_guard guard(FVisualLock);
    // Visualisation data is cleared so old samples are not drawn in the new mode.
    FVisual = {};
    FVisual.ShowMode = next;
}

TVisualisation TCustomPlayer::Visualisation() const
{
    std::lock_guard guard(FVisualLock);
    return FVisual;
}

void TCustomPlayer::SetAudioVolume(TAudioVolume AValue)
{
    // Out-of-range values are clamped to 0..MaxAudioVolume.
    FAudioVolume = std::clamp(AValue, 0, MaxAudioVolume);
}

std::string TCustomPlayer::AudioDevice() const
{
    std::lock_guard guard(FSettingsLock);
    return FAudioDevice;
}

void TCustomPlayer::SetAudioDevice(const std::string& AValue)
{
    std::lock_guard guard(FSettingsLock);
    FAudioDevice = AValue;
}

void TCustomPlayer::SetStartTime(int64_t AValue)
{
    const int64_t previous = start_time.exchange(AValue);
    // Only a changed, valid value seeks, and Seek does nothing without an open state.
    if (AValue != previous && AValue != AV_NOPTS_VALUE)
        Seek(AValue, 0, false);
}

int TCustomPlayer::AudioStreamIndex() const
{
    std::shared_ptr<TVideoState> state = State();
    return state ? state->audio_stream.load() : -1;
}

bool TCustomPlayer::CheckAudioSwitch(TVideoState& AState, int AIndex)
{
    if (AState.audio_stream < 0) {
        ReportError("the current stream is not valid.", true);
        return false;
    }
    // Valid indices run from 0 to stream_count - 1.
    if (AIndex < 0 || AIndex >= AState.stream_count) {
        ReportError("the stream index is not valid.", true);
        return false;
    }
    return true;
}

// On the read thread, which owns the input.
bool TCustomPlayer::CheckAudioStream(TVideoState& AState, int AIndex)
{
    const AVCodecParameters* codec = AState.ic->streams[AIndex]->codecpar;
    if (codec->codec_type != AVMEDIA_TYPE_AUDIO) {
        ReportError("the stream type is not matched.", true);
        return false;
    }
    // A zero sample rate or channel count is rejected.
    if (codec->sample_rate == 0 || codec->ch_layout.nb_channels == 0) {
        ReportError("the audio stream is not invalid.", true);
        return false;
    }
    return true;
}

void TCustomPlayer::SetAudioStreamIndex(int AValue)
{
    std::shared_ptr<TVideoState> state = State();
    if (!state || AValue == state->audio_stream || !CheckAudioSwitch(*state, AValue))
        return;
    // The read thread owns the input and the stream components (a demuxer may add
    // streams while it reads): it checks the stream's type and switches at its next pass.
    state->switch_done.Reset();
    state->switch_req = AValue;
    state->switch_done.Wait();
}

std::string TCustomPlayer::ForceFormat() const
{
    std::lock_guard guard(FSettingsLock);
    return FForceFormat;
}

void TCustomPlayer::SetForceFormat(const std::string& AValue)
{
    // An empty name clears the forced format without any check.
    if (!AValue.empty()) {
        if (!FFLoader().Loaded(AllLibraries)) {
            ReportError("libav not loaded.", true);
            return;
        }
        // An unknown format throws, leaving the old value.
        if (!av_find_input_format(AValue.c_str()))
            throw std::invalid_argument(FormatValues("Unknown input format: %s", AValue));
    }
    std::lock_guard guard(FSettingsLock);
    FForceFormat = AValue;
}

std::string TCustomPlayer::audio_codec_name() const
{
    std::lock_guard guard(FSettingsLock);
    return FAudioCodecName;
}

void TCustomPlayer::set_audio_codec_name(const std::string& AValue)
{
    std::lock_guard guard(FSettingsLock);
    FAudioCodecName = AValue;
}

void TCustomPlayer::SetFrameWidth(int AValue)
{
    // Odd sizes throw; 0 passes.
    if (AValue % 2 != 0)
        throw std::invalid_argument("Frame size must be a multiple of 2");
    FFrameWidth = AValue;
}

void TCustomPlayer::SetFrameHeight(int AValue)
{
    if (AValue % 2 != 0)
        throw std::invalid_argument("Frame size must be a multiple of 2");
    FFrameHeight = AValue;
}

std::string TCustomPlayer::ForceFrameRate() const
{
    std::lock_guard guard(FSettingsLock);
    return FForceFrameRate;
}

void TCustomPlayer::SetForceFrameRate(const std::string& AValue)
{
    AVRational rate;
    // The rate is parsed only to validate it; the text is stored.
    if (!AValue.empty() && av_parse_video_rate(&rate, AValue.c_str()) < 0)
        throw std::invalid_argument(FormatValues("Incorrect frame rate: %s", AValue));
    std::lock_guard guard(FSettingsLock);
    FForceFrameRate = AValue;
}

void TCustomPlayer::SetOnFileOpen(TFileOpenEvent AEvent)
{
    std::lock_guard guard(FHandlerLock);
    FOnFileOpen = std::move(AEvent);
}

void TCustomPlayer::SetOnPosition(TPositionEvent AEvent)
{
    std::lock_guard guard(FHandlerLock);
    FOnPosition = std::move(AEvent);
}

void TCustomPlayer::SetOnState(TStateEvent AEvent)
{
    std::lock_guard guard(FHandlerLock);
    FOnState = std::move(AEvent);
}

void TCustomPlayer::SetOnBeforeFindStreamInfo(TPlayerBeforeFindStreamInfoEvent AEvent)
{
    std::lock_guard guard(FHandlerLock);
    FOnBeforeFindStreamInfo = std::move(AEvent);
}

void TCustomPlayer::SetOnAudioHook(TPlayerAudioHookEvent AEvent)
{
    std::lock_guard guard(FHookLock);
    // The audio hook has its own lock, separate from the other callbacks.
    FOnAudioHook = std::move(AEvent);
}
