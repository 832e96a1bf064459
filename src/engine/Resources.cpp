// The end of a job: trailers, the output put in place, codecs and contexts released.

#include "engine/CustomFFmpeg.h"
#include "engine/OpenCodecs.h"
#include "engine/OutputTarget.h"
#include "media/FFmpegException.h"

extern "C" {
#include <libavutil/time.h>
}

#include <filesystem>

TCustomFFmpeg::TCustomFFmpeg() = default;

TCustomFFmpeg::~TCustomFFmpeg()
{
    ReleaseResources();
}

void TCustomFFmpeg::WriteTrailers()
{
    for (TOutputFile& of : FOutputFiles) {
        // Skips files whose header was never written and files already finished, so a second call
        // does nothing for them.
        if (!of.header_written || of.trailer_written)
            continue;
        FLastWrite = av_gettime_relative();
        int ret = av_write_trailer(of.ctx);
        // The trailer can report success while the IO context has recorded a write error; that
        // error is taken instead.
        if (ret >= 0 && of.ctx->pb && of.ctx->pb->error < 0)
            ret = of.ctx->pb->error;
        if (ret < 0)
            Fatal(ErrorText("av_write_trailer()", ret));
        of.trailer_written = true;
        // Runs after the trailer, once the muxer has written its final headers.
        CompleteHeaders(of);
    }
}

void TCustomFFmpeg::CloseOutputs(bool AKeep)
{
    for (TOutputFile& of : FOutputFiles) {
        // Formats with AVFMT_NOFILE do not own an IO context to close.
        if (of.ctx->pb && !(of.ctx->oformat->flags & AVFMT_NOFILE)) {
            // A close error is fatal only when the output is being kept.
            if (int ret = avio_closep(&of.ctx->pb); ret < 0 && AKeep)
                Fatal(ErrorText(of.target, ret));
        }
        if (of.written.temp.empty())
            continue;
        std::error_code ec;
        // An empty temporary file is discarded rather than committed, so an existing target stays
        // as it was.
        if (!AKeep
            || std::filesystem::file_size(std::filesystem::u8path(of.written.temp), ec) == 0) {
            DiscardOutputTarget(of.written);
        } else if (int ret = CommitOutputTarget(of.written); ret < 0) {
            // Cleared before Fatal, because the commit has already removed the temporary file.
            of.written = {};
            Fatal(ErrorText(of.target, ret));
        }
        of.written = {};
    }
}

void TCustomFFmpeg::CloseCodecs()
{
    // Encoders first, then decoders.
    for (int i : OpenCodecs().Take(this, TOpenCodecs::ckEncoder))
        FOutputStreams[i].enc.reset();
    for (int i : OpenCodecs().Take(this, TOpenCodecs::ckDecoder))
        FInputStreams[i].dec.reset();
}

void TCustomFFmpeg::ReleaseResources()
{
    CloseCodecs();
    for (TOutputFile& of : FOutputFiles) {
        if (of.ctx->pb && !(of.ctx->oformat->flags & AVFMT_NOFILE))
            avio_closep(&of.ctx->pb);
        // Does nothing when CloseOutputs has already cleared written, because its temp is then
        // empty.
        DiscardOutputTarget(of.written);
        avformat_free_context(of.ctx);
    }
    FOutputFiles.clear();
    FOutputStreams.clear();
    FInputStreams.clear();
    FInputFiles.clear();
    FDecodedFrame.reset();
    FEncodeFrame.reset();
    FEncodedPacket.reset();
    ResetOptions(false);
}
