// quaverly-cli probe FILE...: what the decoder finds in each file.

#include "cli/ClockText.h"
#include "cli/Commands.h"

#include "app/LocalFileName.h"
#include "app/SheetItems.h"
#include "app/SheetText.h"
#include "media/FFDecoder.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/avutil.h>
}

#include <cstdio>
#include <cstring>

namespace {

void printUsage(std::FILE* out)
{
    std::fprintf(out,
        "Usage: quaverly-cli probe [--encoding ENC] FILE...\n"
        "\n"
        "Prints for each file its format, duration, bit rate, tags and one line per\n"
        "stream; for a CUE sheet (.cue), one line per track with its start, length,\n"
        "performer, title and audio file, the sheet read in the character encoding\n"
        "found in its text or in ENC (WINDOWS-1251, SHIFT_JIS, GB18030...). Exit status 0 when "
        "every file opened, 1 when one did not "
        "(its error\n"
        "goes to standard error and the other files are still probed), 2 for a usage\n"
        "error.\n");
}

// A bit rate of zero or below prints as "unknown"; 320000 prints as "320000 b/s".
std::string bitRateText(int64_t bitRate)
{
    return bitRate > 0 ? std::to_string(bitRate) + " b/s" : "unknown";
}

// Prints one line for a stream. The kind is chosen by testing audio, then video, then subtitle,
// and the first match wins. A stream that is none of these prints "other".
void printStream(TFFDecoder& decoder, int index)
{
    std::printf("  Stream #%d: ", index);
    if (decoder.IsAudioStream(index)) {
        const TAudioStreamInfo info = decoder.GetAudioStreamInfo(index);
        std::printf("audio, %s, %d Hz, %d channels, %s\n", info.CodecName.c_str(), info.SampleRate,
            info.Channels, bitRateText(info.BitRate).c_str());
    } else if (decoder.IsVideoStream(index)) {
        const TVideoStreamInfo info = decoder.GetVideoStreamInfo(index);
        std::printf("video, %s, %dx%d, %s\n", info.CodecName.c_str(), info.Width, info.Height,
            bitRateText(info.BitRate).c_str());
    } else if (decoder.IsSubtitleStream(index)) {
        std::printf("subtitle, %s\n", decoder.GetSubtitleStreamInfo(index).CodecName.c_str());
    } else {
        std::printf("other\n");
    }
}

// One line per track: number, start, length and title.
bool probeSheet(const std::string& file, const QByteArray& encoding)
{
    // The sheet's path is rebuilt from the argument's raw bytes and made absolute. ProbeMediaFile
    // is passed as the function that probes the audio files the sheet names, and the encoding is
    // passed on unchanged; it is empty when no --encoding was given.
    const std::vector<TProbedFile> tracks
        = ProbeCueSheet(AbsoluteFileName(FileNameFromBytes(QByteArray::fromStdString(file))),
            ProbeMediaFile, encoding);
    // Only the first entry's Loaded flag is checked. When it is false, its ErrorText goes to
    // standard error and nothing of the sheet is printed to standard output.
    if (!tracks.front().Loaded) {
        std::fprintf(stderr, "quaverly-cli: %s\n", qPrintable(tracks.front().ErrorText));
        return false;
    }
    std::printf("File: %s\n", file.c_str());
    for (const TProbedFile& track : tracks) {
        const TAudioFile& item = track.Item;
        // A negative TrimmedLength prints as "unknown" instead of a clock time.
        const std::string length
            = item.TrimmedLength >= 0 ? clockText(item.TrimmedLength) : "unknown";
        // Only the file name of the track's audio source is printed, without its directory.
        std::printf("  Track %s: start %s, length %s, %s: %s (%s)\n", qPrintable(item.Track),
            clockText(item.TimeStart).c_str(), length.c_str(), qPrintable(item.Artist),
            qPrintable(item.Title), qPrintable(QFileInfo(item.Source).fileName()));
    }
    return true;
}

bool probeFile(TFFDecoder& decoder, const std::string& file, const QByteArray& encoding)
{
    // A CUE sheet is recognised by its file name before the decoder is touched, so a sheet never
    // reaches LoadFile.
    if (IsCueSheet(FileNameFromBytes(QByteArray::fromStdString(file))))
        return probeSheet(file, encoding);
    // A file that fails to load prints the decoder's last error and returns false. runProbe keeps
    // going with the next file.
    if (!decoder.LoadFile(file)) {
        std::fprintf(stderr, "quaverly-cli: %s\n", decoder.LastErrMsg().c_str());
        return false;
    }
    const TFileStreamInfo info = decoder.FileStreamInfo();
    std::printf("File: %s\n", file.c_str());
    std::printf(
        "  Format: %s (%s)\n", decoder.FormatName().c_str(), decoder.FormatLongName().c_str());
    // A negative duration means unknown. Otherwise the same value is printed twice: as raw
    // microseconds and through clockText.
    if (info.Duration >= 0)
        std::printf("  Duration: %lld us (%s)\n", static_cast<long long>(info.Duration),
            clockText(info.Duration).c_str());
    else
        std::printf("  Duration: unknown\n");
    std::printf("  Bit rate: %s\n", bitRateText(info.BitRate).c_str());
    const TMetadataList tags = decoder.FileMetadata();
    if (!tags.empty()) {
        std::printf("  Tags:\n");
        for (const auto& [key, value] : tags)
            std::printf("    %s: %s\n", key.c_str(), value.c_str());
    }
    for (int i = 0; i < decoder.StreamCount(); ++i)
        printStream(decoder, i);
    // The file is closed so that the one shared decoder can load the next argument.
    decoder.CloseFile();
    return true;
}

} // namespace

// Parses the probe arguments, checks the encoding, loads the media libraries once, and probes each
// file with a single decoder. It returns 0 when every file opened, 1 when one did not or the
// libraries failed to load, and 2 for a usage error.
int runProbe(const CommandArgs& args)
{
    CommandArgs files;
    QByteArray encoding;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (!optionsEnded && word == "--") {
            // "--" ends the options: every word after it is a file.
            optionsEnded = true;
        } else if (!optionsEnded && (word == "--help" || word == "-h")) {
            printUsage(stdout);
            return 0;
        } else if (!optionsEnded && word == "--encoding" && i + 1 < args.size()) {
            encoding = QByteArray::fromStdString(args[++i]);
        } else {
            files.push_back(word);
        }
    }
    if (files.empty()) {
        printUsage(stderr);
        return 2;
    }
    // The encoding is checked before the libraries are loaded, so an unknown ENC exits with 2
    // without probing anything.
    if (!encoding.isEmpty() && !IsKnownEncoding(encoding)) {
        std::fprintf(stderr, "quaverly-cli probe: unknown encoding %s\n", encoding.constData());
        return 2;
    }
    TFFDecoder decoder;
    if (!decoder.LoadAVLib({})) {
        std::fprintf(stderr, "quaverly-cli: %s\n", decoder.LastErrMsg().c_str());
        return 1;
    }
    bool allOpened = true;
    for (const std::string& file : files)
        allOpened = probeFile(decoder, file, encoding) && allOpened;
    return allOpened ? 0 : 1;
}
