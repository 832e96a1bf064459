#pragma once
// The "waveinput" input format: PCM that a TWaveInputAdapter computes, named by the
// adapter's id as the file name. The blocks reach the raw PCM demuxer through a
// custom AVIOContext, one handler call per read of the demuxer's I/O.

#include "engine/InputFormatRegistry.h"

class TWaveInputFormat : public TInputFormatAdapter {
public:
    static constexpr const char* Name = "waveinput";

    // Takes "sample_rate", "channels" and "sample_fmt" from AOptions.
    int Prepare(const std::string& AFileName, AVFormatContext* AContext,
        const AVInputFormat*& AFormat, AVDictionary** AOptions,
        std::unique_ptr<TInputSource>& ASource) override;
};

// Adds "waveinput" to the application's input formats unless a format of that name
// is there already.
void RegisterWaveInputFormat();
