// Decoded audio to packets: conversion, synchronisation, frame cutting, encoding, writing.

#include "engine/CustomFFmpeg.h"
#include "media/FFmpegException.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/time.h>
}

#include <cmath>

// Feeds ACount samples of AFrame, starting at sample AFirst, into the output stream. It tracks
// changes in the input format, decides whether conversion is needed, lets SyncAudio trim the block
// or pad in front of it, and queues the samples in the stream's FIFO. Only whole frames are
// encoded here.
void TCustomFFmpeg::DoAudioOut(
    TOutputStream& AOst, TInputStream& AIst, const AVFrame* AFrame, int AFirst, int ACount)
{
    AVCodecContext* enc = AOst.enc.get();
    auto fmt = static_cast<AVSampleFormat>(AFrame->format);
    int channels = AFrame->ch_layout.nb_channels;
    int rate = AFrame->sample_rate;
    // When the input's format, channel count or rate differs from the one last seen, the converter
    // is dropped so that it is rebuilt for the new input.
    if (fmt != AOst.resample_sample_fmt || channels != AOst.resample_channels
        || rate != AOst.resample_sample_rate) {
        GetLogger().Log(this, llInfo,
            FormatText("Input stream #%d:%d frame changed from rate:%d fmt:%s ch:%d to rate:%d "
                       "fmt:%s ch:%d",
                AIst.file_index, AIst.st->index, AOst.resample_sample_rate,
                av_get_sample_fmt_name(AOst.resample_sample_fmt), AOst.resample_channels, rate,
                av_get_sample_fmt_name(fmt), channels));
        AOst.resample_sample_fmt = fmt;
        AOst.resample_channels = channels;
        AOst.resample_sample_rate = rate;
        AOst.swr.reset();
    }
    // Conversion is needed when the sample format, channel count or rate differs from the
    // encoder's, or when sync method > 1 (compensation runs through the converter), or when a
    // channel map is set, or when a known input layout differs from the encoder's. For example,
    // 44100 Hz stereo s16 into a 48000 Hz encoder converts.
    AOst.audio_resample = fmt != enc->sample_fmt || channels != enc->ch_layout.nb_channels
        || rate != enc->sample_rate || FSettings.Faudio_sync_method > 1
        || AOst.audio_channels_mapped
        || (AFrame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC
            && av_channel_layout_compare(&AFrame->ch_layout, &enc->ch_layout));
    if (AOst.audio_resample && !AOst.swr)
        SetupConverter(AOst, AFrame);

    if (!SyncAudio(AOst, AIst, AFrame, AFirst, ACount))
        return;
    bool planar = av_sample_fmt_is_planar(fmt);
    // Byte offset of sample AFirst in each plane. Planar data skips AFirst × bytes per sample;
    // interleaved data also multiplies by the channel count. For example, AFirst 100 in s16
    // interleaved stereo gives 100 × 2 × 2 = 400 bytes.
    size_t skip = size_t(AFirst) * av_get_bytes_per_sample(fmt) * (planar ? 1 : channels);
    FPlanes.resize(planar ? channels : 1);
    for (size_t p = 0; p < FPlanes.size(); ++p)
        FPlanes[p] = AFrame->extended_data[p] + skip;

    if (AOst.audio_resample) {
        // swr_get_out_samples bounds what ACount new samples plus the converter's held delay can
        // produce, and the buffer is reserved for that bound.
        int room = swr_get_out_samples(AOst.swr.get(), ACount);
        if (room < 0 || !FConvertBuf.Reserve(enc->sample_fmt, enc->ch_layout.nb_channels, room))
            Fatal("Out of memory in do_audio_out()");
        int n = swr_convert(AOst.swr.get(), FConvertBuf.Data(), room,
            const_cast<const uint8_t**>(FPlanes.data()), ACount);
        if (n < 0)
            Fatal(FormatText("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                channels, rate, enc->ch_layout.nb_channels, enc->sample_rate));
        // n may be fewer than ACount because the converter keeps some samples back. FlushEncoders
        // drains what is left.
        PutSamples(AOst, FConvertBuf.Data(), n);
    } else {
        PutSamples(AOst, FPlanes.data(), ACount);
    }
    EncodeFifo(AOst, false);
}

// Builds the converter from the frame's format to the encoder's. The holder owns the context from
// allocation on, so a failed setup frees it; it is moved into AOst only after swr_init succeeds.
void TCustomFFmpeg::SetupConverter(TOutputStream& AOst, const AVFrame* AFrame)
{
    AVCodecContext* enc = AOst.enc.get();
    // With a channel map the converter reads the mapped channels as a layout of their
    // own, picked from the frame's channels.
    AVChannelLayout in {};
    // With no channel map and an unspecified input order, the default layout for the frame's
    // channel count is used.
    if (AOst.audio_channels_mapped)
        av_channel_layout_default(&in, AOst.audio_channels_mapped);
    else if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, AFrame->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &AFrame->ch_layout);
    SwrContext* swr = nullptr;
    int ret = swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &in,
        static_cast<AVSampleFormat>(AFrame->format), AFrame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    TSwrPtr holder(swr);
    if (ret >= 0) {
        av_opt_set_double(swr, "rmvol", AOst.rematrix_volume, 0);
        if (AOst.audio_channels_mapped) {
            swr_set_channel_mapping(swr, AOst.audio_channels_map);
            av_opt_set_int(swr, "uch", AOst.audio_channels_mapped, 0);
            av_opt_set_int(swr, "ich", AFrame->ch_layout.nb_channels, 0);
        }
        // SWR_FLAG_RESAMPLE keeps the resampler active even when the rates match, so that
        // swr_set_compensation in SyncAudio can stretch or squeeze the audio.
        if (FSettings.Faudio_sync_method > 1)
            av_opt_set_int(swr, "flags", SWR_FLAG_RESAMPLE, 0);
        ret = swr_init(swr);
        if (ret < 0)
            GetLogger().Log(this, llFatal, "swr_init() failed");
    }
    // Failures of both swr_alloc_set_opts2 and swr_init end the job here.
    if (ret < 0)
        Fatal(FormatText("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
            AFrame->ch_layout.nb_channels, AFrame->sample_rate, enc->ch_layout.nb_channels,
            enc->sample_rate));
    AOst.swr = std::move(holder);
}

// Compares where the block's first sample belongs with where the output will place it: sync_opts
// plus samples still queued. It may cut the block's head through AFirst and ACount, queue silence,
// or ask the converter to compensate. It returns false when nothing of the block is left.
bool TCustomFFmpeg::SyncAudio(
    TOutputStream& AOst, TInputStream& AIst, const AVFrame* AFrame, int& AFirst, int& ACount)
{
    AVCodecContext* enc = AOst.enc.get();
    int inRate = AFrame->sample_rate;
    const TOutputFile& of = FOutputFiles[AOst.file_index];
    // Input time in seconds: the stream's pts relative to the output start, plus the offset of
    // AFirst. For example, pts 2000000 µs, start 0, AFirst 441 at 44100 Hz gives 2.01 s.
    double ipts = double(AIst.pts - of.start_time) / AV_TIME_BASE + double(AFirst) / inRate;
    // Samples already queued but not yet stamped: those in the FIFO plus the converter's delay,
    // counted at the encoder's rate.
    int64_t buffered = av_audio_fifo_size(AOst.fifo.get());
    if (AOst.swr)
        buffered += swr_get_delay(AOst.swr.get(), enc->sample_rate);

    if (FSettings.Faudio_sync_method == 0) {
        // Timestamps follow the input, but never step back over samples already queued.
        AOst.sync_opts
            = std::max<int64_t>(llround(ipts * enc->sample_rate) - buffered, AOst.sync_opts);
        return true;
    }
    // Gap in output samples. It is positive when the input is ahead of the output and negative
    // when it overlaps. For example, 2.01 s at 48000 Hz is 96480; with sync_opts 96000 and
    // buffered 0, delta is 480.
    double delta = ipts * enc->sample_rate - double(AOst.sync_opts) - double(buffered);
    // A gap of up to 50 samples either way counts as in sync.
    if (std::fabs(delta) <= 50)
        return true;
    // At the stream's start, or when the gap exceeds the drift threshold in seconds times the
    // rate, the gap is corrected at once instead of gradually.
    if (AIst.is_start || std::fabs(delta) > FSettings.Faudio_drift_threshold * enc->sample_rate) {
        AIst.is_start = false;
        if (delta < 0) {
            // Overlapping input is dropped from the block's head. The count is converted from the
            // encoder's rate to the input's rate and capped at ACount. For example, delta −960 at
            // 48000 Hz with input at 44100 Hz drops 882 samples.
            int drop = static_cast<int>(
                std::min<int64_t>(llround(-delta * inRate / enc->sample_rate), ACount));
            GetLogger().Log(this, llVerbose, FormatText("discarding %d audio samples", drop));
            AFirst += drop;
            ACount -= drop;
            return ACount > 0;
        }
        // A positive gap is filled with silence queued ahead of this block's samples.
        int silence = static_cast<int>(llround(delta));
        GetLogger().Log(this, llVerbose, FormatText("adding %d audio samples of silence", silence));
        PutSilence(AOst, silence);
        return true;
    }
    // Otherwise the converter spreads a correction of at most ±sync method samples over one second
    // of output. For example, method 100 with delta 480 gives compensation 100.
    if (FSettings.Faudio_sync_method > 1 && AOst.swr) {
        int comp = static_cast<int>(std::clamp<int64_t>(
            llround(delta), -FSettings.Faudio_sync_method, FSettings.Faudio_sync_method));
        GetLogger().Log(this, llVerbose,
            FormatText("compensating audio timestamp drift:%f compensation:%d in:%d", delta, comp,
                enc->sample_rate));
        swr_set_compensation(AOst.swr.get(), comp, enc->sample_rate);
    }
    return true;
}

// Counts of zero or less are ignored. A FIFO that accepts fewer samples than given ends the job.
void TCustomFFmpeg::PutSamples(TOutputStream& AOst, uint8_t* const* AData, int ASamples)
{
    if (ASamples <= 0)
        return;
    if (av_audio_fifo_write(
            AOst.fifo.get(), reinterpret_cast<void**>(const_cast<uint8_t**>(AData)), ASamples)
        < ASamples)
        Fatal("av_fifo_realloc2() failed");
}

void TCustomFFmpeg::PutSilence(TOutputStream& AOst, int ASamples)
{
    AVCodecContext* enc = AOst.enc.get();
    int channels = enc->ch_layout.nb_channels;
    if (!FConvertBuf.Reserve(enc->sample_fmt, channels, ASamples))
        Fatal("Out of memory in do_audio_out()");
    av_samples_set_silence(FConvertBuf.Data(), 0, ASamples, channels, enc->sample_fmt);
    PutSamples(AOst, FConvertBuf.Data(), ASamples);
}

// An encoder frame_size below 2 means the encoder has no fixed frame, so the whole FIFO is sent at
// once.
void TCustomFFmpeg::EncodeFifo(TOutputStream& AOst, bool AFinal)
{
    AVAudioFifo* fifo = AOst.fifo.get();
    int frameSize = AOst.enc->frame_size;
    if (frameSize < 2) {
        // Encoders without a fixed frame (PCM) take each block as it comes.
        if (int n = av_audio_fifo_size(fifo); n > 0)
            EncodeSamples(AOst, n);
        return;
    }
    // NextFrameSize is asked again on each pass because EncodeFrame changes encoder_holds_packets.
    while (av_audio_fifo_size(fifo) >= NextFrameSize(AOst))
        EncodeSamples(AOst, NextFrameSize(AOst));
    // A short last frame; the codec library pads it for encoders that need whole frames.
    if (AFinal && av_audio_fifo_size(fifo) > 0)
        EncodeSamples(AOst, av_audio_fifo_size(fifo));
}

// While the last encode produced packets and draining_frame_size is set, frames take
// draining_frame_size; otherwise they take the encoder's frame_size.
int TCustomFFmpeg::NextFrameSize(const TOutputStream& AOst)
{
    return AOst.encoder_holds_packets ? AOst.draining_frame_size : AOst.enc->frame_size;
}

void TCustomFFmpeg::EncodeSamples(TOutputStream& AOst, int ASamples)
{
    AVCodecContext* enc = AOst.enc.get();
    AVFrame* frame = FEncodeFrame.get();
    // The frame is reused unless it has no buffer, is still referenced elsewhere (not writable),
    // is too small, or its format or layout no longer matches the encoder.
    if (!frame->buf[0] || !av_frame_is_writable(frame) || FEncodeFrameCapacity < ASamples
        || frame->format != enc->sample_fmt
        || av_channel_layout_compare(&frame->ch_layout, &enc->ch_layout)) {
        av_frame_unref(frame);
        frame->format = enc->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->sample_rate = enc->sample_rate;
        // At least frame_size samples are allocated so that later full frames fit without
        // reallocating.
        frame->nb_samples = std::max(ASamples, enc->frame_size);
        if (av_frame_get_buffer(frame, 0) < 0)
            Fatal("Out of memory in do_audio_out()");
        FEncodeFrameCapacity = frame->nb_samples;
    }
    frame->nb_samples = ASamples;
    if (av_audio_fifo_read(
            AOst.fifo.get(), reinterpret_cast<void**>(frame->extended_data), ASamples)
        < ASamples)
        Fatal("Audio encoding failed");
    // pts counts samples: each frame takes sync_opts, which then advances by its samples. For
    // example, pts 96000 with 1024 samples leaves 97024 for the next frame.
    frame->pts = AOst.sync_opts;
    AOst.sync_opts += ASamples;
    EncodeFrame(AOst, frame);
}

// Sends one frame to the encoder, or null to drain it, and writes every packet it returns.
// AVERROR_EOF from sending is tolerated because a drained encoder may be sent null again.
void TCustomFFmpeg::EncodeFrame(TOutputStream& AOst, AVFrame* AFrame)
{
    AVCodecContext* enc = AOst.enc.get();
    MeterFrame(AOst, AFrame);
    int ret = avcodec_send_frame(enc, AFrame);
    if (ret < 0 && ret != AVERROR_EOF)
        Fatal("Audio encoding failed");
    AVPacket* pkt = FEncodedPacket.get();
    // Becomes true only when this call produced at least one packet and a draining frame size is
    // set.
    AOst.encoder_holds_packets = false;
    while ((ret = avcodec_receive_packet(enc, pkt)) >= 0) {
        AOst.encoder_holds_packets = AOst.draining_frame_size > 0;
        FAudioSize += pkt->size;
        MeterPacket(AOst, pkt);
        WritePacket(AOst, pkt);
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
        Fatal("Audio encoding failed");
    // At end of stream, a null packet tells the meter that the encoder has finished.
    if (ret == AVERROR_EOF)
        MeterPacket(AOst, nullptr);
}

// The loudness meter measures the first stream that encodes audio.
bool TCustomFFmpeg::Metered(const TOutputStream& AOst)
{
    if (!FLoudnessMeter)
        return false;
    // The stream's index is its position in FOutputStreams. The first stream that asks claims the
    // meter.
    const int stream = static_cast<int>(&AOst - FOutputStreams.data());
    if (FMeteredStream < 0)
        FMeteredStream = stream;
    return FMeteredStream == stream;
}

// A lossless encoder's output decodes to exactly what it was given: its frames are
// measured as they go in, which spares decoding its packets again. A lossy encoder's
// packets are decoded, for the loudness and peaks of what players will hear.
bool TCustomFFmpeg::MetersInput(const TOutputStream& AOst)
{
    const AVCodecDescriptor* codec = avcodec_descriptor_get(AOst.enc->codec_id);
    // A codec with no descriptor counts as lossy, so its packets are decoded for metering.
    return codec && (codec->props & AV_CODEC_PROP_LOSSLESS);
}

void TCustomFFmpeg::MeterFrame(TOutputStream& AOst, const AVFrame* AFrame)
{
    if (AFrame && MetersInput(AOst) && Metered(AOst))
        FLoudnessMeter->AddFrame(AFrame);
}

void TCustomFFmpeg::MeterPacket(TOutputStream& AOst, const AVPacket* APkt)
{
    if (!MetersInput(AOst) && Metered(AOst))
        FLoudnessMeter->AddPacket(AOst.enc.get(), APkt);
}

// Encoded packets are rescaled from the encoder's time base and flagged as keyframes. Copied
// packets keep their own times and flags. The stream's end time and last dts are recorded before
// muxing.
void TCustomFFmpeg::WritePacket(TOutputStream& AOst, AVPacket* APkt)
{
    TOutputFile& of = FOutputFiles[AOst.file_index];
    APkt->stream_index = AOst.index;
    if (AOst.encoding_needed) {
        av_packet_rescale_ts(APkt, AOst.enc->time_base, PacketTimeBase(AOst));
        APkt->flags |= AV_PKT_FLAG_KEY;
    }
    // The filter chain returned no packet yet (EAGAIN), so nothing is written for this one.
    if (!AOst.bsfs.empty() && !FilterPacket(AOst, APkt))
        return;
    if (APkt->pts != AV_NOPTS_VALUE)
        AOst.mux_end = APkt->pts + APkt->duration;
    AOst.last_dts = APkt->dts;
    FLastWrite = av_gettime_relative();
    int ret = av_interleaved_write_frame(of.ctx, APkt);
    // The write may only buffer data, so an error already recorded on the output I/O context also
    // counts as a failure.
    if (ret >= 0 && of.ctx->pb && of.ctx->pb->error < 0)
        ret = of.ctx->pb->error;
    if (ret < 0)
        Fatal(ErrorText("av_interleaved_write_frame()", ret));
}

// Runs the packet through the stream's filter chain. A filter that fails is reported
// (or ends the job with -xerror) and the packet goes on as it was before that filter.
bool TCustomFFmpeg::FilterPacket(TOutputStream& AOst, AVPacket* APkt)
{
    // Before each filter, unfiltered takes a reference to the packet as it is, so that a failing
    // filter can hand the packet on unchanged.
    TPacketPtr unfiltered(av_packet_alloc());
    // Tracks the time base of the last filter that succeeded, starting from the chain's input.
    AVRational timeBase = AOst.bsfs.front()->time_base_in;
    for (const TBsfPtr& bsf : AOst.bsfs) {
        if (!unfiltered || av_packet_ref(unfiltered.get(), APkt) < 0)
            Fatal("Out of memory in do_audio_out()");
        int ret = av_bsf_send_packet(bsf.get(), APkt);
        if (ret >= 0)
            ret = av_bsf_receive_packet(bsf.get(), APkt);
        if (ret == AVERROR(EAGAIN))
            return false;
        if (ret >= 0) {
            timeBase = bsf->time_base_out;
            av_packet_unref(unfiltered.get());
            continue;
        }
        std::string text = ErrorText(
            FormatText("%s failed for stream %d, codec %s", bsf->filter->name, AOst.index,
                AOst.codec && !AOst.stream_copy ? AOst.codec->name : "copy"),
            ret);
        if (FSettings.Fexit_on_error)
            Fatal(text);
        GetLogger().Log(this, llError, text);
        av_packet_unref(APkt);
        av_packet_move_ref(APkt, unfiltered.get());
    }
    // The packet is brought into the output stream's time base from whichever filter produced it
    // last.
    av_packet_rescale_ts(APkt, timeBase, AOst.st->time_base);
    return true;
}

// Flushes the output streams below ABound once each; encoder_flushed prevents a second flush.
// Streams that copy packets are only marked as flushed.
void TCustomFFmpeg::FlushEncoders(int ABound)
{
    for (int i = 0; i < ABound; ++i) {
        TOutputStream& ost = FOutputStreams[i];
        if (ost.encoder_flushed)
            continue;
        ost.encoder_flushed = true;
        if (!ost.encoding_needed)
            continue;
        if (ost.swr) {
            AVCodecContext* enc = ost.enc.get();
            // With no new input, swr_get_out_samples gives the room for what the converter still
            // holds, and swr_convert with null input drains it into the FIFO.
            int room = swr_get_out_samples(ost.swr.get(), 0);
            if (room > 0) {
                if (!FConvertBuf.Reserve(enc->sample_fmt, enc->ch_layout.nb_channels, room))
                    Fatal("Out of memory in do_audio_out()");
                PutSamples(ost, FConvertBuf.Data(),
                    swr_convert(ost.swr.get(), FConvertBuf.Data(), room, nullptr, 0));
            }
        }
        // The FIFO is emptied, including a short last frame, before the null frame drains the
        // encoder.
        EncodeFifo(ost, true);
        EncodeFrame(ost, nullptr);
    }
}
