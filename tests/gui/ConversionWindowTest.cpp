// A run as the user drives it: the main window's buttons, its progress bar and the
// conversion window with its Pause, Cancel and end-of-run options.
#include "PlayerFixtures.h"
#include "WhenShown.h"
#include "app/EventsLog.h"
#include "app/LocalFileName.h"
#include "app/MediaListModel.h"
#include "app/MediaProbe.h"
#include "app/PowerOff.h"
#include "app/RunOptions.h"
#include "app/TimeText.h"
#include "app/UrlOpener.h"
#include "gui/ClipForm.h"
#include "gui/ConvForm.h"
#include "gui/ErrorForm.h"
#include "gui/Forms.h"
#include "gui/MainForm.h"
#include "gui/SettingComboBox.h"
#include "gui/SignalCloser.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>

namespace fs = std::filesystem;

namespace {

// Goes through the path's native std::string.
QString q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// Each test gets a scratch home whose config directory QSettings uses, a fresh set of forms whose
// destination is home/out, and hooks in place of the URL opener and power-off. With these hooks,
// opening the output folder and shutting down are recorded in opened and powerOffs instead of
// being done.
class ConversionWindowTest : public testing::Test {
protected:
    ConversionWindowTest()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, q(home.config()));
        previousOpener = SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        // The comma operator counts the call and then reports success.
        previousPowerOff = SetPowerOff([this](QString&) { return ++powerOffs, true; });
        // Built after the settings path and the hooks are set, so anything the forms read or call
        // from then on goes to the test's versions.
        forms = std::make_unique<TForms>();
        form = forms->MainForm.get();
        conv = forms->ConvForm.get();
        form->edDestinationFolder->setText(q(home / "out"));
        fs::create_directories(home / "out");
    }

    ~ConversionWindowTest() override
    {
        // The forms are destroyed first, while the hooks still point at this fixture's counters;
        // only then are the previous hooks put back.
        forms.reset();
        SetUrlOpener(previousOpener);
        SetPowerOff(previousPowerOff);
    }

    // Adds tones made by sox as the user adds files, and waits until they are listed.
    void listTones(const std::vector<std::pair<std::string, double>>& tones)
    {
        QStringList files;
        for (const auto& [name, seconds] : tones) {
            testsupport::makeTone(home / (name + ".wav"), seconds, 44100, 2, { "-b", "16" });
            files << q(home / (name + ".wav"));
        }
        // AddFiles returns before the files are listed, hence the wait on AddingFiles. An ASSERT
        // here only leaves this helper, so a caller that must stop wraps the call in
        // ASSERT_NO_FATAL_FAILURE, as the trim test does.
        form->AddFiles(files);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->AddingFiles(); }, 20000));
        ASSERT_EQ(form->State.AudioFiles.Count(), static_cast<int>(tones.size()));
    }

    // Runs the program's event loop, as main() does, until the program is asked to end
    // (or 20 s have passed). The test starts sinceEnd when it asks; the loop must have
    // ended within 2 s of that, with no window left on screen and the run over.
    void expectEndWithin2s()
    {
        // Bound to the main window for the life of the loop, as main() sets it up; the signal test
        // raises SIGTERM while it is in place.
        TSignalCloser closer;
        closer.SetWindow(form);
        // Safety net: after 20 s the loop is ended with code 1, which the next check reports as a
        // hang; a normal end gives 0.
        QTimer::singleShot(20000, form, [] { QCoreApplication::exit(1); });
        const int code = QApplication::exec();
        EXPECT_EQ(code, 0) << "still running after 20 s";
        // The test starts sinceEnd at the moment it asks the program to end; an unstarted timer
        // means that moment never came.
        ASSERT_TRUE(sinceEnd.isValid());
        EXPECT_LT(sinceEnd.elapsed(), 2000);
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
        EXPECT_FALSE(form->Run->UnderWay());
    }

    QElapsedTimer sinceEnd;

    bool loggedSinceStart(const QString& text) const
    {
        // Looks only at lines logged after the fixture was built, so text logged before this test
        // cannot match.
        return EventsLog().Lines().mid(static_cast<int>(firstLine)).join('\n').contains(text);
    }

    testsupport::ScratchHome home;
    std::unique_ptr<TForms> forms;
    TMainForm* form = nullptr;
    TConvForm* conv = nullptr;
    std::vector<QUrl> opened;
    int powerOffs = 0;
    qsizetype firstLine = EventsLog().Lines().size();

private:
    TUrlOpener previousOpener;
    TPowerOff previousPowerOff;
};

} // namespace

TEST_F(ConversionWindowTest, ThreeItemsConvertThroughTheWindowsOwnButtons)
{
    // The 120-second first tone keeps the run going long enough to pause it and watch the gauges,
    // and thrée carries a non-ASCII name through to its output file.
    listTones({ { "one", 120.0 }, { "two", 1.0 }, { "thrée", 1.0 } });
    ASSERT_TRUE(form->StartButton->isEnabled());
    form->StartButton->click();

    // Running: the conversion window shows the run; Pause and Stop are offered.
    EXPECT_TRUE(conv->isVisible());
    EXPECT_EQ(conv->height(), 205);
    EXPECT_FALSE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->PauseBtn->isEnabled());
    EXPECT_TRUE(form->StopBtn->isEnabled());
    EXPECT_FALSE(form->AddButton->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Gauge->value() > 0; }, 60000));
    EXPECT_GT(conv->ProgressTotal->value(), 0);

    // Paused from the conversion window; the main window's "Convert" resumes. The
    // title names the file the current-file gauge follows: the first, still running.
    conv->PauseButton->click();
    EXPECT_EQ(conv->lblConvertingTitle->accessibleName(), "Converting one.wav");
    EXPECT_EQ(conv->PauseButton->text(), "Resume");
    EXPECT_TRUE(form->FFEncoder.Paused());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_FALSE(form->PauseBtn->isEnabled());
    form->StartButton->click();
    EXPECT_FALSE(form->FFEncoder.Paused());
    EXPECT_EQ(conv->PauseButton->text(), "Pause");
    EXPECT_TRUE(form->PauseBtn->isEnabled());

    // Once Running is false, the conversion window is hidden and the main window's buttons are
    // back to their idle state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Run->Running(); }, 120000));
    EXPECT_FALSE(conv->isVisible());
    EXPECT_EQ(form->Gauge->value(), 0);
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_FALSE(form->PauseBtn->isEnabled());
    EXPECT_FALSE(form->StopBtn->isEnabled());
    for (const char* name : { "one.mp3", "two.mp3", "thrée.mp3" })
        EXPECT_TRUE(fs::exists(home / "out" / name)) << name;
    EXPECT_TRUE(loggedSinceStart("-> Conversion is started."));
    EXPECT_TRUE(loggedSinceStart("-> Conversion successfully done."));
    // With the default end-of-run options, one successful run opens the output folder exactly
    // once, through the recording hook, and never powers off.
    EXPECT_EQ(opened, (std::vector { QUrl::fromLocalFile(q(home / "out")) }));
    EXPECT_EQ(powerOffs, 0);
}

TEST_F(ConversionWindowTest, CancelStopsTheRunAndClosesTheWindow)
{
    listTones({ { "long", 120.0 } });
    form->StartButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Gauge->value() > 0; }, 60000));
    // Cancel hides the window at once; the run then winds down, logs a cancel and opens no folder.
    conv->CancelButton->click();
    EXPECT_FALSE(conv->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Run->Running(); }, 60000));
    EXPECT_TRUE(loggedSinceStart("-> Conversion cancelled by user"));
    EXPECT_FALSE(loggedSinceStart("-> Conversion successfully done."));
    EXPECT_TRUE(opened.empty());
}

TEST_F(ConversionWindowTest, TheEndOfRunOptionsAreSharedByTheWindowAndTheMenuAndKept)
{
    // Read from the empty scratch settings, so these are the defaults: open the folder on, shut
    // down off.
    const TRunOptions initial = StoredRunOptions();
    EXPECT_TRUE(initial.OpenOutputFolder);
    EXPECT_FALSE(initial.ShutDownComputer);
    conv->show();
    EXPECT_TRUE(conv->cbOpenOutput->isChecked());
    EXPECT_FALSE(conv->cbShutdownPC->isChecked());
    conv->cbOpenOutput->click();
    conv->hide();
    // Unticking in the window is already stored by the time the window is hidden.
    EXPECT_FALSE(StoredRunOptions().OpenOutputFolder);

    // The Options menu shows and changes the same values.
    QMenu* options = qobject_cast<QMenu*>(form->ShutDownWhenDone1->parent());
    ASSERT_NE(options, nullptr);
    // Emitted by hand as opening the menu would; afterwards the menu's check must match the value
    // stored through the window.
    emit options->aboutToShow();
    EXPECT_FALSE(form->OpenOutputWhenDone1->isChecked());
    form->ShutDownWhenDone1->trigger();
    QList<QAction*> jobs = form->ParallelJobs1->actions();
    ASSERT_GE(jobs.size(), 2);
    // The second entry of the parallel-jobs submenu gives 2 jobs, as the stored value confirms.
    jobs[1]->trigger();
    const TRunOptions stored = StoredRunOptions();
    EXPECT_TRUE(stored.ShutDownComputer);
    EXPECT_EQ(stored.ParallelJobs, 2);
    // Shown again, the window picks up the shutdown choice made through the menu.
    conv->show();
    EXPECT_TRUE(conv->cbShutdownPC->isChecked());
    for (QWidget* widget :
        std::initializer_list<QWidget*> { conv->ProgressCurrent, conv->ProgressTotal })
        EXPECT_FALSE(widget->accessibleName().isEmpty());
}

TEST_F(ConversionWindowTest, FilesAddedDuringARunAreListedWhenItEnds)
{
    listTones({ { "long", 120.0 } });
    testsupport::makeTone(home / "late.wav", 1.0, 44100, 2, { "-b", "16" });
    // broken.mp3 holds no audio, so when the held files are finally added it is refused and named
    // in a message, while late.wav is listed.
    testsupport::writeFile(home / "broken.mp3", "no sound in here");
    form->StartButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Gauge->value() > 0; }, 60000));

    // Dropped, handed over by a second start or given on the command line: all add so.
    form->AddFiles({ q(home / "late.wav"), q(home / "broken.mp3") });
    // Files added during a run are held, not listed: two are held and the list still has one item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->HeldFiles().size() == 2; }, 20000));
    EXPECT_EQ(form->State.AudioFiles.Count(), 1);
    EXPECT_TRUE(loggedSinceStart("-> Added files wait until the conversion ends."));
    EXPECT_NE(form->findChild<QMessageBox*>("msgFilesHeld"), nullptr);
    EXPECT_FALSE(form->StartButton->isEnabled());
    // Nothing changes the running list meanwhile, not even a shortcut.
    for (QAction* entry : { form->EditRemove1, form->EditClearAll1, form->EditMoveUp1,
             form->EditMoveDown1, form->EditRename1, form->Remove1 })
        EXPECT_FALSE(entry->isEnabled()) << entry->text().toStdString();
    // Triggering a disabled QAction does nothing, so the list keeps its single item.
    form->EditClearAll1->trigger();
    EXPECT_EQ(form->State.AudioFiles.Count(), 1);

    form->StopBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Run->UnderWay(); }, 60000));
    // Lets whatever was queued at the run's end, such as adding the held files, happen before the
    // checks.
    QApplication::processEvents();
    ASSERT_EQ(form->State.AudioFiles.Count(), 2);
    EXPECT_EQ(form->State.AudioFiles[1].SourceTitleExt, "late.wav");
    EXPECT_TRUE(form->HeldFiles().empty());
    QMessageBox* refused = form->findChild<QMessageBox*>("msgNotAdded");
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->text().contains("broken.mp3"));
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->EditRemove1->isEnabled());
    EXPECT_TRUE(form->Remove1->isEnabled());
}

TEST_F(ConversionWindowTest, TheProfileBoxFollowsTheSelectedItemAfterARun)
{
    testsupport::makeTone(home / "tone.wav", 1.0, 44100, 2, { "-b", "16" });
    // One item is an MP3 made from the tone and the other is the WAV itself, so the two rows get
    // different answers from the profile rule; song.mp3 is added first and is row 0.
    testsupport::encodeAudio(home / "tone.wav", home / "song.mp3");
    form->AddFiles({ q(home / "song.mp3"), q(home / "tone.wav") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->AddingFiles(); }, 20000));
    ASSERT_EQ(form->State.AudioFiles.Count(), 2);

    struct Step {
        int row; // selected before the run
        bool enabledAfter;
    } steps[] = { { 0, true }, { 1, false } };
    for (const Step& step : steps) {
        form->SelectItem(step.row);
        form->StartButton->click();
        // Locked for the whole run, whichever row was selected.
        EXPECT_FALSE(form->cmbProfile->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Run->UnderWay(); }, 60000));
        EXPECT_EQ(form->cmbProfile->isEnabled(), step.enabledAfter) << step.row;
        // Choosing the other item and back gives the profile rule's answer again.
        form->SelectItem(1 - step.row);
        form->SelectItem(step.row);
        EXPECT_EQ(form->cmbProfile->isEnabled(), step.enabledAfter) << step.row;
    }
}

TEST_F(ConversionWindowTest, AnItemTrimmedWithTheHandlesConvertsToItsTrimmedLength)
{
    // Playback goes into a raw file, so the preview and trim players need no sound card.
    playerfixtures::playIntoFile(home / "played.raw");
    playerfixtures::ErrorCatcher errors;
    ASSERT_NO_FATAL_FAILURE(listTones({ { "tone", 3.0 } }));
    // The preview plays first: the trim window's player must get a sound device of its own.
    form->SelectItem(0);
    form->PlayButton->click();
    EXPECT_FALSE(form->FFPlayer.FileName().empty());
    TClipForm& trim = *forms->ClipForm;
    // Presses at the grip point inside the handle, moves ADistance pixels sideways and releases.
    const auto drag = [](QLabel* AHandle, int ADistance) {
        const QPoint grip(6, 6);
        QTest::mousePress(AHandle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(AHandle, grip + QPoint(ADistance, 0));
        QTest::mouseRelease(AHandle, Qt::LeftButton, {}, grip);
    };
    whenShown(trim, [&] {
        // The left handle moves 100 px right and the right handle 120 px left, so both ends move
        // inward; spSkinButton4 then accepts the window.
        drag(trim.imgTrimLeft, 100);
        drag(trim.imgTrimRight, -120);
        trim.spSkinButton4->click();
    });
    // TrimButton opens the trim window and returns only after it closes, so the steps were queued
    // with whenShown beforehand.
    form->TrimButton->click();
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join('\n').toStdString();
    const TAudioFile& item = form->State.AudioFiles[0];
    EXPECT_GT(item.TimeStart, 0);
    EXPECT_LT(item.TimeEnd, 3'000'000);
    // TrimmedLength must be exactly end minus start, and the list shows it through FormatTime.
    ASSERT_EQ(item.TrimmedLength, item.TimeEnd - item.TimeStart);
    EXPECT_EQ(form->ListModel->CellText(0, TMediaListModel::colTrimmedLength),
        FormatTime(item.TrimmedLength));

    form->StartButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Run->Running(); }, 60000));
    // The decoder of the encoder's own package leaves out the encoder's delay and padding.
    const fs::path decoded = home / "decoded.wav";
    ASSERT_EQ(testsupport::runProgram({ "lame", "--silent", "--decode",
                  (home / "out" / "tone.mp3").string(), decoded.string() }),
        0);
    // One MP3 frame is 1152 samples; at 44100 Hz that is about 26 ms, the tolerance, since an MP3
    // stream can only end on a frame boundary.
    constexpr double MP3Frame = 1152.0 / 44100;
    EXPECT_NEAR(testsupport::decodedSeconds(decoded), item.TrimmedLength / 1e6, MP3Frame);
}

TEST_F(ConversionWindowTest, ExitDuringARunStopsItAndEndsTheProgram)
{
    // One job at a time, so next.mp3 cannot start alongside the long file and its absence shows
    // the stop. The folder option is on, so an empty opened list shows that a stopped run opens
    // nothing.
    ChangeStoredRunOptions([](TRunOptions& AOptions) {
        AOptions.OpenOutputFolder = true;
        AOptions.ParallelJobs = 1;
    });
    listTones({ { "long", 120.0 }, { "next", 1.0 } });
    form->show();
    form->StartButton->click();
    ASSERT_TRUE(conv->isVisible());
    // File > Exit once the run is under way, from the event loop as a user chooses it.
    QObject::connect(
        form->Run.get(), &TConversionRun::Progress, form,
        [&] {
            QTimer::singleShot(0, form, [&] {
                sinceEnd.start();
                form->Exit1->trigger();
            });
        },
        Qt::SingleShotConnection);
    expectEndWithin2s();
    EXPECT_TRUE(loggedSinceStart("-> Conversion is stopped by user."));
    EXPECT_FALSE(fs::exists(home / "out/next.mp3"));
    // A stopped run opens nothing.
    EXPECT_TRUE(opened.empty());
}

TEST_F(ConversionWindowTest, ASignalWhileAJobsErrorIsShownStopsTheRunAndEndsTheProgram)
{
    listTones({ { "broken", 1.0 }, { "long", 120.0 } });
    // Overwritten after listing, so the first job fails when it converts and its error window
    // opens.
    testsupport::writeFile(home / "broken.wav", "no longer a sound");
    form->show();
    // The first job fails and its error waits for the user, in a loop of its own.
    whenShown(*forms->ErrorForm, [&] {
        // SIGTERM is raised while the error window's own loop runs; expectEndWithin2s checks that
        // the program still ends within 2 s with no window left visible.
        sinceEnd.start();
        std::raise(SIGTERM);
    });
    // Started from the program's loop, as a click is, so that the signal handling is
    // in place while the error is shown.
    QTimer::singleShot(0, form, [&] { form->StartButton->click(); });
    expectEndWithin2s();
    EXPECT_TRUE(loggedSinceStart("-> Conversion is stopped by user."));
    EXPECT_FALSE(loggedSinceStart("-> Conversion successfully done."));
    // long.mp3 is never written, so the run stopped instead of going on past the failed job.
    EXPECT_FALSE(fs::exists(home / "out/long.mp3"));
}

TEST_F(ConversionWindowTest, AFileThatGrewSinceItWasListedIsProbedAgainAndConvertedWhole)
{
    listTones({ { "growing", 1.0 } });
    // Listed as a 1-second tone, then rewritten 3 seconds long before the run, which must probe it
    // again and convert all 3 s.
    testsupport::makeTone(home / "growing.wav", 3.0, 44100, 2, { "-b", "16" });
    form->StartButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Run->UnderWay(); }, 60000));
    EXPECT_NEAR(testsupport::decodedSeconds(home / "out/growing.mp3"), 3.0, 0.1);
    EXPECT_TRUE(loggedSinceStart("growing.wav changed since it was added; probed again, it is "
                                 "00:00:03 long."));
    // The item itself now carries the new length, 3 s as 3,000,000 µs.
    EXPECT_EQ(form->State.AudioFiles[0].TrimmedLength, 3'000'000);
}

TEST_F(ConversionWindowTest, ASourceWhoseNameIsNotUtf8ConvertsUnderAReadableName)
{
    const std::string latin1 = (home / "caf").string() + "\xe9.wav";
    testsupport::makeTone(latin1, 1.0, 44100, 2, { "-b", "16" });
    // The name is handed over as raw bytes through FileNameFromBytes, so the source keeps its
    // exact bytes on disk.
    form->AddFiles({ FileNameFromBytes(QByteArray::fromStdString(latin1)) });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->AddingFiles(); }, 20000));
    ASSERT_EQ(form->State.AudioFiles.Count(), 1);
    form->StartButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Run->UnderWay(); }, 60000));
    // U+FFFD, the Unicode replacement character, stands in the output name where the source name's
    // byte is not valid UTF-8.
    EXPECT_NEAR(testsupport::decodedSeconds(home / "out/caf\uFFFD.mp3"), 1.0, 0.1);
    EXPECT_TRUE(loggedSinceStart("-> Conversion successfully done."));
}
