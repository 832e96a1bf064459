#include "media/SerialWorker.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

// Tasks run in the order given, off the poster's thread; Finish makes what they wrote
// visible, and the end runs what still waits.
TEST(SerialWorker, RunsTasksInOrderAndFinishesThem)
{
    std::vector<int> ran;
    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 0);
    {
        TSerialWorker worker(4);
        for (int i = 0; i < 100; ++i)
            worker.Post([&ran, i] { ran.push_back(i); });
        worker.Finish();
        EXPECT_EQ(ran, std::vector<int>(expected.begin(), expected.begin() + 100));
        for (int i = 100; i < 200; ++i)
            worker.Post([&ran, i] { ran.push_back(i); });
    }
    EXPECT_EQ(ran, expected);
}

// Fewer tasks than wake the thread still run when asked for, by Finish or by the end,
// and a task that posts nothing more is never left waiting behind a sleeping thread.
TEST(SerialWorker, AFewTasksRunWhenFinishOrTheEndAsks)
{
    std::vector<int> ran;
    {
        TSerialWorker worker(16);
        worker.Post([&ran] { ran.push_back(1); });
        worker.Finish();
        EXPECT_EQ(ran, std::vector<int> { 1 });
        worker.Finish();
        worker.Post([&ran] { ran.push_back(2); });
    }
    EXPECT_EQ(ran, (std::vector<int> { 1, 2 }));
}
