/*
 * Drives the main window through startup, restoring and saving settings, a broken or empty profile
 * catalogue, default output and dialog folders, the enabling of its controls, profile choice, and
 * the setting boxes. Each test builds a window with start() after FreshSettings has pointed the
 * settings at a scratch home. store() opens the store the window reads and writes, so tests can
 * seed values before start() and read back what close() wrote. The last test covers the setting
 * combo box on its own, without a window.
 */
#include "gui/MainForm.h"
#include "FreshSettings.h"
#include "app/Decryptor.h"
#include "app/Folders.h"
#include "app/MediaProbe.h"
#include "gui/MediaListView.h"
#include "gui/OpenDialog.h"
#include "gui/SettingComboBox.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// A main window started with a fresh home and settings store.
class MainFormTest : public testing::Test, protected FreshSettings {
protected:
    // Each call opens a new QSettings object on the same store. Temporaries used for one write
    // flush when they are destroyed.
    std::unique_ptr<QSettings> store() const
    {
        return std::make_unique<QSettings>(QStringLiteral("Larkspire"), QStringLiteral("Quaverly"));
    }

    std::unique_ptr<TMainForm> start() { return std::make_unique<TMainForm>(); }

    // Items as the media list will hold them: one minute each, on profile 0.
    static void listItems(TMainForm& form, int count)
    {
        // A TrimmedLength of 60,000,000 counts as one minute, so the unit is the microsecond. The
        // last item is selected so that controls tied to the selection have an item to act on.
        for (int i = 0; i < count; ++i) {
            TProbedFile file;
            file.Item.Source = QStringLiteral("/music/%1.mp3").arg(i);
            file.Loaded = true;
            file.Item.TrimmedLength = 60'000'000;
            form.State.AudioFiles.Add(file, 0, false);
        }
        form.SelectItem(count - 1);
    }

    static double estimate(const QString& bitRate, int seconds)
    {
        // Turns a bit rate in bit/s and a duration into the size the window should estimate. For
        // "128000" over 60 s: 128 × 0.125 × 60 / 1024 = 0.9375.
        return bitRate.toDouble() / 1000 * 0.125 * seconds / 1024;
    }
};

} // namespace

TEST_F(MainFormTest, StartupFillsTheWindowFromCatalogueFoldersAndStore)
{
    // The default locale is German, yet 1.5 prints with a dot, so startup must replace the default
    // locale.
    QLocale::setDefault(QLocale(QLocale::German));
    auto form = start();
    EXPECT_EQ(QLocale().toString(1.5), "1.5");
    EXPECT_TRUE(form->PendingReports.empty());
    EXPECT_EQ(form->windowTitle(), "Quaverly");
    // At least ten profiles are loaded, and the first one, an MP3 profile, is chosen.
    ASSERT_GE(form->cmbProfile->count(), 10);
    EXPECT_TRUE(form->cmbProfile->itemText(0).startsWith("MP3"));
    EXPECT_EQ(form->cmbProfile->currentIndex(), 0);
    EXPECT_EQ(form->cmbAudioEncoder->currentText(), "MP3 (LAME)");
    EXPECT_EQ(form->cmbAudioBitRate->currentText(), "128 kbit/s");
    EXPECT_EQ(form->cmbSampleRate->currentText(), "44100 Hz");
    EXPECT_EQ(form->cmbChannel->currentText(), "Stereo");
    EXPECT_EQ(form->cmbQuality->currentText(), "Standard");

    // Without a stored output path, the output and temp folders sit under the home's Documents
    // folder. The temp folder is created at startup.
    const fs::path base = home / "Documents/Larkspire/Quaverly";
    EXPECT_EQ(form->edDestinationFolder->text(), q(base / "Output"));
    EXPECT_EQ(form->State.TempFolder, q(base / "Temp"));
    EXPECT_TRUE(fs::is_directory(base / "Temp"));
    EXPECT_EQ(form->State.ActionHistory, QStringList { "FFLOGGER HISTORY:" });
    EXPECT_EQ(form->TagNoteLabel->text(), "Note: not all audio formats have tags.");
    EXPECT_EQ(form->OpenDialog()->nameFilters().size(), 44);
    EXPECT_EQ(form->sgList->columnWidth(3), 155);
    EXPECT_FALSE(form->ToolbarImages[5].isNull());
    EXPECT_FALSE(form->PlayerImages[6].isNull());

    // Idle before any file is listed: only adding files is offered.
    EXPECT_TRUE(form->AddButton->isEnabled());
    // Before any file is listed, each of these buttons is disabled.
    for (QToolButton* b : { form->TrimButton, form->MixButton, form->StartButton, form->PauseBtn,
             form->StopBtn, form->JoinButton, form->RemoveButton })
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(form->Remove1->isEnabled());
    EXPECT_FALSE(form->ListFileInformation1->isEnabled());
}

TEST_F(MainFormTest, StoredSettingsAreRestoredAndSavedOnClose)
{
    {
        // The scope ends before start(), so these values are flushed to the store before the
        // window reads it.
        auto s = store();
        s->setValue("OutputPath", QString::fromUtf8("/srv/Müsik"));
        s->setValue("recentprofileind", 2);
        s->setValue("lasteditedprofileind", 2);
        s->setValue("audiobitrate", "64000");
        s->setValue("channels", "1");
    }
    auto form = start();
    EXPECT_EQ(form->edDestinationFolder->text(), QString::fromUtf8("/srv/Müsik"));
    EXPECT_EQ(form->cmbProfile->currentIndex(), 2);
    EXPECT_EQ(form->State.Profiles[2].AudioBitRate, "64000");
    // The stored bit rate replaces only the working value. The profile's standard rate stays as
    // the catalogue gives it, and the boxes show the stored 64000 as the first bit rate, Low
    // quality, and Mono.
    EXPECT_EQ(form->State.Profiles[2].StandardAudioBitRate, "160000");
    EXPECT_EQ(form->cmbAudioBitRate->currentIndex(), 0);
    EXPECT_EQ(form->cmbQuality->currentText(), "Low");
    EXPECT_EQ(form->cmbChannel->currentText(), "Mono");

    // Listing an item lets the profile choice and the sample rate pick take effect. close() then
    // writes profile 1 and its codec, aac.
    listItems(*form, 1);
    form->SelectProfile(1);
    form->cmbSampleRate->setCurrentIndex(form->cmbSampleRate->findText("48000 Hz"));
    emit form->cmbSampleRate->CloseUp();
    // This folder is saved on close as OpenAudioDialogPath.
    form->ChosenDialogFolder = q(home.path());
    form->close();

    auto s = store();
    EXPECT_EQ(s->value("OutputPath").toString(), QString::fromUtf8("/srv/Müsik"));
    EXPECT_EQ(s->value("recentprofileind").toInt(), 1);
    EXPECT_EQ(s->value("lasteditedprofileind").toInt(), 1);
    EXPECT_EQ(s->value("samplerate").toString(), "48000");
    EXPECT_EQ(s->value("audiocodecname").toString(), "aac");
    EXPECT_EQ(s->value("OpenAudioDialogPath").toString(), q(home.path()));
}

TEST_F(MainFormTest, BrokenCatalogueSkipsTheRestOfTheStartup)
{
    struct Case {
        const char* name;
        const char* plain; // nullptr: no catalogue file at all
        // Whether the window should report a failed catalogue load.
        bool loadFails;
    } cases[] = {
        { "missing", nullptr, true },
        { "key before profile", "<ProfileSet>\n<formatext value=\".mp3\">\n<Profile>\n", true },
        { "no profile", "<ProfileSet>\n</ProfileSet>\n", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir program;
        // The plain text goes through Complemented before it is written as the catalogue.
        if (c.plain) {
            fs::create_directories(program / "quaverly-profiles");
            testsupport::writeFile(program / "quaverly-profiles/formats.dat",
                Complemented(QByteArray(c.plain)).toStdString());
        }
        store()->setValue("OutputPath", "/srv/Music");
        store()->setValue("recentprofileind", 4);
        // The program folder points at the case's folder only while the window starts. It is then
        // put back so later cases and tests see the real catalogue.
        SetProgramFolder(q(program.path()));
        auto form = start();
        SetProgramFolder(q(testsupport::programDir()));

        // No skin there either: the default look.
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        EXPECT_EQ(form->cmbProfile->count(), 0);
        EXPECT_EQ(form->cmbAudioBitRate->count(), 0);
        using Reports = std::vector<std::pair<QString, QString>>;
        const Reports expected = c.loadFails
            ? Reports { { "Error loading profiles", "CLM_LoadProfiles" } }
            : Reports {};
        EXPECT_EQ(form->PendingReports, expected);
        // Only a failed load leaves the output folder empty and makes no Documents folder. A
        // catalogue that loads but has no profiles still sets up both.
        EXPECT_EQ(form->edDestinationFolder->text().isEmpty(), c.loadFails);
        EXPECT_EQ(fs::exists(home / "Documents/Larkspire"), !c.loadFails);

        // Files cannot be listed without a profile; the user is told why.
        form->PendingReports.clear();
        form->AddButtonClick();
        ASSERT_EQ(form->PendingReports.size(), 1u);
        EXPECT_EQ(form->PendingReports[0].second, "CLM_NoProfiles");
        EXPECT_TRUE(form->PendingReports[0].first.contains("profile"));

        // Closing writes nothing over what the boxes never showed.
        form->close();
        EXPECT_EQ(store()->value("OutputPath").toString(), "/srv/Music");
        // After a failed load, the stored index 4 survives close. An empty catalogue writes 0
        // instead.
        EXPECT_EQ(store()->value("recentprofileind").toInt(), c.loadFails ? 4 : 0);
        // The store and the Documents folder are cleared so that the next case starts fresh.
        store()->clear();
        fs::remove_all(home / "Documents");
    }
}

TEST_F(MainFormTest, AnEmptyOutputFolderIsNeitherReadNorStored)
{
    // Stored empty by an earlier version: the default folder is shown instead.
    store()->setValue("OutputPath", "");
    auto form = start();
    EXPECT_EQ(form->edDestinationFolder->text(), q(home / "Documents/Larkspire/Quaverly/Output"));
    form->close();
    EXPECT_EQ(
        store()->value("OutputPath").toString(), q(home / "Documents/Larkspire/Quaverly/Output"));

    // No documents folder can be made, so there is no folder to show or store.
    store()->clear();
    fs::remove_all(home / "Documents");
    // A plain file takes the Documents folder's place, so nothing can be created under it.
    testsupport::writeFile(home / "Documents", "not a folder");
    // The first window is destroyed before the second starts, so only one window uses the store at
    // a time.
    form.reset();
    form = start();
    EXPECT_EQ(form->edDestinationFolder->text(), "");
    form->close();
    EXPECT_FALSE(store()->contains("OutputPath"));
    // Other settings are still written even though there is no folder to store.
    EXPECT_TRUE(store()->contains("recentprofileind"));
}

TEST_F(MainFormTest, OpenDialogFitsOnAScreenAndStartsInAFolderThatExists)
{
    struct Case {
        const char* name;
        bool musicFolder;
        const char* stored; // OpenAudioDialogPath; nullptr: none stored
        const char* expected; // relative to home
    } cases[] = {
        { "music folder", true, nullptr, "Music" },
        { "no music folder", false, nullptr, "" },
        { "stored folder", true, "Songs", "Songs" },
        { "stored folder gone", false, "Gone", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Music is made only for some cases, while Songs always exists. "Gone" never does, so that
        // case falls back to the home itself.
        fs::remove_all(home / "Music");
        if (c.musicFolder)
            fs::create_directories(home / "Music");
        fs::create_directories(home / "Songs");
        if (c.stored)
            store()->setValue("OpenAudioDialogPath", q(home / c.stored));
        else
            store()->remove("OpenAudioDialogPath");
        auto form = start();
        // Both sides go through QDir so that home / "" and the dialog's folder compare the same
        // way, whatever the trailing separator.
        EXPECT_EQ(form->OpenDialog()->directory().absolutePath(),
            QDir(q(home / c.expected)).absolutePath());
        // The groups keep every mask, but the dialog fits on a 1280-pixel screen.
        EXPECT_EQ(form->OpenDialog()->nameFilters().size(), 44);
        form->OpenDialog()->show();
        EXPECT_LE(form->OpenDialog()->width(), 1280);
        EXPECT_LE(form->OpenDialog()->minimumSizeHint().width(), 1280);
        form->OpenDialog()->hide();
    }
}

TEST_F(MainFormTest, EnablingTable)
{
    auto form = start();
    // With both arguments true and neither join nor mix set, every listed control is enabled.
    form->EnableControls(true, true);
    for (QWidget* w : std::initializer_list<QWidget*> { form->AddButton, form->RemoveButton,
             form->TrimButton, form->MixButton, form->JoinButton, form->StartButton,
             form->pcSettings, form->panOutput, form->panPreview, form->sgList })
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    form->JoinAllMusic = true;
    form->EnableControls(true, true);
    // A join disables Mix, and a mix disables Join, while the active button stays enabled so it
    // can be undone.
    EXPECT_FALSE(form->MixButton->isEnabled());
    EXPECT_TRUE(form->JoinButton->isEnabled());
    form->JoinAllMusic = false;
    form->MixAllMusic = true;
    form->EnableControls(true, false);
    EXPECT_TRUE(form->MixButton->isEnabled());
    EXPECT_FALSE(form->JoinButton->isEnabled());

    // A run starts: everything but pause and stop goes.
    TMainForm::DisableButton(form->StartButton);
    form->EnableControls(false, true);
    EXPECT_FALSE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->StartButton->autoRaise());
    for (QWidget* w : std::initializer_list<QWidget*> { form->AddButton, form->RemoveButton,
             form->pcSettings, form->panOutput, form->panPreview, form->sgList, form->TrimButton })
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // Clearing the list leaves adding and the panels alone.
    form->EnableControls(true, true);
    // Passing false twice, as clearing the list does, disables Start but keeps adding and the list
    // enabled, with the getting-started panel still hidden.
    form->EnableControls(false, false);
    EXPECT_TRUE(form->AddButton->isEnabled());
    EXPECT_TRUE(form->sgList->isEnabled());
    EXPECT_FALSE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->panGettingStarted->isHidden());
}

TEST_F(MainFormTest, PreparingTheListEnablesItsCommands)
{
    auto form = start();
    // A successful load of the media libraries hides the getting-started panel and enables the
    // list's buttons and menu actions.
    ASSERT_TRUE(form->PrepareMediaLibraries());
    EXPECT_TRUE(form->panGettingStarted->isHidden());
    EXPECT_TRUE(form->RemoveButton->isEnabled());
    EXPECT_TRUE(form->TrimButton->isEnabled());
    EXPECT_TRUE(form->lblConvertAll->isEnabled());
    for (QAction* a : { form->Remove1, form->ClearAll1, form->Rename1, form->MoveUp1,
             form->MoveDown1, form->TrimAudio1, form->ListFileInformation1 })
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(MainFormTest, ProfileChoiceFollowsApplyToAll)
{
    auto form = start();
    listItems(*form, 3);
    // With Apply to All checked, all three items take profile 1, get sizes estimated from its bit
    // rate, and show its encoder and the one-minute end time.
    form->SelectProfile(1);
    EXPECT_EQ(form->State.CurrentProfileIndex, 1);
    EXPECT_EQ(form->State.RecentProfileIndex, 1);
    for (const TAudioFile& file : form->State.AudioFiles) {
        EXPECT_EQ(file.ProfileInd, 1);
        EXPECT_DOUBLE_EQ(file.EstimatedSize, estimate(form->State.Profiles[1].AudioBitRate, 60));
    }
    EXPECT_EQ(form->cmbAudioEncoder->currentText(), "AAC");
    EXPECT_EQ(form->TimeEnd->text(), "00:01:00");

    // Unchecked: only the selected item follows the profile box.
    form->chApplyToAll->setChecked(false);
    form->SelectProfile(0);
    // Only the selected item, the last one, takes profile 0. Its size is re-estimated at 128000
    // bit/s.
    EXPECT_EQ(form->State.AudioFiles[0].ProfileInd, 1);
    EXPECT_EQ(form->State.AudioFiles[2].ProfileInd, 0);
    EXPECT_DOUBLE_EQ(form->State.AudioFiles[2].EstimatedSize, estimate("128000", 60));

    // Checking it again gives every item the current profile.
    form->chApplyToAll->setChecked(true);
    // Rechecking the box gives the current profile 0 back to the first item.
    EXPECT_EQ(form->State.AudioFiles[0].ProfileInd, 0);
}

TEST_F(MainFormTest, ProfileChoiceWithAnEmptyList)
{
    auto form = start();
    // Before files were ever added, the choice still takes effect.
    form->SelectProfile(3);
    EXPECT_EQ(form->State.CurrentProfileIndex, 3);
    EXPECT_EQ(form->cmbAudioEncoder->currentText(), "Opus");
    // Once files were added and the list emptied again, it waits for new files.
    form->State.FilesAdded = true;
    form->SelectProfile(0);
    // With FilesAdded set and no items, the choice is ignored and the current profile stays 3.
    EXPECT_EQ(form->State.CurrentProfileIndex, 3);
}

TEST_F(MainFormTest, SettingBoxesStorePicksIntoTheProfile)
{
    auto form = start();
    TProfile& mp3 = form->State.Profiles[0];

    // Nothing is stored while the list is empty.
    form->cmbAudioBitRate->setCurrentIndex(0);
    emit form->cmbAudioBitRate->CloseUp();
    EXPECT_EQ(mp3.AudioBitRate, "128000");
    // With no items, the close-up changes nothing and no profile counts as edited.
    EXPECT_EQ(form->State.LastEditedProfileIndex, -1);

    listItems(*form, 2);
    form->cmbAudioBitRate->setCurrentIndex(0);
    form->cmbChannel->setCurrentIndex(0);
    // One close-up on the bit rate box stores the picks of both boxes into the profile and
    // re-estimates the items' sizes.
    emit form->cmbAudioBitRate->CloseUp();
    EXPECT_EQ(mp3.AudioBitRate, "64000");
    EXPECT_EQ(mp3.Channel, "1");
    EXPECT_EQ(form->State.LastEditedProfileIndex, 0);
    EXPECT_DOUBLE_EQ(form->State.AudioFiles[1].EstimatedSize, estimate("64000", 60));

    // A current value that is not among the choices leaves its box without a pick.
    mp3.SampleRate = "12345";
    form->FillSettingBoxes();
    // 12345 is not among the choices, so the box shows no pick.
    EXPECT_EQ(form->cmbSampleRate->currentIndex(), -1);
    form->PendingReports.clear();
    // A close-up with no pick leaves the profile unchanged and queues one error report.
    emit form->cmbSampleRate->CloseUp();
    ASSERT_EQ(form->PendingReports.size(), 1u);
    EXPECT_EQ(form->PendingReports[0].first, "Error setting profile");
    EXPECT_EQ(form->PendingReports[0].second, "CLM_SettingProfile");
}

TEST_F(MainFormTest, QualityBoxFollowsAndMovesTheBitRate)
{
    auto form = start();
    listItems(*form, 1);
    TProfile& mp3 = form->State.Profiles[0];
    const QStringList rates = { "64000", "192000", "320000" };
    const QStringList qualities = { "Low", "Standard", "High" };
    // The boxes map 64000 to Low, 192000 to Standard and 320000 to High.
    for (int i = 0; i < 3; ++i) {
        mp3.AudioBitRate = rates[i];
        form->FillSettingBoxes();
        EXPECT_EQ(form->cmbQuality->currentText(), qualities[i]) << rates[i].toStdString();
    }
    const QStringList picked = { "64000", "128000", "320000" };
    // Picking a quality writes its own rate, so Standard gives 128000, not the 192000 that reads
    // as Standard.
    for (int i = 0; i < 3; ++i) {
        form->cmbQuality->setCurrentIndex(i);
        emit form->cmbQuality->CloseUp();
        EXPECT_EQ(mp3.AudioBitRate, picked[i]) << qualities[i].toStdString();
    }
}

TEST(SettingComboBox, ClosingTheDropDownReportsOnceAfterThePick)
{
    TSettingComboBox box;
    box.addItems({ "a", "b" });
    int closeUps = 0;
    // -2 differs from -1, the index of a box with no pick, so a missing report cannot pass as one.
    int seenIndex = -2;
    QObject::connect(&box, &TSettingComboBox::CloseUp, [&] {
        ++closeUps;
        seenIndex = box.currentIndex();
    });
    box.show();
    box.showPopup();
    box.hidePopup();
    box.setCurrentIndex(1);
    emit box.activated(1);
    // A pick made as the drop-down closes is reported only once queued events run, by which time
    // the current index holds the pick.
    EXPECT_EQ(closeUps, 0);
    QApplication::processEvents();
    EXPECT_EQ(closeUps, 1);
    EXPECT_EQ(seenIndex, 1);
    // A pick without the drop-down (keys, wheel) reports at once.
    emit box.activated(0);
    EXPECT_EQ(closeUps, 2);
}
