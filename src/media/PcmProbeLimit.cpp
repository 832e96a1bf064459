#include "media/PcmProbeLimit.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {

// Eight or more frames of a DTS or AC-3 stream, whichever its frame size.
constexpr int64_t PcmProbeBytes = 32 * 1024;

bool OnlyPlainPcm(const AVFormatContext* AContext)
{
    if (AContext->nb_streams == 0)
        return false;
    for (unsigned i = 0; i < AContext->nb_streams; ++i)
        if (AContext->streams[i]->codecpar->codec_id != AV_CODEC_ID_PCM_S16LE)
            return false;
    return true;
}

} // namespace

void LimitPcmProbe(AVFormatContext* AContext)
{
    const AVOption* option = av_opt_find(AContext, "probesize", nullptr, 0, 0);
    if (!option || AContext->probesize != option->default_val.i64 || !OnlyPlainPcm(AContext))
        return;
    AContext->probesize = PcmProbeBytes;
}
