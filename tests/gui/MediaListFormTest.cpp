// The media list on the main window: adding (files, folders, drops), selection and
// the item's controls, renaming in place, the typed trim range, removing and moving.
#include "FreshSettings.h"
#include "app/EventsLog.h"
#include "app/LocalFileName.h"
#include "app/MediaListModel.h"
#include "app/MediaProbe.h"
#include "gui/MainForm.h"
#include "gui/MediaListView.h"
#include "gui/OpenDialog.h"
#include "gui/SettingComboBox.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitterHandle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Sound files made once by independent encoders: one with a non-ASCII name and tags.
class Fixtures {
public:
    // Builds every shared sound file once for the suite with the test helpers. Each path member
    // below is built from dir before this body runs.
    Fixtures()
    {
        // The WAV only feeds the encoders. The flac, mp3 and ogg fixtures are all encoded from
        // this same 1.5-second tone, so their lengths match.
        const fs::path wav = dir / "tone.wav";
        testsupport::makeTone(wav, 1.5, 44100, 2, { "-b", "16" });
        testsupport::encodeAudio(wav, flac);
        // The mp3 carries tags in non-ASCII text, which the first test reads back through the
        // form's edit boxes to check they stay Unicode.
        testsupport::encodeAudio(wav, mp3,
            { "--tt", "Grüße 曲", "--ta", "Ödön", "--tl", "Ålbum", "--tg", "Jazz", "--ty", "2024",
                "--tn", "3" });
        testsupport::encodeAudio(wav, ogg);
        // Plain text under an .mp3 name, so adding it must fail as a media file while the files
        // around it are still listed.
        testsupport::writeFile(bad, "no sound in here");
        // Later tests copy this short WAV under other extensions. Its 0.2 seconds show there as a
        // TrimmedLength of 200'000, the same microsecond unit as 10'000'000 for 00:00:10.
        testsupport::makeTone(dir / "short.wav", 0.2, 8000, 1, { "-b", "16" });
    }
    // Declared before the paths so it is constructed first. The path initializers below read it,
    // and moving it after them would have them use an unbuilt TempDir.
    TempDir dir;
    fs::path flac = dir / "one.flac";
    fs::path mp3 = dir / "Zwei – Ünïcødé.mp3";
    fs::path ogg = dir / "three.ogg";
    fs::path bad = dir / "broken.mp3";
    fs::path shortWav = dir / "short.wav";
};

class MediaListFormTest : public testing::Test, protected FreshSettings {
protected:
    // Built once before the suite's first test and shared by every test. Tests copy these files
    // rather than change them.
    static void SetUpTestSuite() { fixtures = new Fixtures; }
    static void TearDownTestSuite()
    {
        delete fixtures;
        fixtures = nullptr;
    }

    // gtest makes a new fixture object for each test, so each test starts with its own main window
    // and an empty list.
    MediaListFormTest() { form = std::make_unique<TMainForm>(); }

    // Adds files as every adding path does and waits until they are listed.
    void add(const QStringList& files)
    {
        // AddFiles returns while probing may still be running, and waitListed blocks until the
        // form reports that adding is over.
        form->AddFiles(files);
        waitListed();
    }

    void waitListed()
    {
        // Polls for up to 20 seconds for the adding to end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->AddingFiles(); }, 20000));
        // Anything posted as adding finishes is handled before the caller inspects the form.
        QApplication::processEvents();
    }

    // Items without probing, as the list holds them after adding.
    void listNames(const QStringList& names)
    {
        // Each fake item is marked Loaded, so nothing is probed and the /music/ paths never need
        // to exist. Each gets a length of 60'000'000 microseconds, which is 60 seconds.
        for (const QString& name : names) {
            TProbedFile file;
            file.Item.Source = QStringLiteral("/music/") + name;
            file.Loaded = true;
            file.Item.TrimmedLength = 60'000'000;
            form->AddMediaFile(file);
        }
        // Row 0 is selected after all items are in, so every test built on listNames starts with
        // the first item in the controls.
        form->PrepareMediaLibraries();
        form->SelectItem(0);
    }

    // SourceTitleExt is the source's file name with its extension and no folder, which is what the
    // tests compare, in list order.
    QStringList sources() const
    {
        QStringList names;
        for (const TAudioFile& item : form->State.AudioFiles)
            names << item.SourceTitleExt;
        return names;
    }

    // Drops files as a file browser does.
    void drop(const QList<QUrl>& urls)
    {
        // The drag-enter goes before the drop, as in a real drag. The dropping test checks that
        // the form accepts that first event.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
    }

    QString cell(int row, int column) const { return form->ListModel->CellText(row, column); }

    // Message boxes are found by object name, so a test can tell which message appeared. nullptr
    // means the form has no child box of that name.
    QMessageBox* message(const char* name) const
    {
        return form->findChild<QMessageBox*>(QLatin1String(name));
    }

    static inline Fixtures* fixtures = nullptr;
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(MediaListFormTest, AddingListsGoodFilesInOrderAndNamesTheRefusedOnce)
{
    // Only lines written after this point are checked, so lines from earlier activity are left
    // out.
    const qsizetype logStart = EventsLog().Lines().size();
    add({ q(fixtures->flac), q(fixtures->bad), q(fixtures->mp3) });

    // The broken file sits between the good ones. It is skipped and the rest keep their given
    // order.
    ASSERT_EQ(sources(), QStringList({ "one.flac", QString::fromUtf8("Zwei – Ünïcødé.mp3") }));
    const QStringList log = EventsLog().Lines().mid(logStart);
    // Five lines, one entry per file in turn, with blank lines between them. The refusal is logged
    // at its place in the order, not gathered at the end.
    ASSERT_EQ(log.size(), 5);
    EXPECT_TRUE(log[0].endsWith("-> Added file " + q(fixtures->flac)));
    EXPECT_EQ(log[1], "");
    EXPECT_TRUE(log[2].contains("-> File load error: ")) << log[2].toStdString();
    // The line must be longer than the fixed prefix, so the reason for the failure is logged too.
    EXPECT_TRUE(log[2].size() > 30);
    EXPECT_EQ(log[3], "");
    EXPECT_TRUE(log[4].endsWith("-> Added file " + q(fixtures->mp3)));

    QMessageBox* box = message("msgNotAdded");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(
        box->text(), "File broken.mp3 is not a valid media file or its format is not supported.");
    // A single box for the refused file, with no second box raised.
    EXPECT_EQ(form->findChildren<QMessageBox*>().size(), 1);

    // The grid shows what was found.
    EXPECT_EQ(cell(1, TMediaListModel::colTrimmedLength), "00:00:01");
    // The size matches 1.5 seconds divided by 64, about 0.0234, shown as 0.02. The length cell
    // shows 00:00:01 because it shows whole seconds only.
    EXPECT_EQ(cell(1, TMediaListModel::colEstimatedSize), "0.02 MB");
    // The destination is the source name without its extension, with its Unicode intact.
    EXPECT_EQ(cell(1, TMediaListModel::colDestination), QString::fromUtf8("Zwei – Ünïcødé"));
    EXPECT_EQ(cell(1, TMediaListModel::colFormat), ".mp3");

    // The end steps: commands enabled, the first row selected and loaded.
    EXPECT_TRUE(form->State.FilesAdded);
    // The getting-started panel gives way once files are in.
    EXPECT_TRUE(form->panGettingStarted->isHidden());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->Remove1->isEnabled());
    EXPECT_EQ(form->SelectedItem(), 0);
    // Row 0 is selected, and its destination title fills the save-as box.
    EXPECT_EQ(form->edSaveAs->text(), "one");

    // Tags read from the file's real path survive as Unicode.
    form->SelectItem(1);
    // These are the mp3 fixture's tags, as encoded in the Fixtures constructor.
    EXPECT_EQ(form->edTitle->text(), QString::fromUtf8("Grüße 曲"));
    EXPECT_EQ(form->edAuthor->text(), QString::fromUtf8("Ödön"));
    EXPECT_EQ(form->edAlbum->text(), QString::fromUtf8("Ålbum"));
    EXPECT_EQ(form->edYear->text(), "2024");
    EXPECT_EQ(form->edTrack->text(), "3");
}

TEST_F(MediaListFormTest, OpenDialogFitsTheScreenAndListsTheChosenFiles)
{
    // The details show every file's size, type and date in full.
    const auto* details = form->OpenDialog()->findChild<QTreeView*>();
    // True only when the folder has rows and every column after the name column is wider than each
    // of its texts. With no rows yet it stays false, so the wait below lasts until the folder has
    // been read.
    const auto allFit = [&] {
        const QModelIndex root = details->rootIndex();
        const int rows = details->model()->rowCount(root);
        for (int row = 0; row < rows; ++row)
            for (int column = 1; column < details->header()->count(); ++column)
                if (details->header()->sectionSize(column)
                    <= details->fontMetrics().horizontalAdvance(
                        details->model()->index(row, column, root).data().toString()))
                    return false;
        return rows > 0;
    };
    // The dialog is shown directly first so its columns can be measured. It is hidden again before
    // it is used through the Add button below.
    form->OpenDialog()->setDirectory(q(fixtures->dir.path()));
    form->OpenDialog()->show();
    EXPECT_TRUE(details && QTest::qWaitFor(allFit, 5000));
    form->OpenDialog()->hide();

    // The zero-delay timer fires once AddButtonClick has the dialog open, so the dialog is filled
    // in and accepted from inside its own loop.
    QTimer::singleShot(0, form.get(), [&] {
        EXPECT_LE(form->OpenDialog()->width(), 1280);
        form->OpenDialog()->setDirectory(q(fixtures->dir.path()));
        // A quoted list selects several files in one string. The list is expected to take them in
        // this order, not alphabetically.
        form->OpenDialog()->selectFile(QStringLiteral("\"three.ogg\" \"one.flac\""));
        static_cast<QDialog*>(form->OpenDialog())->accept();
    });
    form->AddButtonClick();
    waitListed();
    EXPECT_EQ(sources(), QStringList({ "three.ogg", "one.flac" }));
    // The folder the files came from is remembered on the form.
    EXPECT_EQ(form->ChosenDialogFolder, q(fixtures->dir.path()));
}

TEST_F(MediaListFormTest, TheOpenDialogAddsAFileWhoseNameIsNotUtf8)
{
    testsupport::TempDir dir;
    // The file name ends in a byte that the form's name decoding shows as U+FFFD, as the
    // destination check at the end expects.
    const std::string bytes = (dir.path() / "caf").string() + "\xe9.wav";
    testsupport::makeTone(bytes, 1.0, 44100, 2, { "-b", "16" });
    // The dialog shows and selects the name as Qt decodes it.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(bytes));
    // Qt's own dialog refuses the name with a "File not found" box.
    bool refused = false;
    // Polls every 10 ms for a modal message box, closes it so the test cannot hang, and records
    // that one appeared. The test expects none.
    QTimer refusal;
    refusal.callOnTimeout([&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            refused = true, box->close();
    });
    refusal.start(10);
    QTimer::singleShot(0, form.get(), [&] {
        form->OpenDialog()->setDirectory(q(dir.path()));
        form->OpenDialog()->selectFile(shown);
        form->OpenDialog()->accept();
        // If the dialog refused the name and stayed open, rejecting it lets AddButtonClick return
        // instead of blocking the test.
        if (form->OpenDialog()->isVisible())
            form->OpenDialog()->reject();
    });
    form->AddButtonClick();
    EXPECT_FALSE(refused);
    waitListed();
    ASSERT_EQ(form->State.AudioFiles.Count(), 1);
    // FileNameBytes gives back the exact bytes on disk, so the item points at the real file even
    // though its shown name differs.
    EXPECT_EQ(FileNameBytes(form->State.AudioFiles[0].Source), bytes);
    // The destination is built from the decoded name, so the byte shows as U+FFFD.
    EXPECT_EQ(cell(0, TMediaListModel::colDestination), QString::fromUtf8("caf\uFFFD"));
}

TEST_F(MediaListFormTest, DroppedFilesAreListedLikeDialogFilesBeforeAnyWereAdded)
{
    // Before any adding, the getting-started panel is showing.
    ASSERT_FALSE(form->panGettingStarted->isHidden());
    QMimeData data;
    // The https URL is not a local file and is not listed. The two local files keep their order
    // around it.
    data.setUrls({ QUrl::fromLocalFile(q(fixtures->ogg)),
        QUrl(QStringLiteral("https://x.org/a.mp3")), QUrl::fromLocalFile(q(fixtures->flac)) });
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    // The form must accept the drag-enter, or a real drop would never reach it.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    waitListed();

    EXPECT_EQ(sources(), QStringList({ "three.ogg", "one.flac" }));
    EXPECT_TRUE(form->panGettingStarted->isHidden());
    EXPECT_TRUE(form->StartButton->isEnabled());
    // The same end steps as adding through the dialog: the panel is hidden, the commands are
    // enabled and the first row is selected.
    EXPECT_TRUE(form->TrimButton->isEnabled());
    EXPECT_TRUE(form->ClearAll1->isEnabled());
    EXPECT_TRUE(form->State.FilesAdded);
    EXPECT_EQ(form->SelectedItem(), 0);
}

TEST_F(MediaListFormTest, AddFolderTakesSupportedFilesOfEverySubfolderInPathOrder)
{
    TempDir music;
    // Files sit at several depths. Path order gives a.OGG, then b/c.mp3, then b/deeper/x.flac,
    // whatever their depth.
    fs::create_directories(music / "b/deeper");
    fs::copy_file(fixtures->flac, music / "b/deeper/x.flac");
    // An upper-case extension still counts as supported.
    fs::copy_file(fixtures->ogg, music / "a.OGG");
    fs::copy_file(fixtures->mp3, music / "b/c.mp3");
    // A text file is not listed.
    testsupport::writeFile(music / "b/notes.txt", "text");
    form->AddFolder(q(music.path()));
    waitListed();
    EXPECT_EQ(sources(), QStringList({ "a.OGG", "c.mp3", "x.flac" }));

    TempDir empty;
    form->AddFolder(q(empty.path()));
    waitListed();
    // A folder with nothing to add shows msgNoFilesFound.
    ASSERT_NE(message("msgNoFilesFound"), nullptr);
    // A missing folder is reported at once with msgNoFolder, so no wait is needed. Neither case
    // changes the three items already listed.
    form->AddFolder(q(empty / "gone"));
    ASSERT_NE(message("msgNoFolder"), nullptr);
    EXPECT_EQ(form->State.AudioFiles.Count(), 3);
}

TEST_F(MediaListFormTest, AnAlbumInAFolderIsListedTrackByTrackThroughItsSheetOnly)
{
    TempDir music;
    // The album is built as a WAV, encoded to flac, and the WAV removed. Only album.flac holds the
    // sound, while the sheet is built for album.wav.
    testsupport::makeAlbumWav(music / "rip.wav");
    testsupport::encodeAudio(music / "rip.wav", music / "album.flac");
    fs::remove(music / "rip.wav");
    testsupport::writeFile(music / "album.cue", testsupport::albumSheet("album.wav"));
    testsupport::writeFile(music / "broken.cue", "FILE \"album.flac\" WAVE\nTRACK\n");
    fs::copy_file(fixtures->ogg, music / "three.ogg");
    form->AddFolder(q(music.path()));
    waitListed();

    // Three tracks of album.flac come through album.cue, then three.ogg. album.flac is not also
    // listed whole beside its tracks.
    EXPECT_EQ(sources(), QStringList({ "album.flac", "album.flac", "album.flac", "three.ogg" }));
    EXPECT_EQ(cell(1, TMediaListModel::colDestination), "Two");
    EXPECT_EQ(cell(1, TMediaListModel::colTrimmedLength), "00:00:00");
    // Track two starts at 1,666,667 microseconds. Its destination comes from the sheet, and its
    // length shows 00:00:00 because it is under a second.
    EXPECT_EQ(form->State.AudioFiles[1].TimeStart, 1666667);
    QMessageBox* box = message("msgNotAdded");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "CUE sheet broken.cue, line 2: TRACK needs a track number.");
}

TEST_F(MediaListFormTest, TheSheetInAFilesTagsSplitsItUnlessTheOptionIsOff)
{
    TempDir music;
    testsupport::writeFile(music / "album.cue", testsupport::albumSheet("x.flac"));
    testsupport::makeAlbumWav(music / "album.wav");
    testsupport::encodeAudio(music / "album.wav", music / "album.flac");
    std::string out;
    // Writes the sheet into the flac's CUESHEET tag with metaflac. If that fails, the tool's
    // output is printed.
    ASSERT_EQ(testsupport::runProgram(
                  { "metaflac", "--set-tag-from-file=CUESHEET=" + (music / "album.cue").string(),
                      (music / "album.flac").string() },
                  &out),
        0)
        << out;
    add({ q(music / "album.flac") });
    // With the option as the test starts, the embedded sheet splits the file into three items.
    EXPECT_EQ(form->State.AudioFiles.Count(), 3);
    form->ClearAll1Click();

    form->SplitEmbeddedSheets1->setChecked(true);
    // trigger() toggles a checkable action and emits triggered. After setChecked(true) the option
    // therefore ends unchecked, and the form's handler runs with it off.
    form->SplitEmbeddedSheets1->trigger();
    add({ q(music / "album.flac") });
    ASSERT_EQ(form->State.AudioFiles.Count(), 1);
    // The file is listed whole: it starts at 0 and is named after the file.
    EXPECT_EQ(form->State.AudioFiles[0].TimeStart, 0);
    EXPECT_EQ(cell(0, TMediaListModel::colDestination), "album");
}

TEST_F(MediaListFormTest, SelectingANonMp3SourceSwitchesToTheFirstMp3Profile)
{
    // Finds the first mp3 profile and the first other profile. Both must exist for the cases below
    // to mean anything.
    const auto& profiles = form->State.Profiles;
    int mp3Profile = -1;
    int otherProfile = -1;
    for (int i = 0; i < static_cast<int>(profiles.size()); ++i) {
        if (profiles[static_cast<size_t>(i)].FormatExt == ".mp3" && mp3Profile < 0)
            mp3Profile = i;
        else if (profiles[static_cast<size_t>(i)].FormatExt != ".mp3" && otherProfile < 0)
            otherProfile = i;
    }
    ASSERT_GE(mp3Profile, 0);
    ASSERT_GE(otherProfile, 0);
    // With apply-to-all off, each item keeps its own profile index.
    form->chApplyToAll->setChecked(false);
    listNames({ "a.mp3", "B.MP3", "c.flac" });

    struct Case {
        int row;
        bool boxEnabled;
    } cases[] = { { 2, false }, { 0, true }, { 1, false } };
    // Each row first gets the non-mp3 profile, so a switch on selection can be seen. Only a.mp3 is
    // expected to keep that profile with the box enabled. c.flac and B.MP3 are expected to move to
    // the first mp3 profile with the box disabled.
    for (const Case& c : cases) {
        form->State.AudioFiles[static_cast<size_t>(c.row)].ProfileInd = otherProfile;
        form->SelectItem(c.row);
        EXPECT_EQ(form->cmbProfile->isEnabled(), c.boxEnabled) << c.row;
        // The expected index is checked in three places: the form state, the item and the combo
        // box.
        const int expected = c.boxEnabled ? otherProfile : mp3Profile;
        EXPECT_EQ(form->State.CurrentProfileIndex, expected) << c.row;
        EXPECT_EQ(form->State.AudioFiles[static_cast<size_t>(c.row)].ProfileInd, expected);
        EXPECT_EQ(form->cmbProfile->currentIndex(), expected);
    }
}

TEST_F(MediaListFormTest, ControlsEditTheSelectedItemAndShowItsTagMarks)
{
    listNames({ "a.mp3", "b.mp3" });
    // Item 1 is marked as the join-tags item before it is selected, so the check box must follow
    // the item.
    form->State.AudioFiles.JoinTagsIndex = 1;
    form->SelectItem(1);
    EXPECT_TRUE(form->chJoinTags->isChecked());
    EXPECT_FALSE(form->chMixTags->isChecked());
    // Loading must be over once selection has filled the controls, since the edits below are
    // expected to reach the item.
    EXPECT_FALSE(form->State.ItemLoading);

    form->edTitle->setText("T");
    form->edAuthor->setText("A");
    form->edAlbum->setText("L");
    form->edGenre->setText("G");
    form->edYear->setText("1999");
    form->edTrack->setText("4");
    // Each edit writes straight to the selected item, with no separate apply step.
    form->edVolume->setValue(250);
    const TAudioFile& item = form->State.AudioFiles[1];
    EXPECT_EQ(
        QStringList({ item.Title, item.Artist, item.Album, item.Genre, item.Year, item.Track }),
        QStringList({ "T", "A", "L", "G", "1999", "4" }));
    EXPECT_EQ(item.Volume, 250);
    // The other item keeps its defaults: an empty title and volume 100.
    EXPECT_TRUE(form->State.AudioFiles[0].Title.isEmpty());
    EXPECT_EQ(form->State.AudioFiles[0].Volume, 100);

    // Back on the first item, its own values come back.
    form->SelectItem(0);
    EXPECT_EQ(form->edTitle->text(), "");
    EXPECT_EQ(form->edVolume->value(), 100);
    EXPECT_FALSE(form->chJoinTags->isChecked());
}

TEST_F(MediaListFormTest, SaveAsNamesEveryItemWhileJoinIsSet)
{
    listNames({ "a.mp3", "b.mp3" });
    form->edSaveAs->setText("");
    // Clearing the box leaves item 0's title as a single space rather than empty. Item 1 is
    // untouched.
    EXPECT_EQ(form->State.AudioFiles[0].DestinationTitle, " ");
    EXPECT_EQ(form->State.AudioFiles[1].DestinationTitle, "b");

    // With JoinAllMusic on, one save-as name applies to every item, including items added later.
    form->JoinAllMusic = true;
    form->edSaveAs->setText("Party");
    for (const TAudioFile& item : form->State.AudioFiles)
        EXPECT_EQ(item.DestinationTitle, "Party");
    // ProbeMediaFile returns the probed item, which goes straight into the list without the
    // waiting used elsewhere.
    form->AddMediaFile(ProbeMediaFile(q(fixtures->ogg)));
    EXPECT_EQ(form->State.AudioFiles[2].DestinationTitle, "Party");
    EXPECT_EQ(cell(2, TMediaListModel::colDestination), "Party");
}

TEST_F(MediaListFormTest, RenamingInPlaceCommitsOnEnterOrFocusLoss)
{
    listNames({ "a.mp3", "b.mp3" });
    form->show();
    // The editor is expected to line up with this cell: its top one pixel above the cell and its
    // width equal to the column's.
    const QRect target
        = form->sgList->visualRect(form->ListModel->index(1, TMediaListModel::colDestination));
    // A press on the destination cell both selects the row and opens the editor.
    QTest::mousePress(form->sgList->viewport(), Qt::LeftButton, {}, target.center());
    QLineEdit* editor = form->edDestinationTitle;
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(form->SelectedItem(), 1);
    EXPECT_EQ(editor->text(), "b");
    // The whole name is selected, so typing replaces it and gives Bee rather than bBee.
    EXPECT_EQ(editor->selectedText(), "b");
    EXPECT_EQ(editor->geometry().top(), target.top() - 1);
    EXPECT_EQ(editor->width(), form->sgList->columnWidth(TMediaListModel::colDestination));
    QTest::keyClicks(editor, "Bee");
    QTest::keyClick(editor, Qt::Key_Return);
    // Return commits the name and hides the editor. The new title shows in the save-as box and in
    // the grid.
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(form->State.AudioFiles[1].DestinationTitle, "Bee");
    EXPECT_EQ(form->edSaveAs->text(), "Bee");
    EXPECT_EQ(cell(1, TMediaListModel::colDestination), "Bee");

    form->SelectItem(0);
    form->Rename1->trigger();
    ASSERT_TRUE(editor->isVisible());
    editor->setText("Ay");
    // Losing focus also commits, and only the edited item changes.
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(editor, &focusOut);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(form->State.AudioFiles[0].DestinationTitle, "Ay");
    EXPECT_EQ(form->State.AudioFiles[1].DestinationTitle, "Bee");
}

// A keyboard user who closes the editor with Return or Escape goes on in the list.
TEST_F(MediaListFormTest, ClosingTheRenameEditorFromTheKeyboardReturnsToTheList)
{
    listNames({ "a.mp3" });
    form->show();
    // The focus checks below need the window to be active, and the wait makes sure it is.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Both keys close the editor, whether or not they commit, and must hand focus back to the
    // grid.
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Escape }) {
        form->SelectItem(0);
        form->Rename1->trigger();
        ASSERT_TRUE(form->edDestinationTitle->hasFocus());
        QTest::keyClick(form->edDestinationTitle, key);
        EXPECT_TRUE(form->edDestinationTitle->isHidden()) << key;
        EXPECT_EQ(QApplication::focusWidget(), form->sgList) << key;
    }
}

TEST_F(MediaListFormTest, ATypedNameThatWouldLeaveTheOutputFolderIsRefusedAsItIsTyped)
{
    listNames({ "a.mp3" });
    form->show();
    QLineEdit* editor = form->edDestinationTitle;
    // Each case types into either the in-place editor or the save-as box. Slashes are dropped as
    // they are typed, while a name of only dots stays in the box but must not be stored.
    struct Case {
        QLineEdit* edit;
        const char* typed;
        QString kept; // what the edit holds after the typing
    } cases[] = {
        { editor, "../../escaped", QStringLiteral("....escaped") },
        { editor, "..", QStringLiteral("..") },
        { form->edSaveAs, "sub/name", QStringLiteral("subname") },
        { form->edSaveAs, ".", QStringLiteral(".") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        form->SelectItem(0);
        if (c.edit == editor)
            form->Rename1->trigger();
        c.edit->clear();
        // Hides any earlier tooltip, so the wait below sees one raised by this typing.
        QToolTip::hideText();
        QTest::keyClicks(c.edit, c.typed);
        EXPECT_EQ(c.edit->text(), c.kept);
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
        // The same warning is expected whether a slash was dropped or the text is only dots.
        EXPECT_TRUE(QToolTip::text().contains("cannot hold \"/\""))
            << QToolTip::text().toStdString();
        QTest::keyClick(c.edit, Qt::Key_Return);
        const QString title = form->State.AudioFiles[0].DestinationTitle;
        // Whatever the box holds, after Return the stored title has no slash and is neither a
        // single dot nor two dots.
        EXPECT_FALSE(title.contains('/') || title == "." || title == "..") << title.toStdString();
    }
    // Once it ends up a name, it is taken.
    form->Rename1->trigger();
    editor->clear();
    QTest::keyClicks(editor, "..tail");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(form->State.AudioFiles[0].DestinationTitle, "..tail");
}

TEST_F(MediaListFormTest, TheRenameEditorStaysOverItsCellWhenTheGridScrolls)
{
    QStringList names;
    // 80 rows, so the grid can scroll vertically at this window size.
    for (int i = 0; i < 80; ++i)
        names << QStringLiteral("song %1.mp3").arg(i);
    listNames(names);
    form->resize(1280, 800);
    form->show();
    form->SelectItem(3);
    form->Rename1->trigger();
    QLineEdit* editor = form->edDestinationTitle;
    ASSERT_TRUE(editor->isVisible());
    const auto cell = [&] {
        return form->sgList->visualRect(form->ListModel->index(3, TMediaListModel::colDestination));
    };

    // Scrolled by the wheel or the bar, and a column made narrower by the user.
    form->sgList->verticalScrollBar()->setValue(2);
    EXPECT_EQ(editor->geometry().top(), cell().top() - 1);
    // After the source column is narrowed, the editor's left edge and width must still match the
    // destination cell.
    form->sgList->horizontalHeader()->resizeSection(TMediaListModel::colSource, 60);
    EXPECT_EQ(editor->geometry().left(), cell().left());
    EXPECT_EQ(editor->width(), form->sgList->columnWidth(TMediaListModel::colDestination));
    QTest::keyClicks(editor, "Three");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(form->State.AudioFiles[3].DestinationTitle, "Three");
}

TEST_F(MediaListFormTest, TypedTrimRangeNeedsAnEndAfterItsStart)
{
    listNames({ "a.mp3" });
    // Both fields are set, then Return in the end field applies the pair.
    const auto type = [&](const char* start, const char* end) {
        form->TimeStart->setText(start);
        form->TimeEnd->setText(end);
        QTest::keyClick(form->TimeEnd, Qt::Key_Return);
    };
    // An end before the start is ignored: the length stays 60 seconds and no message appears.
    type("00:01:00", "00:00:30");
    EXPECT_EQ(form->State.AudioFiles[0].TrimmedLength, 60'000'000);
    EXPECT_EQ(message("msgInvalidTime"), nullptr);

    // An end past the 60-second item is accepted. 25:00:00 less 00:00:10 gives 24:59:50, or 89,990
    // seconds, and the size shown matches 89,990 / 64 = 1406.09.
    type("00:00:10", "25:00:00");
    EXPECT_EQ(form->State.AudioFiles[0].TimeStart, 10'000'000);
    EXPECT_EQ(cell(0, TMediaListModel::colTrimmedLength), "24:59:50");
    EXPECT_EQ(cell(0, TMediaListModel::colEstimatedSize), "1406.09 MB");
    // The end field keeps the text as typed.
    EXPECT_EQ(form->TimeEnd->text(), "25:00:00");

    // 75 minutes is not a valid time. The message names the start text, and the earlier start
    // stays.
    type("00:75:00", "00:80:00");
    ASSERT_NE(message("msgInvalidTime"), nullptr);
    EXPECT_EQ(message("msgInvalidTime")->text(), "'00:75:00' is not a valid time");
    EXPECT_EQ(form->State.AudioFiles[0].TimeStart, 10'000'000);
}

TEST_F(MediaListFormTest, RemoveMoveAndClearAll)
{
    listNames({ "a.mp3", "b.mp3", "c.mp3", "d.mp3" });
    // Removing row 1 of four keeps the selection at index 1, which is now c.mp3.
    form->SelectItem(1);
    form->Remove1->trigger();
    EXPECT_EQ(sources(), QStringList({ "a.mp3", "c.mp3", "d.mp3" }));
    EXPECT_EQ(form->SelectedItem(), 1);
    EXPECT_EQ(form->edSaveAs->text(), "c");

    // Removing the last row moves the selection up to the new last row.
    form->SelectItem(2);
    form->RemoveButton->click();
    EXPECT_EQ(sources(), QStringList({ "a.mp3", "c.mp3" }));
    EXPECT_EQ(form->SelectedItem(), 1);

    // Moving up carries the selection with the row. At the top, a further move does nothing.
    form->MoveUp1->trigger();
    EXPECT_EQ(sources(), QStringList({ "c.mp3", "a.mp3" }));
    EXPECT_EQ(form->SelectedItem(), 0);
    form->MoveUp1->trigger();
    EXPECT_EQ(form->SelectedItem(), 0);
    form->EditMoveDown1->trigger();
    EXPECT_EQ(sources(), QStringList({ "a.mp3", "c.mp3" }));
    EXPECT_EQ(form->SelectedItem(), 1);

    // Forces the controls on, so the checks below see them turned off by removing the last items.
    form->EnableControls(true, true);
    // A mix-tags index that points at a row is reset to -1 once the list is empty.
    form->State.AudioFiles.MixTagsIndex = 0;
    form->Remove1->trigger();
    form->Remove1->trigger();
    EXPECT_TRUE(form->State.AudioFiles.empty());
    EXPECT_EQ(form->State.AudioFiles.MixTagsIndex, -1);
    EXPECT_EQ(form->ListModel->rowCount(), 0);
    for (QAction* entry : { form->Remove1, form->ClearAll1, form->Rename1, form->MoveUp1,
             form->MoveDown1, form->TrimAudio1, form->ListFileInformation1 })
        EXPECT_FALSE(entry->isEnabled()) << entry->text().toStdString();
    EXPECT_FALSE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->AddButton->isEnabled());
    EXPECT_TRUE(form->edSaveAs->text().isEmpty());
    // Nothing left to remove.
    form->Remove1->trigger();
    EXPECT_TRUE(form->State.AudioFiles.empty());
}

TEST_F(MediaListFormTest, ClosingTheWindowWhileFilesAreProbedEndsCleanly)
{
    QStringList files;
    // 24 files, a third of them broken, so probing is still running when the form goes.
    for (int i = 0; i < 8; ++i)
        files << q(fixtures->flac) << q(fixtures->mp3) << q(fixtures->bad);
    form->AddFiles(files);
    ASSERT_TRUE(form->AddingFiles());
    // Destroys the window in the middle of adding, then runs the events still queued. The test
    // passes if this finishes.
    form.reset();
    QApplication::processEvents();
}

TEST_F(MediaListFormTest, EveryControlHasAnAccessibleName)
{
    listNames({ "a.mp3" });
    form->show();
    QStringList names;
    // A std::function, so the lambda can call itself while walking the accessibility tree.
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node)
            return;
        names << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(form.get()));
    // The names of buttons, labels, the grid, a cell and a header must all appear somewhere in the
    // tree.
    for (const char* name : { "Add Files", "Remove", "Trim", "Convert", "Media list",
             "Title:", "Artist:", "Save as:", "Vol. (%):", "Start:", "End:", "Profile:", "Codec:",
             "Output folder:", "a.mp3", "Destination File" })
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;

    // Every interactive control is named (a spin box speaks for its own text field).
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Visibility is judged relative to the form, and widgets that take no focus are left out.
        if (!w->isVisibleTo(form.get()) || w->focusPolicy() == Qt::NoFocus
            || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty())
            << w->objectName().toStdString() << " " << w->metaObject()->className();
    }
}

TEST_F(MediaListFormTest, ANamedPipeIsRefusedWithoutBeingOpened)
{
    TempDir dir;
    // Mode 0600. If mkfifo fails, the test stops here.
    ASSERT_EQ(::mkfifo((dir / "in.wav").c_str(), 0600), 0);
    // Nobody writes to the pipe: opening it would wait for ever.
    add({ q(dir / "in.wav"), q(fixtures->flac) });
    // The pipe is refused with a message, and the flac after it is still listed.
    EXPECT_EQ(sources(), QStringList({ "one.flac" }));
    QMessageBox* box = message("msgNotAdded");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith("File in.wav is not a valid media file"));

    // A folder holding one is added without it.
    fs::copy_file(fixtures->ogg, dir / "b.ogg");
    form->AddFolder(q(dir.path()));
    waitListed();
    // The folder scan skips the pipe too, and b.ogg is appended after the earlier item.
    EXPECT_EQ(sources(), QStringList({ "one.flac", "b.ogg" }));
}

TEST_F(MediaListFormTest, FoldersAreAddedFromEveryPathWithEveryListedFormatAndNoHiddenFiles)
{
    TempDir music;
    fs::create_directories(music / "sub");
    fs::create_directories(music / ".Trash-0/files");
    // All are copies of the short WAV, named with other extensions, and one sits in a subfolder.
    for (const char* name : { "a.opus", "b.aiff", "c.au", "d.oga", "sub/e.wv", "f.webm" })
        fs::copy_file(fixtures->shortWav, music / name);
    // Entries whose names start with a dot, whether folders or files, must not be listed.
    fs::copy_file(fixtures->shortWav, music / ".Trash-0/files/gone.wav");
    fs::copy_file(fixtures->shortWav, music / "._a.wav");
    fs::copy_file(fixtures->shortWav, music / ".hidden.wav");
    // Path order puts sub/e.wv after f.webm.
    const QStringList expected { "a.opus", "b.aiff", "c.au", "d.oga", "f.webm", "e.wv" };
    for (const auto& adding :
        std::vector<std::function<void()>> { [&] { form->AddFolder(q(music.path())); },
            // A folder given to the program or dropped on the window.
            [&] { form->AddFiles({ q(music.path()) }); },
            [&] { drop({ QUrl::fromLocalFile(q(music.path())) }); } }) {
        // Clears before each way of adding, so each starts from an empty list.
        form->ClearAll1Click();
        adding();
        waitListed();
        // Every one decodes (they are WAV whatever their names say); none is refused.
        EXPECT_EQ(sources(), expected);
        EXPECT_EQ(message("msgNotAdded"), nullptr);
        EXPECT_EQ(message("msgNoFilesFound"), nullptr);
    }
}

TEST_F(MediaListFormTest, NamesThatAreNotUtf8AreListedByTheirBytes)
{
    TempDir dir;
    const std::string latin1 = (dir / "caf").string() + "\xe9.wav";
    fs::copy_file(fixtures->shortWav, latin1);
    // FileNameFromBytes turns the raw path into the QString the form takes. FileNameBytes turns it
    // back, as checked below.
    const QString name = FileNameFromBytes(QByteArray::fromStdString(latin1));
    const QString shown = QStringLiteral("caf\uFFFD.wav");
    // The raw byte is percent-encoded in a file URL, as a file browser would drop it.
    const QUrl dropped = QUrl::fromEncoded(
        "file://" + QByteArray::fromStdString(dir.path().string()) + "/caf%E9.wav");
    // Named relative to the current folder too, as on a command line.
    const auto relative = [&] {
        // The working folder is changed only for this call and restored right after it.
        const fs::path before = fs::current_path();
        fs::current_path(dir.path());
        form->AddFiles({ FileNameFromBytes("caf\xe9.wav") });
        fs::current_path(before);
    };
    for (const auto& adding :
        std::vector<std::function<void()>> { [&] { form->AddFiles({ name }); },
            [&] { form->AddFolder(q(dir.path())); }, [&] { drop({ dropped }); }, relative }) {
        form->ClearAll1Click();
        adding();
        waitListed();
        // On failure, prints the whole events log to show why.
        ASSERT_EQ(sources(), QStringList({ shown }))
            << EventsLog().Lines().join('\n').toStdString();
        EXPECT_EQ(message("msgNotAdded"), nullptr);
        const TAudioFile& item = form->State.AudioFiles[0];
        EXPECT_EQ(FileNameBytes(item.Source), latin1);
        EXPECT_EQ(item.DestinationTitle, QStringLiteral("caf\uFFFD"));
        // 0.2 seconds in microseconds, so the file was probed and not just listed.
        EXPECT_EQ(item.TrimmedLength, 200'000);
    }
}

TEST_F(MediaListFormTest, ClearAllEndsTheAdding)
{
    QStringList files;
    // 200 copies, so adding is still under way when the list is cleared.
    for (int i = 0; i < 200; ++i)
        files << q(fixtures->flac);
    form->AddFiles(files);
    // Waits for the first item, so the clear lands in the middle of adding.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->State.AudioFiles.Count() > 0; }, 20000));
    form->ClearAll1Click();
    // Clearing ends the adding at once, without waiting for the probes.
    EXPECT_FALSE(form->AddingFiles());
    // Probes that were under way come back to nothing.
    QTest::qWait(300);
    EXPECT_TRUE(form->State.AudioFiles.empty());

    // Adding works again afterwards.
    add({ q(fixtures->ogg) });
    EXPECT_EQ(sources(), QStringList({ "three.ogg" }));
}

TEST_F(MediaListFormTest, ManyRefusedFilesMakeAShortMessageAndAFullLog)
{
    TempDir dir;
    QStringList files;
    for (int i = 0; i < 30; ++i) {
        const fs::path file = dir / ("bad" + std::to_string(i) + ".mp3");
        testsupport::writeFile(file, "no sound");
        files << q(file);
    }
    const qsizetype logStart = EventsLog().Lines().size();
    add(files);
    QMessageBox* box = message("msgNotAdded");
    ASSERT_NE(box, nullptr);
    const QStringList lines = box->text().split('\n');
    // Ten refusals, bad0 to bad9, then one summary line: 30 - 10 = 20 more.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines[9].startsWith("File bad9.mp3 is not"));
    EXPECT_EQ(lines[10], "and 20 more (the events log lists them all).");
    // Unlike the box, the log names all 30.
    const QString log = EventsLog().Lines().mid(logStart).join('\n');
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(log.contains(QStringLiteral("-> File bad%1.mp3 is not").arg(i))) << i;
}

TEST_F(MediaListFormTest, TabLeavesTheGridAndTheArrowsMoveWithinIt)
{
    listNames({ "a.mp3", "b.mp3" });
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->sgList->setFocus();
    form->SelectItem(0);
    // Arrow keys move the selection inside the grid.
    QTest::keyClick(form->sgList, Qt::Key_Down);
    EXPECT_EQ(form->SelectedItem(), 1);
    EXPECT_TRUE(form->sgList->hasFocus());
    // Tab leaves the grid rather than moving between cells, and the selection stays. Shift+Tab
    // leaves it too.
    QTest::keyClick(form->sgList, Qt::Key_Tab);
    EXPECT_FALSE(form->sgList->hasFocus());
    EXPECT_EQ(form->SelectedItem(), 1);
    form->sgList->setFocus();
    QTest::keyClick(form->sgList, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(form->sgList->hasFocus());
}

TEST_F(MediaListFormTest, ARightClickOnTheDestinationOpensNoEditor)
{
    listNames({ "a.mp3" });
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QPoint cell
        = form->sgList->visualRect(form->ListModel->index(0, TMediaListModel::colDestination))
              .center();
    // A right click must not open the editor, while a left click on the same cell does.
    QTest::mouseClick(form->sgList->viewport(), Qt::RightButton, Qt::NoModifier, cell);
    EXPECT_TRUE(form->edDestinationTitle->isHidden());
    QTest::mouseClick(form->sgList->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_FALSE(form->edDestinationTitle->isHidden());
}

// A screen reader finds the grid's parts by the numbers the view's focus and selection
// events carry, which are those of Qt's own table description: each number must name
// the same part there and here, and here the corner has a name.
TEST_F(MediaListFormTest, TheGridsPartsAreNamedAndNumberedAsQtNumbersThem)
{
    listNames({ "a.mp3", "b.mp3" });
    // A plain table on the same model, with its vertical header hidden, gives Qt's own numbering
    // to compare against.
    QTableView plain;
    plain.setModel(form->ListModel);
    plain.verticalHeader()->hide();
    QAccessibleInterface* qts = QAccessible::queryAccessibleInterface(&plain);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(form->sgList);
    ASSERT_NE(grid->tableInterface(), nullptr);
    ASSERT_EQ(grid->childCount(), qts->childCount());
    // Each child number must have the same role in both tables, be named, and map back to the same
    // number with the grid as its parent.
    for (int number = 0; number < grid->childCount(); ++number) {
        QAccessibleInterface* part = grid->child(number);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->role(), qts->child(number)->role()) << number;
        // Number 0 is left out of the name match, but the emptiness check below still applies to
        // it.
        if (number > 0) {
            EXPECT_EQ(part->text(QAccessible::Name), qts->child(number)->text(QAccessible::Name));
        }
        EXPECT_FALSE(part->text(QAccessible::Name).isEmpty()) << number;
        EXPECT_EQ(grid->indexOfChild(part), number);
        EXPECT_EQ(part->parent(), grid);
    }
    const int source = TMediaListModel::colSource;
    // A cell found by row and column reports its text, its row and its column header as the model
    // gives them.
    QAccessibleInterface* second = grid->tableInterface()->cellAt(1, source);
    EXPECT_EQ(second->text(QAccessible::Name), cell(1, source));
    EXPECT_EQ(second->tableCellInterface()->rowIndex(), 1);
    EXPECT_EQ(second->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
        form->ListModel->headerData(source, Qt::Horizontal, Qt::DisplayRole).toString());
    // Selecting a row through the accessibility interface selects the item in the form.
    EXPECT_TRUE(grid->tableInterface()->selectRow(1));
    EXPECT_EQ(form->SelectedItem(), 1);
    EXPECT_TRUE(second->state().selected);
    // After row 1 of two is removed, only row 0 remains, so no cell answers for row 1.
    form->Remove1Click();
    EXPECT_EQ(grid->tableInterface()->cellAt(1, source), nullptr);
    EXPECT_EQ(grid->tableInterface()->cellAt(0, source)->text(QAccessible::Name), cell(0, source));
}

TEST_F(MediaListFormTest, TheProgressBarLogoCornerAndHandlesAreNamed)
{
    // The table's corner button is found as its first QAbstractButton child, and each splitter
    // handle of the central widget is added after it.
    QList<QWidget*> parts { form->Gauge, form->imgLogo,
        form->sgList->findChild<QAbstractButton*>() };
    for (QSplitterHandle* handle : form->centralWidget()->findChildren<QSplitterHandle*>())
        parts << handle;
    for (QWidget* part : parts) {
        ASSERT_NE(part, nullptr);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(part);
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << part->metaObject()->className();
    }
    // The progress bar's value must reach screen readers through the value interface.
    form->Gauge->setValue(40);
    QAccessibleValueInterface* value
        = QAccessible::queryAccessibleInterface(form->Gauge)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 40);
}
