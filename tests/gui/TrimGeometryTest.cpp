#include "gui/TrimGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The trim window's track bar: 463 pixels wide, values 0 to 1000.
constexpr int W = 463;
constexpr int M = 1000;
constexpr int64_t Minute = 60'000'000;

} // namespace

TEST(TrimGeometry, TimesValuesAndEdgesMapAsTheTrackBarScales)
{
    struct TimeCase {
        int64_t time;
        int64_t duration;
        int edge;
    };
    const TimeCase times[] = {
        { 0, Minute, 10 }, { Minute, Minute, W + 10 },
        { Minute / 2, Minute, 241 }, // 500 × 463 div 1000 = 231
        { Minute - 1, Minute, 472 }, // value 999 → 462
        { 2 * Minute, Minute, 936 }, // typed beyond the end: off the track
        { Minute, 0, 10 }, // unknown length: no division by zero
        { int64_t(99) * 3600'000'000, 1'000'000, 485'500 }, // far off, but no overflow
    };
    for (const TimeCase& c : times)
        EXPECT_EQ(TimeToHandleEdge(c.time, c.duration, M, W), c.edge)
            << c.time << " of " << c.duration;

    const std::pair<int, int> values[]
        = { { 0, 10 }, { 1, 10 }, { 3, 11 }, { 500, 241 }, { 1000, W + 10 } };
    for (const auto& [value, edge] : values)
        EXPECT_EQ(ValueToHandleEdge(value, W), edge) << value;

    struct EdgeCase {
        int edge;
        int64_t time;
    };
    const EdgeCase edges[] = {
        { 10, 0 },
        { 11, Minute * 2 / 1000 }, // 1000 / 463 = 2.16 → 2 per mille
        { 12, Minute * 4 / 1000 }, // 4.32 → 4
        { 241, Minute * 499 / 1000 }, // 498.92 rounds up to 499
        { W + 9, Minute * 998 / 1000 }, // the right-most place a drag reaches
        { W + 10, Minute },
    };
    for (const EdgeCase& c : edges)
        EXPECT_EQ(HandleEdgeToTime(c.edge, Minute, M, W), c.time) << c.edge;
}

TEST(TrimGeometry, TheLineJoinsHandleCentresAndDragsStayInside)
{
    const TTrimLine full = TrimLineBetween(10, W + 10, 12);
    EXPECT_EQ(full.Left, 22);
    EXPECT_EQ(full.Width, W - 12);
    // Handles side by side, the separation apart: the line vanishes.
    EXPECT_LE(TrimLineBetween(100, 100 + TrimHandleSeparation, 12).Width, 0);

    struct DragCase {
        int edge;
        int other;
        bool left;
        bool right;
    };
    const DragCase drags[] = {
        { 11, 300, true, false }, // right handle may not pass the left one
        { 10, 300, false, false }, // the start position itself is refused
        { 300, 300, false, false }, // onto the other handle
        { W + 9, 5, false, true },
        { W + 10, 5, false, false },
        { 200, 100, false, true },
        { 100, 200, true, false },
    };
    for (const DragCase& c : drags) {
        EXPECT_EQ(LeftHandleMayMoveTo(c.edge, c.other, W), c.left)
            << c.edge << " against " << c.other;
        EXPECT_EQ(RightHandleMayMoveTo(c.edge, c.other, W), c.right)
            << c.edge << " against " << c.other;
    }
}
