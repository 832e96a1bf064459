/*
 * Resets the per-file option context and picks per-stream option values; MatchCodecTag turns the
 * chosen -tag text into a number or a fourcc.
 */
#include "media/OptionsContext.h"

#include "media/ErrorText.h"
#include "media/FFmpegException.h"
#include "media/StreamSpecifier.h"

#include <cstdlib>

void TOptionsContext::Reset(bool afterInput)
{
    const int64_t duration = recording_time;
    *this = TOptionsContext();
    if (afterInput)
        recording_time = duration;
}

uint32_t MatchCodecTag(const TSpecList& list, const AVFormatContext* file, const AVStream* stream)
{
    std::string text = MatchPerStream<std::string>(list, file, stream, "");
    if (text.empty())
        return 0;
    char* end = nullptr;
    // With base 0, strtoul also reads 0x hexadecimal and leading-0 octal. If any character is left
    // over, the text is taken as a fourcc: "mp4" is padded with a zero byte, "avc1x" is cut to
    // "avc1".
    unsigned long number = std::strtoul(text.c_str(), &end, 0);
    if (*end == '\0')
        return static_cast<uint32_t>(number);
    text.resize(4, '\0');
    return MKTAG(text[0], text[1], text[2], text[3]);
}

const TSpecifierOpt* MatchPerStreamOpt(
    const TSpecList& list, const AVFormatContext* file, const AVStream* stream)
{
    const TSpecifierOpt* result = nullptr;
    for (const TSpecifierOpt& option : list) {
        int match = CheckStreamSpecifier(file, stream, option.specifier);
        if (match < 0)
            throw FFmpegException(ErrorText("check_stream_specifier", match));
        if (match > 0)
            result = &option;
    }
    return result;
}
