#include "media/FormatLookup.h"

#include "media/FFLoader.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// A load of a library already loaded only says so, and the second look also finds
// a device that another thread's load registered since the first.
template <typename TFind> auto FindWithDevices(const std::string& AName, TFind AFind)
{
    auto format = AFind(AName.c_str());
    if (!format && FFLoader().Load(avDevice))
        format = AFind(AName.c_str());
    return format;
}

} // namespace

const AVInputFormat* FindInputFormat(const std::string& AName)
{
    return FindWithDevices(AName, av_find_input_format);
}

const AVOutputFormat* FindOutputFormat(const std::string& AName)
{
    return FindWithDevices(AName,
        [](const char* AShortName) { return av_guess_format(AShortName, nullptr, nullptr); });
}
