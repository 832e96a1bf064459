// Starting and ending a playback, the play and refresh loops, seek and pause
// requests, the clocks and the visualisation data.

#include "player/CustomPlayer.h"

#include "media/MainThreadDispatcher.h"
#include "player/VideoState.h"

extern "C" {
#include <libavutil/time.h>
}

#include <system_error>

void TLoopQueue::Push(TKind AKind)
{
    std::lock_guard guard(FLock);
    FKinds.push_back(AKind);
    FCond.notify_one();
}

// Blocks until an entry is present and returns entries in the order they were pushed.
TLoopQueue::TKind TLoopQueue::Wait()
{
    std::unique_lock lock(FLock);
    FCond.wait(lock, [this] { return !FKinds.empty(); });
    const TKind kind = FKinds.front();
    FKinds.pop_front();
    return kind;
}

TVideoState::TVideoState(
    TCustomPlayer* AOwner, std::string AFileName, const AVInputFormat* AFormat, bool APaused)
    : Owner(AOwner)
    , filename(std::move(AFileName))
    , iformat(AFormat)
    , paused(APaused ? 1 : 0)
    , audio_buf2(static_cast<uint8_t*>(av_malloc(AudioBufferBytes)))
{
}

TVideoState::~TVideoState()
{
    av_channel_layout_uninit(&audio_tgt_ch_layout);
    av_channel_layout_uninit(&audio_src_ch_layout);
}

bool TCustomPlayer::OpenStream(
    const std::string& AFileName, const AVInputFormat* AFormat, bool APaused)
{
    std::shared_ptr<TVideoState> state;
    try {
        state = std::make_shared<TVideoState>(this, AFileName, AFormat, APaused);
    } catch (const std::bad_alloc&) {
    }
    if (!state || !state->audio_buf2) {
        ReportError("av_mallocz() failed.", true);
        return false;
    }
    try {
        state->read_tid = std::thread([this, raw = state.get()] { ReadLoop(*raw); });
    } catch (const std::system_error&) {
        ReportError("SDL_CreateThread() failed.", true);
        return false;
    }
    // Blocks until the read thread reports how the open went. The state is not yet published, so
    // State() stays null while the file opens.
    state->open_settled.Wait();
    // On failure the read thread is joined here and the state is dropped with it; no refresh
    // thread was started.
    if (state->Opened != 1) {
        state->read_done.Wait();
        state->read_tid.join();
        return false;
    }
    state->refresh_tid = std::thread([this, raw = state.get()] { RefreshLoop(*raw); });
    std::lock_guard guard(FStateLock);
    FVideoState = state;
    return true;
}

// Callers hold FDataLock.
void TCustomPlayer::CloseStream()
{
    // The playback stays visible until its threads have ended, so that a waiting
    // Stop does not shut SDL down under a closing sound device.
    if (std::shared_ptr<TVideoState> state = State()) {
        // The flag is raised first and then the queue is aborted, so a reader blocked in Get wakes
        // up and sees the flag. Both threads are joined before the state is unpublished.
        state->abort_request = 1;
        state->audioq.Abort();
        state->read_done.Wait();
        state->read_tid.join();
        if (state->refresh_tid.joinable())
            state->refresh_tid.join();
        std::lock_guard guard(FStateLock);
        FVideoState = nullptr;
    }
    // SDL is shut down even when no playback was published.
    QuitSDL();
    av_log(nullptr, AV_LOG_QUIET, "%s", "");
}

void TCustomPlayer::PlayLoop(const std::shared_ptr<TVideoState>& AState)
{
    FLooping.Set();
    for (;;) {
        const TLoopQueue::TKind kind = AState->events.Wait();
        std::lock_guard lock(FDataLock);
        // A playback that was closed or replaced ends its loop without touching the current one.
        if (State() != AState)
            return;
        if (kind == TLoopQueue::lkQuit) {
            // FDataLock is already held here, as CloseStream requires.
            CloseStream();
            return;
        }
        RefreshStep(*AState);
        // Clearing the flag after the step lets RefreshLoop post the next refresh, so at most one
        // refresh waits at any time.
        AState->refresh = 0;
    }
}

void TCustomPlayer::RefreshLoop(TVideoState& AState)
{
    while (!AState.abort_request) {
        // A refresh is posted only when none is pending, so a slow play thread never falls behind
        // by more than one refresh.
        if (AState.refresh.exchange(1) == 0)
            AState.events.Push(TLoopQueue::lkRefresh);
        const bool visual = AState.audio_stream >= 0 && AState.show_mode != smVideo;
        // With the default rdftspeed of 20 the visualisation refreshes about 50 times a second;
        // otherwise the period is 5 ms.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(visual ? std::max(1, rdftspeed.load()) : 5));
    }
}

void TCustomPlayer::RefreshStep(TVideoState& AState)
{
    UpdateVisualisation(AState);
    UpdatePosition(AState);
}

void TCustomPlayer::UpdateVisualisation(TVideoState& AState)
{
    const int mode = AState.show_mode;
    const int channels = AState.audio_tgt_channels;
    if ((mode != smWaves && mode != smSpectrum) || channels <= 0)
        return;
    // The samples still on their way to the speaker are not shown yet.
    const int behind
        = (AState.audio_write_buf_size + 2 * AState.audio_hw_buf_size) / 2 / channels * channels;
    TVisualisation visual;
    visual.ShowMode = mode;
    visual.Channels = channels;
    visual.SampleRate = AState.audio_tgt_freq;
    visual.Samples = AState.sample_array.Latest(TSpectrum::Size * channels, behind);
    if (mode == smSpectrum)
        visual.Spectrum = FSpectrum.Compute(visual.Samples, channels);
    // A mode toggled meanwhile has cleared the picture: this one is out of date.
    std::lock_guard guard(FVisualLock);
    if (AState.show_mode == mode)
        FVisual = std::move(visual);
}

void TCustomPlayer::RequestSeek(int64_t APosition, int64_t ARelative, TSeekFlags AFlags, bool AWait)
{
    std::shared_ptr<TVideoState> state = State();
    if (!state)
        return;
    {
        // A request not yet taken by the read thread is replaced: the latest one wins.
        std::lock_guard guard(FSeekLock);
        // FSeekEvent is reset before seek_req is raised, so a waiter never sees the set event of
        // an earlier seek.
        FSeeking = true;
        state->seek_pos = APosition;
        state->seek_rel = ARelative;
        state->seek_flags = AFlags;
        FSeekEvent.Reset();
        state->seek_req = 1;
    }
    if (!AWait)
        return;
    // Waits in 100 ms steps and stops early when the playback aborts or its read thread has ended.
    while (!FSeekEvent.WaitFor(std::chrono::milliseconds(100)))
        if (state->abort_request || state->read_done.IsSet())
            break;
}

void TCustomPlayer::TogglePauseState(TVideoState& AState)
{
    // Waits up to 250 ms for a pending seek; after that the event is set anyway, which releases
    // anyone waiting on it.
    if (!FSeekEvent.WaitFor(std::chrono::milliseconds(250)))
        FSeekEvent.Set();
    if (AState.abort_request)
        return;
    AState.paused = AState.paused ? 0 : 1;
}

double TCustomPlayer::AudioClock(const TVideoState& AState) const
{
    if (AState.paused || !AState.audio_clock_running)
        return AState.audio_current_pts;
    // Example: a drift of -99.5 s at a wall clock of 100.0 s gives 0.5 s.
    return AState.audio_current_pts_drift + static_cast<double>(av_gettime()) / 1e6;
}

// Audio is the only clock that runs: there is no video and no external clock.
double TCustomPlayer::MasterClock(const TVideoState& AState) const
{
    if (AState.audio_stream >= 0)
        return AudioClock(AState);
    // Without audio the clock stands at the start time, for example 2000000 µs gives 2.0 s.
    return static_cast<double>(AState.StartTime) / 1e6;
}
