#pragma once
// Which sample format an encoder is handed samples in.

extern "C" {
#include <libavcodec/codec.h>
#include <libavutil/samplefmt.h>
}

// AFormat when ACodec takes it (or tells nothing), else the first format it takes.
AVSampleFormat EncoderSampleFormat(const AVCodec* ACodec, AVSampleFormat AFormat);
