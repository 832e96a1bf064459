#include "gui/ClipForm.h"

#include "PlayerFixtures.h"
#include "WhenShown.h"
#include "app/EventsLog.h"
#include "gui/TrimGeometry.h"
#include "gui/WaveformView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using playerfixtures::q;
using testsupport::TempDir;

namespace {

constexpr int64_t Second = 1'000'000;
constexpr int W = 463;

// The trim window over a three-second file, its playback captured by SDL's disk driver.
class ClipFormTest : public testing::Test {
protected:
    ClipFormTest()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, q(home.config()));
        playerfixtures::playIntoFile(dir / "played.raw");
        item.Source = q(playerfixtures::quietLoudQuiet(dir));
        item.TimeStart = Second;
        item.TimeEnd = 2 * Second;
        item.TrimmedLength = Second;
    }

    // Shows the window for the item, runs ASteps in it, then closes it with AClose.
    int edit(const std::function<void()>& ASteps, QPushButton* AClose)
    {
        whenShown(form, [&] {
            ASteps();
            AClose->click();
        });
        return form.Edit(item);
    }

    int leftEdge() const { return form.imgTrimLeft->x(); }
    int rightEdge() const { return form.imgTrimRight->x(); }

    testsupport::ScratchHome home;
    TempDir dir;
    TAudioFile item;
    TClipForm form;
};

} // namespace

TEST_F(ClipFormTest, OpeningPlaysTheItemAndShowsItsStoredRange)
{
    edit(
        [&] {
            EXPECT_EQ(form.Duration(), 3 * Second);
            EXPECT_EQ(leftEdge(), TimeToHandleEdge(Second, 3 * Second, 1000, W));
            EXPECT_EQ(rightEdge(), TimeToHandleEdge(2 * Second, 3 * Second, 1000, W));
            EXPECT_EQ(form.TimeStart->text(), QStringLiteral("00:00:01"));
            EXPECT_EQ(form.TimeEnd->text(), QStringLiteral("00:00:02"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.CurrentPosition() > 0; }, 5000));
            // The waveform arrives while the window is in use.
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.Waveform->Message().isEmpty(); }, 5000));
            EXPECT_EQ(form.Waveform->RangeLeft(), leftEdge() + 6 - form.Waveform->x());
        },
        form.spSkinButton5);
    EXPECT_EQ(item.TimeStart, Second);
    EXPECT_EQ(item.TimeEnd, 2 * Second);
    EXPECT_EQ(form.FFPlayer2.PlayState(), psStop);

    // A stored range that is empty shows the handles side by side.
    item.TimeStart = item.TimeEnd = 1500000;
    edit([&] { EXPECT_EQ(rightEdge() - leftEdge(), TrimHandleSeparation); }, form.spSkinButton5);
}

TEST_F(ClipFormTest, SetStartAfterTheEndTakesThePositionForBoth)
{
    edit(
        [&] {
            // The disk driver plays faster than real time: the file soon ends.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return form.FFPlayer2.PlayState() == psStop; }, 10000));
            const int64_t position = form.CurrentPosition();
            ASSERT_GT(position, 2 * Second);
            form.spSkinButton1->click();
            EXPECT_EQ(form.TrimStart(), position);
            EXPECT_EQ(form.TrimEnd(), position);
            EXPECT_EQ(rightEdge() - leftEdge(), TrimHandleSeparation);
            EXPECT_EQ(form.TrimmedTimeLine->width(), 0);
        },
        form.spSkinButton4);
    EXPECT_EQ(item.TrimmedLength, 0);
}

TEST_F(ClipFormTest, TypedTimesMoveTheRangeAndTextThatIsNoTimeChangesNothing)
{
    edit(
        [&] {
            const int endBefore = rightEdge();
            form.TimeStart->setText(QStringLiteral("00:75:00"));
            form.spSkinSpeedButton1->click();
            EXPECT_EQ(form.TrimStart(), Second);
            EXPECT_EQ(leftEdge(), TimeToHandleEdge(Second, 3 * Second, 1000, W));
            EXPECT_TRUE(
                form.lblTimeMessage->text().contains(QStringLiteral("is not a valid time")));

            form.TimeStart->setText(QStringLiteral("00:00:00"));
            form.spSkinSpeedButton1->click();
            EXPECT_EQ(form.TrimStart(), 0);
            EXPECT_EQ(leftEdge(), TrimHandleOrigin);
            EXPECT_EQ(rightEdge(), endBefore);
            EXPECT_TRUE(form.lblTimeMessage->text().isEmpty());

            // Past the end and past a day: accepted, the handle beyond the track.
            form.TimeEnd->setText(QStringLiteral("30:00:00"));
            form.spSkinSpeedButton2->click();
            EXPECT_EQ(form.TrimEnd(), 30 * 3600 * Second);
            EXPECT_GT(rightEdge(), W + TrimHandleOrigin);

            // A start after the end pulls the end along.
            form.TimeEnd->setText(QStringLiteral("00:00:02"));
            form.spSkinSpeedButton2->click();
            form.TimeStart->setText(QStringLiteral("00:00:03"));
            form.TimeStart->setFocus();
            QTest::keyClick(form.TimeStart, Qt::Key_Return);
            EXPECT_EQ(form.TrimStart(), 3 * Second);
            EXPECT_EQ(form.TrimEnd(), 3 * Second);
            EXPECT_EQ(form.TimeEnd->text(), QStringLiteral("00:00:03"));
            EXPECT_EQ(rightEdge() - leftEdge(), TrimHandleSeparation);
        },
        form.spSkinButton5);
    EXPECT_EQ(item.TimeStart, Second);
    EXPECT_EQ(item.TimeEnd, 2 * Second);
}

TEST_F(ClipFormTest, ResetThenOkWritesTheWholeLengthAndLogsIt)
{
    const auto linesBefore = EventsLog().Lines().size();
    const int result = edit(
        [&] {
            form.spSkinButton6->click();
            EXPECT_EQ(form.TrimStart(), 0);
            EXPECT_EQ(form.TrimEnd(), 3 * Second);
            EXPECT_EQ(leftEdge(), TrimHandleOrigin);
            EXPECT_EQ(rightEdge(), W + TrimHandleOrigin);
            EXPECT_EQ(form.imgTrimLeft->y(), form.trackbar2->geometry().bottom() + 1);
            EXPECT_EQ(form.TimeEnd->text(), QStringLiteral("00:00:03"));
        },
        form.spSkinButton4);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(item.TimeStart, 0);
    EXPECT_EQ(item.TimeEnd, 3 * Second);
    EXPECT_EQ(item.TrimmedLength, 3 * Second);
    const QStringList lines = EventsLog().Lines().mid(static_cast<int>(linesBefore));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines[0].endsWith(QStringLiteral("File ") + item.Source + QStringLiteral(" is trimmed.")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("->")));
}

TEST_F(ClipFormTest, DraggedHandlesStayInsideAndSeekWhereTheyAreDropped)
{
    // In real time, so that the file still plays while the handle is dragged.
    const QByteArray delay = qgetenv("SDL_DISKAUDIODELAY");
    qunsetenv("SDL_DISKAUDIODELAY");
    edit(
        [&] {
            QLabel* left = form.imgTrimLeft;
            const QPoint grip(6, 6);
            QTest::mousePress(left, Qt::LeftButton, {}, grip);
            // Far past the start: refused; a drag reaches 11 at the least.
            QTest::mouseMove(left, grip - QPoint(leftEdge() - 11, 0));
            EXPECT_EQ(leftEdge(), 11);
            QTest::mouseMove(left, grip - QPoint(5, 0));
            EXPECT_EQ(leftEdge(), 11);
            // Onto the right handle: refused.
            QTest::mouseMove(left, grip + QPoint(rightEdge() - leftEdge(), 0));
            EXPECT_EQ(leftEdge(), 11);
            QTest::mouseRelease(left, Qt::LeftButton, {}, grip);
            EXPECT_EQ(form.TrimStart(), HandleEdgeToTime(11, 3 * Second, 1000, W));
            EXPECT_EQ(form.TimeStart->text(), QStringLiteral("00:00:00"));
            // Playback goes on from there.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return form.FFPlayer2.PlayState() != psPause; }, 5000));
        },
        form.spSkinButton4);
    qputenv("SDL_DISKAUDIODELAY", delay);
    EXPECT_EQ(item.TimeStart, 3 * Second * 2 / 1000);
}

TEST_F(ClipFormTest, PlayTrimmedAudioLoopsInsideTheRange)
{
    // In real time, so that the loop's jump back is as prompt as for a listener.
    const QByteArray delay = qgetenv("SDL_DISKAUDIODELAY");
    qunsetenv("SDL_DISKAUDIODELAY");
    edit(
        [&] {
            form.StopButton->click();
            fs::remove(dir / "played.raw");
            form.spSkinButton2->click();
            EXPECT_TRUE(form.spSkinButton2->isChecked());
            // Long enough to pass the range's end twice.
            QTest::qWait(2600);
            EXPECT_NE(form.FFPlayer2.PlayState(), psStop);
        },
        form.spSkinButton5);
    qputenv("SDL_DISKAUDIODELAY", delay);
    const std::vector<double> peaks = playerfixtures::capturedPeaks(dir / "played.raw");
    // From the first loud window on (the file starts at 0 until the first seek lands),
    // only a little of each jump back may stray outside the range.
    const auto first = std::find_if(peaks.begin(), peaks.end(), [](double p) { return p > 0.7; });
    ASSERT_NE(first, peaks.end());
    const auto quiet
        = std::count_if(first, peaks.end(), [](double p) { return p > 0.05 && p < 0.5; });
    const auto loud = std::count_if(first, peaks.end(), [](double p) { return p > 0.7; });
    EXPECT_GT(loud, 150) << "the loud second played more than once";
    EXPECT_LT(quiet * 5, loud) << quiet << " of " << peaks.size() << " windows outside the range";
}

TEST_F(ClipFormTest, AFileThatDoesNotOpenLeavesTypedTimes)
{
    const fs::path junk = dir / "junk.mp3";
    testsupport::writeFile(junk, "no sound here");
    item.Source = q(junk);
    playerfixtures::ErrorCatcher errors;
    edit(
        [&] {
            EXPECT_FALSE(form.imgTrimLeft->isVisible());
            EXPECT_FALSE(form.spSkinButton1->isEnabled());
            form.TimeEnd->setText(QStringLiteral("00:00:05"));
            form.spSkinSpeedButton2->click();
        },
        form.spSkinButton4);
    ASSERT_FALSE(errors.Texts.isEmpty());
    EXPECT_TRUE(errors.Texts.first().startsWith(QStringLiteral("Error open file: ")))
        << errors.Texts.first().toStdString();
    EXPECT_EQ(item.TimeEnd, 5 * Second);
    EXPECT_EQ(item.TrimmedLength, 4 * Second);
}

TEST_F(ClipFormTest, EveryControlIsNamedAndSpacePausesAndResumes)
{
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget)
            || qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget);
        if (control) {
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
        }
    }
    for (QWidget* widget : std::initializer_list<QWidget*> { form.imgTrimLeft, form.imgTrimRight,
             form.Waveform, form.panPreview, form.lblPlayTime })
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();

    // In real time, so that the file still plays while the keys are pressed.
    const QByteArray delay = qgetenv("SDL_DISKAUDIODELAY");
    qunsetenv("SDL_DISKAUDIODELAY");
    edit(
        [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.CurrentPosition() > 0; }, 5000));
            // The window's keys act once it is the active one.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(&form, Qt::Key_Space);
            EXPECT_TRUE(form.PauseButton->isChecked());
            EXPECT_EQ(form.FFPlayer2.PlayState(), psPause);
            QTest::keyClick(&form, Qt::Key_Space);
            EXPECT_TRUE(form.PlayButton->isChecked());
            EXPECT_EQ(form.FFPlayer2.PlayState(), psResume);
        },
        form.spSkinButton5);
    qputenv("SDL_DISKAUDIODELAY", delay);
}

TEST_F(ClipFormTest, HomeAndEndJumpToTheEndsOfTheRange)
{
    // In real time, so that the position moves only as fast as the sound is played.
    const QByteArray delay = qgetenv("SDL_DISKAUDIODELAY");
    qunsetenv("SDL_DISKAUDIODELAY");
    // The jump must land sooner than playing on from anywhere before the target (the
    // file's start or the range's other end, a second away) could have got there.
    auto jumpsTo = [&](Qt::Key AKey, int64_t ATarget) {
        const int within = 700;
        QTest::keyClick(&form, AKey);
        return QTest::qWaitFor(
            [&] {
                const int64_t at = form.CurrentPosition();
                return !form.FFPlayer2.Seeking() && at >= ATarget && at < ATarget + Second / 2;
            },
            within);
    };
    edit(
        [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.CurrentPosition() > 0; }, 5000));
            ASSERT_LT(form.CurrentPosition(), Second);
            EXPECT_TRUE(jumpsTo(Qt::Key_End, 2 * Second)) << form.CurrentPosition();
            EXPECT_TRUE(jumpsTo(Qt::Key_Home, Second)) << form.CurrentPosition();
        },
        form.spSkinButton5);
    qputenv("SDL_DISKAUDIODELAY", delay);
}
