/*
 * Checks the event ring that carries position and state entries out of the player. Posting an
 * entry of the same kind as the newest queued one replaces it, other entries queue in order, and
 * the ring keeps at most nine. Its signal stays set exactly while entries wait. Each case posts a
 * list, drains the ring with Take until a pekNone entry comes back, and compares what came out.
 */
#include "player/PlayEvent.h"
#include "player/PlayerTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RingCase {
    const char* name;
    std::vector<TPlayEventEntry> posted;
    std::vector<TPlayEventEntry> taken;
};

// Builds count entries valued first upward, with odd values posted as state and even ones as
// position, so no two neighbours share a kind and none replace each other. For example,
// alternating(12, 0) posts 0 to 11, and a ring of nine keeps 3 to 11, which is alternating(9, 3).
std::vector<TPlayEventEntry> alternating(int count, int64_t first)
{
    std::vector<TPlayEventEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({ (first + i) % 2 ? pekState : pekPosition, first + i });
    return entries;
}

TEST(PlayEventTest, RingKeepsTheNewestOfEachRunAndAtMostNineEntries)
{
    const std::vector<RingCase> cases {
        { "a newer position replaces the queued one", { { pekPosition, 1 }, { pekPosition, 2 } },
            { { pekPosition, 2 } } },
        { "other kinds queue in order",
            { { pekPosition, 1 }, { pekState, psPause }, { pekPosition, 3 } },
            { { pekPosition, 1 }, { pekState, psPause }, { pekPosition, 3 } } },
        { "only the newest entry is replaced",
            { { pekState, psPlay }, { pekPosition, 1 }, { pekState, psPause },
                { pekState, psResume } },
            { { pekState, psPlay }, { pekPosition, 1 }, { pekState, psResume } } },
        { "a full ring drops its oldest entries", alternating(12, 0), alternating(9, 3) },
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPlayEvent ring;
        for (const TPlayEventEntry& entry : c.posted)
            ring.Post(entry.Kind, entry.Value);
        std::vector<TPlayEventEntry> taken;
        for (TPlayEventEntry entry = ring.Take(); entry.Kind != pekNone; entry = ring.Take())
            taken.push_back(entry);
        EXPECT_EQ(taken, c.taken);
        EXPECT_FALSE(ring.Event().IsSet()) << "an empty ring has nothing to signal";
    }
}

TEST(PlayEventTest, EventStaysSetWhileEntriesWait)
{
    TPlayEvent ring;
    ring.Post(pekPosition, 1);
    ring.Post(pekState, psEnd);
    EXPECT_TRUE(ring.Event().IsSet());
    EXPECT_EQ(ring.Take().Kind, pekPosition);
    EXPECT_TRUE(ring.Event().IsSet());
    EXPECT_EQ(ring.Take().Kind, pekState);
    EXPECT_FALSE(ring.Event().IsSet());
    // Taken entries are gone: the next one of the same kind is new, not a replacement.
    ring.Post(pekState, psStop);
    EXPECT_EQ(ring.Take().Value, psStop);
}

} // namespace
