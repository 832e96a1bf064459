#pragma once
// The main window: toolbar, media list, output and profile panel, preview strip and
// the Settings and Tag Editor tabs. Its start-up reads the skin, the catalogue, the
// folders and the settings store; closing it saves the settings.

#include "app/ConversionRun.h"
#include "app/MediaProbe.h"
#include "app/SharedState.h"
#include "engine/FFEncoder.h"
#include "gui/SignalCloser.h"
#include "media/FFLogger.h"
#include "player/FFPlayer.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class TOpenDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QToolButton;
class TMediaAdder;
class TJoinMixPhases;
class TMediaListModel;
class TMediaListView;
class TDesktopNotifier;
class TSettingComboBox;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Reports raised while the start-up ran are held until every window exists; the
    // program entry calls this once the eight windows are created.
    void StartupFinished();

    void SaveSettings();
    // True once the program is ending (Exit, or a signal): nothing may wait for the user.
    bool Closing() const { return FClosing || TSignalCloser::Ending(); }
    void EnableControls(bool enableORdisable, bool AllControls);
    static void DisableButton(QToolButton* MyButton);
    // Loads what the media list needs before files are listed, then enables the list
    // commands; false when something could not be loaded.
    bool PrepareMediaLibraries();

    // Adds files to the media list: every adding path (open dialog, drop, folder,
    // files given to the program) ends here. Files are probed on worker threads and
    // listed in the given order; the window stays responsive meanwhile.
    void AddFiles(const QStringList& paths);
    // Adds every supported file under a folder and its subfolders, in path order.
    void AddFolder(const QString& folder);
    // Lists one probed file, or logs and notes why it was refused; true when listed.
    bool AddMediaFile(const TProbedFile& file);
    // True while added files are still being probed or listed.
    bool AddingFiles() const;
    // Files that arrive while a run is under way wait here and are listed when it has
    // finished, so that the run's items keep their places.
    const std::vector<TProbedFile>& HeldFiles() const { return FHeldFiles; }
    void AddHeldFiles();
    // While a run is under way the entries that change the list do nothing.
    void LockList(bool ALocked);
    bool ListLocked() const;
    // The item of the selected row; -1 when no data row is selected.
    int SelectedItem() const;
    void SelectItem(int index);

    // Selects a profile of the profile box from code; runs the profile choice even
    // when that entry was already selected.
    void SelectProfile(int index);
    void FillSettingBoxes();
    void ApplySettingBoxes();

    TSharedState State;
    // The transcoding engine; it also loads the media libraries at start-up.
    TFFEncoder FFEncoder;
    // The application's logger; every line it delivers goes into the action history.
    std::unique_ptr<TFFLogger> FFLogger;
    void FFLoggerLog(
        const void* Sender, uint32_t AThreadID, TLogLevel ALogLevel, const std::string& ALogMsg);
    QString OpenDialogFilter;
    // Folder of the first file chosen in the open dialog since start; empty if none.
    QString ChosenDialogFolder;
    bool JoinAllMusic = false;
    bool MixAllMusic = false;
    bool JoinConvertedFilesNow = false;
    bool MixNow = false;

    // Toolbar and its two image lists (player index 3 is never loaded).
    QToolBar* ToolBar = nullptr;
    QToolButton* AddButton = nullptr;
    QToolButton* RemoveButton = nullptr;
    QToolButton* TrimButton = nullptr;
    QToolButton* MixButton = nullptr;
    QToolButton* JoinButton = nullptr;
    QToolButton* StartButton = nullptr;
    QToolButton* PauseBtn = nullptr;
    QToolButton* StopBtn = nullptr;
    std::array<QPixmap, 10> ToolbarImages;
    std::array<QPixmap, 7> PlayerImages;
    QLabel* imgLogo = nullptr;

    // Output folder and profile panel.
    QWidget* panOutput = nullptr;
    QLineEdit* edDestinationFolder = nullptr;
    QToolButton* btnBrowseFolder = nullptr;
    QPushButton* btnOpenFolder = nullptr;
    TSettingComboBox* cmbProfile = nullptr;
    QCheckBox* chApplyToAll = nullptr;

    // List area: the media list, with the getting-started panel over it until files
    // are listed.
    QWidget* panList = nullptr;
    QWidget* panGettingStarted = nullptr;
    QLabel* imgGettingStarted = nullptr;
    TMediaListView* sgList = nullptr;
    TMediaListModel* ListModel = nullptr;
    // The one-line editor placed over a "Destination File" cell for renaming in place.
    QLineEdit* edDestinationTitle = nullptr;
    QPushButton* lblConvertAll = nullptr;
    QPixmap TableRowPicture;
    QPixmap TableCaptionPicture;

    // Preview strip.
    QWidget* panPreview = nullptr;
    QWidget* FScreenControl = nullptr;
    QSlider* VideoTrackBar = nullptr;
    QToolButton* PlayButton = nullptr;
    QToolButton* PauseButton = nullptr;
    QToolButton* StopButton = nullptr;
    QLabel* lblPlayTime = nullptr;
    // The preview player and the length of the file it opened last.
    TFFPlayer FFPlayer;
    int64_t FDuration = 0;

    // Settings and Tag Editor tabs.
    QTabWidget* pcSettings = nullptr;
    TSettingComboBox* cmbAudioEncoder = nullptr;
    TSettingComboBox* cmbAudioBitRate = nullptr;
    TSettingComboBox* cmbSampleRate = nullptr;
    TSettingComboBox* cmbChannel = nullptr;
    TSettingComboBox* cmbQuality = nullptr;
    QLineEdit* edSaveAs = nullptr;
    QLineEdit* TimeStart = nullptr;
    QLineEdit* TimeEnd = nullptr;
    QSpinBox* edVolume = nullptr;
    QLineEdit* edTitle = nullptr;
    QLineEdit* edAuthor = nullptr;
    QLineEdit* edAlbum = nullptr;
    QLineEdit* edGenre = nullptr;
    QLineEdit* edYear = nullptr;
    QLineEdit* edTrack = nullptr;
    QLabel* TagNoteLabel = nullptr;
    QCheckBox* chMixTags = nullptr;
    QCheckBox* chJoinTags = nullptr;

    QProgressBar* Gauge = nullptr;
    QPushButton* lblFacebook = nullptr;
    QPushButton* lblTwitter = nullptr;
    // The open dialog, made when first wanted: a dialog of the widget kind takes a tenth
    // of the window's start to build.
    TOpenDialog* OpenDialog();
    // The folder it shows, without making it.
    QString OpenDialogFolder() const;

    // Menus. The list's pop-up entries are enabled once files can be listed.
    QAction* AddAudioFiles1 = nullptr;
    QAction* AddFolder1 = nullptr;
    QAction* FileInformation1 = nullptr;
    QAction* StartConversion1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* EditRemove1 = nullptr;
    QAction* EditClearAll1 = nullptr;
    QAction* EditRename1 = nullptr;
    QAction* EditMoveUp1 = nullptr;
    QAction* EditMoveDown1 = nullptr;
    QAction* EditTrimAudio1 = nullptr;
    QAction* EventsLog1 = nullptr;
    QAction* OnlineGuide1 = nullptr;
    QAction* Support1 = nullptr;
    QAction* HomePage1 = nullptr;
    QAction* OnFacebook1 = nullptr;
    QAction* OnTwitter1 = nullptr;
    QAction* About1 = nullptr;
    QMenu* pmList = nullptr;
    QAction* AddFiles1 = nullptr;
    QAction* ListAddFolder1 = nullptr;
    QAction* Remove1 = nullptr;
    QAction* ClearAll1 = nullptr;
    QAction* Rename1 = nullptr;
    QAction* MoveUp1 = nullptr;
    QAction* MoveDown1 = nullptr;
    QAction* TrimAudio1 = nullptr;
    QAction* ListFileInformation1 = nullptr;
    // Offered for a track of a CUE sheet file.
    QAction* SheetEncoding1 = nullptr;

    // Start-up reports waiting for the error window (message, mark).
    std::vector<std::pair<QString, QString>> PendingReports;

public slots:
    void AddButtonClick();
    void AddFolderClick();
    void sgListClick();
    void Rename1Click();
    void Remove1Click();
    void ClearAll1Click();
    void MoveUp1Click();
    void MoveDown1Click();
    void TrimButtonClick();
    void TimeStartKeyPress();
    void TimeEndKeyPress();
    void cmbProfileClick();
    void chApplyToAllClick();
    void cmbQualityCloseUp();
    // Preview strip and file information.
    void FileInformation1Click();
    // Album tracks: reading their sheet in another encoding.
    void ShowListMenu(const QPoint& AAt);
    void SheetEncoding1Click();
    void OpenAudio(const QString& filename);
    void PlayButtonClick();
    void PauseButtonClick();
    void StopButtonClick();

public:
    // The last state the preview player's notifications brought to this window.
    TPlayState LastPlayerState() const { return FLastPlayerState; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void Report(const QString& message, const QString& mark);
    bool LoadMediaLibraries(const QString& mark);

    void BuildLayout();
    void BuildMenus();
    void BuildToolBar();
    QWidget* BuildOutputPanel();
    QWidget* BuildListArea();
    QWidget* BuildPreviewPanel();
    QWidget* BuildSettingsTabs();
    QWidget* BuildSettingsPage();
    QWidget* BuildTagPage();
    QWidget* BuildBottomBar();
    void ConnectHandlers();
    void ConnectPreview();
    void FFPlayerFileOpen(int64_t ADuration, int& AScreenWidth, int& AScreenHeight);
    void FFPlayerPosition(int64_t APTS);
    void FFPlayerState(TPlayState AState);
    void VideoTrackBarLastChange();
    void SeekToTrackBar();
    void ShowPlayState();

    void LoadSkin();
    void LoadSkinPictures();
    void ReadSettings();
    void FillProfileBox();
    void BrowseOutputFolder();
    void OpenOutputFolder();
    void RecomputeEstimates();
    void ShowSelectedTrimRange();
    void RememberDialogFolder(const QStringList& files);
    QList<QAction*> ListMenuEntries() const;

    // The media list's window side.
    void BuildListView();
    void ReleaseList();
    void ConnectListHandlers();
    void ConnectItemEdits();
    // False, told to the user, when no profile or no media library is there to add with.
    bool CanAddFiles();
    void FilesProbed();
    void ShowInformation(const QString& text, const QString& name);
    void sgListMouseDown(const QModelIndex& index);
    void edDestinationTitleExit();
    // Empties the list as Clear All does, leaving any adding under way alone.
    void ClearList();
    void TypedTrimRange();
    void EditSelected(const std::function<void(TAudioFile&)>& edit);
    bool JoinedOrMixed() const { return JoinAllMusic || MixAllMusic; }
    TMediaAdder* MediaAdder = nullptr;
    // Why the files of the current adding were refused, one line each.
    QStringList FRefusedFiles;
    std::vector<TProbedFile> FHeldFiles;
    // Places the rename editor over the "Destination File" cell of the selected item.
    void PlaceRenameEditor();
    void HideRenameEditor();
    // Raised while the list changes shape, when a moving selection loads nothing.
    bool FListChanging = false;
    // Commits a rename when its editor loses the focus; gone before the window is torn
    // down, where the focus moves while the window is no longer a main window.
    QPointer<QObject> FRenameFocusWatch;

    QAction* logoAction = nullptr;
    bool FStarting = true;
    bool FLibrariesScheduled = false; // loading them once shown
    TOpenDialog* FOpenDialog = nullptr;
    QString FOpenDialogStart; // the folder it opens in, until it exists
    bool FClosing = false;
    // The stored settings are in the boxes (start-up got past the catalogue).
    bool FSettingsShown = false;

    bool FTrackDragging = false;
    TPlayState FLastPlayerState = psPlay;

    // Conversion runs (MainFormRun.cpp).
public:
    // The Options menu: what happens when a run ends, and how many jobs run at once.
    QAction* OpenOutputWhenDone1 = nullptr;
    QAction* ShutDownWhenDone1 = nullptr;
    QAction* SplitEmbeddedSheets1 = nullptr;
    QMenu* ParallelJobs1 = nullptr;
    // Loudness (MainFormLoudness.cpp): ReplayGain tags, or normalising instead.
    QMenu* ReplayGain1 = nullptr;
    QAction* NormalizeLoudness1 = nullptr;
    // Opens the "Output names" dialog, whose choices name the outputs and the grid's
    // Destination File column.
    QAction* OutputNames1 = nullptr;
    // Announces a run that ends while the window is in the background; outlives the run.
    std::unique_ptr<TDesktopNotifier> Notifier;
    // Ends before the encoder: a run stops its jobs when it goes.
    std::unique_ptr<TRunHost> RunHost;
    std::unique_ptr<TConversionRun> Run;

public slots:
    void ConvertButtonClick();
    void PauseBtnClick();
    void StopBtnClick();

private:
    void SetUpRun();
    // Files that changed since they were listed are probed again before a run.
    void ProbeChangedFiles();
    void BuildOptionsMenu();
    void BuildLoudnessMenu(QMenu* AMenu);
    void NormalizeLoudness1Click(bool AChecked);
    void OutputNamesClick();

    // Join and mix (MainFormJoinMix.cpp).
public:
    std::unique_ptr<TJoinMixPhases> JoinMixPhases;

public slots:
    void JoinButtonClick();
    void MixButtonClick();
    // "Apply these tags if mixing" and "Apply these tags if joining".
    void spSkinCheckRadioBox1Click();
    void spSkinCheckRadioBox2Click();

private:
    void SetUpJoinMix();
    // Asks a question with Yes and No; true on Yes.
    bool Confirm(const QString& AQuestion, const char* AName);
    // The caption and picture a join or mix button takes.
    struct TCombineButton {
        QToolButton* Button;
        QString Caption;
        size_t Picture;
    };
    // Shows a join or mix set (ATitle: the items' common title) or undone (empty
    // ATitle: titles from the source names again): the button, the other command, the
    // titles in the list and in "Save as:".
    void ShowCombining(const TCombineButton& AButton, QToolButton* AOther, const QString& ATitle);
    // The selected item becomes the one whose tags go into the combined file, or none.
    void MarkTagsItem(QCheckBox* ABox, int& AIndex);
};
