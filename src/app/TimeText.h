#pragma once
// Times as the user sees them.

#include <QString>

#include <cstdint>
#include <optional>

// "hh:mm:ss" of a time in microseconds; hours are not wrapped at 24.
QString FormatTime(int64_t microseconds);

// The time a user typed as "h:mm:ss", with optional milliseconds after a point or a
// comma, in microseconds. Hours may be 24 and more (a length, not a time of day);
// minutes and seconds stay below 60. Blanks of an edit mask are ignored. Nothing when
// the text is not such a time.
std::optional<int64_t> TypedTimeToMicroseconds(const QString& AText);
