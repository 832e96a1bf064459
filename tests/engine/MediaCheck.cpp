/*
 * Reads a media file back with libavformat, libavcodec and libswresample, without going through
 * the engine. It picks the best audio stream, feeds that stream's packets to a decoder, and counts
 * packets, frames and samples as they come out. On request it also converts each frame to
 * interleaved signed 16-bit samples. Rms then reduces such samples to one level.
 */
#include "MediaCheck.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cmath>

TDecodedAudio DecodeAudio(const std::filesystem::path& AFile, bool AKeepPcm)
{
    TDecodedAudio out;
    AVFormatContext* ic = nullptr;
    // A file that cannot be opened gives back the default result, with ok still false.
    if (avformat_open_input(&ic, AFile.c_str(), nullptr, nullptr) < 0)
        return out;
    // Fills in codec parameters that the header alone may lack; its return value is not checked.
    avformat_find_stream_info(ic, nullptr);
    int si = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // With no audio stream the context is closed and ok stays false.
    if (si < 0) {
        avformat_close_input(&ic);
        return out;
    }
    AVStream* st = ic->streams[si];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    // The decoder needs the stream's time base to interpret packet timestamps.
    dec->pkt_timebase = st->time_base;
    avcodec_open2(dec, codec, nullptr);
    out.codec = codec->name;
    out.sampleRate = dec->sample_rate;
    out.channels = dec->ch_layout.nb_channels;
    SwrContext* swr = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Takes every frame the decoder has ready; receive returns a negative code when it needs more
    // input or is fully drained, which ends the loop.
    auto drain = [&] {
        while (avcodec_receive_frame(dec, frame) >= 0) {
            out.samples += frame->nb_samples;
            out.packetSamples.push_back(frame->nb_samples);
            if (AKeepPcm) {
                // The converter is set up once, from the first frame's layout, rate and format;
                // only the sample format changes, to packed S16.
                if (!swr) {
                    swr_alloc_set_opts2(&swr, &frame->ch_layout, AV_SAMPLE_FMT_S16,
                        frame->sample_rate, &frame->ch_layout,
                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
                    swr_init(swr);
                }
                size_t at = out.pcm.size();
                // Grows pcm by nb_samples × channels values, e.g. 1152 × 2 = 2304, and converts
                // straight into that new tail.
                out.pcm.resize(at + size_t(frame->nb_samples) * out.channels);
                uint8_t* dst = reinterpret_cast<uint8_t*>(out.pcm.data() + at);
                swr_convert(swr, &dst, frame->nb_samples,
                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ic, pkt) >= 0) {
        // Packets of other streams are released without being counted or decoded.
        if (pkt->stream_index == si) {
            ++out.packets;
            avcodec_send_packet(dec, pkt);
            drain();
        }
        av_packet_unref(pkt);
    }
    // A null packet puts the decoder into draining, so the final drain gets the frames it was
    // still holding back.
    avcodec_send_packet(dec, nullptr);
    drain();
    // ok means the file was read to its end; individual send and receive results are not checked.
    out.ok = true;
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&ic);
    return out;
}

// Square root of the mean square of all values, e.g. {3, -4} gives √((9 + 16) / 2) ≈ 3.54; an
// empty vector gives 0.
double Rms(const std::vector<int16_t>& APcm)
{
    double sum = 0;
    for (int16_t s : APcm)
        sum += double(s) * s;
    return APcm.empty() ? 0 : std::sqrt(sum / double(APcm.size()));
}
