#pragma once
// Where the trim window's handles stand. A handle's left edge is in the window's
// coordinates; the track bar's maximum value and its width in pixels set the scale.
// Times are microseconds; products and quotients are 64-bit and truncate.

#include <cstdint>

// The left edge of a handle at time 0 and at track-bar value 0.
constexpr int TrimHandleOrigin = 10;
// How far apart the handles stand when the range is empty.
constexpr int TrimHandleSeparation = 11;

int TimeToHandleEdge(int64_t ATime, int64_t ADuration, int AMax, int AWidth);
int ValueToHandleEdge(int AValue, int AWidth);
// Handles give multiples of a thousandth of the duration.
int64_t HandleEdgeToTime(int AEdge, int64_t ADuration, int AMax, int AWidth);

// The line from handle centre to handle centre.
struct TTrimLine {
    int Left;
    int Width;
};
TTrimLine TrimLineBetween(int ALeftEdge, int ARightEdge, int AHandleWidth);

// A dragged handle stays inside the track and on its own side of the other handle.
bool LeftHandleMayMoveTo(int AEdge, int ARightEdge, int AWidth);
bool RightHandleMayMoveTo(int AEdge, int ALeftEdge, int AWidth);
