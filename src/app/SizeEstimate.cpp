/*
 * Converts length and bit rate to megabytes: 128000 bps for 60 s gives 128 × 0.125 × 60 / 1024 =
 * 0.9375.
 */
#include "app/SizeEstimate.h"

std::optional<double> EstimateSizeMB(int64_t trimmedLength, const QString& audioBitRate)
{
    bool isNumber = false;
    const qlonglong bitrate = audioBitRate.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return std::nullopt;
    const int64_t seconds = trimmedLength > 0 ? trimmedLength / 1000000 : 0;
    return static_cast<double>(bitrate) / 1000.0 * 0.125 * static_cast<double>(seconds) / 1024.0;
}
