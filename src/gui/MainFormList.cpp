// The media list's window side: the grid, adding files (dialog, folder, drop, files
// given to the program), selection, edits of the selected item, renaming in place,
// the typed trim range, removing, clearing and reordering.
#include "gui/MainForm.h"

#include "app/EventsLog.h"
#include "app/LocalFileName.h"
#include "app/MediaAdder.h"
#include "app/MediaListModel.h"
#include "app/OpenDialogFilter.h"
#include "app/RunOptions.h"
#include "app/TimeText.h"
#include "gui/ClipForm.h"
#include "gui/DestinationTitleValidator.h"
#include "gui/Forms.h"
#include "gui/MediaListView.h"
#include "gui/OpenDialog.h"
#include "gui/SettingComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>

namespace {

// Runs a call when the watched widget loses the focus.
class TFocusOutWatch : public QObject {
public:
    // Parented to the watched widget, so Qt deletes the watch together with the widget. The filter
    // is installed on that same widget.
    TFocusOutWatch(QWidget* widget, std::function<void()> call)
        : QObject(widget)
        , FCall(std::move(call))
    {
        widget->installEventFilter(this);
    }

protected:
    // Returns the base filter's answer, which is false, so every event still reaches the widget.
    // The watch only observes focus-out and runs its call before the widget handles the event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            FCall();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FCall;
};

// Keeps, in order, the URLs for which LocalFileOfUrl gives a non-empty name. When no URL qualifies
// the list is empty, and the drag handler then declines the drag.
QStringList localFiles(const QList<QUrl>& urls)
{
    QStringList files;
    for (const QUrl& url : urls)
        if (const QString file = LocalFileOfUrl(url); !file.isEmpty())
            files << file;
    return files;
}

// A message box names at most this many refused files; the events log lists them all.
constexpr qsizetype ShownRefusals = 10;

// With ten or fewer names, every name is shown, one per line. With twelve, the first ten are
// shown, followed by a line reading "and 2 more", pointing to the events log.
QString refusalText(const QStringList& refused)
{
    if (refused.size() <= ShownRefusals)
        return refused.join(QLatin1Char('\n'));
    return refused.first(ShownRefusals).join(QLatin1Char('\n'))
        + QStringLiteral("\nand %1 more (the events log lists them all).")
              .arg(refused.size() - ShownRefusals);
}

// The extension of a file name: the text from its last ".", empty without one.
QString extensionOf(const QString& name)
{
    // "song.live.mp3" gives ".mp3", "name." gives ".", and a name without a dot gives an empty
    // string.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot) : QString();
}

} // namespace

// Creates the list view, its model over State.AudioFiles, the hidden rename editor and the media
// adder. This must run before ConnectListHandlers. That function connects to the selection model,
// which the view only has once setModel has run, and to MediaAdder.
void TMainForm::BuildListView()
{
    sgList = new TMediaListView(panList);
    sgList->setObjectName(QStringLiteral("sgList"));
    sgList->setAccessibleName(QStringLiteral("Media list"));
    sgList->setFrameShape(QFrame::NoFrame);
    sgList->setContextMenuPolicy(Qt::CustomContextMenu);
    ListModel = new TMediaListModel(State.AudioFiles, this);
    sgList->setModel(ListModel);

    // The editor is a child of the viewport, so its geometry uses the same coordinates as
    // visualRect in PlaceRenameEditor.
    edDestinationTitle = new QLineEdit(sgList->viewport());
    edDestinationTitle->setObjectName(QStringLiteral("edDestinationTitle"));
    edDestinationTitle->setAccessibleName(QStringLiteral("Destination File"));
    new TDestinationTitleValidator(edDestinationTitle);
    edDestinationTitle->hide();

    MediaAdder = new TMediaAdder(this);
}

void TMainForm::ReleaseList()
{
    // Probes under way log into this window, and the model follows State's list: both
    // go while the window's members still exist.
    delete MediaAdder;
    MediaAdder = nullptr;
    // The view drops the model before the model is deleted, so it never refers to a deleted model.
    // Both pointers are set to null afterwards.
    sgList->setModel(nullptr);
    delete ListModel;
    ListModel = nullptr;
}

void TMainForm::ConnectListHandlers()
{
    connect(AddFolder1, &QAction::triggered, this, &TMainForm::AddFolderClick);
    connect(ListAddFolder1, &QAction::triggered, this, &TMainForm::AddFolderClick);
    connect(MediaAdder, &TMediaAdder::Probed, this, &TMainForm::AddMediaFile);
    connect(MediaAdder, &TMediaAdder::Finished, this, &TMainForm::FilesProbed);
    connect(
        MediaAdder, &TMediaAdder::FolderScanned, this, [this](const QString& folder, int count) {
            // Runs once per scanned folder; a folder that yields no supported file gets its own
            // message.
            if (count == 0)
                ShowInformation(QStringLiteral("No supported media files were found in folder ")
                        + folder + QLatin1Char('.'),
                    QStringLiteral("msgNoFilesFound"));
        });

    // Remove, move and clear set FListChanging while they change rows, then refresh the controls
    // themselves. Without this guard, sgListClick would run on each intermediate row.
    connect(sgList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!FListChanging)
            sgListClick();
    });
    connect(sgList, &TMediaListView::CellPressed, this, &TMainForm::sgListMouseDown);
    connect(
        edDestinationTitle, &QLineEdit::returnPressed, this, &TMainForm::edDestinationTitleExit);
    // Losing focus commits the typed name through the same path as Return. edDestinationTitleExit
    // returns at once when the editor is already hidden, so the name is committed only once.
    FRenameFocusWatch
        = new TFocusOutWatch(edDestinationTitle, [this] { edDestinationTitleExit(); });
    // The editor stays over its cell while the grid scrolls or its columns change width.
    auto followCell = [this] {
        if (edDestinationTitle->isVisible())
            PlaceRenameEditor();
    };
    for (QScrollBar* bar : { sgList->verticalScrollBar(), sgList->horizontalScrollBar() })
        connect(bar, &QScrollBar::valueChanged, this, followCell);
    connect(sgList->horizontalHeader(), &QHeaderView::sectionResized, this, followCell);
    // With WidgetShortcut context, Escape acts only while the editor has the focus. It hides the
    // editor without committing, so the item keeps its name.
    auto* cancelRename = new QShortcut(QKeySequence::Cancel, edDestinationTitle);
    cancelRename->setContext(Qt::WidgetShortcut);
    connect(cancelRename, &QShortcut::activated, this, &TMainForm::HideRenameEditor);

    for (QAction* entry : { Remove1, EditRemove1 })
        connect(entry, &QAction::triggered, this, &TMainForm::Remove1Click);
    connect(RemoveButton, &QToolButton::clicked, this, &TMainForm::Remove1Click);
    for (QAction* entry : { ClearAll1, EditClearAll1 })
        connect(entry, &QAction::triggered, this, &TMainForm::ClearAll1Click);
    for (QAction* entry : { Rename1, EditRename1 })
        connect(entry, &QAction::triggered, this, &TMainForm::Rename1Click);
    for (QAction* entry : { MoveUp1, EditMoveUp1 })
        connect(entry, &QAction::triggered, this, &TMainForm::MoveUp1Click);
    for (QAction* entry : { MoveDown1, EditMoveDown1 })
        connect(entry, &QAction::triggered, this, &TMainForm::MoveDown1Click);
    for (QAction* entry : { TrimAudio1, EditTrimAudio1 })
        connect(entry, &QAction::triggered, this, &TMainForm::TrimButtonClick);
    connect(TrimButton, &QToolButton::clicked, this, &TMainForm::TrimButtonClick);
    connect(TimeStart, &QLineEdit::returnPressed, this, &TMainForm::TimeStartKeyPress);
    connect(TimeEnd, &QLineEdit::returnPressed, this, &TMainForm::TimeEndKeyPress);
    ConnectItemEdits();
}

void TMainForm::ConnectItemEdits()
{
    // Pairs each tag edit with the TAudioFile field it writes, through a pointer to a member.
    const std::pair<QLineEdit*, QString TAudioFile::*> tagEdits[] = {
        { edTitle, &TAudioFile::Title },
        { edAuthor, &TAudioFile::Artist },
        { edAlbum, &TAudioFile::Album },
        { edGenre, &TAudioFile::Genre },
        { edYear, &TAudioFile::Year },
        { edTrack, &TAudioFile::Track },
    };
    for (const auto& [edit, field] : tagEdits)
        connect(edit, &QLineEdit::textChanged, this, [this, field = field](const QString& text) {
            EditSelected([&](TAudioFile& item) { item.*field = text; });
        });
    connect(edVolume, &QSpinBox::valueChanged, this,
        [this](int value) { EditSelected([&](TAudioFile& item) { item.Volume = value; }); });
    // The save-as text goes through SetDestinationTitle, which also receives JoinedOrMixed(),
    // rather than through a plain field write.
    connect(edSaveAs, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (const int item = SelectedItem(); item >= 0)
            State.AudioFiles.SetDestinationTitle(item, text, JoinedOrMixed());
    });
}

// Does nothing without a selection. After the edit, ItemsChanged tells the list about that single
// row so the grid redraws it.
void TMainForm::EditSelected(const std::function<void(TAudioFile&)>& edit)
{
    const int item = SelectedItem();
    if (item < 0)
        return;
    edit(State.AudioFiles[static_cast<size_t>(item)]);
    State.AudioFiles.ItemsChanged(item, item);
}

// Gives -1 both when the view has no current index (row -1) and when the row lies outside
// State.AudioFiles.
int TMainForm::SelectedItem() const
{
    const int row = sgList->currentIndex().row();
    return State.AudioFiles.IsIndex(row) ? row : -1;
}

// Indices outside the list are ignored. Moving the current index to a new row emits
// currentRowChanged, which reloads the controls through sgListClick unless FListChanging is set.
void TMainForm::SelectItem(int index)
{
    if (State.AudioFiles.IsIndex(index))
        sgList->setCurrentIndex(ListModel->index(index, 0));
}

void TMainForm::ShowSelectedTrimRange()
{
    if (const int item = SelectedItem(); item >= 0) {
        const TAudioFile& file = State.AudioFiles[static_cast<size_t>(item)];
        // Shows the item's stored start and end, so values the list adjusted in SetTrimRange
        // replace what was typed.
        TimeStart->setText(FormatTime(file.TimeStart));
        TimeEnd->setText(FormatTime(file.TimeEnd));
    }
}

void TMainForm::ShowInformation(const QString& text, const QString& name)
{
    // open() shows the box window-modal and returns at once. WA_DeleteOnClose frees the box when
    // it closes, and the object name is set to the given name.
    auto* box
        = new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Adding files.

bool TMainForm::CanAddFiles()
{
    // With at least one profile, the answer is whether LoadMediaLibraries succeeds. With none, the
    // failure is reported and nothing is added.
    if (!State.Profiles.empty())
        return LoadMediaLibraries(QStringLiteral("CLM_FFLoadAVLib2"));
    Report(QStringLiteral("Files cannot be added: no output profile is available. The "
                          "profile catalogue is missing or holds no profile."),
        QStringLiteral("CLM_NoProfiles"));
    return false;
}

void TMainForm::AddButtonClick()
{
    // CanAddFiles is checked before the dialog opens, so the dialog never appears when adding is
    // impossible.
    if (!CanAddFiles() || OpenDialog()->exec() != QDialog::Accepted)
        return;
    const QStringList files = OpenDialog()->ChosenFiles();
    // The chosen folder is remembered even when PrepareMediaLibraries then fails.
    RememberDialogFolder(files);
    if (!PrepareMediaLibraries())
        return;
    AddFiles(files);
}

void TMainForm::AddFolderClick()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, QStringLiteral("Add Folder"), OpenDialogFolder());
    if (!folder.isEmpty())
        AddFolder(FileNameOfDecoded(folder));
}

void TMainForm::AddFiles(const QStringList& paths)
{
    if (paths.isEmpty() || !CanAddFiles())
        return;
    QStringList files;
    // The split option is read from the stored run options on every call, so a change applies to
    // the next batch.
    MediaAdder->SetSplitEmbeddedSheets(StoredRunOptions().SplitEmbeddedSheets);
    // Files gathered before a folder are handed over before that folder, keeping the order. For
    // example, [a.mp3, Music, b.wav] gives Add([a.mp3]), AddFolder(Music) and then Add([b.wav]).
    // std::exchange hands over the gathered list and leaves it empty.
    for (const QString& path : paths) {
        // A folder among the files is added as Add Folder adds it.
        if (IsFolder(path)) {
            MediaAdder->Add(std::exchange(files, {}));
            AddFolder(path);
        } else
            files << AbsoluteFileName(path);
    }
    MediaAdder->Add(files);
}

void TMainForm::AddFolder(const QString& folder)
{
    if (!IsFolder(folder)) {
        ShowInformation(QStringLiteral("Folder ") + folder + QStringLiteral(" does not exist."),
            QStringLiteral("msgNoFolder"));
        return;
    }
    if (!CanAddFiles())
        return;
    // The folder is passed as an absolute path, with the masks taken from the open dialog's
    // filter.
    MediaAdder->AddFolder(QFileInfo(folder).absoluteFilePath(), SupportedMasks(OpenDialogFilter));
}

bool TMainForm::AddingFiles() const
{
    return MediaAdder->Busy();
}

// Returns true only when the file joined the list. While a run is under way each probed file is
// held, and the log line and message appear only for the first file of a held batch.
bool TMainForm::AddMediaFile(const TProbedFile& file)
{
    if (ListLocked()) {
        if (FHeldFiles.empty()) {
            EventsLog().AddTimed(QStringLiteral("-> Added files wait until the conversion ends."));
            ShowInformation(QStringLiteral("The files will be added to the list when the "
                                           "conversion ends."),
                QStringLiteral("msgFilesHeld"));
        }
        FHeldFiles.push_back(file);
        return false;
    }
    // Files that failed to load are collected in FRefusedFiles, and FilesProbed reports them
    // together.
    if (!file.Loaded) {
        EventsLog().Add(QString());
        EventsLog().AddTimed(QStringLiteral("-> File load error: ") + file.ErrorText);
        EventsLog().Add(QString());
        // A sheet's own text names the line at fault.
        FRefusedFiles << (file.Item.IsAlbumTrack()
                ? file.ErrorText + QLatin1Char('.')
                : QStringLiteral("File ") + ShownFileName(QFileInfo(file.Path()).fileName())
                    + QStringLiteral(" is not a valid media file or its format is not supported."));
        return false;
    }
    EventsLog().AddTimed(QStringLiteral("-> Added file ") + file.Path());
    State.AudioFiles.Add(file, State.CurrentProfileIndex, JoinedOrMixed());
    return true;
}

void TMainForm::AddHeldFiles()
{
    if (FHeldFiles.empty() || ListLocked())
        return;
    // std::exchange empties FHeldFiles before the files are re-added. ListLocked is now false, so
    // AddMediaFile adds them rather than holding them again.
    for (const TProbedFile& file : std::exchange(FHeldFiles, {}))
        AddMediaFile(file);
    // Files still being probed end their adding themselves.
    if (!AddingFiles())
        FilesProbed();
}

bool TMainForm::ListLocked() const
{
    return Run && Run->UnderWay();
}

// Hides the rename editor and sets the Edit menu entries from the lock. The list menu entries are
// enabled only when the list is unlocked and holds at least one file.
void TMainForm::LockList(bool ALocked)
{
    edDestinationTitle->hide();
    for (QAction* entry :
        { EditRemove1, EditClearAll1, EditRename1, EditMoveUp1, EditMoveDown1, EditTrimAudio1 })
        entry->setEnabled(!ALocked);
    const bool listed = !ALocked && !State.AudioFiles.empty();
    for (QAction* entry : ListMenuEntries())
        entry->setEnabled(listed);
}

void TMainForm::FilesProbed()
{
    // The files are held until the run has finished, and their adding ends then.
    if (ListLocked())
        return;
    if (!FRefusedFiles.isEmpty()) {
        const QStringList refused = std::exchange(FRefusedFiles, {});
        // When there are ten or fewer refusals, the message box names them all. Above ten, every
        // line also goes to the events log, because the box shows only ten.
        if (refused.size() > ShownRefusals)
            for (const QString& line : refused)
                EventsLog().AddTimed(QStringLiteral("-> ") + line);
        ShowInformation(refusalText(refused), QStringLiteral("msgNotAdded"));
    }
    // An empty list leaves the controls as they are, even after refusals.
    if (State.AudioFiles.empty())
        return;
    if (!PrepareMediaLibraries())
        return;
    EnableControls(true, true);
    State.FilesAdded = true;
    // With nothing selected, selecting row 0 changes the current row, and the controls load
    // through currentRowChanged. Otherwise the selected item's controls are refreshed directly.
    if (SelectedItem() < 0)
        SelectItem(0);
    else
        sgListClick();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only when it carries at least one local file; otherwise the event is left
    // unaccepted.
    if (!localFiles(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QStringList files = localFiles(event->mimeData()->urls());
    event->acceptProposedAction();
    AddFiles(files);
}

// Selection and edits.

void TMainForm::sgListClick()
{
    const int index = SelectedItem();
    if (index < 0)
        return;
    // A copy: loading the controls runs their change rules on the item itself.
    const TAudioFile item = State.AudioFiles[static_cast<size_t>(index)];
    // The item's own profile is selected first. For a source that is not MP3, the loop below may
    // replace it.
    SelectProfile(item.ProfileInd);

    edAuthor->setText(item.Artist);
    edAlbum->setText(item.Album);
    edGenre->setText(item.Genre);
    edYear->setText(item.Year);
    edTitle->setText(item.Title);
    edTrack->setText(item.Track);
    edVolume->setValue(item.Volume);
    edSaveAs->setText(item.DestinationTitle);

    // State.ItemLoading is true only while the two tag check boxes are set from the list's
    // MixTagsIndex and JoinTagsIndex.
    State.ItemLoading = true;
    chMixTags->setChecked(index == State.AudioFiles.MixTagsIndex);
    chJoinTags->setChecked(index == State.AudioFiles.JoinTagsIndex);
    State.ItemLoading = false;

    // An MP3 source leaves the profile choice open. Any other source gets the first profile whose
    // format is ".mp3", and the combo is locked. With no such profile, the item's own profile
    // stays selected but the combo is still disabled.
    if (extensionOf(item.SourceTitleExt) == QLatin1String(".mp3")) {
        cmbProfile->setEnabled(true);
        return;
    }
    for (size_t i = 0; i < State.Profiles.size(); ++i)
        if (State.Profiles[i].FormatExt == QLatin1String(".mp3")) {
            SelectProfile(static_cast<int>(i));
            break;
        }
    cmbProfile->setEnabled(false);
}

void TMainForm::sgListMouseDown(const QModelIndex& index)
{
    // Only a press on a valid cell in the destination column starts a rename.
    if (index.isValid() && index.column() == TMediaListModel::colDestination)
        Rename1Click();
}

void TMainForm::Rename1Click()
{
    const int item = SelectedItem();
    if (item < 0)
        return;
    // The editor is placed before it is shown, so it never appears over a stale cell.
    PlaceRenameEditor();
    edDestinationTitle->setText(State.AudioFiles[static_cast<size_t>(item)].DestinationTitle);
    edDestinationTitle->show();
    edDestinationTitle->setFocus();
    edDestinationTitle->selectAll();
}

void TMainForm::PlaceRenameEditor()
{
    const int item = SelectedItem();
    if (item < 0)
        return;
    // visualRect is in viewport coordinates, like the editor. Raising the editor by one pixel and
    // adding two to the height lets it cover the cell's grid lines.
    const QRect cell = sgList->visualRect(ListModel->index(item, TMediaListModel::colDestination));
    edDestinationTitle->setGeometry(cell.left(), cell.top() - 1,
        sgList->columnWidth(TMediaListModel::colDestination), cell.height() + 2);
}

// A keyboard user who closed the editor (Return, Escape) goes on in the list; hidden
// first, so that the focus leaving it does not commit it again.
void TMainForm::HideRenameEditor()
{
    // Read before hiding, because hiding the editor moves the focus away from it.
    const bool focused = edDestinationTitle->hasFocus();
    edDestinationTitle->hide();
    if (focused)
        sgList->setFocus();
}

void TMainForm::edDestinationTitleExit()
{
    if (edDestinationTitle->isHidden())
        return;
    // The text is read before the editor is hidden.
    const QString text = edDestinationTitle->text();
    HideRenameEditor();
    const int item = SelectedItem();
    // A name the validator still holds as unfinished ("..") keeps the item's old name.
    if (item < 0 || !edDestinationTitle->hasAcceptableInput())
        return;
    {
        // Blocking the save-as field's textChanged stops its handler from calling
        // SetDestinationTitle a second time for the same name.
        const QSignalBlocker blocker(edSaveAs);
        edSaveAs->setText(text);
    }
    State.AudioFiles.SetDestinationTitle(item, text, JoinedOrMixed());
}

void TMainForm::TimeStartKeyPress()
{
    TypedTrimRange();
}

void TMainForm::TimeEndKeyPress()
{
    TypedTrimRange();
}

void TMainForm::TypedTrimRange()
{
    const int item = SelectedItem();
    if (item < 0)
        return;
    const auto start = TimeToMicroseconds(TimeStart->text());
    const auto end = TimeToMicroseconds(TimeEnd->text());
    // If the start fails to parse, its text is named; otherwise the end's text is named. Nothing
    // is stored unless both parse.
    if (!start || !end) {
        ShowInformation(InvalidTimeMessage((start ? TimeEnd : TimeStart)->text()),
            QStringLiteral("msgInvalidTime"));
        return;
    }
    // When SetTrimRange refuses, the typed texts stay as they are.
    if (State.AudioFiles.SetTrimRange(item, *start, *end))
        ShowSelectedTrimRange();
}

// Removing, clearing, reordering, trimming.

void TMainForm::Remove1Click()
{
    const int item = SelectedItem();
    if (item < 0)
        return;
    // Removing the only item clears the list, which also empties the controls and disables the
    // entries.
    if (State.AudioFiles.Count() == 1) {
        ClearList();
        return;
    }
    {
        const QScopedValueRollback changing(FListChanging, true);
        State.AudioFiles.Remove(item);
        // The removed row's neighbour takes the selection. Removing row 2 of three leaves two
        // items and selects row 1, while removing row 0 keeps row 0 selected.
        SelectItem(std::min(item, State.AudioFiles.Count() - 1));
    }
    // The row keeps its number; the controls show the item now on it.
    sgListClick();
}

void TMainForm::ClearAll1Click()
{
    // Files still being added would refill the list.
    MediaAdder->Cancel();
    FRefusedFiles.clear();
    ClearList();
}

void TMainForm::ClearList()
{
    edDestinationTitle->hide();
    {
        const QScopedValueRollback changing(FListChanging, true);
        State.AudioFiles.Clear();
    }
    for (QAction* entry : ListMenuEntries())
        entry->setEnabled(false);
    EnableControls(false, false);
    // No item is selected: its texts go with it.
    for (QLineEdit* edit : { edTitle, edAuthor, edAlbum, edGenre, edYear, edTrack, edSaveAs })
        edit->clear();
}

void TMainForm::MoveUp1Click()
{
    // The selection follows the item to the index MoveUp returns. The guard skips the reload,
    // because the item shown has not changed.
    const QScopedValueRollback changing(FListChanging, true);
    if (const int item = SelectedItem(); item >= 0)
        SelectItem(State.AudioFiles.MoveUp(item));
}

void TMainForm::MoveDown1Click()
{
    // As in MoveUp1Click, the selection follows the item to the index MoveDown returns, and no
    // reload is needed.
    const QScopedValueRollback changing(FListChanging, true);
    if (const int item = SelectedItem(); item >= 0)
        SelectItem(State.AudioFiles.MoveDown(item));
}

void TMainForm::TrimButtonClick()
{
    const int item = SelectedItem();
    TForms* forms = TForms::Instance();
    if (item < 0 || !forms)
        return;
    // Playback in the preview is stopped before the trim window opens.
    if (FFPlayer.PlayState() != psStop)
        StopButtonClick();
    // Only an accepted trim updates the item's size estimate, its row and the typed range.
    if (forms->ClipForm->Edit(State.AudioFiles[static_cast<size_t>(item)]) != QDialog::Accepted)
        return;
    State.AudioFiles.EstimateSize(item);
    State.AudioFiles.ItemsChanged(item, item);
    ShowSelectedTrimRange();
}
