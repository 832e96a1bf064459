// Headers completed once a file's trailer is written: fields that some players need
// and that the muxers leave out.

#include "engine/CustomFFmpeg.h"
#include "engine/LameTag.h"
#include "engine/MovieDuration.h"

#include <filesystem>
#include <fstream>

void TCustomFFmpeg::CompleteHeaders(const TOutputFile& AOf)
{
    // A pipe or other non-seekable output cannot be reopened and rewritten.
    AVIOContext* pb = AOf.ctx->pb;
    if (!pb || !(pb->seekable & AVIO_SEEKABLE_NORMAL))
        return;
    const std::string format = AOf.ctx->oformat->name;
    const bool mp4 = format == "mp4" || format == "ipod" || format == "mov";
    const AVCodecContext* lame = nullptr;
    // Keeps the last libmp3lame encoder among the streams of this file, matched by the file's
    // address.
    for (const TOutputStream& ost : FOutputStreams)
        if (&FOutputFiles[ost.file_index] == &AOf && ost.encoding_needed
            && std::string(ost.enc->codec->name) == "libmp3lame")
            lame = ost.enc.get();
    if (!mp4 && !(format == "mp3" && lame))
        return;
    // Pushes the muxer's buffered bytes to the file before it is reopened by name through fstream.
    avio_flush(pb);
    std::fstream file(std::filesystem::u8path(AOf.WrittenName()),
        std::ios::in | std::ios::out | std::ios::binary);
    std::string error;
    // Only one fix runs per file, and a failure is logged as a warning; the job still succeeds.
    if (mp4 && !CoverLastSamples(file, error))
        GetLogger().Log(this, llWarning, "The movie duration was not completed: " + error);
    else if (!mp4 && !CompleteLameTag(file, lame, error))
        GetLogger().Log(
            this, llWarning, "The MP3 tag for gapless playback was not completed: " + error);
}
