// The player's notifications: states and positions into the event ring, the event
// thread that delivers them, and the position, end-of-input and repeat rules that
// the play thread applies after every refresh.

#include "player/CustomPlayer.h"

#include "media/MainThreadDispatcher.h"
#include "player/VideoState.h"

#include <algorithm>
#include <cmath>

void TCustomPlayer::SetPlayState(TPlayState AState)
{
    FState = AState;
    bool hasHandler;
    {
        std::lock_guard guard(FHandlerLock);
        hasHandler = static_cast<bool>(FOnState);
    }
    if (hasHandler)
        FPlayEvent.Post(pekState, AState);
    else if (AState == psStop)
        FPlayEvent.Post(pekQuit, 0);
}

void TCustomPlayer::RunHandler(const std::function<void()>& ACall)
{
    // Checked again where the call runs: a hand-over may wait while the player is
    // being destroyed.
    auto guarded = [&] {
        if (!FDestroying)
            ACall();
    };
    if (FTriggerEventInMainThread)
        RunInMainThread(guarded);
    else
        guarded();
}

void TCustomPlayer::DeliverEvents()
{
    while (!FEventTerminated) {
        const TPlayEventEntry entry = FPlayEvent.Take();
        if (entry.Kind == pekQuit)
            break;
        if (entry.Kind == pekPosition) {
            TPositionEvent handler;
            {
                std::lock_guard guard(FHandlerLock);
                handler = FOnPosition;
            }
            if (handler)
                RunHandler([&] { handler(this, entry.Value); });
        } else if (entry.Kind == pekState) {
            TStateEvent handler;
            {
                std::lock_guard guard(FHandlerLock);
                handler = FOnState;
            }
            const auto state = static_cast<TPlayState>(entry.Value);
            if (handler)
                RunHandler([&] { handler(this, state); });
            if (state == psStop)
                break;
        }
        while (!FEventTerminated && !FPlayEvent.Event().WaitFor(std::chrono::milliseconds(100))) { }
    }
    FEventThreadDone.Set();
}

void TCustomPlayer::UpdatePosition(TVideoState& AState)
{
    if (AState.IsImage2 || AState.audio_stream < 0)
        return;
    int64_t pts = std::llround(AudioClock(AState) * 1e6) - AState.StartTime;
    const int64_t duration = AState.Duration;
    const int64_t audioDuration = AState.AudioDuration;
    if (audioDuration > 0 && pts >= audioDuration && pts < duration)
        pts = duration;
    FCurrentPTS = pts;
    if (duration > 0 && pts >= duration) {
        pts = duration;
        if (FLastPTS != duration)
            FLastPTS = 0;
    }
    const int64_t last = FLastPTS;
    if (last == AV_NOPTS_VALUE || std::llabs(pts - last) > 10000) {
        FLastPTS = pts;
        bool hasHandler;
        {
            std::lock_guard guard(FHandlerLock);
            hasHandler = static_cast<bool>(FOnPosition);
        }
        if (hasHandler)
            FPlayEvent.Post(pekPosition, pts);
    }
    // Audio-only playback reports the end after every refresh until it is stopped or
    // sought. An input that ends inside a play window that repeats ends the window.
    const bool inputEnded = !AState.IsDevice && AState.ReachEOF;
    if (inputEnded && CutEnd() != AV_NOPTS_VALUE)
        pts = std::max(pts, WindowEnd());
    else if (inputEnded)
        SetPlayState(psEnd);
    ApplyRepeat(pts);
}

int64_t TCustomPlayer::WindowEnd() const
{
    const int64_t playTime = FPlayTime;
    if (playTime == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    const int64_t start = start_time;
    return start != AV_NOPTS_VALUE ? start + playTime : playTime;
}

// Where the sound itself stops: at the window's end unless the playback goes on
// past it (no repeat) or may be resumed past it (a pause there).
int64_t TCustomPlayer::CutEnd() const
{
    const TRepeatType type = FRepeatType;
    return type == rtNone || type == rtPause ? AV_NOPTS_VALUE : WindowEnd();
}

void TCustomPlayer::ApplyRepeat(int64_t APTS)
{
    const int64_t end = WindowEnd();
    if (end == AV_NOPTS_VALUE)
        return;
    const int64_t start = start_time;
    // One action per arrival at the end: a paused or rewound playback keeps showing
    // the end position until it plays on, and must not be sought again meanwhile.
    if (APTS < end) {
        FRepeatDone = false;
        return;
    }
    if (FRepeatDone.exchange(true))
        return;
    auto seekBack = [&] {
        if (start != AV_NOPTS_VALUE)
            Seek(start, 0, false);
        else
            Seek(int64_t(0), sfAny, false);
    };
    switch (FRepeatType.load()) {
    case rtNone:
        break;
    case rtStop:
        Stop(false);
        break;
    case rtLoop:
        seekBack();
        break;
    case rtPause:
        Pause();
        break;
    case rtRewind:
        Pause();
        seekBack();
        break;
    }
}
