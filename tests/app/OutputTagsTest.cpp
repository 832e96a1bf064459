/*
 * Tests that WriteOutputTags puts an item's title and artist into a converted file, and that a
 * save that fails logs one warning naming the file. The fixture points the global logger's
 * callback at itself, with delivery on the logging thread, and keeps only the warning lines under
 * a mutex. A TTagEditor reads the tags back from the written file. The failure case writes the
 * file on a small scratch mount and makes that mount read-only, which needs root; without root the
 * test is skipped.
 */
#include "app/OutputTags.h"
#include "media/FFLogger.h"
#include "media/TagEditor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using testsupport::ScratchMount;
using testsupport::TempDir;

namespace {

class OutputTagsTest : public testing::Test {
protected:
    OutputTagsTest()
    {
        // Log events run on the thread that logs rather than being handed to a main-thread event
        // loop, which these tests never run.
        GetLogger().SetTriggerEventInMainThread(false);
        GetLogger().SetOnLog(
            [this](const void*, uint32_t, TLogLevel ALevel, const std::string& AText) {
                const std::lock_guard lock(FMutex);
                // Only warnings are kept, so other log lines cannot break the empty and
                // one-warning checks.
                if (ALevel == llWarning)
                    FWarnings.push_back(AText);
            });
        Item.Title = QStringLiteral("Title");
        Item.Artist = QStringLiteral("Artist");
    }
    // The callback is cleared when the fixture is destroyed, so the global logger is never left
    // calling into a fixture that no longer exists.
    ~OutputTagsTest() override { GetLogger().SetOnLog(nullptr); }

    std::vector<std::string> Warnings()
    {
        const std::lock_guard lock(FMutex);
        // Returns a copy taken under the lock, so the caller can read it while logging goes on.
        return FWarnings;
    }

    TempDir Dir;
    TAudioFile Item;

private:
    std::mutex FMutex;
    std::vector<std::string> FWarnings;
};

TEST_F(OutputTagsTest, AConvertedFileTakesTheItemsTagsWithoutAWarning)
{
    testsupport::makeTone(Dir / "out.mp3", 0.3);
    const std::string out = (Dir / "out.mp3").string();
    WriteOutputTags(QString::fromStdString(out), Item);
    TTagEditor editor;
    editor.SetFileName(out);
    EXPECT_EQ(editor.Title(), "Title");
    EXPECT_EQ(editor.Artist(), "Artist");
    EXPECT_TRUE(Warnings().empty());
}

// A file the conversion wrote but that cannot be changed afterwards keeps its tags,
// and the log says which file went untagged and why.
TEST_F(OutputTagsTest, AFileThatCannotBeTaggedIsLogged)
{
    // A 1 MB scratch file system; mounted() is false when it could not be mounted.
    ScratchMount disk(Dir / "disk", "size=1m");
    if (!disk.mounted())
        GTEST_SKIP() << "needs root to mount a read-only file system";
    testsupport::makeTone(Dir / "disk" / "out.mp3", 0.3);
    // The tone is written while the mount is still writable, and only afterwards is the mount made
    // read-only, so only saving the tags can fail.
    ASSERT_TRUE(disk.makeReadOnly());
    const std::string out = (Dir / "disk" / "out.mp3").string();
    WriteOutputTags(QString::fromStdString(out), Item);
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(out), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("Failed to save tags"), std::string::npos) << warnings[0];
}

} // namespace
