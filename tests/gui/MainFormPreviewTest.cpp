#include "gui/MainForm.h"

#include "PlayerFixtures.h"

#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using playerfixtures::q;
using testsupport::TempDir;

namespace {

// The main window with one listed three-second file, played through SDL's disk driver.
class MainFormPreviewTest : public testing::Test {
protected:
    MainFormPreviewTest()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, q(home.config()));
        playerfixtures::playIntoFile(dir / "played.raw");
    }

    void listFile() { playerfixtures::listFile(form, q(playerfixtures::quietLoudQuiet(dir))); }

    bool waitForState(TPlayState AState)
    {
        return QTest::qWaitFor([&] { return form.FFPlayer.PlayState() == AState; }, 10000);
    }

    // The player's notification of AState has reached the window.
    bool waitForWindowState(TPlayState AState)
    {
        return QTest::qWaitFor([&] { return form.LastPlayerState() == AState; }, 10000);
    }

    testsupport::ScratchHome home;
    TempDir dir;
    TMainForm form;
};

} // namespace

TEST_F(MainFormPreviewTest, PlayWithoutASelectedFileDoesNothing)
{
    form.PlayButton->click();
    EXPECT_EQ(form.FFPlayer.PlayState(), psStop);
    EXPECT_TRUE(form.FFPlayer.FileName().empty());

    // A listed file that has gone away: no message either.
    listFile();
    form.State.AudioFiles[0].Source = q(dir / "gone.wav");
    form.PlayButton->click();
    EXPECT_TRUE(form.FFPlayer.FileName().empty());
}

TEST_F(MainFormPreviewTest, ButtonsStayUpWhenNothingPlays)
{
    form.PauseButton->click();
    EXPECT_FALSE(form.PauseButton->isChecked()) << "nothing to pause";

    const fs::path junk = dir / "junk.mp3";
    testsupport::writeFile(junk, "no sound here");
    playerfixtures::listFile(form, q(junk));
    playerfixtures::ErrorCatcher errors;
    form.PlayButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !errors.Texts.isEmpty(); }, 5000));
    EXPECT_FALSE(form.PlayButton->isChecked()) << "the file did not open";
}

TEST_F(MainFormPreviewTest, TheEndOfTheFileLeavesTheBarFullAndTheLengthOnBothSides)
{
    listFile();
    form.PlayButton->click();
    EXPECT_TRUE(form.PlayButton->isChecked());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.lblPlayTime->text() != QStringLiteral("00:00:00 / 00:00:00"); }, 10000));
    ASSERT_TRUE(waitForState(psStop));
    EXPECT_EQ(form.VideoTrackBar->value(), 1000);
    EXPECT_EQ(form.lblPlayTime->text(), QStringLiteral("00:00:03 / 00:00:03"));
    EXPECT_FALSE(form.PlayButton->isChecked());
}

TEST_F(MainFormPreviewTest, PauseResumesWithPlayAndStopEndsThePreview)
{
    const QByteArray delay = qgetenv("SDL_DISKAUDIODELAY");
    qunsetenv("SDL_DISKAUDIODELAY");
    listFile();
    form.PlayButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.VideoTrackBar->value() > 0; }, 5000));
    form.PauseButton->click();
    EXPECT_FALSE(form.PlayButton->isChecked());
    // The pause reaches the window after every position reported before it.
    ASSERT_TRUE(waitForWindowState(psPause));
    const int paused = form.VideoTrackBar->value();
    // What the sound device already held still plays (two buffers, about 46 ms or
    // 15 steps of the bar); nothing after it. Half a second of playback would be 166.
    constexpr int DeviceTail = 33;
    const auto captured
        = [&] { return fs::exists(dir / "played.raw") ? fs::file_size(dir / "played.raw") : 0; };
    const auto atPause = captured();
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured() >= atPause + 44100 * 4 / 2; }, 5000))
        << "the device plays half a second of silence";
    EXPECT_LE(form.VideoTrackBar->value(), paused + DeviceTail);
    const int stopped = form.VideoTrackBar->value();

    // Play goes on from there rather than from the start.
    form.PlayButton->click();
    ASSERT_TRUE(waitForWindowState(psResume));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.VideoTrackBar->value() > stopped; }, 5000));
    // Pause twice: paused, then playing again, and the buttons say so.
    form.PauseButton->click();
    EXPECT_TRUE(form.PauseButton->isChecked());
    form.PauseButton->click();
    EXPECT_FALSE(form.PauseButton->isChecked());
    EXPECT_TRUE(form.PlayButton->isChecked());
    form.StopButton->click();
    EXPECT_EQ(form.FFPlayer.PlayState(), psStop);
    EXPECT_EQ(form.VideoTrackBar->value(), 1000);
    EXPECT_EQ(form.lblPlayTime->text(), QStringLiteral("00:00:03 / 00:00:03"));
    qputenv("SDL_DISKAUDIODELAY", delay);
}
