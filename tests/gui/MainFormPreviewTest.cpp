#include "gui/MainForm.h"

#include "PlayerFixtures.h"

#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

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
    EXPECT_TRUE(waitForState(psPause));
    EXPECT_FALSE(form.PlayButton->isChecked());
    // Reports sent before the pause may still arrive.
    QTest::qWait(100);
    const int paused = form.VideoTrackBar->value();
    QTest::qWait(300);
    EXPECT_EQ(form.VideoTrackBar->value(), paused);
    form.PlayButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.VideoTrackBar->value() > paused; }, 5000))
        << form.FFPlayer.PlayState() << " value " << form.VideoTrackBar->value() << " paused "
        << paused << " " << form.lblPlayTime->text().toStdString();
    form.StopButton->click();
    EXPECT_EQ(form.FFPlayer.PlayState(), psStop);
    EXPECT_EQ(form.VideoTrackBar->value(), 1000);
    EXPECT_EQ(form.lblPlayTime->text(), QStringLiteral("00:00:03 / 00:00:03"));
    qputenv("SDL_DISKAUDIODELAY", delay);
}
