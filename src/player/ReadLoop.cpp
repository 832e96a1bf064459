// The read thread: opens the input, chooses the stream, fills the packet queue,
// carries out seeks and flushes, and notices the end of the input.

#include "player/CustomPlayer.h"

#include "media/ErrorText.h"
#include "media/FormatText.h"
#include "media/MainThreadDispatcher.h"
#include "media/PcmProbeLimit.h"
#include "media/ToLibraryPath.h"
#include "player/VideoState.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/time.h>
}

#include <cmath>
#include <cstring>

namespace {

// Byte limits on the audio packet queue; ReadEnough stops reading once the queue passes either
// one, so the smaller, 320 KiB, is the one met first.
constexpr int MaxQueueBytes = 15 * 1024 * 1024;
constexpr int EnoughAudioBytes = 327680;
// How far before a seek's target reading starts, in µs.
constexpr int64_t SeekPreroll = 200000;

void Sleep(int AMilliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds));
}

// Resets the I/O context's end and error marks so that the next read tries again; does nothing
// when the input has no I/O context.
void ClearIOMarks(AVFormatContext* AContext)
{
    if (AContext->pb) {
        AContext->pb->eof_reached = 0;
        AContext->pb->error = 0;
    }
}

} // namespace

// Called by libavformat while it blocks on I/O, with the TVideoState installed in OpenInput; a
// nonzero result makes the pending call give up.
int TCustomPlayer::InterruptCallback(void* AOpaque)
{
    auto* state = static_cast<TVideoState*>(AOpaque);
    return state->Owner->InterruptCheck(*state);
}

// FLastRead is the µs stamp of the last blocking call begun; INT64_MAX turns the timeout off.
// ReadTimeout is in ms, so 5000 allows 5,000,000 µs since that stamp. A stamp of 0 is logged as a
// cancel rather than a timeout.
int TCustomPlayer::InterruptCheck(TVideoState& AState)
{
    if (AState.abort_request) {
        GetLogger().Log(this, llInfo, "connecting/reading broken");
        return 1;
    }
    const int64_t last = FLastRead;
    const int timeout = ReadTimeout();
    if (last != INT64_MAX && timeout > 0 && av_gettime() - last > int64_t(timeout) * 1000) {
        GetLogger().Log(
            this, llInfo, last == 0 ? "connecting/reading canceled" : "connecting/reading timeout");
        return 1;
    }
    return 0;
}

// Opened becomes 1 and open_settled is set before packets are read, so a waiter learns of a good
// open at once; result stays -1 on a failed open, which makes EndReading queue lkQuit.
void TCustomPlayer::ReadLoop(TVideoState& AState)
{
    {
        // From here on Stop can abort the open.
        std::lock_guard guard(FStateLock);
        FVideoStateCB = &AState;
    }
    int result = -1;
    if (OpenInput(AState) && ChooseStreams(AState)) {
        AState.Opened = 1;
        AState.open_settled.Set();
        ReadPackets(AState);
        result = 0;
    }
    EndReading(AState, result);
}

// The frame size is passed only when both sides are positive, e.g. 640 and 480 give "640x480".
// Besides the returned format options, this also writes a setting into the stored codec options.
TAVDict TCustomPlayer::InputOptions()
{
    std::lock_guard guard(FSettingsLock);
    TAVDict options = FOptions.FormatOptions();
    if (FFrameWidth > 0 && FFrameHeight > 0)
        options.Set("video_size", FormatValues("%dx%d", FFrameWidth.load(), FFrameHeight.load()));
    if (!FForceFrameRate.empty())
        options.Set("framerate", FForceFrameRate);
    // Decoders that can downmix deliver at most two channels.
    FOptions.CodecOptions().Set("request_channel_layout", "stereo");
    return options;
}

bool TCustomPlayer::OpenInput(TVideoState& AState)
{
    FormatContextPtr context(avformat_alloc_context());
    if (!context) {
        SetLastErrMsg(ErrorText(AState.filename, AVERROR(ENOMEM)));
        return false;
    }
    // Installed before any I/O so that Stop and the read timeout can break the open itself.
    context->interrupt_callback = { InterruptCallback, &AState };
    TAVDict options = InputOptions();
    // Each blocking step restamps FLastRead so the timeout measures that step alone.
    FLastRead = av_gettime();
    // Local files are read through TLocalInput, whose cancel check is the same InterruptCheck; its
    // I/O context becomes the format context's pb.
    if (TLocalInput::IsLocal(AState.filename)) {
        AState.local_input = std::make_unique<TLocalInput>();
        const int opened = AState.local_input->Open(
            AState.filename, [this, &AState] { return InterruptCheck(AState) != 0; });
        if (opened < 0) {
            SetLastErrMsg(ErrorText(AState.filename, opened));
            return false;
        }
        context->pb = AState.local_input->Context();
    }
    // avformat_open_input frees a user-supplied context when it fails, so ownership is handed over
    // here and taken back only on success.
    AVFormatContext* raw = context.release();
    const int ret = avformat_open_input(
        &raw, ToLibraryPath(AState.filename).c_str(), AState.iformat, options.receive());
    if (ret < 0) {
        SetLastErrMsg(ErrorText(AState.filename, ret));
        return false;
    }
    AState.ic.reset(raw);
    // Entries still in the dictionary after the open are those nothing consumed; each is logged
    // and otherwise ignored.
    for (const auto& [key, value] : options.Entries())
        GetLogger().Log(this, llError, "Option %s not found, ignored.", key);
    AVFormatContext* ic = raw;
    if (genpts)
        ic->flags |= AVFMT_FLAG_GENPTS;
    LimitPcmProbe(ic);
    // The handler is copied under FHandlerLock and run without it, so the handler may itself take
    // that lock.
    TPlayerBeforeFindStreamInfoEvent before;
    {
        std::lock_guard guard(FHandlerLock);
        before = FOnBeforeFindStreamInfo;
    }
    if (before)
        RunHandler([&] { before(this, ic); });

    TStreamInfoOptions streamOptions = [&] {
        std::lock_guard guard(FSettingsLock);
        return FOptions.setup_find_stream_info_opts(ic);
    }();
    FLastRead = av_gettime();
    // An abort during the probe counts as a failure even when the probe returned normally.
    if (avformat_find_stream_info(ic, streamOptions.data()) < 0 || AState.abort_request) {
        SetLastErrMsg(FormatValues("%s: could not find codec parameters", AState.filename));
        return false;
    }
    ClearIOMarks(ic);
    // A negative value means undecided: formats with timestamp discontinuities seek by bytes, all
    // others by time.
    if (seek_by_bytes < 0)
        seek_by_bytes = (ic->iformat->flags & AVFMT_TS_DISCONT) ? 1 : 0;
    AState.IsImage2 = std::strcmp(ic->iformat->name, "image2") == 0;
    AState.IsDevice
        = ic->iformat->priv_class && AV_IS_INPUT_DEVICE(ic->iformat->priv_class->category);
    if (ic->start_time != AV_NOPTS_VALUE)
        AState.StartTime = ic->start_time;
    AState.Duration = ic->duration != AV_NOPTS_VALUE ? ic->duration : -1;
    AState.BitRate = ic->bit_rate;
    AState.stream_count = static_cast<int>(ic->nb_streams);

    // start_time is an offset from the input's own start: with StartTime 1,000,000 and start_time
    // 5,000,000 the target is 6,000,000 µs. The first try lands at or before it, aiming 200 ms
    // earlier; the second accepts any position. Only a successful seek moves play_from, so samples
    // decoded before the target are dropped; on failure the error is reported and playing starts
    // at the beginning.
    int64_t opening = AState.StartTime;
    if (const int64_t start = start_time; start != AV_NOPTS_VALUE) {
        const int64_t timestamp = start + opening;
        FLastRead = av_gettime();
        if (avformat_seek_file(ic, -1, INT64_MIN, timestamp - SeekPreroll, timestamp, 0) < 0
            && avformat_seek_file(ic, -1, INT64_MIN, timestamp, INT64_MAX, 0) < 0)
            ReportError(FormatValues("%s: could not seek to position %0.3f", AState.filename,
                            static_cast<double>(timestamp) / 1e6),
                false);
        else
            AState.play_from = opening = timestamp;
    }
    // Until the device asks for sound, the clock stands where playing will begin.
    AState.audio_clock = static_cast<double>(opening) / 1e6;
    AState.audio_current_pts = AState.audio_clock;
    return true;
}

// Every stream is first marked discard-all; only an audio stream is looked for,
// wanted_audio_stream being a preferred index (-1 lets libav choose). With FDisableAudio or no
// usable stream the open fails, adding the device's failure text when there is one.
bool TCustomPlayer::ChooseStreams(TVideoState& AState)
{
    AVFormatContext* ic = AState.ic.get();
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        ic->streams[i]->discard = AVDISCARD_ALL;
    int audio = -1;
    if (!FDisableAudio)
        audio = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, wanted_audio_stream, -1, nullptr, 0);
    AState.show_mode = FShowMode.load();
    if (audio >= 0)
        OpenComponent(AState, audio);
    // smNone means no mode was chosen; sound-only playback then shows the spectrum.
    if (AState.show_mode == smNone)
        AState.show_mode = smSpectrum;
    if (AState.audio_stream < 0) {
        // A sound device that would not open says why on a line of its own.
        const std::string reason
            = AState.device_failure.empty() ? "" : "\n" + AState.device_failure;
        SetLastErrMsg(FormatValues("%s: could not open codecs, no stream to play.", AState.filename)
            + reason);
        return false;
    }
    return true;
}

void TCustomPlayer::ReadPackets(TVideoState& AState)
{
    AVFormatContext* ic = AState.ic.get();
    PacketPtr packet(av_packet_alloc());
    bool endOfInput = false;
    while (packet && !AState.abort_request) {
        // Each change of the paused flag is passed to the demuxer once, so network protocols can
        // pause at the source.
        if (AState.paused != AState.last_paused) {
            AState.last_paused = AState.paused;
            if (AState.last_paused)
                av_read_pause(ic);
            else
                av_read_play(ic);
        }
        // While paused, RTSP and MMSH-over-HTTP inputs are not read at all; the loop only polls.
        if (AState.paused
            && (std::strcmp(ic->iformat->name, "rtsp") == 0
                || (ic->pb && AState.filename.rfind("mmsh:", 0) == 0))) {
            Sleep(10);
            continue;
        }
        // exchange takes the request once; switch_done is set even when the stream is refused, so
        // the requester never waits forever.
        if (const int index = AState.switch_req.exchange(-1); index >= 0) {
            if (CheckAudioStream(AState, index))
                SwitchAudioStream(AState, index);
            AState.switch_done.Set();
        }
        // A seek also flushes, so a flush request is handled alone only when no seek is pending;
        // after a seek the end of input is forgotten.
        if (AState.seek_req) {
            ExecuteSeek(AState);
            endOfInput = false;
        } else if (AState.flush_req) {
            FlushQueues(AState, AV_NOPTS_VALUE);
            AState.seek_done = 1;
        }
        if (ReadEnough(AState, endOfInput))
            continue;
        AState.Reading = 1;
        FLastRead = av_gettime();
        const int ret = av_read_frame(ic, packet.get());
        // An abort met during the read leaves at once, without touching the packet.
        if (AState.abort_request)
            break;
        AState.Reading = 0;
        if (ret < 0) {
            // When this returns false, ReadPackets returns and EndReading keeps the thread waiting
            // for Stop.
            if (!HandleReadFailure(AState, ret, endOfInput))
                return;
            // input_ended stays true until the next flush clears it.
            AState.input_ended = AState.input_ended || endOfInput;
            // A request (a seek back from the end, most often) is served at once.
            for (int slice = 0; slice < 10 && !AState.seek_req && !AState.flush_req
                 && AState.switch_req < 0 && !AState.abort_request;
                 ++slice)
                Sleep(10);
            continue;
        }
        if (packet->stream_index == AState.audio_stream) {
            AState.audio_ran_dry = false;
            AState.audioq.Put(packet.get());
        } else {
            // Packets of other streams are released at once; av_read_frame needs an unreferenced
            // packet on each call.
            av_packet_unref(packet.get());
        }
    }
}

// The new stream's packets have mostly been read past already: reading goes back to
// where the sound is.
void TCustomPlayer::SwitchAudioStream(TVideoState& AState, int AIndex)
{
    // A clock of 12.5 s gives a seek to 12,500,000 µs, never before the input's start time.
    const double clock = AudioClock(AState);
    CloseComponent(AState);
    OpenComponent(AState, AIndex);
    const int64_t position = std::max<int64_t>(std::llround(clock * 1e6), AState.StartTime);
    RequestSeek(position, 0, 0, false);
}

// True when this pass reads nothing: the queues are full, or the input has ended
// and the end is being handled.
bool TCustomPlayer::ReadEnough(TVideoState& AState, bool& AEndOfInput)
{
    // The first check also holds reading back while no audio stream is open.
    const int queued = AState.audioq.Size();
    if (queued > MaxQueueBytes || AState.audio_stream < 0 || queued > EnoughAudioBytes) {
        Sleep(10);
        return true;
    }
    if (!AEndOfInput)
        return false;
    // One empty packet makes the decoder give out what it still holds.
    if (AState.decoder_delays && !AState.drain_sent) {
        AState.audioq.PutEmpty(AState.audio_stream);
        AState.drain_sent = true;
    }
    Sleep(10);
    // The end is reached once the device has played everything queued.
    if (AState.audioq.Size() == 0 && AState.audio_ran_dry)
        AState.ReachEOF = 1;
    // Clearing the mark makes the next pass read again; a read that still fails sets it anew.
    AEndOfInput = false;
    return true;
}

// A seek by time reads from a little before the target, so that a decoder that needs
// the packets before (overlapping transforms, a bit reservoir, pre-roll) gives the
// target's samples as a whole-file decode would; what lies before is dropped.
void TCustomPlayer::ExecuteSeek(TVideoState& AState)
{
    // The request is copied and seek_req cleared under FSeekLock, so a request made during the
    // seek is seen as new.
    AVFormatContext* ic = AState.ic.get();
    int64_t target;
    int64_t relative;
    int flags;
    {
        std::lock_guard guard(FSeekLock);
        target = AState.seek_pos;
        relative = AState.seek_rel;
        flags = AState.seek_flags;
        AState.seek_req = 0;
    }
    const bool exact = !(flags & AVSEEK_FLAG_BYTE);
    // Bounds keep a relative seek from landing on the wrong side of the old position: target 10 s
    // with relative +5 s gives a lower bound of 5,000,002 µs and no upper bound; relative 0 leaves
    // both open.
    const int64_t lower = relative > 0 ? target - relative + 2 : INT64_MIN;
    const int64_t upper = relative < 0 ? target - relative - 2 : INT64_MAX;
    FLastRead = av_gettime();
    // Tried in order: the pre-roll seek (time seeks only), the bounded seek, then av_seek_frame
    // with the backward flag added when any flag is set, then with that flag toggled.
    int ret
        = exact ? avformat_seek_file(ic, -1, INT64_MIN, target - SeekPreroll, target, flags) : -1;
    if (ret < 0)
        ret = avformat_seek_file(ic, -1, lower, target, upper, flags);
    if (ret < 0)
        ret = av_seek_frame(ic, -1, target, flags ? flags | AVSEEK_FLAG_BACKWARD : 0);
    if (ret < 0)
        ret = av_seek_frame(ic, -1, target, flags ^ AVSEEK_FLAG_BACKWARD);
    if (ret < 0)
        ReportError(FormatValues("%s: error while seeking", AState.filename), false);
    else
        FlushQueues(AState, exact ? target : AV_NOPTS_VALUE);
    // The end marks are reset even after a failed seek, so the end of input can be met and logged
    // again.
    AState.IOEOFLog = 0;
    AState.IOERRLog = 0;
    AState.ReachEOF = 0;
    AState.drain_sent = false;
    AState.audio_ran_dry = false;
    AState.seek_done = 1;
    // A request made meanwhile is carried out at the next pass; the seek ends with it.
    std::lock_guard guard(FSeekLock);
    if (!AState.seek_req) {
        FSeeking = false;
        FSeekEvent.Set();
    }
}

// play_from is stored before the flush so the audio thread, taking the flush, finds the new
// starting point. The flush marker is queued only when an audio stream is open; flush_req is
// cleared last.
void TCustomPlayer::FlushQueues(TVideoState& AState, int64_t APlayFrom)
{
    AState.play_from = APlayFrom;
    AState.input_ended = false; // before the flush, which the sound waits on
    if (AState.audio_stream >= 0) {
        AState.audioq.Flush();
        AState.audioq.PutFlush();
    }
    AState.flush_req = 0;
}

void TCustomPlayer::LogEndOfFile(TVideoState& AState)
{
    // Logged once per end of input, never for image2 sequences; ExecuteSeek clears IOEOFLog.
    if (AState.IsImage2 || AState.IOEOFLog)
        return;
    AState.IOEOFLog = 1;
    GetLogger().Log(this, llInfo, "reach end of file: %s", AState.filename);
}

// False when the main loop must be left (an I/O error with CheckIOERR).
bool TCustomPlayer::HandleReadFailure(TVideoState& AState, int ACode, bool& AEndOfInput)
{
    // Retryable conditions clear the marks and go on; EOF and EPIPE end the input. pb's
    // eof_reached ends it only with CheckIOEOF. Any other code is reported once per seek, and -1
    // counts as the end with NegativeOneAsEOF. An error left on pb ends reading only with
    // CheckIOERR.
    AVFormatContext* ic = AState.ic.get();
    if (ACode == AVERROR(EAGAIN)) {
        ClearIOMarks(ic);
    } else if (ACode == AVERROR_EOF || ACode == AVERROR(EPIPE)) {
        AEndOfInput = true;
        LogEndOfFile(AState);
    } else if (ic->pb && ic->pb->error == AVERROR(EAGAIN)) {
        ClearIOMarks(ic);
    } else if (ic->pb && ic->pb->eof_reached) {
        if (CheckIOEOF) {
            AEndOfInput = true;
            LogEndOfFile(AState);
        } else {
            ClearIOMarks(ic);
        }
    } else {
        if (!AState.IsImage2 && !AState.IOERRLog) {
            AState.IOERRLog = 1;
            ReportError(
                FormatValues("error #%d while reading file: %s", ACode, AState.filename), false);
        }
        if (NegativeOneAsEOF && ACode == -1)
            AEndOfInput = true;
    }
    if (ic->pb && ic->pb->error) {
        if (CheckIOERR)
            return false;
        ClearIOMarks(ic);
    }
    return true;
}

void TCustomPlayer::EndReading(TVideoState& AState, int AResult)
{
    // Reached after ReadPackets returns without an abort. FLastRead at INT64_MAX turns the timeout
    // off, and each pending stream switch is dropped and answered so no caller blocks.
    if (AResult == 0 && !AState.abort_request) {
        // The input failed for good: stay, silent, until the playback is stopped.
        FLastRead = INT64_MAX;
        while (!AState.abort_request) {
            AState.switch_req = -1;
            AState.switch_done.Set();
            Sleep(100);
        }
    }
    // Opened goes from 0 to -1 on a failed open and to -2 once the input is freed; a good open
    // keeps 1.
    if (AState.Opened != 1)
        AState.Opened = -1;
    AState.open_settled.Set();
    FLastRead = INT64_MAX;
    {
        std::lock_guard guard(FStateLock);
        // Cleared under FStateLock before the input is freed, so Stop no longer reaches this
        // state.
        FVideoStateCB = nullptr;
    }
    if (AState.audio_stream >= 0)
        CloseComponent(AState);
    if (AState.ic) {
        AVFormatContext* ic = AState.ic.get();
        // The main thread's decoder may share this format context; its handle is cleared only when
        // it is this one.
        RunInMainThread([this, ic] {
            if (FDecoder.FileHandle() == ic)
                FDecoder.SetFileHandle(nullptr);
        });
    }
    AState.ic.reset();
    AState.local_input.reset();
    // Only a failed open tells the play loop to quit; after a good open Stop ends the playback.
    if (AResult != 0)
        AState.events.Push(TLoopQueue::lkQuit);
    if (AState.Opened == -1)
        AState.Opened = -2;
    // Both events are set last, once the input and the audio stream are gone.
    AState.switch_done.Set();
    AState.read_done.Set();
}
