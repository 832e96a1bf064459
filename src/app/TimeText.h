#pragma once
// Times as the user sees them.

#include <QString>

#include <cstdint>
#include <optional>

// "hh:mm:ss" of a time in microseconds; hours are not wrapped at 24.
QString FormatTime(int64_t microseconds);

// Microseconds of a typed time "h:mm[:ss[.zzz]]" (hours of any size, minutes and
// seconds below 60, milliseconds after "." or ","); nothing for any other text.
std::optional<int64_t> TimeToMicroseconds(const QString& text);

// The message that refuses a typed time.
QString InvalidTimeMessage(const QString& text);
