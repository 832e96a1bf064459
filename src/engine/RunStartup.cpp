// Start of a run: final codec parameters, codecs opened, headers written.

#include "engine/CustomFFmpeg.h"
#include "engine/EncoderSampleFormat.h"
#include "engine/OpenCodecs.h"
#include "media/FFmpegException.h"

extern "C" {
#include <libavutil/time.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// libavcodec's libvorbis wrapper asks for frames of 64 samples, although libvorbis takes
// any count and codes the same stream whatever the count, and each frame costs
// libavcodec's frame handling besides. But the wrapper hands out one packet a call and
// keeps the rest in a queue of 64 KiB. So frames are long while that queue is empty and
// short (the shortest packet: two short blocks apart, 128 samples) while it holds
// packets: a short frame adds at most the one packet its call takes out, and the queue
// never holds more than one long frame's packets. A long frame of up to eight channels
// codes to well under the queue's size; more channels keep to short frames.
constexpr int VorbisLongFrameSamples = 2048;
constexpr int VorbisShortFrameSamples = 128;
constexpr int VorbisLongFrameChannels = 8;

// Acts only on the libvorbis encoder when it asks for a fixed frame shorter than 128 samples. A
// frame_size of 0 (any length), or one already 128 or more, is left as it is. Up to eight channels
// get 2048-sample frames, with 128 kept in draining_frame_size; more channels get 128 throughout.
// For stereo, a frame_size of 64 becomes 2048 and draining_frame_size becomes 128.
void WidenVorbisFrames(TOutputStream& AOst)
{
    AVCodecContext& encoder = *AOst.enc;
    if (encoder.codec_id != AV_CODEC_ID_VORBIS || std::strcmp(encoder.codec->name, "libvorbis") != 0
        || encoder.frame_size <= 0 || encoder.frame_size >= VorbisShortFrameSamples)
        return;
    if (encoder.ch_layout.nb_channels > VorbisLongFrameChannels) {
        encoder.frame_size = VorbisShortFrameSamples;
        return;
    }
    encoder.frame_size = VorbisLongFrameSamples;
    AOst.draining_frame_size = VorbisShortFrameSamples;
}

// Capitalises the media type's name for messages, so "audio" gives "Audio"; a type the library
// cannot name gives "?".
std::string KindName(AVMediaType AType)
{
    std::string name = av_get_media_type_string(AType) ? av_get_media_type_string(AType) : "?";
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// Walks AList up to the first element equal to AEnd, which the list must hold; the terminator
// itself is never passed to APred.
template <typename T, typename Pred> bool ListContains(const T* AList, T AEnd, Pred APred)
{
    for (const T* p = AList; *p != AEnd; ++p)
        if (APred(*p))
            return true;
    return false;
}

// Refuses a codec that the strictness does not allow because it is experimental,
// naming a codec of the same kind for that format that is not, when there is one.
[[nodiscard]] std::string ExperimentalRefusal(const AVCodec* ACodec)
{
    bool encoder = av_codec_is_encoder(ACodec);
    const char* word = encoder ? "encoder" : "decoder";
    std::string text = FormatText("%s \"%s\" is experimental and might produce bad results.\r\n"
                                  "Add \"-strict experimental\" if you want to use it.",
        word, ACodec->name);
    void* iter = nullptr;
    // Scans every registered codec and names only the first one with the same codec id and
    // direction (encoder or decoder) that lacks the experimental flag. When there is none, the
    // text ends after the hint about -strict.
    while (const AVCodec* other = av_codec_iterate(&iter)) {
        if (other->id == ACodec->id && bool(av_codec_is_encoder(other)) == encoder
            && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL)) {
            text += FormatText("\r\nOr use the non experimental %s \"%s\"", word, other->name);
            break;
        }
    }
    return text;
}

// Walks the zero-terminated list and keeps the first rate with the smallest distance, since a tie
// does not replace best. For 46000 and the list 44100, 48000, 0, the distances are 1900 and 2000,
// so 44100 is returned.
int ClosestSampleRate(const int* ARates, int ARate)
{
    int best = ARates[0];
    for (const int* p = ARates; *p; ++p)
        if (std::abs(*p - ARate) < std::abs(best - ARate))
            best = *p;
    return best;
}

// A layout the encoder accepts: the same channel count when it lists one, else the
// largest it has that does not exceed ours, else its first.
void ChooseLayout(const AVChannelLayout* ALayouts, AVChannelLayout& ALayout)
{
    const AVChannelLayout* best = nullptr;
    // The list ends at an entry with no channels, and an exact match leaves ALayout untouched. For
    // 6 channels and a list of mono, stereo, 7.1, no entry has 6 channels, so stereo is taken as
    // the largest smaller one; with only 7.1 listed, the first entry, 7.1, is taken.
    for (const AVChannelLayout* l = ALayouts; l->nb_channels; ++l) {
        if (!av_channel_layout_compare(l, &ALayout))
            return;
        if (l->nb_channels == ALayout.nb_channels) {
            // A same-count entry replaces a best with fewer channels. Once a same-count entry is
            // best, neither later same-count entries nor smaller ones replace it.
            if (!best || best->nb_channels != ALayout.nb_channels)
                best = l;
        } else if (l->nb_channels < ALayout.nb_channels
            && (!best || (best->nb_channels < l->nb_channels))) {
            best = l;
        }
    }
    if (!best)
        best = ALayouts;
    // Releasing the old layout first frees any custom channel map it owned before the copy
    // overwrites it.
    av_channel_layout_uninit(&ALayout);
    av_channel_layout_copy(&ALayout, best);
}

// " [ch: 1 0 M]" for a stream with a channel map, else nothing.
std::string ChannelMapText(const TOutputStream& AOst)
{
    if (!AOst.audio_channels_mapped)
        return {};
    std::string text = " [ch:";
    // An entry of -1 is shown as M; any other entry is shown as its number.
    for (int i = 0; i < AOst.audio_channels_mapped; ++i) {
        int channel = AOst.audio_channels_map[i];
        text += channel == -1 ? std::string(" M") : FormatText(" %d", channel);
    }
    return text + "]";
}

} // namespace

// Runs setup in a fixed order: rate-emulation clocks, the check that each output has a stream,
// per-stream setup, then all encoders, all decoders and all headers. Errors up to stream setup
// return at once, leaving their text in FLastErrMsg for StartAndLoop. Later errors are collected
// in error and logged once, after the stream mapping.
int TCustomFFmpeg::TranscodeInit()
{
    FLastErrMsg.clear();
    // Each rate-emulated input stream's clock starts here, so WaitRateEmulation measures its lead
    // from this moment.
    for (TInputStream& ist : FInputStreams)
        if (FInputFiles[ist.file_index].rate_emu)
            ist.start = av_gettime_relative();
    for (int i = 0; i < OutputCount(); ++i) {
        AVFormatContext* oc = FOutputFiles[i].ctx;
        // A file with no streams is refused unless its muxer is flagged as needing none. Its
        // layout is dumped first so the log shows what was built.
        if (!oc->nb_streams && !(oc->oformat->flags & AVFMT_NOSTREAMS)) {
            av_dump_format(oc, i, oc->url, 1);
            FLastErrMsg = FormatText("Output file #%d does not contain any stream", i);
            GetLogger().Log(this, llError, FLastErrMsg);
            return AVERROR(EINVAL);
        }
    }
    for (TOutputStream& ost : FOutputStreams) {
        int ret = 0;
        // Attachments need no codec or source setup; they only appear in the mapping.
        if (!ost.attachment_filename.empty()) {
            continue;
        } else if (ost.stream_copy) {
            ret = SetupStreamCopy(ost);
        } else {
            // Encoding decodes the current source and every non-negative join source. All their
            // decoders are therefore opened up front, and JoinSwitch only has to change
            // source_index.
            FInputStreams[ost.source_index].decoding_needed = true;
            for (int src : ost.join_sources)
                if (src >= 0)
                    FInputStreams[src].decoding_needed = true;
            ost.encoding_needed = true;
            ret = SetupAudioEncoder(ost);
        }
        if (ret < 0)
            return ret;
    }

    std::string error;
    int ret = 0;
    // ret carries from loop to loop, so the first failure skips the remaining encoders, every
    // decoder and every header.
    for (size_t i = 0; ret >= 0 && i < FOutputStreams.size(); ++i)
        if (FOutputStreams[i].encoding_needed)
            ret = OpenEncoder(FOutputStreams[i], error);
    for (size_t i = 0; ret >= 0 && i < FInputStreams.size(); ++i) {
        TInputStream& ist = FInputStreams[i];
        if (ist.decoding_needed)
            ret = OpenDecoder(ist, error);
        if (ist.discard)
            ist.st->discard = AVDISCARD_ALL; // nothing reads it: let the demuxer skip it
    }
    for (int i = 0; ret >= 0 && i < OutputCount(); ++i) {
        TOutputFile& of = FOutputFiles[i];
        FLastWrite = av_gettime_relative();
        // The muxer takes the options it uses from of.opts. Any failure is reported as EINVAL with
        // a hint about codec parameters, and header_written marks only the files whose header went
        // out.
        if ((ret = avformat_write_header(of.ctx, of.opts.receive())) < 0) {
            error = FormatText("Could not write header for output file #%d (incorrect codec "
                               "parameters ?)",
                i);
            ret = AVERROR(EINVAL);
        } else {
            of.header_written = true;
        }
    }
    // The mapping is logged even when setup failed, so the log shows what was being attempted.
    LogStreamMapping();
    if (ret < 0) {
        GetLogger().Log(this, llError, error);
        return ret;
    }
    return 0;
}

// A copied stream takes the input's parameters, time base and disposition unchanged, then gets its
// bitstream filter chain. Audio copy is refused while a volume other than 256 or an audio hook is
// set, and video copy while any frame hook is set, because those need decoded frames.
int TCustomFFmpeg::SetupStreamCopy(TOutputStream& AOst)
{
    TInputStream& ist = FInputStreams[AOst.source_index];
    if (ist.st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO
        && (FSettings.Faudio_volume != 256 || FOnAudioHook)) {
        FLastErrMsg = FSettings.Faudio_volume != 256
            ? "-acodec copy and -vol are incompatible (frames are not decoded)"
            : "-acodec copy and AudioHook are incompatible (frames are not decoded)";
        return AVERROR(EINVAL);
    }
    if (ist.st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (const char* refusal = VideoCopyRefusal()) {
            FLastErrMsg = refusal;
            return AVERROR(EINVAL);
        }
    }
    int ret = avcodec_parameters_copy(AOst.st->codecpar, ist.st->codecpar);
    if (ret < 0) {
        FLastErrMsg = "av_mallocz() failed";
        return ret;
    }
    // Clearing the tag lets the output muxer choose its own tag for the codec instead of using the
    // input container's.
    AOst.st->codecpar->codec_tag = 0;
    AOst.st->time_base = ist.st->time_base;
    AOst.st->disposition = ist.st->disposition;
    return InitBitstreamFilters(AOst);
}

// Copied video frames are never decoded, so nothing can look at or change them.
const char* TCustomFFmpeg::VideoCopyRefusal() const
{
    if (FVideoHooks)
        return "-vcodec copy and VideoHook are incompatible (frames are not decoded)";
    if (FFrameHooks)
        return "-vcodec copy and FrameHook are incompatible (frames are not decoded)";
    if (FPostHooks)
        return "-vcodec copy and PostHooks are incompatible (frames are not decoded)";
    return nullptr;
}

// Builds the stream's bitstream filters as a chain: the first filter takes the stream's own
// parameters and time base, and each later one takes the previous filter's output. After the
// chain, the last filter's output parameters replace the stream's; with no filters this copy is
// skipped.
int TCustomFFmpeg::InitBitstreamFilters(TOutputStream& AOst)
{
    const AVCodecParameters* par = AOst.st->codecpar;
    AVRational timeBase = AOst.st->time_base;
    for (const AVBitStreamFilter* filter : AOst.bitstream_filters) {
        AVBSFContext* bsf = nullptr;
        int ret = av_bsf_alloc(filter, &bsf);
        if (ret < 0)
            return ret;
        // Stored before initialisation, so a filter that fails later is still held by the stream.
        AOst.bsfs.emplace_back(bsf);
        if ((ret = avcodec_parameters_copy(bsf->par_in, par)) < 0)
            return ret;
        bsf->time_base_in = timeBase;
        if ((ret = av_bsf_init(bsf)) < 0) {
            FLastErrMsg = ErrorText(
                FormatText("Error initializing bitstream filter %s", filter->name), ret);
            return ret;
        }
        par = bsf->par_out;
        timeBase = bsf->time_base_out;
    }
    if (par != AOst.st->codecpar)
        avcodec_parameters_copy(AOst.st->codecpar, par);
    return 0;
}

// Chooses the encoder's rate, sample format and layout from the requested values or the source,
// adjusted to what the codec lists. It then decides whether resampling is needed and allocates the
// sample FIFO. For example, a 44100 source for a codec listing only 8000, 16000 and 48000 is
// encoded at 48000, with a warning.
int TCustomFFmpeg::SetupAudioEncoder(TOutputStream& AOst)
{
    const AVCodecParameters* src = FInputStreams[AOst.source_index].st->codecpar;
    AVCodecContext* enc = AOst.enc.get();
    const AVCodec* codec = AOst.codec;

    int rate = AOst.requested_sample_rate ? AOst.requested_sample_rate : src->sample_rate;
    if (codec && codec->supported_samplerates
        && !ListContains(codec->supported_samplerates, 0, [rate](int r) { return r == rate; })) {
        rate = ClosestSampleRate(codec->supported_samplerates, rate);
        GetLogger().Log(this, llWarning,
            FormatText("Requested sampling rate unsupported using closest supported (%d)", rate));
    }
    enc->sample_rate = rate;
    enc->time_base = { 1, rate };

    auto fmt = AOst.requested_sample_fmt != AV_SAMPLE_FMT_NONE
        ? AOst.requested_sample_fmt
        : static_cast<AVSampleFormat>(src->format);
    if (const AVSampleFormat first = EncoderSampleFormat(codec, fmt); first != fmt) {
        // The lossless warning fires when the chosen format has fewer bytes per sample than the
        // asked one, such as 32-bit samples going to 16-bit.
        if ((codec->capabilities & AV_CODEC_CAP_LOSSLESS)
            && av_get_bytes_per_sample(fmt) > av_get_bytes_per_sample(first))
            GetLogger().Log(this, llError, "Conversion will not be lossless.");
        // The warning needs a name for the asked format, so an unset format is replaced without a
        // message.
        if (av_get_sample_fmt_name(fmt))
            GetLogger().Log(this, llWarning,
                FormatText(
                    "Incompatible sample format \"%s\" for codec \"%s\", auto-selecting format "
                    "\"%s\"",
                    av_get_sample_fmt_name(fmt), codec->name, av_get_sample_fmt_name(first)));
        fmt = first;
    }
    enc->sample_fmt = fmt;

    // The layout first follows the request, the map or the source, and is then narrowed to one the
    // codec lists.
    SetupChannels(AOst, src->ch_layout);
    if (codec && codec->ch_layouts)
        ChooseLayout(codec->ch_layouts, enc->ch_layout);

    // Resampling is skipped only when rate, sample format and layout all match the source and the
    // sync method is at most 1. A 48000 source encoded at 44100 always resamples.
    AOst.audio_resample = !(rate == src->sample_rate && FSettings.Faudio_sync_method <= 1
        && fmt == src->format && !av_channel_layout_compare(&enc->ch_layout, &src->ch_layout));
    AOst.resample_sample_fmt = static_cast<AVSampleFormat>(src->format);
    AOst.resample_sample_rate = src->sample_rate;
    AOst.resample_channels = src->ch_layout.nb_channels;

    // The FIFO holds samples in the encoder's format and channel count. 1024 is only its starting
    // capacity, since an av_audio_fifo grows as it is written.
    AOst.fifo.reset(av_audio_fifo_alloc(fmt, enc->ch_layout.nb_channels, 1024));
    if (!AOst.fifo) {
        FLastErrMsg = "av_fifo_alloc failed";
        return AVERROR(ENOMEM);
    }
    return 0;
}

// Picks the encoder layout in this order: an explicit channel count, then the number of mapped
// channels, then the source's layout. A source whose order is unspecified gets the default layout
// for its count; otherwise its layout is copied whole. With three mapped channels and no count
// requested, the default 3-channel layout is used, and a mapped count with no default layout ends
// the job.
void TCustomFFmpeg::SetupChannels(TOutputStream& AOst, const AVChannelLayout& ASource)
{
    AVChannelLayout& layout = AOst.enc->ch_layout;
    // Releases the encoder's previous layout so a custom map it held is freed before the layout is
    // set again.
    av_channel_layout_uninit(&layout);
    if (AOst.requested_channels) {
        av_channel_layout_default(&layout, AOst.requested_channels);
    } else if (AOst.audio_channels_mapped) {
        av_channel_layout_default(&layout, AOst.audio_channels_mapped);
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
            Fatal("Unable to find an appropriate channel layout for requested number of channel");
    } else if (ASource.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&layout, ASource.nb_channels);
    } else {
        av_channel_layout_copy(&layout, &ASource);
    }
    // Output channels without an entry of their own stay silent.
    std::fill(std::begin(AOst.audio_channels_map) + AOst.audio_channels_mapped,
        std::end(AOst.audio_channels_map), -1);
}

// Opens the encoder, then makes the stream match the opened context. The Vorbis widening runs
// before avcodec_parameters_from_context, so the stream's frame size is the widened one, and the
// stream takes the encoder's time base before the filters are built from it. An experimental codec
// ends the job; other failures return EINVAL with text in AError.
int TCustomFFmpeg::OpenEncoder(TOutputStream& AOst, std::string& AError)
{
    AVMediaType type = AOst.st->codecpar->codec_type;
    // The index comes from the stream's position in FOutputStreams, so AOst must be an element of
    // that vector.
    int streamIndex = static_cast<int>(&AOst - FOutputStreams.data());
    if (!AOst.codec) {
        AError = FormatText("Encoder (codec %s) not found for output stream #%d:%d (%s)",
            avcodec_get_name(AOst.st->codecpar->codec_id), AOst.file_index, AOst.index,
            KindName(type).c_str());
        return AVERROR(EINVAL);
    }
    int opened = OpenWithLayoutFallback(AOst);
    if (opened == AVERROR_EXPERIMENTAL)
        Fatal(ExperimentalRefusal(AOst.codec));
    if (opened < 0) {
        AError = FormatText(
            "Error while opening encoder for output stream #%d:%d (%s) - maybe incorrect "
            "parameters such as bit_rate, rate, width or height. Please check error log "
            "message(reported by FFLogger) to find out more detail information.",
            AOst.file_index, AOst.index, KindName(type).c_str());
        return AVERROR(EINVAL);
    }
    WidenVorbisFrames(AOst);
    OpenCodecs().Add(this, TOpenCodecs::ckEncoder, streamIndex);
    CheckOptionsUsed(AOst.opts);
    // Nonzero rates under 1000 get a warning: a value of 128 would be taken as 128 bit/s, not 128
    // kbit/s.
    if (AOst.enc->bit_rate && AOst.enc->bit_rate < 1000)
        GetLogger().Log(this, llWarning,
            "The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
    FExtraSize += AOst.enc->extradata_size;
    avcodec_parameters_from_context(AOst.st->codecpar, AOst.enc.get());
    AOst.st->time_base = AOst.enc->time_base;
    if (int ret = InitBitstreamFilters(AOst); ret < 0) {
        AError = ErrorText("Error initializing bitstream filters", ret);
        return ret;
    }
    return 0;
}

// An option the opened codec left in the dictionary did nothing: it ends the job with
// HaltOnInvalidOption, otherwise it is only recorded.
void TCustomFFmpeg::CheckOptionsUsed(const TAVDict& AOpts)
{
    // avcodec_open2 removes the options it used, so any entry left in the dictionary went unused.
    // An empty key with AV_DICT_IGNORE_SUFFIX matches any entry, and only the first one found is
    // reported.
    if (auto* unused = av_dict_get(AOpts.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
        std::string text = FormatText("Option %s not found.", unused->key);
        if (HaltOnInvalidOption)
            Fatal(text);
        FLastErrMsg = text;
    }
}

// Opens the codec with its layout as set. When an audio codec fails, other than as experimental,
// it retries with each standard layout of the same channel count, and returns the first success or
// the last failure.
int TCustomFFmpeg::OpenWithLayoutFallback(TOutputStream& AOst)
{
    TAVDict opts = AOst.opts;
    AVChannelLayout failed {};
    // The refused layout is kept for the skip test and the warning, because AOst.enc may be
    // replaced below.
    av_channel_layout_copy(&failed, &AOst.enc->ch_layout);
    int ret = avcodec_open2(AOst.enc.get(), AOst.codec, AOst.opts.receive());
    if (ret >= 0 || ret == AVERROR_EXPERIMENTAL || AOst.codec->type != AVMEDIA_TYPE_AUDIO) {
        av_channel_layout_uninit(&failed);
        return ret;
    }
    // Some encoders accept only certain orders of a channel count without listing them
    // (5.1 with back speakers rather than side ones, for example): try the standard
    // layouts of that count on a fresh context.
    void* iter = nullptr;
    while (const AVChannelLayout* layout = av_channel_layout_standard(&iter)) {
        if (layout->nb_channels != failed.nb_channels
            || !av_channel_layout_compare(layout, &failed))
            continue;
        // Only sample rate, sample format, flags and global quality carry over from the refused
        // context to the new one.
        const AVCodecContext* previous = AOst.enc.get();
        TCodecContextPtr enc(avcodec_alloc_context3(AOst.codec));
        if (!enc)
            break;
        enc->sample_rate = previous->sample_rate;
        enc->time_base = { 1, previous->sample_rate };
        enc->sample_fmt = previous->sample_fmt;
        enc->flags = previous->flags;
        enc->global_quality = previous->global_quality;
        av_channel_layout_copy(&enc->ch_layout, layout);
        AOst.enc = std::move(enc);
        // Each retry starts from the options as they were before the first open, because an
        // earlier avcodec_open2 removed the ones it used.
        AOst.opts = opts;
        if ((ret = avcodec_open2(AOst.enc.get(), AOst.codec, AOst.opts.receive())) >= 0) {
            char from[64] = {};
            char to[64] = {};
            av_channel_layout_describe(&failed, from, sizeof from);
            av_channel_layout_describe(layout, to, sizeof to);
            GetLogger().Log(this, llWarning,
                FormatText(
                    "Channel layout %s refused by %s, using %s", from, AOst.codec->name, to));
            break;
        }
    }
    av_channel_layout_uninit(&failed);
    return ret;
}

// Opens the decoder on a fresh context built from the stream parameters, with pkt_timebase set so
// packet timestamps are read in the stream's time base. On success it registers the decoder,
// checks its options and resets the stream's timing. Because next_pts is left unset, a first frame
// without a timestamp keeps pts at 0.
int TCustomFFmpeg::OpenDecoder(TInputStream& AIst, std::string& AError)
{
    int fileIndex = AIst.file_index;
    int streamIndex = AIst.st->index;
    if (!AIst.avdec) {
        AError = FormatText("Decoder (codec %s) not found for input stream #%d:%d",
            avcodec_get_name(AIst.st->codecpar->codec_id), fileIndex, streamIndex);
        return AVERROR(EINVAL);
    }
    AIst.dec.reset(avcodec_alloc_context3(AIst.avdec));
    if (!AIst.dec || avcodec_parameters_to_context(AIst.dec.get(), AIst.st->codecpar) < 0) {
        AError = FormatText(
            "Error while opening decoder for input stream #%d:%d", fileIndex, streamIndex);
        return AVERROR(EINVAL);
    }
    AIst.dec->pkt_timebase = AIst.st->time_base;
    int opened = avcodec_open2(AIst.dec.get(), AIst.avdec, AIst.opts.receive());
    if (opened == AVERROR_EXPERIMENTAL)
        Fatal(ExperimentalRefusal(AIst.avdec));
    if (opened < 0) {
        AError = FormatText(
            "Error while opening decoder for input stream #%d:%d", fileIndex, streamIndex);
        return AVERROR(EINVAL);
    }
    OpenCodecs().Add(this, TOpenCodecs::ckDecoder, static_cast<int>(&AIst - FInputStreams.data()));
    CheckOptionsUsed(AIst.opts);
    AIst.pts = 0;
    AIst.next_pts = AV_NOPTS_VALUE;
    AIst.is_start = true;
    return 0;
}

// Dumps every output's format, then logs one line per output stream, for example "  Stream #0:1 ->
// #0:0 (flac -> aac) (Audio)". An attachment names its file instead, and a missing decoder or
// encoder shows as "?".
void TCustomFFmpeg::LogStreamMapping()
{
    for (int i = 0; i < OutputCount(); ++i)
        av_dump_format(FOutputFiles[i].ctx, i, FOutputFiles[i].ctx->url, 1);
    GetLogger().Log(this, llInfo, "Stream mapping:");
    for (const TOutputStream& ost : FOutputStreams) {
        if (!ost.attachment_filename.empty()) {
            GetLogger().Log(this, llInfo,
                FormatText("  File %s -> Stream #%d:%d", ost.attachment_filename.c_str(),
                    ost.file_index, ost.index));
            continue;
        }
        const TInputStream& ist = FInputStreams[ost.source_index];
        std::string line = FormatText(
            "  Stream #%d:%d -> #%d:%d", ist.file_index, ist.st->index, ost.file_index, ost.index);
        line += ChannelMapText(ost);
        if (ost.stream_copy)
            line += " (copy)";
        else
            line += FormatText(" (%s -> %s)", ist.avdec ? ist.avdec->name : "?",
                ost.codec ? ost.codec->name : "?");
        line += " (" + KindName(ist.st->codecpar->codec_type) + ")";
        GetLogger().Log(this, llInfo, line);
    }
}
