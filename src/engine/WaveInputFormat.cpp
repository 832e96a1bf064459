/*
 * Provides an input whose file name is the decimal id of a TWaveInputAdapter, and turns that
 * adapter's PCM blocks into a raw PCM demuxer stream. Prepare builds a TWaveInputSource and needs
 * ReadHeader and then Attach to succeed in that order. ReadHeader applies the sample rate, channel
 * and format options, checks them and the adapter id, sizes a block and opens a custom
 * AVIOContext. Attach picks the demuxer, passes the stream shape as demuxer options, plugs in the
 * I/O context and announces the header to the adapter. Each later read of that I/O calls
 * ReadBlock, which asks the adapter for one block. The adapter is looked up by id at every use,
 * never kept as a pointer.
 */
#include "engine/WaveInputFormat.h"

#include "media/WaveInputAdapter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace {

// One open input's options and reading state. The option class comes first, as
// the library's option functions require.
struct TWaveInputPrivate {
    const AVClass* Class = nullptr;
    TInputWaveInfo WaveInfo;
    AVCodecID CodecId = AV_CODEC_ID_NONE;
    AVSampleFormat SampleFormat = AV_SAMPLE_FMT_NONE;
    // Filled by the "sample_fmt" option and freed by av_opt_free in the source's destructor.
    char* SampleFormatName = nullptr;
    // Resolved at every call, so that an input outliving its adapter (a job freed
    // after the window) finds none instead of a freed one.
    int64_t AdapterId = 0;
};

constexpr int DecodingParam = AV_OPT_FLAG_DECODING_PARAM;

// Offsets point into TWaveInputPrivate, so the option functions write straight into its fields.
// The ranges let 0 through, but ReadHeader rejects a rate or channel count of 0. The all-null
// entry ends the table.
const AVOption WaveInputOptions[] = {
    { "sample_rate", "set audio sampling rate (in Hz)",
        offsetof(TWaveInputPrivate, WaveInfo.SampleRate), AV_OPT_TYPE_INT, { .i64 = 44100 }, 0,
        INT_MAX, DecodingParam, nullptr },
    { "channels", "set number of audio channels", offsetof(TWaveInputPrivate, WaveInfo.Channels),
        AV_OPT_TYPE_INT, { .i64 = 2 }, 0, INT_MAX, DecodingParam, nullptr },
    { "sample_fmt", "set sample format", offsetof(TWaveInputPrivate, SampleFormatName),
        AV_OPT_TYPE_STRING, { .str = "s16" }, 0, 0, DecodingParam, nullptr },
    { nullptr, nullptr, 0, AV_OPT_TYPE_INT, { .i64 = 0 }, 0, 0, 0, nullptr },
};

// The option table reaches av_opt_set_defaults and av_opt_set_dict through this class.
// av_default_item_name gives log lines the class name as their prefix.
AVClass MakeWaveInputClass()
{
    AVClass c {};
    c.class_name = "WaveInputFormat";
    c.item_name = av_default_item_name;
    c.option = WaveInputOptions;
    c.version = LIBAVUTIL_VERSION_INT;
    return c;
}

const AVClass WaveInputClass = MakeWaveInputClass();

struct TSampleFormatRow {
    AVSampleFormat format;
    int bits;
    AVCodecID codec;
    const char* demuxer;
};

// Only these four formats are accepted. bits sizes a block and the timestamp, and demuxer names
// the little-endian raw PCM demuxer for that sample type.
const TSampleFormatRow SampleFormatRows[] = {
    { AV_SAMPLE_FMT_U8, 8, AV_CODEC_ID_PCM_U8, "u8" },
    { AV_SAMPLE_FMT_S16, 16, AV_CODEC_ID_PCM_S16LE, "s16le" },
    { AV_SAMPLE_FMT_S32, 32, AV_CODEC_ID_PCM_S32LE, "s32le" },
    { AV_SAMPLE_FMT_FLT, 32, AV_CODEC_ID_PCM_F32LE, "f32le" },
};

const TSampleFormatRow* FindSampleFormat(const char* AName)
{
    // A null or empty name means s16, the same as the option's default. An unknown name, or a
    // known one missing from the table such as "dbl", gives nullptr.
    const AVSampleFormat format = AName && *AName ? av_get_sample_fmt(AName) : AV_SAMPLE_FMT_S16;
    for (const auto& row : SampleFormatRows)
        if (row.format == format)
            return &row;
    return nullptr;
}

// The whole text as a decimal number.
bool ParseId(const std::string& AText, int64_t& AId)
{
    // strtoll would read "" as 0 with nothing left over, so empty text is rejected here. "12x"
    // fails the end check, and an out-of-range number fails through errno.
    if (AText.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(AText.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    AId = value;
    return true;
}

// The buffer is reached through the context and freed before the context itself, while the context
// still exists.
void FreeIOContext(AVIOContext* AContext)
{
    if (AContext)
        av_freep(&AContext->buffer);
    avio_context_free(&AContext);
}

using TIOContextPtr = std::unique_ptr<AVIOContext, decltype(&FreeIOContext)>;

class TWaveInputSource : public TInputSource {
public:
    TWaveInputSource()
    {
        // Set before av_opt_set_defaults, which finds the option table through this pointer.
        FPriv.Class = &WaveInputClass;
        av_opt_set_defaults(&FPriv);
    }

    ~TWaveInputSource() override
    {
        // The close is sent only after Attach announced the header and only if the adapter still
        // exists, so each close follows a header.
        if (TWaveInputAdapter* adapter = FHeaderRead ? Adapter() : nullptr)
            adapter->DoReadClose();
        av_opt_free(&FPriv);
    }

    // The checks of the input's header; takes this format's options from AOptions.
    // Returns 0 or a negative library code, logged.
    int ReadHeader(const std::string& AFileName, AVDictionary** AOptions)
    {
        // Matching entries are taken out of AOptions, and the rest stay for the caller.
        int ret = av_opt_set_dict(&FPriv, AOptions);
        if (ret < 0)
            return ret;
        int64_t id = 0;
        if (!ParseId(AFileName, id)) {
            av_log(&FPriv, AV_LOG_ERROR,
                "Could not parse WaveInputAdapter: \"%s\", it should be address of "
                "WaveInputAdapter\n",
                AFileName.c_str());
            return AVERROR(EINVAL);
        }
        // An id that names no living adapter is as invalid as 0.
        FPriv.AdapterId = id;
        // AdapterId is stored first because Adapter() looks it up from that field.
        if (id == 0 || !Adapter()) {
            av_log(&FPriv, AV_LOG_ERROR, "Invalid WaveInputAdapter\n");
            return AVERROR(EINVAL);
        }
        FRow = FindSampleFormat(FPriv.SampleFormatName);
        if (!FRow) {
            av_log(&FPriv, AV_LOG_ERROR,
                "Invalid sample format: \"%s\", it should be u8, s16, s32 or flt\n",
                FPriv.SampleFormatName);
            return AVERROR(EINVAL);
        }
        TInputWaveInfo& info = FPriv.WaveInfo;
        if (info.SampleRate <= 0) {
            av_log(&FPriv, AV_LOG_ERROR, "Invalid sample rate %d\n", info.SampleRate);
            return AVERROR(EINVAL);
        }
        if (info.Channels <= 0) {
            av_log(&FPriv, AV_LOG_ERROR, "Invalid channels %d\n", info.Channels);
            return AVERROR(EINVAL);
        }
        FPriv.CodecId = FRow->codec;
        FPriv.SampleFormat = FRow->format;
        info.SampleFormat = FRow->bits;
        // A sample frame takes bits * channels / 8 bytes. For s16 stereo that is 16 * 2 / 8 = 4,
        // so a block is 4096 bytes holding 1024 sample frames.
        const int blockAlign = std::max(FRow->bits * info.Channels / 8, 1);
        info.FrameSize = blockAlign * 1024;
        // OpenIO sizes its buffer from FrameSize, so it runs after FrameSize is set.
        return OpenIO();
    }

    // Hands the demuxer and its options to the caller and announces the header.
    int Attach(AVFormatContext* AContext, const AVInputFormat*& AFormat, AVDictionary** AOptions)
    {
        // FRow and FIO come from a successful ReadHeader, so Attach must not run without one.
        // Every failure here happens before pb is set.
        AFormat = av_find_input_format(FRow->demuxer);
        if (!AFormat)
            return AVERROR_DEMUXER_NOT_FOUND;
        AVChannelLayout layout {};
        av_channel_layout_default(&layout, FPriv.WaveInfo.Channels);
        char text[64];
        av_channel_layout_describe(&layout, text, sizeof text);
        av_dict_set_int(AOptions, "sample_rate", FPriv.WaveInfo.SampleRate, 0);
        // Two channels give the default layout that describes as "stereo". The raw demuxer learns
        // rate and layout only from these options.
        av_dict_set(AOptions, "ch_layout", text, 0);
        // The context borrows the I/O. FIO still owns it, so the source, handed to the caller by
        // Prepare, must outlive the context's reads.
        AContext->pb = FIO.get();
        // No probing: the format is known, and reading ahead would run the handler on
        // the opening thread. (Opening still peeks at the first block for a tag.)
        AContext->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_NOPARSE;
        AContext->probesize = 0;
        // Set before the adapter is told, so the destructor sends the matching close.
        FHeaderRead = true;
        Adapter()->DoReadHeader(&FPriv.WaveInfo);
        return 0;
    }

private:
    TWaveInputAdapter* Adapter() const { return TWaveInputAdapter::Find(FPriv.AdapterId); }

    int OpenIO()
    {
        const int size = FPriv.WaveInfo.FrameSize;
        // One block fits the buffer exactly. ReadBlock refuses any read smaller than a block.
        auto* buffer = static_cast<unsigned char*>(av_malloc(size));
        if (!buffer)
            return AVERROR(ENOMEM);
        FIO.reset(
            avio_alloc_context(buffer, size, 0, this, &TWaveInputSource::Read, nullptr, nullptr));
        if (!FIO) {
            // The context was not made, so it never took the buffer, which is freed here. After a
            // success FreeIOContext frees the buffer.
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
        // Blocks may be short; a packetised stream lets a handler return 0 bytes.
        FIO->max_packet_size = size;
        // No seek callback is given, so the stream is marked as not seekable.
        FIO->seekable = 0;
        return 0;
    }

    // A C callback cannot be a member, so the opaque pointer carries this source back.
    static int Read(void* AOpaque, uint8_t* ABuffer, int ASize)
    {
        return static_cast<TWaveInputSource*>(AOpaque)->ReadBlock(ABuffer, ASize);
    }

    // One block from the adapter, written straight into the I/O buffer. A negative
    // result ends the input for good.
    int ReadBlock(uint8_t* ABuffer, int ASize)
    {
        // FEnd holds the first negative result, and every later read returns it without calling
        // the adapter.
        if (FEnd < 0)
            return FEnd;
        TInputWaveInfo& info = FPriv.WaveInfo;
        // The handler fills up to FrameSize bytes of ABuffer, so a smaller buffer is refused.
        if (ASize < info.FrameSize) {
            av_log(&FPriv, AV_LOG_ERROR, "Read of %d bytes is smaller than a block\n", ASize);
            return AVERROR_BUG;
        }
        ++info.FrameNumber;
        // This counts the bytes delivered before this block, in millionths of a second. For s16
        // stereo at 44100 Hz with 176400 bytes so far: 500000 * 176400 / 88200 = 1000000, one
        // second.
        info.TimeStamp = (1000000 / (info.SampleFormat / 8)) * info.TotalSize
            / (int64_t(info.SampleRate) * info.Channels);
        TWaveInputAdapter* adapter = Adapter();
        // An adapter that is no longer found ends the input like a handler error of -1.
        const int ret = adapter ? adapter->DoReadWaveData(ABuffer, &info) : -1;
        if (ret < 0) {
            av_log(&FPriv, AV_LOG_INFO, "reading wave data return %d\n", ret);
            FEnd = ret;
            return ret;
        }
        // An oversized result returns AVERROR_BUG but does not set FEnd, so the next read asks the
        // handler again.
        if (ret > info.FrameSize) {
            av_log(&FPriv, AV_LOG_ERROR, "Wave data handler returned %d bytes, more than %d\n", ret,
                info.FrameSize);
            return AVERROR_BUG;
        }
        // Only accepted bytes count toward the next block's timestamp. A result of 0 adds nothing.
        info.TotalSize += ret;
        return ret;
    }

    TWaveInputPrivate FPriv;
    // Points into SampleFormatRows, and stays null until ReadHeader finds a row.
    const TSampleFormatRow* FRow = nullptr;
    TIOContextPtr FIO { nullptr, &FreeIOContext };
    bool FHeaderRead = false;
    // 0 while reading goes on, or the negative code that ended it.
    int FEnd = 0;
};

} // namespace

int TWaveInputFormat::Prepare(const std::string& AFileName, AVFormatContext* AContext,
    const AVInputFormat*& AFormat, AVDictionary** AOptions, std::unique_ptr<TInputSource>& ASource)
{
    // On failure the source is destroyed here, and ASource is left untouched.
    auto source = std::make_unique<TWaveInputSource>();
    int ret = source->ReadHeader(AFileName, AOptions);
    if (ret >= 0)
        ret = source->Attach(AContext, AFormat, AOptions);
    if (ret >= 0)
        ASource = std::move(source);
    return ret;
}

void RegisterWaveInputFormat()
{
    auto& registry = TInputFormatRegistry::Instance();
    // A format already registered under this name is kept and not replaced.
    if (!registry.Find(TWaveInputFormat::Name))
        registry.Register(TWaveInputFormat::Name, std::make_shared<TWaveInputFormat>());
}
