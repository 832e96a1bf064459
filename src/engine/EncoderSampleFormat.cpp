/*
 * Keeps the requested sample format when the codec lists it or lists none, and otherwise falls
 * back to the first format the codec lists.
 */
#include "engine/EncoderSampleFormat.h"

AVSampleFormat EncoderSampleFormat(const AVCodec* ACodec, AVSampleFormat AFormat)
{
    if (!ACodec || !ACodec->sample_fmts)
        return AFormat;
    for (const AVSampleFormat* format = ACodec->sample_fmts; *format != AV_SAMPLE_FMT_NONE;
         ++format)
        if (*format == AFormat)
            return AFormat;
    return ACodec->sample_fmts[0];
}
