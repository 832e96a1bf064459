#include "media/FormatLookup.h"

#include "media/FFLoader.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Whether this call made more formats known.
bool OpenDevices()
{
    return !FFLoader().Loaded(avDevice) && FFLoader().Load(avDevice);
}

template <typename TFind> auto FindWithDevices(const std::string& AName, TFind AFind)
{
    auto format = AFind(AName.c_str());
    if (!format && OpenDevices())
        format = AFind(AName.c_str());
    return format;
}

} // namespace

const AVInputFormat* FindInputFormat(const std::string& AName)
{
    return FindWithDevices(
        AName, [](const char* AShortName) { return av_find_input_format(AShortName); });
}

const AVOutputFormat* FindOutputFormat(const std::string& AName)
{
    return FindWithDevices(AName,
        [](const char* AShortName) { return av_guess_format(AShortName, nullptr, nullptr); });
}
