// Opening a job's inputs and output while the job is built.

#include "engine/CustomFFmpeg.h"
#include "engine/InputFormatRegistry.h"
#include "engine/OutputTarget.h"
#include "media/FFmpegException.h"
#include "media/FormatLookup.h"
#include "media/PcmProbeLimit.h"

extern "C" {
#include <libavutil/time.h>
}

#include <filesystem>

namespace {

// Microseconds from a monotonic clock; FLastRead and FLastWrite are stamped with it and compared
// against the time-outs.
int64_t Now()
{
    return av_gettime_relative();
}

// Aborts a blocking operation when the job was stopped or the operation outlived its
// time-out.
int CheckInterrupt(
    const void* AJob, bool ABroken, const std::atomic<int64_t>& ALast, int ATimeout, bool ARead)
{
    // A stop takes priority over any time-out; a nonzero result makes libavformat abort the
    // blocking call it was polling from.
    if (ABroken) {
        GetLogger().Log(AJob, llInfo, ARead ? "reading broken" : "writing broken");
        return 1;
    }
    // ALast is read once so the test and the message see the same stamp. INT64_MAX turns the
    // time-out off. ATimeout is in milliseconds against a microsecond clock: with ATimeout 5000,
    // the call aborts once more than 5,000,000 µs have passed since the stamp. A stamp of 0 is
    // always older than any positive time-out and is reported as canceled rather than timed out.
    int64_t last = ALast;
    if (ATimeout > 0 && last != INT64_MAX && Now() - last > int64_t(ATimeout) * 1000) {
        const char* text = last == 0
            ? (ARead ? "connecting/reading canceled" : "connecting/writing canceled")
            : (ARead ? "connecting/reading timeout" : "connecting/writing timeout");
        GetLogger().Log(AJob, llInfo, text);
        return 1;
    }
    return 0;
}

} // namespace

// Installed on every input context in OpenInputFile; a stop aborts reads at any time, unlike
// writes.
int ReadInterruptCallback(void* AJob)
{
    auto* job = static_cast<TCustomFFmpeg*>(AJob);
    return CheckInterrupt(job, job->FBroken, job->FLastRead, job->FReadTimeout, true);
}

// Installed on every output context and passed to avio_open2, with FLastWrite as the stamp.
int WriteInterruptCallback(void* AJob)
{
    // Once the packet loop has ended a stop must not abort the trailer.
    auto* job = static_cast<TCustomFFmpeg*>(AJob);
    return CheckInterrupt(
        job, job->FBroken && !job->FFinishing, job->FLastWrite, job->FWriteTimeout, false);
}

// Records and logs the text before throwing, so FLastErrMsg holds it even where a caller only
// catches the exception; OpenOutputFile turns it into -1, while OpenInputFile lets it propagate.
void TCustomFFmpeg::Fatal(const std::string& AText)
{
    FLastErrMsg = AText;
    GetLogger().Log(this, llFatal, AText);
    throw FFmpegException(AText);
}

// Clears the per-file options gathered for the file just opened so the next file starts from
// defaults.
void TCustomFFmpeg::ResetOptions(bool AAfterInput)
{
    FOptions.Reset(AAfterInput);
    FFFOptions.init_opts();
}

// Returns the new input's index, or a negative library error code with FLastErrMsg set. The steps
// run in order: format lookup, context allocation, demuxer options, adapter preparation, opening,
// leftover-option check, stream probing, seeking, stream registration, and finally the input
// record.
int TCustomFFmpeg::OpenInputFile(const std::string& AFileName)
{
    WarnReplacedDuration();
    const AVInputFormat* fmt = nullptr;
    std::shared_ptr<TInputFormatAdapter> adapter;
    // A forced format name is looked up in the application's registry first and only then among
    // libavformat's demuxers. With no name given, both adapter and fmt stay null and libavformat
    // probes the file itself.
    if (!FOptions.format.empty()) {
        adapter = TInputFormatRegistry::Instance().Find(FOptions.format);
        if (!adapter && !(fmt = FindInputFormat(FOptions.format))) {
            FLastErrMsg = FormatText("Unknown input format: \"%s\"", FOptions.format.c_str());
            GetLogger().Log(this, llFatal, FLastErrMsg);
            return AVERROR(EINVAL);
        }
    }
    AVFormatContext* ic = avformat_alloc_context();
    if (!ic) {
        FLastErrMsg = "avformat_alloc_context() failed";
        GetLogger().Log(this, llFatal, FLastErrMsg);
        return AVERROR(ENOMEM);
    }
    TAVDict& formatOpts = FFFOptions.FormatOptions();
    // Only the last value given for each option is passed to the demuxer.
    if (!FOptions.audio_sample_rate.empty())
        formatOpts.Set(
            "sample_rate", std::to_string(std::get<int>(FOptions.audio_sample_rate.back().u)));
    if (!FOptions.audio_channels.empty())
        formatOpts.Set("channels", std::to_string(std::get<int>(FOptions.audio_channels.back().u)));
    // The application's own formats deliver bare PCM, whose sample format nothing else
    // tells; a file's demuxer finds its own.
    if (adapter && !FOptions.sample_fmts.empty())
        formatOpts.Set("sample_fmt", std::get<std::string>(FOptions.sample_fmts.back().u));
    // The loop applies the same last-value rule to frame rate, frame size and pixel format.
    for (auto [values, key] :
        { std::pair { &FOptions.frame_rates, "framerate" }, { &FOptions.frame_sizes, "video_size" },
            { &FOptions.frame_pix_fmts, "pixel_format" } })
        if (!values->empty())
            formatOpts.Set(key, std::get<std::string>(values->back().u));
    if (FSettings.Floop_input) {
        GetLogger().Log(this, llWarning,
            "-loop_input is deprecated, use -loop 1\r\nNote, both loop options only work with -f "
            "image2");
        formatOpts.Set("loop", "1");
    }

    // Non-blocking mode together with the interrupt callback lets a stop or a time-out end a read
    // that is waiting on its source.
    ic->flags |= AVFMT_FLAG_NONBLOCK;
    ic->interrupt_callback = { ReadInterruptCallback, this };
    std::unique_ptr<TInputSource> source;
    // The adapter may choose fmt and add options. When Prepare fails, avformat_open_input never
    // receives ic, so it is freed here. When avformat_open_input itself fails, the library frees
    // the context.
    int ret = adapter ? adapter->Prepare(AFileName, ic, fmt, formatOpts.receive(), source) : 0;
    if (ret >= 0) {
        // Each blocking call is stamped right before it runs, so its time-out counts from that
        // call and not from an earlier one.
        FLastRead = Now();
        ret = avformat_open_input(&ic, AFileName.c_str(), fmt, formatOpts.receive());
    } else {
        avformat_free_context(ic);
    }
    if (ret < 0) {
        FLastErrMsg = ErrorText(AFileName, ret);
        GetLogger().Log(this, llFatal, FLastErrMsg);
        return ret;
    }
    // From here holder keeps the context; the input record takes it over only at the end.
    TInputContextPtr holder(ic);
    // Any entry still in formatOpts after opening was not taken by the demuxer. Only the first
    // such entry is reported. With HaltOnInvalidOption set it is fatal and throws; otherwise it
    // only sets FLastErrMsg and opening goes on.
    if (auto* unused = av_dict_get(formatOpts.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
        std::string text = FormatText("Option %s not found.", unused->key);
        if (HaltOnInvalidOption)
            Fatal(text);
        FLastErrMsg = text;
    }

    LimitPcmProbe(ic);
    TStreamInfoOptions infoOpts = FFFOptions.setup_find_stream_info_opts(ic);
    if (FOnBeforeFindStreamInfo)
        FOnBeforeFindStreamInfo(this, ic);
    FLastRead = Now();
    ret = avformat_find_stream_info(ic, infoOpts.data());
    if (ret < 0) {
        FLastErrMsg = FormatText("%s: could not find codec parameters", AFileName.c_str());
        GetLogger().Log(this, llFatal, FLastErrMsg);
        return ret;
    }

    // The seek target is the requested start plus the file's own start: a start time of 2,000,000
    // µs on a file starting at 500,000 µs seeks to 2,500,000. The seek runs only when a start time
    // was asked for, and a failed seek is only a warning.
    int64_t timestamp = FOptions.start_time;
    if (ic->start_time != AV_NOPTS_VALUE)
        timestamp += ic->start_time;
    if (FOptions.start_time != 0) {
        FLastRead = Now();
        if (avformat_seek_file(ic, -1, INT64_MIN, timestamp, timestamp, 0) < 0)
            GetLogger().Log(this, llWarning,
                FormatText("%s: could not seek to position %0.3f", AFileName.c_str(),
                    double(timestamp) / AV_TIME_BASE));
    }

    // Streams are appended for the new file; if registering them throws, FInputStreams is cut
    // back, so no stream record points into a context that is about to be released.
    int fileIndex = InputCount();
    size_t streamsBefore = FInputStreams.size();
    try {
        AddInputStreams(ic, fileIndex);
        DumpAttachments(ic, fileIndex);
    } catch (...) {
        FInputStreams.resize(streamsBefore);
        throw;
    }
    av_dump_format(ic, fileIndex, AFileName.c_str(), 0);

    // FInputDuration keeps the longest remaining duration over all inputs: a 10 s file opened with
    // a 2 s start counts as 8 s.
    if (ic->duration != AV_NOPTS_VALUE && ic->duration - FOptions.start_time > FInputDuration)
        FInputDuration = ic->duration - FOptions.start_time;

    TInputFile& f = FInputFiles.emplace_back();
    f.name = AFileName;
    // This file's streams were just appended, so its first stream sits nb_streams entries from the
    // end.
    f.ist_index = static_cast<int>(FInputStreams.size()) - static_cast<int>(ic->nb_streams);
    f.nb_streams = static_cast<int>(ic->nb_streams);
    f.rate_emu = FOptions.rate_emu;
    // Without copy_ts, timestamps move back by the seek target, so the input begins at
    // input_ts_offset: with the 2.5 s target above and no offset, ts_offset is -2,500,000.
    // INT64_MIN as start_time means no trim is asked for.
    f.ts_offset = FOptions.input_ts_offset - (FSettings.Fcopy_ts ? 0 : timestamp);
    f.start_time
        = FOptions.start_time != 0 && !FSettings.Fcopy_ts ? FOptions.input_ts_offset : INT64_MIN;
    // Kept so that WarnReplacedDuration can compare it against a duration given with the next
    // input.
    f.recording_time = FOptions.recording_time;
    f.source = std::move(source);
    f.ctx = std::move(holder);
    ResetOptions(true);
    return fileIndex;
}

// A duration given with an input limits the output, even when joining, so one given
// with a later input replaces it: say so rather than drop it unseen.
void TCustomFFmpeg::WarnReplacedDuration()
{
    // Applies only while inputs are still being added and before any output exists; InputCount()
    // is the index the new input will take. With -t 10 given for input #0 and -t 5 for input #1,
    // it warns that 5.000 s replaces 10.000 s. No warning is given when no earlier duration was
    // set, the values match, or no new duration is given.
    if (FInputFiles.empty() || OutputCount() > 0)
        return;
    int64_t earlier = FInputFiles.back().recording_time;
    if (earlier == INT64_MAX || FOptions.recording_time == earlier
        || FOptions.recording_time == INT64_MAX)
        return;
    GetLogger().Log(this, llWarning,
        FormatText("The duration %0.3f s given with input #%d replaces the duration %0.3f s "
                   "given before it: a duration limits the output, not an input",
            double(FOptions.recording_time) / AV_TIME_BASE, InputCount(),
            double(earlier) / AV_TIME_BASE));
}

void TCustomFFmpeg::AddInputStreams(AVFormatContext* AIc, int AFileIndex)
{
    for (unsigned i = 0; i < AIc->nb_streams; ++i) {
        AVStream* st = AIc->streams[i];
        TInputStream& ist = FInputStreams.emplace_back();
        ist.file_index = AFileIndex;
        ist.st = st;
        // An empty name or "copy" falls back to the stream's default decoder. A named decoder that
        // is unknown, or that is for another media type, is fatal. avdec may stay null when no
        // decoder exists for the codec.
        std::string name = MatchPerStream<std::string>(FOptions.codec_names, AIc, st, "");
        if (!name.empty() && name != "copy") {
            ist.avdec = avcodec_find_decoder_by_name(name.c_str());
            if (!ist.avdec)
                Fatal(FormatText("Unknown decoder '%s'", name.c_str()));
            if (ist.avdec->type != st->codecpar->codec_type)
                Fatal(FormatText("Invalid decoder type '%s'", name.c_str()));
        }
        if (!ist.avdec)
            ist.avdec = avcodec_find_decoder(st->codecpar->codec_id);
        ist.opts = FFFOptions.filter_codec_opts(st->codecpar->codec_id, AIc, st, ist.avdec);
        ist.ts_scale = MatchPerStream<double>(FOptions.ts_scale, AIc, st, 1.0);
        // A matched tag of 0 leaves the stream's own tag as it is.
        if (uint32_t tag = MatchCodecTag(FOptions.codec_tags, AIc, st))
            st->codecpar->codec_tag = tag;
        auto type = st->codecpar->codec_type;
        // Disabled media types are discarded by the demuxer but still get a record, so record
        // positions stay aligned with the file's stream indices.
        if ((type == AVMEDIA_TYPE_AUDIO && FOptions.audio_disable)
            || (type == AVMEDIA_TYPE_VIDEO && FOptions.video_disable)
            || (type == AVMEDIA_TYPE_SUBTITLE && FOptions.subtitle_disable)
            || (type == AVMEDIA_TYPE_DATA && FOptions.data_disable))
            st->discard = AVDISCARD_ALL;
    }
}

// The error_code overload makes a path that does not exist yet, such as a new output, compare as
// not equivalent instead of throwing.
void TCustomFFmpeg::CheckOutputIsNotInput(const std::string& AFileName)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& f : FInputFiles) {
        if (fs::equivalent(fs::u8path(AFileName), fs::u8path(f.name), ec))
            throw FFmpegException("Output file is the same as input file: " + AFileName);
    }
}

// Returns the new output's index, 0 when joining onto the first output, or -1 with FLastErrMsg
// set. Stream-setup failures are caught here rather than propagated.
int TCustomFFmpeg::OpenOutputFile(const std::string& AFileName, bool AJoin)
{
    // Once joining has begun, no further output is accepted. A join request with several inputs
    // after an output already exists is refused as well. With a single input, -Join opens a normal
    // output.
    if (FJoinMode || (AJoin && InputCount() > 1 && OutputCount() > 0)) {
        FLastErrMsg = "Cannot join more than one output file.";
        return -1;
    }
    try {
        CheckOutputIsNotInput(AFileName);
    } catch (const FFmpegException& e) {
        FLastErrMsg = e.what();
        GetLogger().Log(this, llError, FLastErrMsg);
        return -1;
    }
    bool joining = AJoin && InputCount() > 1;

    AVFormatContext* oc = nullptr;
    // A forced format name selects the muxer; without one, libavformat guesses it from the file
    // name.
    const char* formatName = FOptions.format.empty() ? nullptr : FOptions.format.c_str();
    const AVOutputFormat* format = formatName ? FindOutputFormat(formatName) : nullptr;
    int ret = avformat_alloc_output_context2(&oc, format, formatName, AFileName.c_str());
    if (ret < 0 || !oc) {
        FLastErrMsg = ErrorText(AFileName, ret < 0 ? ret : AVERROR(EINVAL));
        return -1;
    }
    oc->interrupt_callback = { WriteInterruptCallback, this };
    // FOutputDuration keeps the longest duration asked for over all outputs.
    if (FOptions.recording_time != INT64_MAX && FOutputDuration < FOptions.recording_time)
        FOutputDuration = FOptions.recording_time;

    // Until the output is recorded a failure takes back what was added for it.
    size_t streamsBefore = FOutputStreams.size();
    int fileIndex = OutputCount();
    // The record is built locally and stored only after every step has succeeded, so a failure
    // leaves FOutputFiles unchanged.
    TOutputFile of;
    of.ctx = oc;
    of.target = AFileName;
    of.ost_index = static_cast<int>(streamsBefore);
    of.recording_time = FOptions.recording_time;
    of.start_time = FOptions.start_time;
    of.limit_filesize = FOptions.limit_filesize;
    of.opts = FFFOptions.FormatOptions();
    try {
        // The file is opened last, after streams, attachments, chapters and metadata are set up,
        // so a setup failure never creates a file.
        OpenOutputStreams(fileIndex, oc, !joining);
        AddAttachments(fileIndex, oc);
        CopyChapters(oc, of, joining);
        CopyMetadata(oc, fileIndex, FOptions.recording_time);
        ret = OpenOutputTarget(of, oc);
    } catch (const FFmpegException& e) {
        FLastErrMsg = e.what();
        ret = -1;
    }
    // On failure the appended stream records are dropped, any temporary target is discarded, an
    // opened I/O context is closed, and the muxer context is freed.
    if (ret < 0) {
        FOutputStreams.resize(streamsBefore);
        DiscardOutputTarget(of.written);
        if (oc->pb && !(oc->oformat->flags & AVFMT_NOFILE))
            avio_closep(&oc->pb);
        avformat_free_context(oc);
        return -1;
    }
    // Seconds become microseconds: a preload of 0.5 becomes "500000", and a max delay of 0.7
    // becomes 700000.
    if (FOptions.mux_preload != 0)
        of.opts.Set("preload", std::to_string(llround(FOptions.mux_preload * AV_TIME_BASE)));
    oc->max_delay = static_cast<int>(llround(FOptions.mux_max_delay * AV_TIME_BASE));
    if (FSettings.Floop_output >= 0) {
        GetLogger().Log(this, llWarning, "-loop_output is deprecated, use -loop");
        of.opts.Set("loop", std::to_string(FSettings.Floop_output));
    }
    FOutputFiles.push_back(std::move(of));

    // When joining, the options are not reset and FJoinMode refuses any later output; otherwise
    // the options are cleared for the next output.
    if (joining)
        FJoinMode = true;
    else
        ResetOptions(false);
    return fileIndex;
}

int TCustomFFmpeg::OpenOutputTarget(TOutputFile& AOf, AVFormatContext* AOc)
{
    // Muxers that need a frame number require a number pattern in the target name, or the open
    // fails with EINVAL.
    if (AOc->oformat->flags & AVFMT_NEEDNUMBER && !av_filename_number_test(AOf.target.c_str())) {
        FLastErrMsg = ErrorText(AOf.target, AVERROR(EINVAL));
        return -1;
    }
    // Muxers flagged AVFMT_NOFILE do their own I/O, so no file is opened for them.
    if (AOc->oformat->flags & AVFMT_NOFILE)
        return 0;
    // CreateOutputTarget may choose a temporary file. avio_open2 opens WrittenName, so the muxer
    // writes there and the target stays untouched; the interrupt callback lets the open be
    // aborted.
    int ret = CreateOutputTarget(AOf.target, AOf.written);
    if (ret >= 0) {
        FLastWrite = Now();
        ret = avio_open2(&AOc->pb, AOf.WrittenName().c_str(), AVIO_FLAG_WRITE,
            &AOc->interrupt_callback, AOf.opts.receive());
    }
    if (ret < 0) {
        FLastErrMsg = ErrorText(AOf.target, ret);
        return -1;
    }
    return 0;
}
