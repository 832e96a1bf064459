#include "gui/ClipForm.h"

#include "PlayerFixtures.h"
#include "WhenShown.h"
#include "app/EventsLog.h"
#include "gui/TrimGeometry.h"
#include "gui/WaveformView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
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

TEST_F(ClipFormTest, SetStartAfterTheEndTakesThePositionForBothAndOkRefusesTheEmptyRange)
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
            EXPECT_EQ(rightEdge(), TimeToHandleEdge(position, 3 * Second, 1000, W));
            EXPECT_EQ(rightEdge() - leftEdge(), TrimHandleSeparation);
            EXPECT_EQ(form.TrimmedTimeLine->width(), 0);

            // Nothing kept: neither played in a loop nor stored.
            form.spSkinButton2->click();
            EXPECT_EQ(form.FFPlayer2.PlayState(), psStop);
            EXPECT_FALSE(form.spSkinButton2->isChecked());
            form.spSkinButton4->click();
            EXPECT_TRUE(form.isVisible());
            EXPECT_TRUE(form.lblTimeMessage->text().contains(QStringLiteral("empty")));
        },
        form.spSkinButton5);
    EXPECT_EQ(item.TimeStart, Second);
    EXPECT_EQ(item.TrimmedLength, Second);
}

// After Stop the track bar's knob stands at the far right; the handles follow the
// times taken, not the knob.
TEST_F(ClipFormTest, SetStartAndSetEndAfterStopPutTheHandlesAtTheirTimes)
{
    const QByteArray delay = qgetenv("SDL_DISKAUDIODELAY");
    qunsetenv("SDL_DISKAUDIODELAY");
    edit(
        [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.CurrentPosition() > Second / 2; }, 5000));
            form.StopButton->click();
            const int64_t position = form.CurrentPosition();
            ASSERT_LT(position, Second);
            form.spSkinButton1->click();
            EXPECT_EQ(leftEdge(), TimeToHandleEdge(position, 3 * Second, 1000, W));
            form.spSkinButton3->click();
            EXPECT_EQ(form.TrimEnd(), position);
            EXPECT_EQ(rightEdge() - leftEdge(), TrimHandleSeparation);
            EXPECT_LT(rightEdge(), W / 2) << "the right handle stands where the time is";
        },
        form.spSkinButton5);
    qputenv("SDL_DISKAUDIODELAY", delay);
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

            // Past the file's end: the end is taken, and the text says so.
            form.TimeEnd->setText(QStringLiteral("00:00:59"));
            form.spSkinSpeedButton2->click();
            EXPECT_EQ(form.TrimEnd(), 3 * Second);
            EXPECT_EQ(form.TimeEnd->text(), QStringLiteral("00:00:03"));
            EXPECT_EQ(rightEdge(), W + TrimHandleOrigin);
            EXPECT_TRUE(form.lblTimeMessage->text().contains(QStringLiteral("past the end")));

            // A start after the end pulls the end along.
            form.TimeEnd->setText(QStringLiteral("00:00:02"));
            form.spSkinSpeedButton2->click();
            form.TimeStart->setText(QStringLiteral("00:00:03"));
            form.TimeStart->setFocus();
            QTest::keyClick(form.TimeStart, Qt::Key_Return);
            EXPECT_TRUE(form.isVisible()) << "Return in an edit applies its time, not OK";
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
            EXPECT_EQ(form.imgTrimLeft->y(), form.trackbar2->geometry().bottom() + 5)
                << "the handles keep their row";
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

namespace {

// The stretches of sound in a capture, in frames: more than 512 silent frames part
// them (the sound device gets silence while a loop jumps back; the tone passes zero
// in single frames).
std::vector<long> soundRuns(const fs::path& ACapture)
{
    const std::string bytes = testsupport::readFile(ACapture);
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
    const long frames = static_cast<long>(bytes.size() / 4);
    std::vector<long> runs;
    long start = -1;
    long last = -1;
    for (long f = 0; f < frames; ++f) {
        if (samples[2 * f] == 0 && samples[2 * f + 1] == 0)
            continue;
        if (start < 0 || f - last > 512) {
            if (start >= 0)
                runs.push_back(last - start + 1);
            start = f;
        }
        last = f;
    }
    if (start >= 0)
        runs.push_back(last - start + 1);
    return runs;
}

} // namespace

// Each pass of the loop plays the range to the sample, whatever played before; the
// range that reaches the file's end loops too.
TEST_F(ClipFormTest, PlayTrimmedAudioLoopsExactlyTheRange)
{
    // In real time: faster, a busy machine may starve the device within a pass.
    const QByteArray delay = qgetenv("SDL_DISKAUDIODELAY");
    qunsetenv("SDL_DISKAUDIODELAY");
    struct Case {
        const char* name;
        std::function<void()> before; // after Stop, before "Play trimmed audio"
        size_t firstPass; // runs before the first pass: what played before it
        long passFrames;
    };
    const Case cases[] = {
        { "from stopped", [] {}, 0, 44100 },
        { "after a pause",
            [&] {
                form.PlayButton->click();
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return !soundRuns(dir / "played.raw").empty(); }, 5000));
                form.PauseButton->click();
            },
            1, 44100 },
        { "to the file's end", [&] { form.spSkinButton6->click(); }, 0, 3 * 44100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit(
            [&] {
                form.StopButton->click();
                fs::remove(dir / "played.raw");
                c.before();
                form.spSkinButton2->click();
                EXPECT_TRUE(form.spSkinButton2->isChecked());
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return soundRuns(dir / "played.raw").size() >= c.firstPass + 2; },
                    20000));
                EXPECT_NE(form.FFPlayer2.PlayState(), psStop);
                form.StopButton->click();
            },
            form.spSkinButton5);
        const std::vector<long> runs = soundRuns(dir / "played.raw");
        ASSERT_GE(runs.size(), c.firstPass + 2);
        // The last pass was cut by Stop.
        for (size_t i = c.firstPass; i + 1 < runs.size(); ++i)
            EXPECT_NEAR(runs[i], c.passFrames, 44) << "pass " << i - c.firstPass;
    }
    qputenv("SDL_DISKAUDIODELAY", delay);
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

TEST_F(ClipFormTest, EveryControlIsNamedAndValuesAreRead)
{
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget)
            || qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget);
        if (control) {
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
        }
    }
    for (QWidget* widget : std::initializer_list<QWidget*> {
             form.imgTrimLeft, form.imgTrimRight, form.Waveform, form.panPreview })
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    // A screen reader reads the time itself; the caption before it labels it.
    form.lblPlayTime->setText(QStringLiteral("00:00:01 / 00:00:03"));
    QAccessibleInterface* time = QAccessible::queryAccessibleInterface(form.lblPlayTime);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->text(QAccessible::Name), QStringLiteral("00:00:01 / 00:00:03"));
    const auto labels = time->relations(QAccessible::Label);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first().first->text(QAccessible::Name), QStringLiteral("Play time:"));
}

// Tab follows the layout; Space presses the focused button and plays or pauses on the
// picture; Return presses the focused button, else OK.
TEST_F(ClipFormTest, TheWindowIsUsedFromTheKeyboard)
{
    const QByteArray delay = qgetenv("SDL_DISKAUDIODELAY");
    qunsetenv("SDL_DISKAUDIODELAY");
    whenShown(form, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(QApplication::focusWidget(), form.spSkinButton4);
        form.TimeStart->setFocus();
        const std::vector<QWidget*> order { form.TimeStart, form.spSkinSpeedButton1, form.TimeEnd,
            form.spSkinSpeedButton2, form.panPreview, form.trackbar2, form.PlayButton,
            form.PauseButton, form.StopButton, form.spSkinButton1, form.spSkinButton3,
            form.spSkinButton2, form.spSkinButton4, form.spSkinButton5, form.spSkinButton6 };
        for (size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), order[i])
                << "after " << order[i - 1]->objectName().toStdString();
        }

        ASSERT_TRUE(QTest::qWaitFor([&] { return form.CurrentPosition() > 0; }, 5000));
        form.panPreview->setFocus();
        QTest::keyClick(form.panPreview, Qt::Key_Space);
        EXPECT_EQ(form.FFPlayer2.PlayState(), psPause);
        EXPECT_TRUE(form.PauseButton->isChecked());
        QTest::keyClick(form.panPreview, Qt::Key_Space);
        EXPECT_EQ(form.FFPlayer2.PlayState(), psResume);
        EXPECT_TRUE(form.PlayButton->isChecked());

        form.StopButton->setFocus();
        QTest::keyClick(form.StopButton, Qt::Key_Space);
        EXPECT_EQ(form.FFPlayer2.PlayState(), psStop) << "Space pressed the focused button";
        EXPECT_FALSE(form.PlayButton->isChecked());

        form.trackbar2->setFocus();
        QTest::keyClick(form.trackbar2, Qt::Key_Return);
    });
    EXPECT_EQ(form.Edit(item), QDialog::Accepted);
    whenShown(form, [&] {
        form.spSkinButton5->setFocus();
        QTest::keyClick(form.spSkinButton5, Qt::Key_Return);
    });
    EXPECT_EQ(form.Edit(item), QDialog::Rejected) << "Return presses a focused Cancel, not OK";
    qputenv("SDL_DISKAUDIODELAY", delay);
}

TEST_F(ClipFormTest, HomeEndAndPageKeysSeek)
{
    // In real time, so that the position moves only as fast as the sound is played.
    const QByteArray delay = qgetenv("SDL_DISKAUDIODELAY");
    qunsetenv("SDL_DISKAUDIODELAY");
    // The jump must land sooner than playing on from anywhere before the target (the
    // file's start or the range's other end, a second away) could have got there.
    auto jumpsTo = [&](Qt::Key AKey, int64_t ATarget) {
        const int within = 700;
        form.trackbar2->setFocus();
        QTest::keyClick(form.trackbar2, AKey);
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
            // Every key press of the track bar seeks, also those made while a seek is
            // on its way: ten steps back of 50 of 1000 land 1.5 s earlier, at the start.
            for (int step = 0; step < 10; ++step)
                QTest::keyClick(form.trackbar2, Qt::Key_PageDown);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !form.FFPlayer2.Seeking() && form.CurrentPosition() < Second / 2; },
                700))
                << form.CurrentPosition();
        },
        form.spSkinButton5);
    qputenv("SDL_DISKAUDIODELAY", delay);
}
