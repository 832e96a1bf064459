// The audio path: opening the decoder and the sound device, and the device's
// callback that decodes on demand, converts to the device's format and applies
// volume and mute. The callback never waits for the read thread: when no packet
// is ready, or while paused, it plays silence.

#include "player/CustomPlayer.h"

#include "media/FormatText.h"
#include "media/MainThreadDispatcher.h"
#include "player/SDLAudio.h"
#include "player/VideoState.h"

extern "C" {
#include <libavutil/time.h>
}

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Packets queued before the sound starts after a start or a seek.
constexpr int FillPackets = 8;

// The stream's layout when it is usable, else the default one for its channel count;
// without the stereo-downmix channels.
void WantedLayout(const AVChannelLayout& AStream, AVChannelLayout& AWanted)
{
    if (AStream.order != AV_CHANNEL_ORDER_UNSPEC && av_channel_layout_check(&AStream))
        av_channel_layout_copy(&AWanted, &AStream);
    else
        av_channel_layout_default(&AWanted, AStream.nb_channels);
    constexpr uint64_t downmix = AV_CH_STEREO_LEFT | AV_CH_STEREO_RIGHT;
    if (AWanted.order == AV_CHANNEL_ORDER_NATIVE && (AWanted.u.mask & downmix)
        && (AWanted.u.mask & ~downmix)) {
        const uint64_t mask = AWanted.u.mask & ~downmix;
        av_channel_layout_uninit(&AWanted);
        av_channel_layout_from_mask(&AWanted, mask);
    }
}

int ErrorRecognitionFlags(int AValue)
{
    switch (AValue) {
    case 0:
        return 0;
    case 1:
        return AV_EF_CAREFUL;
    case 2:
        return AV_EF_CAREFUL | AV_EF_COMPLIANT;
    default:
        return AV_EF_CAREFUL | AV_EF_COMPLIANT | AV_EF_AGGRESSIVE;
    }
}

// Moves the frame's start past ACount samples; its buffers stay as they are.
void DropLeadingSamples(AVFrame& AFrame, int ACount)
{
    const auto format = static_cast<AVSampleFormat>(AFrame.format);
    const int channels = AFrame.ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const size_t offset
        = static_cast<size_t>(ACount) * av_get_bytes_per_sample(format) * (planar ? 1 : channels);
    const int planes = planar ? channels : 1;
    for (int p = 0; p < planes; ++p) {
        if (AFrame.extended_data != AFrame.data && p < AV_NUM_DATA_POINTERS)
            AFrame.data[p] += offset;
        AFrame.extended_data[p] += offset;
    }
    AFrame.nb_samples -= ACount;
}

} // namespace

int TCustomPlayer::OpenComponent(TVideoState& AState, int AStreamIndex)
{
    AVFormatContext* ic = AState.ic.get();
    if (AStreamIndex < 0 || AStreamIndex >= static_cast<int>(ic->nb_streams))
        return -1;
    AVStream* stream = ic->streams[AStreamIndex];
    const std::string forced = audio_codec_name();
    const AVCodec* codec = forced.empty() ? avcodec_find_decoder(stream->codecpar->codec_id)
                                          : avcodec_find_decoder_by_name(forced.c_str());
    if (!codec) {
        ReportError("Cannot find decoder.", false);
        return -1;
    }
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        ReportError("avcodec_open2() failed.", false);
        return -1;
    }
    // A forced decoder reads the stream as its own codec.
    decoder->codec_id = codec->id;
    decoder->pkt_timebase = stream->time_base;
    decoder->workaround_bugs = workaround_bugs;
    int lowresValue = lowres;
    if (lowresValue > codec->max_lowres) {
        GetLogger().Log(this, llWarning,
            "The maximum value for lowres supported by the decoder is %d",
            static_cast<int>(codec->max_lowres));
        lowresValue = codec->max_lowres;
    }
    decoder->lowres = lowresValue;
    decoder->idct_algo = idct_algo;
    if (fast)
        decoder->flags2 |= AV_CODEC_FLAG2_FAST;
    decoder->err_recognition = ErrorRecognitionFlags(error_recognition);
    decoder->error_concealment = error_concealment;
    TAVDict options;
    {
        std::lock_guard guard(FSettingsLock);
        options = FOptions.filter_codec_opts(stream->codecpar->codec_id, ic, stream, codec);
    }

    AVChannelLayout wanted {};
    WantedLayout(stream->codecpar->ch_layout, wanted);
    const int rate = stream->codecpar->sample_rate;
    if (rate <= 0 || wanted.nb_channels == 0) {
        av_channel_layout_uninit(&wanted);
        ReportError("Invalid sample rate or channel count!", false);
        return -1;
    }
    if (avcodec_open2(decoder.get(), codec, options.receive()) < 0) {
        av_channel_layout_uninit(&wanted);
        ReportError("avcodec_open2() failed.", false);
        return -1;
    }
    if (const AVDictionaryEntry* left
        = av_dict_get(options.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
        av_channel_layout_uninit(&wanted);
        ReportError(FormatValues("Option %s not found.", left->key), false);
        return AVERROR_OPTION_NOT_FOUND;
    }
    const bool opened = OpenAudioDevice(AState, wanted, rate);
    av_channel_layout_uninit(&wanted);
    if (!opened)
        return -1;

    AState.audio_dec = std::move(decoder);
    AState.decoder_delays = codec->capabilities & AV_CODEC_CAP_DELAY;
    stream->discard = AVDISCARD_DEFAULT;
    AState.audio_st = stream;
    AState.AudioDuration = stream->duration != AV_NOPTS_VALUE
        ? av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q)
        : -1;
    AState.audio_buf_size = 0;
    AState.audio_buf_index = 0;
    AState.audio_pkt.reset(av_packet_alloc());
    AState.audio_pkt_pending = false;
    AState.audio_drained = false;
    AState.frame.reset(av_frame_alloc());
    AState.audioq.Restart();
    AState.audioq.PutFlush();
    AState.audio_stream = AStreamIndex;
    // The device runs for the whole playback; pausing feeds it silence.
    StartSDLAudioDevice(AState.audio_dev);
    return 0;
}

// Opens the player's own device for the wanted layout, else for stereo.
bool TCustomPlayer::OpenAudioDevice(TVideoState& AState, AVChannelLayout& AWanted, int ARate)
{
    SDL_AudioSpec wanted {};
    wanted.freq = ARate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(AWanted.nb_channels);
    wanted.silence = 0;
    wanted.samples = DeviceSamples;
    wanted.callback = FillAudioBuffer;
    wanted.userdata = &AState;
    const std::string name = AudioDevice();
    const char* device = name.empty() ? nullptr : name.c_str();
    SDL_AudioSpec granted {};
    SDL_AudioDeviceID id
        = OpenSDLAudioDevice(device, wanted, granted, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id == 0 && AWanted.nb_channels != 2) {
        av_channel_layout_uninit(&AWanted);
        av_channel_layout_default(&AWanted, 2);
        wanted.channels = 2;
        id = OpenSDLAudioDevice(device, wanted, granted, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    }
    if (id == 0) {
        AState.device_failure = "SDL_OpenAudio() failed: " + SDLError();
        ReportError(AState.device_failure, false);
        return false;
    }
    if (granted.channels != AWanted.nb_channels) {
        av_channel_layout_uninit(&AWanted);
        av_channel_layout_default(&AWanted, granted.channels);
        if (AWanted.nb_channels == 0) {
            CloseSDLAudioDevice(id);
            ReportError(FormatValues("SDL advised channel count %d is not supported!",
                            static_cast<int>(granted.channels)),
                false);
            return false;
        }
    }
    AState.audio_dev = id;
    AState.audio_hw_buf_size = static_cast<int>(granted.size);
    AState.audio_tgt_fmt = AV_SAMPLE_FMT_S16;
    AState.audio_tgt_freq = granted.freq;
    AState.audio_tgt_channels = granted.channels;
    av_channel_layout_uninit(&AState.audio_tgt_ch_layout);
    av_channel_layout_copy(&AState.audio_tgt_ch_layout, &AWanted);
    // No converter until the decoder delivers something else than the device takes.
    AState.swr_ctx.reset();
    AState.audio_src_fmt = AV_SAMPLE_FMT_S16;
    AState.audio_src_freq = granted.freq;
    av_channel_layout_uninit(&AState.audio_src_ch_layout);
    av_channel_layout_copy(&AState.audio_src_ch_layout, &AWanted);
    return true;
}

void TCustomPlayer::CloseComponent(TVideoState& AState)
{
    AState.audioq.Abort();
    if (AState.audio_dev) {
        CloseSDLAudioDevice(AState.audio_dev);
        AState.audio_dev = 0;
    }
    AState.swr_ctx.reset();
    AState.audio_pkt.reset();
    AState.frame.reset();
    AState.audio_buf = nullptr;
    AState.audio_buf_size = 0;
    AState.audio_buf_index = 0;
    if (AState.audio_st)
        AState.audio_st->discard = AVDISCARD_ALL;
    AState.audio_dec.reset();
    AState.audio_st = nullptr;
    AState.audio_stream = -1;
    AState.AudioDuration = -1;
}

void TCustomPlayer::FillAudioBuffer(void* AOpaque, uint8_t* AStream, int ALength)
{
    TVideoState& state = *static_cast<TVideoState*>(AOpaque);
    TCustomPlayer& player = *state.Owner;
    const TNoWaitingScope noWaiting; // what the decoder logs meanwhile is queued
    const int64_t callbackTime = av_gettime();
    while (ALength > 0) {
        if (state.audio_buf_index >= state.audio_buf_size) {
            double time = 0;
            const int size = player.DecodeAudioChunk(state, time);
            if (state.audioq.Aborted()) {
                std::memset(AStream, 0, static_cast<size_t>(ALength));
                break;
            }
            if (size < 0) {
                state.audio_buf = state.silence_buf;
                state.audio_buf_size = SilenceBytes;
            } else {
                player.CallAudioHook(state, time, size);
                if (state.show_mode != smVideo)
                    state.sample_array.Store(
                        reinterpret_cast<const int16_t*>(state.audio_buf), size / 2);
                state.audio_buf_size = static_cast<unsigned>(size);
            }
            state.audio_buf_index = 0;
        }
        const unsigned count = std::min(
            state.audio_buf_size - state.audio_buf_index, static_cast<unsigned>(ALength));
        const uint8_t* from = state.audio_buf + state.audio_buf_index;
        const int volume = player.FAudioVolume;
        if (player.FMute || volume == 0) {
            std::memset(AStream, 0, count);
        } else if (volume == MaxAudioVolume) {
            std::memcpy(AStream, from, count);
        } else {
            std::memset(AStream, 0, count);
            MixSDLAudio(AStream, from, count, volume);
        }
        AStream += count;
        ALength -= static_cast<int>(count);
        state.audio_buf_index += count;
        state.audio_silent_bytes = state.audio_buf == state.silence_buf
            ? state.audio_silent_bytes + static_cast<int>(count)
            : 0;
    }
    // The device still holds about two buffers of sound; silence played after it has
    // pushed that much of it out, so that the clock reaches the end of the sound.
    const double bytesPerSecond = 2.0 * state.audio_tgt_freq * state.audio_tgt_channels;
    const int unwritten = state.audio_buf == state.silence_buf
        ? 0
        : static_cast<int>(state.audio_buf_size - state.audio_buf_index);
    const int inDevice = std::max(0, 2 * state.audio_hw_buf_size - state.audio_silent_bytes);
    state.audio_write_buf_size = unwritten;
    const double pts = state.audio_clock - (inDevice + unwritten) / bytesPerSecond;
    state.audio_current_pts = pts;
    state.audio_current_pts_drift = pts - static_cast<double>(callbackTime) / 1e6;
    state.audio_clock_running = true;
}

// The next buffer of device samples, its start time in ATime; -1 when there is
// none (paused, nothing queued, or the queue is being closed).
int TCustomPlayer::DecodeAudioChunk(TVideoState& AState, double& ATime)
{
    for (;;) {
        if (AState.paused || AState.audioq.Aborted())
            return -1;
        // After a start or a seek the sound begins once a few packets wait, so that a
        // read thread slow to get going on a busy machine does not cut a gap into it.
        if (AState.audio_filling) {
            if (AState.audioq.Count() < FillPackets && !AState.input_ended)
                return -1;
            AState.audio_filling = false;
        }
        // At the play window's end the device gets silence until a seek (its flush
        // starts a new serial) or a later end lets it play on.
        if (AState.audio_pkt_serial == AState.audioq.Serial()
            && PastWindowEnd(AState, AState.audio_clock))
            return -1;
        if (AState.audio_pkt_pending) {
            // A seek since the packet was sent: its remaining frames are dropped.
            if (AState.audio_pkt_serial != AState.audioq.Serial()) {
                AState.audio_pkt_pending = false;
                continue;
            }
            const int size = ReceiveAudioFrame(AState);
            if (size > 0) {
                ATime = AState.audio_clock;
                AState.audio_clock
                    += static_cast<double>(AState.frame->nb_samples) / AState.frame->sample_rate;
                return size;
            }
            AState.audio_pkt_pending = false;
            continue;
        }
        AVPacket* packet = AState.audio_pkt.get();
        const TPacketQueue::TGetResult got
            = AState.audioq.Get(packet, false, &AState.audio_pkt_serial);
        if (got == TPacketQueue::gtAborted)
            return -1;
        if (got == TPacketQueue::gtEmpty) {
            AState.audio_ran_dry = true;
            return -1;
        }
        if (got == TPacketQueue::gtFlush) {
            AState.audio_filling = true;
            avcodec_flush_buffers(AState.audio_dec.get());
            if (AState.swr_ctx)
                swr_init(AState.swr_ctx.get()); // drops what it held from before the seek
            AState.audio_drained = false;
            // The clock stands at a seek's target until its first frame arrives.
            AState.drop_before = AState.play_from;
            if (AState.drop_before != AV_NOPTS_VALUE)
                AState.audio_clock = static_cast<double>(AState.drop_before) / 1e6;
            continue;
        }
        const bool drain = packet->data == nullptr;
        if (drain && AState.audio_drained) {
            av_packet_unref(packet);
            continue;
        }
        const int ret = avcodec_send_packet(AState.audio_dec.get(), drain ? nullptr : packet);
        AState.audio_pkt_pos = packet->pos;
        av_packet_unref(packet);
        if (ret < 0 && ret != AVERROR(EAGAIN)) {
            if (ret != AVERROR_EOF)
                GetLogger().Log(this, llInfo, "avcodec_decode_audio3() failed");
            continue;
        }
        AState.audio_pkt_pending = true;
    }
}

// Bytes of device samples from the decoder's next frame; 0 when it needs input or
// has given out everything.
int TCustomPlayer::ReceiveAudioFrame(TVideoState& AState)
{
    AVFrame* frame = AState.frame.get();
    for (;;) {
        const int ret = avcodec_receive_frame(AState.audio_dec.get(), frame);
        if (ret == AVERROR(EAGAIN))
            return 0;
        if (ret == AVERROR_EOF) {
            AState.audio_drained = true;
            return 0;
        }
        if (ret < 0) {
            GetLogger().Log(this, llInfo, "avcodec_decode_audio3() failed");
            return 0;
        }
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
            AState.audio_clock = static_cast<double>(frame->best_effort_timestamp)
                * av_q2d(AState.audio_st->time_base);
        if (!KeepFrameInWindow(AState)) {
            av_frame_unref(frame);
            continue;
        }
        const int size = ConvertFrame(AState);
        if (size > 0)
            return size;
        if (size < 0)
            av_frame_unref(frame);
    }
}

// Cuts the frame to what lies between the seek target and the play window's end;
// false when nothing of it is left. The clock moves to its first kept sample.
bool TCustomPlayer::KeepFrameInWindow(TVideoState& AState)
{
    AVFrame* frame = AState.frame.get();
    const int rate = frame->sample_rate;
    if (rate <= 0 || frame->nb_samples <= 0)
        return true;
    const auto samplesUntil = [&](int64_t AMicros) {
        return std::llround((static_cast<double>(AMicros) / 1e6 - AState.audio_clock) * rate);
    };
    if (const int64_t from = AState.drop_before; from != AV_NOPTS_VALUE) {
        const int64_t skip = samplesUntil(from);
        if (skip >= frame->nb_samples)
            return false;
        AState.drop_before = AV_NOPTS_VALUE;
        if (skip > 0) {
            DropLeadingSamples(*frame, static_cast<int>(skip));
            AState.audio_clock = static_cast<double>(from) / 1e6;
        }
    }
    const int64_t end = CutEnd();
    if (end == AV_NOPTS_VALUE)
        return true;
    const int64_t keep = samplesUntil(end + AState.StartTime);
    if (keep <= 0) {
        AState.audio_clock = static_cast<double>(end + AState.StartTime) / 1e6;
        return false;
    }
    if (keep < frame->nb_samples)
        frame->nb_samples = static_cast<int>(keep);
    return true;
}

// Whether the sound up to ATime (seconds of the input) has reached the play window's end.
bool TCustomPlayer::PastWindowEnd(const TVideoState& AState, double ATime) const
{
    const int64_t end = CutEnd();
    return end != AV_NOPTS_VALUE && std::llround(ATime * 1e6) >= end + AState.StartTime;
}

int TCustomPlayer::ConvertFrame(TVideoState& AState)
{
    AVFrame* frame = AState.frame.get();
    const auto format = static_cast<AVSampleFormat>(frame->format);
    AVChannelLayout layout {};
    WantedLayout(frame->ch_layout, layout);
    const bool changed = format != AState.audio_src_fmt
        || frame->sample_rate != AState.audio_src_freq
        || av_channel_layout_compare(&layout, &AState.audio_src_ch_layout) != 0;
    const bool ready = !changed || PrepareConverter(AState, layout);
    av_channel_layout_uninit(&layout);
    if (!ready)
        return -1;
    if (!AState.swr_ctx) {
        AState.audio_buf = frame->data[0];
        return av_samples_get_buffer_size(
            nullptr, frame->ch_layout.nb_channels, frame->nb_samples, format, 1);
    }
    const int channels = AState.audio_tgt_channels;
    const int room = AudioBufferBytes / channels / av_get_bytes_per_sample(AState.audio_tgt_fmt);
    uint8_t* out[] = { AState.audio_buf2.get() };
    const int frames = swr_convert(AState.swr_ctx.get(), out, room,
        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (frames < 0) {
        ReportError("audio_resample() failed", false);
        return -1;
    }
    if (frames == room) {
        ReportError("warning: audio buffer is probably too small", false);
        swr_init(AState.swr_ctx.get());
    }
    AState.audio_buf = AState.audio_buf2.get();
    return frames * channels * av_get_bytes_per_sample(AState.audio_tgt_fmt);
}

bool TCustomPlayer::PrepareConverter(TVideoState& AState, const AVChannelLayout& ALayout)
{
    AVFrame* frame = AState.frame.get();
    const auto format = static_cast<AVSampleFormat>(frame->format);
    AState.swr_ctx.reset();
    const bool same = format == AState.audio_tgt_fmt && frame->sample_rate == AState.audio_tgt_freq
        && av_channel_layout_compare(&ALayout, &AState.audio_tgt_ch_layout) == 0;
    if (!same) {
        SwrContext* converter = nullptr;
        if (swr_alloc_set_opts2(&converter, &AState.audio_tgt_ch_layout, AState.audio_tgt_fmt,
                AState.audio_tgt_freq, const_cast<AVChannelLayout*>(&ALayout), format,
                frame->sample_rate, 0, nullptr)
                < 0
            || swr_init(converter) < 0) {
            swr_free(&converter);
            ReportError(
                FormatValues("Cannot create sample rate converter for conversion of %d Hz %s %d "
                             "channels to %d Hz %s %d channels!",
                    frame->sample_rate, av_get_sample_fmt_name(format), ALayout.nb_channels,
                    AState.audio_tgt_freq.load(), av_get_sample_fmt_name(AState.audio_tgt_fmt),
                    AState.audio_tgt_channels.load()),
                false);
            return false;
        }
        AState.swr_ctx.reset(converter);
    }
    AState.audio_src_fmt = format;
    AState.audio_src_freq = frame->sample_rate;
    av_channel_layout_uninit(&AState.audio_src_ch_layout);
    av_channel_layout_copy(&AState.audio_src_ch_layout, &ALayout);
    return true;
}

// The converted buffer as the device gets it: its rate and channel count are the
// device's, whatever the decoder delivered.
void TCustomPlayer::CallAudioHook(TVideoState& AState, double ATime, int ASize)
{
    if (!FAudioHook)
        return;
    std::unique_lock lock(FHookLock, std::try_to_lock);
    if (!lock.owns_lock() || !FOnAudioHook || FDestroying)
        return;
    FOnAudioHook(this, std::llround(ATime * 1e6) - AState.StartTime, AState.audio_buf, ASize,
        AState.audio_tgt_freq, AState.audio_tgt_channels);
}
