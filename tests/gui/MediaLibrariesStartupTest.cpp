/*
 * Checks that the media libraries load only once the main window is shown, and that a failed load
 * is reported to the window and the events log and tried again by PrepareMediaLibraries. The
 * fixture unloads every library before and after each test and drops any forced run-time version,
 * so no test inherits loaded libraries or a forced failure.
 */
#include "app/EventsLog.h"
#include "gui/MainForm.h"
#include "media/FFLoader.h"

#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

namespace {

// Each test starts with the libraries unloaded, as the program does.
class MediaLibrariesStartup : public ::testing::Test {
protected:
    MediaLibrariesStartup() { FFLoader().Unload(AllLibraries); }
    ~MediaLibrariesStartup() override
    {
        FFLoader().SetRunTimeVersionForTest(avFilter, std::nullopt);
        FFLoader().Unload(AllLibraries);
    }
};

} // namespace

// The libraries come once the window is on screen, not before it.
TEST_F(MediaLibrariesStartup, LoadsAllLibrariesWithoutAnErrorOnceTheWindowIsShown)
{
    // The log length is taken before the window exists, so a clean load can be shown to log
    // nothing.
    const qsizetype linesBefore = EventsLog().Lines().size();
    TMainForm form;
    EXPECT_FALSE(FFLoader().Loaded(AllLibraries));
    form.show();
    EXPECT_TRUE(QTest::qWaitFor([] { return FFLoader().Loaded(AllLibraries); }, 10000))
        << FFLoader().LastErrMsg();
    EXPECT_TRUE(form.PendingReports.empty());
    EXPECT_EQ(EventsLog().Lines().size(), linesBefore);
    EXPECT_EQ(form.State.ActionHistory.first(), "FFLOGGER HISTORY:");
}

TEST_F(MediaLibrariesStartup, FailureIsReportedLoggedAndTriedAgainWhenFilesAreListed)
{
    // Forcing run-time version 1 for avFilter makes the load fail.
    FFLoader().SetRunTimeVersionForTest(avFilter, 1);
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.PendingReports.empty(); }, 10000));
    ASSERT_EQ(form.PendingReports.size(), 1u);
    const QString text = form.PendingReports[0].first;
    EXPECT_TRUE(text.startsWith("Load library libavfilter.so.")) << text.toStdString();
    EXPECT_EQ(form.PendingReports[0].second, "CLM_FFAVLibLoad");
    const QString line = EventsLog().Lines().last();
    EXPECT_TRUE(line.endsWith("-> " + text)) << line.toStdString();
    EXPECT_TRUE(line.contains(':')) << line.toStdString(); // the time stamp

    // A retry that fails adds a second report with the same text under another key.
    EXPECT_FALSE(form.PrepareMediaLibraries());
    ASSERT_EQ(form.PendingReports.size(), 2u);
    EXPECT_EQ(form.PendingReports[1], std::make_pair(text, QString("CLM_FFLoadAVLib2")));

    // Once the forced version is dropped, the same call loads every library and returns true.
    FFLoader().SetRunTimeVersionForTest(avFilter, std::nullopt);
    EXPECT_TRUE(form.PrepareMediaLibraries());
    EXPECT_TRUE(FFLoader().Loaded(AllLibraries));
}
