#include "media/PcmProbeLimit.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <vector>

namespace {

// Eight or more frames of a DTS or AC-3 stream, whichever its frame size.
constexpr int PcmProbeBytes = 32 * 1024;
// The library's first round of probing: a plain file's probe ends there.
constexpr int64_t PlainPcmProbeBytes = 2048;

bool OnlyPlainPcm(const AVFormatContext* AContext)
{
    if (AContext->nb_streams == 0)
        return false;
    for (unsigned i = 0; i < AContext->nb_streams; ++i)
        if (AContext->streams[i]->codecpar->codec_id != AV_CODEC_ID_PCM_S16LE)
            return false;
    return true;
}

// Asks every format's probe once about the first samples, and reads from where it was
// again. Only a file that can be read again is looked at.
bool SamplesLookLikeAFormat(AVFormatContext* AContext)
{
    AVIOContext* pb = AContext->pb;
    if (!pb || !(pb->seekable & AVIO_SEEKABLE_NORMAL))
        return true;
    const int64_t start = avio_tell(pb);
    std::vector<uint8_t> data(PcmProbeBytes + AVPROBE_PADDING_SIZE, 0);
    const int size = avio_read(pb, data.data(), PcmProbeBytes);
    if (avio_seek(pb, start, SEEK_SET) != start)
        return true;
    AVProbeData probe {};
    probe.filename = "";
    probe.buf = data.data();
    probe.buf_size = std::max(size, 0);
    int score = 0;
    return av_probe_input_format3(&probe, 1, &score) != nullptr;
}

} // namespace

void LimitPcmProbe(AVFormatContext* AContext)
{
    const AVOption* option = av_opt_find(AContext, "probesize", nullptr, 0, 0);
    if (!option || AContext->probesize != option->default_val.i64 || !OnlyPlainPcm(AContext))
        return;
    AContext->probesize = SamplesLookLikeAFormat(AContext) ? PcmProbeBytes : PlainPcmProbeBytes;
}
