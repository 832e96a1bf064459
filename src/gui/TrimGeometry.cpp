#include "gui/TrimGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// A typed time far beyond the duration puts its handle off the track; its value is
// kept within a range where pixel arithmetic cannot overflow.
constexpr int64_t FarEdge = 1 << 20;

} // namespace

int TimeToHandleEdge(int64_t ATime, int64_t ADuration, int AMax, int AWidth)
{
    if (ADuration <= 0)
        return TrimHandleOrigin;
    const int64_t value = std::clamp(ATime * AMax / ADuration, -FarEdge, FarEdge);
    return static_cast<int>(value * AWidth / 1000 + TrimHandleOrigin);
}

int ValueToHandleEdge(int AValue, int AWidth)
{
    return AWidth * AValue / 1000 + TrimHandleOrigin;
}

int64_t HandleEdgeToTime(int AEdge, int64_t ADuration, int AMax, int AWidth)
{
    if (AWidth <= 0 || AMax <= 0)
        return 0;
    const auto perMille = std::llround((AEdge - TrimHandleOrigin) * 1000.0 / AWidth);
    return ADuration * perMille / AMax;
}

TTrimLine TrimLineBetween(int ALeftEdge, int ARightEdge, int AHandleWidth)
{
    const int left = ALeftEdge + AHandleWidth / 2 + 6;
    return { left, ARightEdge + AHandleWidth / 2 - left - 6 };
}

bool LeftHandleMayMoveTo(int AEdge, int ARightEdge, int AWidth)
{
    return AEdge < ARightEdge && AEdge > TrimHandleOrigin && AEdge < AWidth + TrimHandleOrigin;
}

bool RightHandleMayMoveTo(int AEdge, int ALeftEdge, int AWidth)
{
    return AEdge > ALeftEdge && AEdge > TrimHandleOrigin && AEdge < AWidth + TrimHandleOrigin;
}
