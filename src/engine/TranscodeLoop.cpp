// The conversion proper: read, decode, adjust the volume, trim, hand to the encoders.

#include "engine/CustomFFmpeg.h"
#include "engine/Volume.h"
#include "media/FFmpegException.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/time.h>
}

#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

int64_t Now()
{
    return av_gettime_relative();
}

constexpr int kNothingToRead = -1;
constexpr int kTryAgain = -2;

// How many of a frame's samples, starting at APts, lie before AStart.
int SamplesBefore(int64_t AStart, int64_t APts, int ARate, int ASamples)
{
    if (APts >= AStart)
        return 0;
    return static_cast<int>(
        std::min<int64_t>(av_rescale(AStart - APts, ARate, AV_TIME_BASE), ASamples));
}

} // namespace

void TCustomFFmpeg::Convert()
{
    FLastErrMsg.clear();
    try {
        StartAndLoop();
    } catch (const FFmpegException&) {
        if (!FBroken)
            throw;
        // A read or a write that the stop aborted is the stop itself, not a failure.
        FLastErrMsg.clear();
    }
    // Decided once: a stopped job leaves whatever had the output's name as it was. From
    // here on a stop no longer aborts writes, so a job not stopped by now completes.
    FFinishing = true;
    const bool stopped = FBroken;
    if (!stopped) {
        FlushDecoders(-1);
        FlushEncoders(static_cast<int>(FOutputStreams.size()));
        if (FAudioSize == 0)
            FailOnEmptyOutput();
        WriteTrailers();
    }
    ProgressReport(true, -1);
    CloseOutputs(!stopped);
    CloseCodecs();
    FFinished = !stopped;
}

void TCustomFFmpeg::StartAndLoop()
{
    int ret = TranscodeInit();
    if (ret < 0) {
        std::string text
            = FLastErrMsg.empty() ? ErrorText("transcode_init() error", ret) : FLastErrMsg;
        FLastErrMsg = text;
        throw FFmpegException(text);
    }
    if (FOutputDuration < 0)
        FOutputDuration = FInputDuration;
    FDecodedFrame.reset(av_frame_alloc());
    FEncodeFrame.reset(av_frame_alloc());
    FEncodedPacket.reset(av_packet_alloc());
    if (!FDecodedFrame || !FEncodeFrame || !FEncodedPacket)
        Fatal("Out of memory in do_audio_out()");
    FLoopStart = Now();
    FJoinIndex = 0;
    TranscodeLoop();
}

// An output that got its header but no audio is no success when an input explains it:
// every packet of it failed to decode, or it claims a length but the demuxer gave not
// one packet (a stream its parser cannot frame, such as FLAC of 32 bits per sample).
// With a start offset, an input may rightly give nothing.
void TCustomFFmpeg::FailOnEmptyOutput()
{
    if (!FLastDecodeError.empty())
        Fatal(FLastDecodeError + ": nothing could be decoded");
    for (const TInputStream& ist : FInputStreams) {
        const TInputFile& ifile = FInputFiles[ist.file_index];
        if (ist.decoding_needed && !ist.packet_read && ifile.start_time == INT64_MIN
            && ifile.ctx->duration > 0)
            Fatal(FormatText("Nothing could be read from stream #%d:%d (%s) of a file %.3f s "
                             "long: its format may not be supported",
                ist.file_index, ist.st->index, avcodec_get_name(ist.st->codecpar->codec_id),
                double(ifile.ctx->duration) / AV_TIME_BASE));
    }
}

void TCustomFFmpeg::TranscodeLoop()
{
    std::vector<char> noPacket(FInputFiles.size(), 0);
    TPacketPtr pkt(av_packet_alloc());
    if (!pkt)
        Fatal("Out of memory in do_audio_out()");
    int64_t lastReport = FLoopStart;
    while (!FBroken) {
        FPauseGate.Wait();
        int f = ChooseInputFile(noPacket);
        if (f == kNothingToRead)
            break;
        if (f == kTryAgain) {
            std::fill(noPacket.begin(), noPacket.end(), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        TInputFile& ifile = FInputFiles[f];
        FLastRead = Now();
        int ret = av_read_frame(ifile.ctx.get(), pkt.get());
        if (ret == AVERROR(EAGAIN)) {
            noPacket[f] = 1;
            continue;
        }
        if (ret < 0) {
            ifile.eof_reached = true;
            if (FSettings.Fopt_shortest && !FJoinMode)
                break;
            if (FJoinMode) {
                if (FJoinIndex + 1 >= InputCount())
                    break;
                JoinSwitch();
            }
            continue;
        }
        std::fill(noPacket.begin(), noPacket.end(), 0);
        if (FSettings.Fdo_pkt_dump && pkt->stream_index < ifile.nb_streams)
            av_pkt_dump_log2(ifile.ctx.get(), AV_LOG_DEBUG, pkt.get(), FSettings.Fdo_hex_dump,
                ifile.ctx->streams[pkt->stream_index]);
        ProcessPacket(f, pkt.get());
        av_packet_unref(pkt.get());
        int64_t now = Now();
        if (now - lastReport > ReportInterval) {
            lastReport = now;
            ProgressReport(false, FJoinMode ? FJoinIndex : f);
        }
    }
}

int TCustomFFmpeg::ChooseInputFile(const std::vector<char>& ANoPacket) const
{
    if (FJoinMode)
        return FInputFiles[FJoinIndex].eof_reached ? kNothingToRead : FJoinIndex;
    double best = 1e100;
    int file = kNothingToRead;
    bool waiting = false;
    for (const TOutputStream& ost : FOutputStreams) {
        if (ost.is_past_recording_time || ost.source_index < 0)
            continue;
        int fi = FInputStreams[ost.source_index].file_index;
        if (ANoPacket[fi]) {
            waiting = true;
            continue;
        }
        const TOutputFile& of = FOutputFiles[ost.file_index];
        if (of.limit_filesize != INT64_MAX && of.ctx->pb
            && avio_tell(of.ctx->pb) >= of.limit_filesize)
            continue;
        if (FInputFiles[fi].eof_reached)
            continue;
        double t = FSettings.Finput_sync
            ? double(FInputStreams[ost.source_index].pts) / AV_TIME_BASE
            : OutputTime(ost);
        if (t < best) {
            best = t;
            file = fi;
        }
    }
    return file == kNothingToRead && waiting ? kTryAgain : file;
}

double TCustomFFmpeg::OutputTime(const TOutputStream& AOst) const
{
    if (AOst.encoding_needed)
        return double(AOst.sync_opts) / AOst.enc->sample_rate;
    if (AOst.mux_end == AV_NOPTS_VALUE)
        return 0;
    return AOst.mux_end * av_q2d(AOst.st->time_base);
}

int64_t TCustomFFmpeg::StreamEndTime(const TOutputStream& AOst) const
{
    if (!AOst.encoding_needed)
        return AOst.mux_end == AV_NOPTS_VALUE
            ? 0
            : av_rescale_q(AOst.mux_end, AOst.st->time_base, AV_TIME_BASE_Q);
    int64_t samples = AOst.sync_opts + av_audio_fifo_size(AOst.fifo.get());
    int64_t end = av_rescale(samples, AV_TIME_BASE, AOst.enc->sample_rate);
    return AOst.swr ? end + swr_get_delay(AOst.swr.get(), AV_TIME_BASE) : end;
}

namespace {

// A Vorbis stream's first packet only primes the decoder: the first sound comes from the
// second. When a stream's audio fits one Ogg page, the demuxer stamps that first packet
// with the stream's start instead of one packet before it, so every frame came out one
// packet late and the end padding, measured from the late stamps, was too long for the
// decoder to drop. Such a stream's packets move back by the first packet's length, and
// its end padding with them.
void MovePrimingPacketBack(TInputStream& AIst, AVPacket* APkt)
{
    if (AIst.st->codecpar->codec_id != AV_CODEC_ID_VORBIS)
        return;
    if (AIst.priming_shift == AV_NOPTS_VALUE)
        AIst.priming_shift
            = APkt->pts == 0 && AIst.st->start_time == 0 && APkt->duration > 0 ? APkt->duration : 0;
    const int64_t shift = AIst.priming_shift;
    if (shift == 0)
        return;
    if (APkt->pts != AV_NOPTS_VALUE)
        APkt->pts -= shift;
    if (APkt->dts != AV_NOPTS_VALUE)
        APkt->dts -= shift;
    const int64_t samples
        = av_rescale_q(shift, AIst.st->time_base, AVRational { 1, AIst.st->codecpar->sample_rate });
    size_t size = 0;
    uint8_t* skip = av_packet_get_side_data(APkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (skip && size >= 8 && AV_RL32(skip + 4) >= samples)
        AV_WL32(skip + 4, static_cast<uint32_t>(AV_RL32(skip + 4) - samples));
}

// An MP4 track whose clock counts samples gives each packet the samples it holds. The
// last packet of an AAC track holds fewer than the decoder returns; the rest is the
// encoder's padding. (A clock in milliseconds would cut every frame, so it is left be.)
void TrimToPacketDuration(const TInputFile& AFile, const TInputStream& AIst, AVFrame* AFrame)
{
    const AVRational clock = AIst.st->time_base;
    if (AFrame->pkt_duration <= 0 || clock.num != 1 || clock.den != AFrame->sample_rate
        || std::string_view(AFile.ctx->iformat->name).substr(0, 4) != "mov,")
        return;
    if (AFrame->pkt_duration < AFrame->nb_samples)
        AFrame->nb_samples = static_cast<int>(AFrame->pkt_duration);
}

} // namespace

void TCustomFFmpeg::ProcessPacket(int AFileIndex, AVPacket* APkt)
{
    TInputFile& ifile = FInputFiles[AFileIndex];
    if (APkt->stream_index >= ifile.nb_streams)
        return;
    TInputStream& ist = FInputStreams[ifile.ist_index + APkt->stream_index];
    if (ist.discard)
        return;
    AVStream* st = ist.st;
    ist.packet_read = true;
    MovePrimingPacketBack(ist, APkt);
    int64_t offset = av_rescale_q(ifile.ts_offset, AV_TIME_BASE_Q, st->time_base);
    if (APkt->dts != AV_NOPTS_VALUE)
        APkt->dts += offset;
    if (APkt->pts != AV_NOPTS_VALUE)
        APkt->pts += offset;
    if (ist.ts_scale != 1.0) {
        if (APkt->dts != AV_NOPTS_VALUE)
            APkt->dts = llround(APkt->dts * ist.ts_scale);
        if (APkt->pts != AV_NOPTS_VALUE)
            APkt->pts = llround(APkt->pts * ist.ts_scale);
    }
    if (APkt->dts != AV_NOPTS_VALUE && ist.next_pts != AV_NOPTS_VALUE
        && (ifile.ctx->iformat->flags & AVFMT_TS_DISCONT) && !FSettings.Fcopy_ts) {
        int64_t pktTime = av_rescale_q(APkt->dts, st->time_base, AV_TIME_BASE_Q);
        int64_t delta = pktTime - ist.next_pts;
        auto threshold = static_cast<int64_t>(FSettings.Fdts_delta_threshold * AV_TIME_BASE);
        if (delta < -threshold
            || (delta > threshold && st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
            || pktTime + 1 < ist.pts) {
            ifile.ts_offset -= delta;
            int64_t shift = av_rescale_q(delta, AV_TIME_BASE_Q, st->time_base);
            APkt->dts -= shift;
            if (APkt->pts != AV_NOPTS_VALUE)
                APkt->pts -= shift;
            GetLogger().Log(this, llDebug,
                FormatText("timestamp discontinuity %" PRId64 ", new offset= %" PRId64, delta,
                    ifile.ts_offset));
        }
    }
    if (!ist.decoding_needed) {
        for (TOutputStream& ost : FOutputStreams)
            if (ost.stream_copy && ost.source_index == ifile.ist_index + APkt->stream_index)
                CopyPacket(ist, ost, APkt);
        return;
    }
    if (DecodePacket(ist, APkt) < 0) {
        std::string text = FormatText("Error while decoding stream #%d:%d (%s)", AFileIndex,
            st->index, av_get_media_type_string(st->codecpar->codec_type));
        GetLogger().Log(this, llError, text);
        if (FSettings.Fexit_on_error)
            Fatal(text);
        FLastDecodeError = text;
    }
}

int TCustomFFmpeg::DecodePacket(TInputStream& AIst, const AVPacket* APkt)
{
    int ret = avcodec_send_packet(AIst.dec.get(), APkt);
    if (ret < 0 && ret != AVERROR_EOF)
        return ret;
    for (int frames = 1;; ++frames) {
        ret = avcodec_receive_frame(AIst.dec.get(), FDecodedFrame.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return 0;
        if (ret < 0)
            return ret;
        if (APkt && frames == 2)
            WarnMultipleFrames(AIst);
        if (AIst.st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            TrimToPacketDuration(FInputFiles[AIst.file_index], AIst, FDecodedFrame.get());
            HandleAudioFrame(AIst, FDecodedFrame.get());
        }
        av_frame_unref(FDecodedFrame.get());
    }
}

void TCustomFFmpeg::WarnMultipleFrames(TInputStream& AIst)
{
    GetLogger().Log(this, AIst.showed_multi_packet_warning ? llVerbose : llWarning,
        FormatText("Multiple frames in a packet from stream %d", AIst.st->index));
    AIst.showed_multi_packet_warning = true;
}

// Reading at native speed: hold until the stream's position is no more than 1 ms ahead
// of the time since the run began. A stop ends the wait at once.
void TCustomFFmpeg::WaitRateEmulation(const TInputStream& AIst) const
{
    if (!FInputFiles[AIst.file_index].rate_emu)
        return;
    for (;;) {
        int64_t ahead = AIst.pts - (Now() - AIst.start);
        if (ahead <= 1000 || FBroken)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(ahead, 10000)));
    }
}

void TCustomFFmpeg::HandleAudioFrame(TInputStream& AIst, AVFrame* AFrame)
{
    if (AFrame->nb_samples < 1 || AFrame->sample_rate < 1)
        Fatal(FormatText("the decoder \"%s\" return bad result.", AIst.avdec->name));
    int rate = AFrame->sample_rate;
    if (AFrame->best_effort_timestamp != AV_NOPTS_VALUE)
        AIst.pts = av_rescale_q(AFrame->best_effort_timestamp, AIst.st->time_base, AV_TIME_BASE_Q);
    else if (AIst.next_pts != AV_NOPTS_VALUE)
        AIst.pts = AIst.next_pts;
    AIst.next_pts = AIst.pts + int64_t(AV_TIME_BASE) * AFrame->nb_samples / rate;
    if (FOnAudioHook)
        RaiseAudioHook(AIst, AFrame);

    if (FSettings.Faudio_volume != 256) {
        if (av_frame_make_writable(AFrame) < 0)
            Fatal("Out of memory in do_audio_out()");
        if (!ApplyVolume(AFrame, FSettings.Faudio_volume))
            Fatal(FormatText("Audio volume adjustment on sample format %s is not supported.",
                av_get_sample_fmt_name(static_cast<AVSampleFormat>(AFrame->format))));
    }

    // Samples before the asked start (a seek lands on or before it) are dropped.
    const TInputFile& ifile = FInputFiles[AIst.file_index];
    int first = ifile.start_time == INT64_MIN
        ? 0
        : SamplesBefore(ifile.start_time, AIst.pts, rate, AFrame->nb_samples);
    WaitRateEmulation(AIst);
    int istIndex = static_cast<int>(&AIst - FInputStreams.data());
    for (TOutputStream& ost : FOutputStreams) {
        if (ost.source_index != istIndex || !ost.encoding_needed || ost.is_past_recording_time)
            continue;
        const TOutputFile& of = FOutputFiles[ost.file_index];
        int from = of.start_time > 0
            ? std::max(first, SamplesBefore(of.start_time, AIst.pts, rate, AFrame->nb_samples))
            : first;
        int to = AFrame->nb_samples;
        if (of.recording_time != INT64_MAX) {
            int64_t end = of.recording_time + of.start_time;
            int64_t allowed = av_rescale(end - AIst.pts, rate, AV_TIME_BASE);
            if (allowed <= to) {
                ost.is_past_recording_time = true;
                to = static_cast<int>(std::max<int64_t>(allowed, 0));
            }
        }
        if (to > from)
            DoAudioOut(ost, AIst, AFrame, from, to - from);
    }
}

// The hook always gets interleaved samples with their packed format: a planar frame is
// interleaved into a buffer of the job's first.
void TCustomFFmpeg::RaiseAudioHook(const TInputStream& AIst, const AVFrame* AFrame)
{
    auto fmt = static_cast<AVSampleFormat>(AFrame->format);
    int channels = AFrame->ch_layout.nb_channels;
    int bytes = av_get_bytes_per_sample(fmt);
    size_t size = size_t(AFrame->nb_samples) * size_t(channels) * size_t(bytes);
    const uint8_t* data = AFrame->extended_data[0];
    if (av_sample_fmt_is_planar(fmt) && channels > 1) {
        if (FHookBuffer.size() < size)
            FHookBuffer.resize(size);
        size_t step = size_t(channels) * size_t(bytes);
        for (int c = 0; c < channels; ++c) {
            const uint8_t* from = AFrame->extended_data[c];
            uint8_t* to = FHookBuffer.data() + size_t(c) * size_t(bytes);
            for (size_t i = 0; i < size_t(AFrame->nb_samples); ++i)
                std::memcpy(to + i * step, from + i * size_t(bytes), size_t(bytes));
        }
        data = FHookBuffer.data();
    }
    FOnAudioHook(this, data, av_get_packed_sample_fmt(fmt), channels, AFrame->sample_rate,
        static_cast<int>(size), AIst.pts);
}

void TCustomFFmpeg::CopyPacket(TInputStream& AIst, TOutputStream& AOst, AVPacket* APkt)
{
    const TOutputFile& of = FOutputFiles[AOst.file_index];
    int64_t time = APkt->pts != AV_NOPTS_VALUE
        ? av_rescale_q(APkt->pts, AIst.st->time_base, AV_TIME_BASE_Q)
        : AIst.next_pts;
    if (time != AV_NOPTS_VALUE) {
        AIst.pts = time;
        WaitRateEmulation(AIst);
        if (of.recording_time != INT64_MAX && time >= of.recording_time + of.start_time) {
            AOst.is_past_recording_time = true;
            return;
        }
        if (time < of.start_time)
            return;
    }
    TPacketPtr copy(av_packet_clone(APkt));
    if (!copy)
        Fatal("Out of memory in do_audio_out()");
    int64_t shift = av_rescale_q(of.start_time, AV_TIME_BASE_Q, AIst.st->time_base);
    if (copy->pts != AV_NOPTS_VALUE)
        copy->pts -= shift;
    if (copy->dts != AV_NOPTS_VALUE)
        copy->dts -= shift;
    av_packet_rescale_ts(copy.get(), AIst.st->time_base, PacketTimeBase(AOst));
    WritePacket(AOst, copy.get());
}

void TCustomFFmpeg::FlushDecoders(int AFileIndex)
{
    for (TInputStream& ist : FInputStreams) {
        if (!ist.decoding_needed || ist.decoder_flushed
            || (AFileIndex >= 0 && ist.file_index != AFileIndex))
            continue;
        ist.decoder_flushed = true;
        DecodePacket(ist, nullptr);
    }
}

void TCustomFFmpeg::JoinSwitch()
{
    FlushDecoders(FJoinIndex);
    int64_t end = 0;
    for (const TOutputStream& ost : FOutputStreams)
        end = std::max(end, StreamEndTime(ost));
    ++FJoinIndex;
    // The next input's timeline moves to where the output has got to, and its trim
    // start with it.
    TInputFile& next = FInputFiles[FJoinIndex];
    next.ts_offset += end;
    if (next.start_time != INT64_MIN)
        next.start_time += end;
    for (TOutputStream& ost : FOutputStreams)
        ost.source_index = ost.join_sources[FJoinIndex];
}
