/*
 * Runs a conversion job into tiny file systems mounted for the test to check how write failures
 * surface. A full disk must fail the job, report the system's error text, and leave the earlier
 * out.wav untouched with no other file beside it. A read-only folder must be reported with its
 * path before anything is built. Both tests skip when the mount cannot be made.
 */
#include "JobRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::ScratchMount;
using testsupport::TempDir;

namespace {

TEST(WriteFailureTest, FullDiskFailsAndLeavesNothingBehind)
{
    TempDir dir;
    testsupport::makeTone(dir / "in.wav", 5.0);
    ScratchMount disk(dir / "disk", "size=256k");
    if (!disk.mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    testsupport::writeFile(dir / "disk" / "out.wav", "earlier");
    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "disk" / "out.wav");
    EXPECT_FALSE(r.finished);
    EXPECT_NE(r.error.find("No space left on device"), std::string::npos) << r.error;
    EXPECT_EQ(testsupport::readFile(dir / "disk" / "out.wav"), "earlier");
    // Exactly one entry in the mount: the old out.wav and no leftover partial file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "disk"), fs::directory_iterator()), 1);
}

TEST(WriteFailureTest, ReadOnlyFolderIsReportedBeforeConverting)
{
    TempDir dir;
    testsupport::makeTone(dir / "in.wav", 1.0);
    ScratchMount disk(dir / "ro", "ro,size=64k");
    if (!disk.mounted())
        GTEST_SKIP() << "needs root to mount a read-only file system";
    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "ro" / "out.mp3");
    EXPECT_FALSE(r.built);
    EXPECT_EQ(r.error, (dir / "ro" / "out.mp3").string() + ": Read-only file system");
}

} // namespace
