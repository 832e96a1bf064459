#pragma once
// The estimated output size of a media item.

#include <QString>

#include <cstdint>
#include <optional>

// Megabytes (of 1024 kilobytes of 1000 bytes) that `trimmedLength` microseconds take
// at `audioBitRate` bits per second; whole seconds count and an unknown (negative)
// length counts as none. Nothing when the bit rate is not a decimal integer.
std::optional<double> EstimateSizeMB(int64_t trimmedLength, const QString& audioBitRate);
