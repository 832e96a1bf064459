#pragma once
// hh:mm:ss.mmm of a time in microseconds, as the command line prints lengths and
// positions.

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string clockText(int64_t micros)
{
    const int64_t ms = micros / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld",
        static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
        static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}
