// Builds the main window's controls, menus and toolbar.
#include "gui/MainForm.h"

#include "gui/DestinationTitleValidator.h"
#include "gui/MediaListView.h"
#include "gui/OpenDialog.h"
#include "gui/PlayerButton.h"
#include "gui/SettingComboBox.h"
#include "gui/VisualisationView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a button that is parented to the bar and placed on it, with its caption under a 32 by 32
// icon that matches the toolbar's icon size; the minimum width of 64 keeps a button with a short
// caption from being narrow.
QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& caption)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(32, 32));
    button->setMinimumWidth(64);
    bar->addWidget(button);
    return button;
}

// A settings combo box at least 150 wide; cmbProfile widens its own box to 240.
TSettingComboBox* settingBox(QWidget* parent, const QString& name)
{
    auto* box = new TSettingComboBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(150);
    return box;
}

QLineEdit* lineEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// A time field for the trim range: the mask takes one digit in each of six places between fixed
// colons, and 8 is the length of 00:00:00, which is also its starting text.
QLineEdit* timeEdit(QWidget* parent, const QString& name)
{
    auto* edit = lineEdit(parent, name);
    edit->setInputMask(QStringLiteral("99:99:99"));
    edit->setText(QStringLiteral("00:00:00"));
    edit->setMaxLength(8);
    edit->setFixedWidth(80);
    return edit;
}

// A label that names its control, also for screen readers.
QLabel* labelFor(const QString& text, QWidget* control)
{
    // The label takes the control's parent, so the control must already be parented; the buddy
    // ties the label to the control, and the same text becomes the control's accessible name.
    auto* label = new QLabel(text, control->parentWidget());
    label->setBuddy(control);
    control->setAccessibleName(text);
    return label;
}

} // namespace

void TMainForm::BuildMenus()
{
    // File and Edit entries carry the window's shortcuts; the standard keys such as Open, Quit,
    // Delete and HelpContents follow the platform's bindings.
    QMenu* file = menuBar()->addMenu(tr("&File"));
    AddAudioFiles1 = file->addAction(QStringLiteral("Add audio files"));
    AddAudioFiles1->setShortcut(QKeySequence::Open);
    AddFolder1 = file->addAction(QStringLiteral("Add Folder..."));
    AddFolder1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    FileInformation1 = file->addAction(QStringLiteral("File Information"));
    FileInformation1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    StartConversion1 = file->addAction(QStringLiteral("Start Conversion"));
    StartConversion1->setShortcut(QKeySequence(Qt::Key_F5));
    file->addSeparator();
    Exit1 = file->addAction(QStringLiteral("Exit"));
    Exit1->setShortcut(QKeySequence::Quit);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    EditRemove1 = edit->addAction(QStringLiteral("Remove"));
    EditRemove1->setShortcut(QKeySequence::Delete);
    EditClearAll1 = edit->addAction(QStringLiteral("Clear All"));
    EditClearAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    EditRename1 = edit->addAction(QStringLiteral("Rename"));
    EditRename1->setShortcut(QKeySequence(Qt::Key_F2));
    edit->addSeparator();
    EditMoveUp1 = edit->addAction(QStringLiteral("Move Up"));
    EditMoveUp1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    EditMoveDown1 = edit->addAction(QStringLiteral("Move Down"));
    EditMoveDown1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    edit->addSeparator();
    EditTrimAudio1 = edit->addAction(QStringLiteral("Trim Audio..."));
    EditTrimAudio1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    EventsLog1 = tools->addAction(QStringLiteral("Events Log"));
    EventsLog1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    OnlineGuide1 = help->addAction(QStringLiteral("Online Guide"));
    OnlineGuide1->setShortcut(QKeySequence::HelpContents);
    Support1 = help->addAction(QStringLiteral("Support"));
    HomePage1 = help->addAction(QStringLiteral("Home Page"));
    // Tell a Friend is a submenu of Help that holds the Facebook and Twitter entries, as the
    // bottom bar does.
    QMenu* tell = help->addMenu(QStringLiteral("Tell a Friend"));
    OnFacebook1 = tell->addAction(QStringLiteral("On Facebook"));
    OnTwitter1 = tell->addAction(QStringLiteral("On Twitter"));
    help->addSeparator();
    About1 = help->addAction(QStringLiteral("About"));

    pmList = new QMenu(this);
    AddFiles1 = pmList->addAction(QStringLiteral("Add Files..."));
    ListAddFolder1 = pmList->addAction(QStringLiteral("Add Folder..."));
    Remove1 = pmList->addAction(QStringLiteral("Remove"));
    ClearAll1 = pmList->addAction(QStringLiteral("Clear All"));
    Rename1 = pmList->addAction(QStringLiteral("Rename"));
    MoveUp1 = pmList->addAction(QStringLiteral("Move Up"));
    MoveDown1 = pmList->addAction(QStringLiteral("Move Down"));
    TrimAudio1 = pmList->addAction(QStringLiteral("Trim Audio..."));
    ListFileInformation1 = pmList->addAction(QStringLiteral("File Information"));
    SheetEncoding1 = pmList->addAction(QStringLiteral("CUE Sheet Encoding..."));
    // The sheet entry is not part of ListMenuEntries, so it is disabled on its own; it is offered
    // only for a track of a CUE sheet file.
    SheetEncoding1->setEnabled(false);
    // Remove through File Information start disabled until the list commands are enabled once the
    // media libraries load; the two adding entries stay enabled.
    for (QAction* entry : ListMenuEntries())
        entry->setEnabled(false);
}

void TMainForm::BuildToolBar()
{
    // A fixed toolbar whose 32 by 32 icon size matches the buttons made by toolButton.
    ToolBar = addToolBar(QStringLiteral("Toolbar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setIconSize(QSize(32, 32));
    AddButton = toolButton(ToolBar, QStringLiteral("AddButton"), QStringLiteral("Add Files"));
    // The button adds files; its menu offers a whole folder as well.
    auto* addMenu = new QMenu(AddButton);
    connect(addMenu->addAction(QStringLiteral("Add Files...")), &QAction::triggered, this,
        &TMainForm::AddButtonClick);
    connect(addMenu->addAction(QStringLiteral("Add Folder...")), &QAction::triggered, this,
        &TMainForm::AddFolderClick);
    // With MenuButtonPopup the arrow part opens this menu, each entry connected straight to its
    // handler; the main part of the button only emits its clicked signal.
    AddButton->setMenu(addMenu);
    AddButton->setPopupMode(QToolButton::MenuButtonPopup);
    RemoveButton = toolButton(ToolBar, QStringLiteral("RemoveButton"), QStringLiteral("Remove"));
    ToolBar->addSeparator();
    // Trim, Mix and Join form one group between separators; ShowCombining later swaps the Mix and
    // Join captions and pictures.
    TrimButton = toolButton(ToolBar, QStringLiteral("TrimButton"), QStringLiteral("Trim"));
    MixButton = toolButton(ToolBar, QStringLiteral("MixButton"), QStringLiteral("Mix All"));
    JoinButton = toolButton(ToolBar, QStringLiteral("JoinButton"), QStringLiteral("Join All"));
    ToolBar->addSeparator();
    StartButton = toolButton(ToolBar, QStringLiteral("StartButton"), QStringLiteral("Convert"));
    PauseBtn = toolButton(ToolBar, QStringLiteral("PauseBtn"), QStringLiteral("Pause"));
    StopBtn = toolButton(ToolBar, QStringLiteral("StopBtn"), QStringLiteral("Stop"));

    // The expanding spacer pushes the logo to the right-hand end of the toolbar.
    auto* spacer = new QWidget(ToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar->addWidget(spacer);
    imgLogo = new QLabel(ToolBar);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setAccessibleName(QStringLiteral("Quaverly logo"));
    // A widget added to a toolbar is shown or hidden through the action that addWidget returns, so
    // the logo starts hidden that way; logoAction keeps that action, the last in the bar, so it
    // can be shown later.
    ToolBar->addWidget(imgLogo)->setVisible(false);
    logoAction = ToolBar->actions().constLast();
}

QWidget* TMainForm::BuildOutputPanel()
{
    panOutput = new QWidget(this);
    panOutput->setObjectName(QStringLiteral("panOutput"));
    auto* layout = new QHBoxLayout(panOutput);
    layout->setContentsMargins(6, 4, 6, 4);

    edDestinationFolder = lineEdit(panOutput, QStringLiteral("edDestinationFolder"));
    // The folder is not typed in: the edit is read-only, and stretch 1 gives it the spare width of
    // the row.
    edDestinationFolder->setReadOnly(true);
    layout->addWidget(labelFor(QStringLiteral("Output folder:"), edDestinationFolder));
    layout->addWidget(edDestinationFolder, 1);
    btnBrowseFolder = new QToolButton(panOutput);
    btnBrowseFolder->setObjectName(QStringLiteral("btnBrowseFolder"));
    btnBrowseFolder->setText(QStringLiteral("..."));
    btnBrowseFolder->setToolTip(QStringLiteral("Choose the output folder"));
    // The button shows only dots, so its tooltip also serves as its accessible name.
    btnBrowseFolder->setAccessibleName(btnBrowseFolder->toolTip());
    layout->addWidget(btnBrowseFolder);
    btnOpenFolder = new QPushButton(QStringLiteral("Open"), panOutput);
    btnOpenFolder->setObjectName(QStringLiteral("btnOpenFolder"));
    layout->addWidget(btnOpenFolder);

    layout->addSpacing(16);
    cmbProfile = settingBox(panOutput, QStringLiteral("cmbProfile"));
    cmbProfile->setMinimumWidth(240);
    layout->addWidget(labelFor(QStringLiteral("Profile:"), cmbProfile));
    layout->addWidget(cmbProfile);
    chApplyToAll = new QCheckBox(QStringLiteral("Apply to All"), panOutput);
    chApplyToAll->setObjectName(QStringLiteral("chApplyToAll"));
    chApplyToAll->setChecked(true);
    layout->addWidget(chApplyToAll);
    return panOutput;
}

QWidget* TMainForm::BuildListArea()
{
    panList = new QWidget(this);
    panList->setObjectName(QStringLiteral("panList"));
    auto* listLayout = new QVBoxLayout(panList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    // sgList is null until BuildListView sets it, so that call has to come before sgList is used
    // below.
    BuildListView();
    listLayout->addWidget(sgList, 1);

    // The getting-started panel fills the empty list below its header.
    panGettingStarted = new QWidget(sgList->viewport());
    panGettingStarted->setObjectName(QStringLiteral("panGettingStarted"));
    // A layout set on the viewport sizes the panel to it and keeps it sized as the view resizes.
    auto* over = new QVBoxLayout(sgList->viewport());
    over->setContentsMargins(0, 0, 0, 0);
    over->addWidget(panGettingStarted);
    auto* start = new QVBoxLayout(panGettingStarted);
    imgGettingStarted = new QLabel(panGettingStarted);
    imgGettingStarted->setObjectName(QStringLiteral("imgGettingStarted"));
    imgGettingStarted->setAlignment(Qt::AlignCenter);
    start->addWidget(imgGettingStarted, 1);

    // Convert all starts hidden and disabled, right-aligned beneath the list.
    lblConvertAll = new QPushButton(QStringLiteral("Convert all"), panList);
    lblConvertAll->setObjectName(QStringLiteral("lblConvertAll"));
    lblConvertAll->setFlat(true);
    lblConvertAll->setEnabled(false);
    lblConvertAll->setVisible(false);
    listLayout->addWidget(lblConvertAll, 0, Qt::AlignRight);
    return panList;
}

QWidget* TMainForm::BuildPreviewPanel()
{
    panPreview = new QWidget(this);
    panPreview->setObjectName(QStringLiteral("panPreview"));
    auto* layout = new QVBoxLayout(panPreview);
    layout->setContentsMargins(6, 6, 6, 6);

    // The visualisation view takes the panel's stretch, so spare height goes to it; it is never
    // smaller than 240 by 150.
    FScreenControl = new TVisualisationView(panPreview);
    FScreenControl->setObjectName(QStringLiteral("FScreenControl"));
    FScreenControl->setMinimumSize(240, 150);
    layout->addWidget(FScreenControl, 1);

    VideoTrackBar = new QSlider(Qt::Horizontal, panPreview);
    VideoTrackBar->setObjectName(QStringLiteral("VideoTrackBar"));
    VideoTrackBar->setAccessibleName(QStringLiteral("Preview position"));
    // The bar runs from 0 to 1000 whatever the file's length, so its steps are not seconds.
    VideoTrackBar->setRange(0, 1000);
    layout->addWidget(VideoTrackBar);

    auto* buttons = new QHBoxLayout;
    // These are the preview's own Play, Pause and Stop buttons, separate from the toolbar's
    // PauseBtn and StopBtn.
    PlayButton = NewPlayerButton(panPreview, QStringLiteral("PlayButton"), QStringLiteral("Play"));
    PauseButton
        = NewPlayerButton(panPreview, QStringLiteral("PauseButton"), QStringLiteral("Pause"));
    StopButton = NewPlayerButton(panPreview, QStringLiteral("StopButton"), QStringLiteral("Stop"));
    buttons->addWidget(PlayButton);
    buttons->addWidget(PauseButton);
    buttons->addWidget(StopButton);
    buttons->addStretch(1);
    // Shows played time and total time, both zero until a file plays.
    lblPlayTime = new QLabel(QStringLiteral("00:00:00 / 00:00:00"), panPreview);
    lblPlayTime->setObjectName(QStringLiteral("lblPlayTime"));
    // Screen readers read the time itself as the name.
    lblPlayTime->setAccessibleDescription(QStringLiteral("Play time"));
    lblPlayTime->setAlignment(Qt::AlignCenter);
    lblPlayTime->setFrameShape(QFrame::StyledPanel);
    buttons->addWidget(lblPlayTime);
    layout->addLayout(buttons);
    return panPreview;
}

QWidget* TMainForm::BuildSettingsPage()
{
    // Pages are made without a parent; addTab in BuildSettingsTabs reparents them to the tab
    // widget.
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    cmbAudioEncoder = settingBox(page, QStringLiteral("cmbAudioEncoder"));
    cmbAudioBitRate = settingBox(page, QStringLiteral("cmbAudioBitRate"));
    cmbSampleRate = settingBox(page, QStringLiteral("cmbSampleRate"));
    cmbChannel = settingBox(page, QStringLiteral("cmbChannel"));
    cmbQuality = settingBox(page, QStringLiteral("cmbQuality"));
    cmbQuality->addItems(
        { QStringLiteral("Low"), QStringLiteral("Standard"), QStringLiteral("High") });
    // Index 1 makes Standard the starting quality.
    cmbQuality->setCurrentIndex(1);
    // Each grid row holds two label and box pairs: codec, bit rate and quality in columns 0 and 1;
    // sample rate, channels and volume in columns 2 and 3.
    grid->addWidget(labelFor(QStringLiteral("Codec:"), cmbAudioEncoder), 0, 0);
    grid->addWidget(cmbAudioEncoder, 0, 1);
    grid->addWidget(labelFor(QStringLiteral("Bit rate:"), cmbAudioBitRate), 1, 0);
    grid->addWidget(cmbAudioBitRate, 1, 1);
    grid->addWidget(labelFor(QStringLiteral("Quality:"), cmbQuality), 2, 0);
    grid->addWidget(cmbQuality, 2, 1);
    grid->addWidget(labelFor(QStringLiteral("Sample:"), cmbSampleRate), 0, 2);
    grid->addWidget(cmbSampleRate, 0, 3);
    grid->addWidget(labelFor(QStringLiteral("Channels:"), cmbChannel), 1, 2);
    grid->addWidget(cmbChannel, 1, 3);

    edVolume = new QSpinBox(page);
    edVolume->setObjectName(QStringLiteral("edVolume"));
    // Volume is a percentage from 1 to 5000, starting at 100.
    edVolume->setRange(1, 5000);
    edVolume->setValue(100);
    grid->addWidget(labelFor(QStringLiteral("Vol. (%):"), edVolume), 2, 2);
    grid->addWidget(edVolume, 2, 3);

    auto* trim = new QHBoxLayout;
    // The Start label sits in grid column 0, while both time fields and the End label share one
    // row layout in column 1.
    TimeStart = timeEdit(page, QStringLiteral("TimeStart"));
    TimeEnd = timeEdit(page, QStringLiteral("TimeEnd"));
    trim->addWidget(TimeStart);
    trim->addWidget(labelFor(QStringLiteral("End:"), TimeEnd));
    trim->addWidget(TimeEnd);
    trim->addStretch(1);
    grid->addWidget(labelFor(QStringLiteral("Start:"), TimeStart), 3, 0);
    grid->addLayout(trim, 3, 1);
    edSaveAs = lineEdit(page, QStringLiteral("edSaveAs"));
    // No variable keeps the validator; as a child of edSaveAs it lives as long as the edit does.
    new TDestinationTitleValidator(edSaveAs);
    grid->addWidget(labelFor(QStringLiteral("Save as:"), edSaveAs), 3, 2);
    grid->addWidget(edSaveAs, 3, 3);
    // Only the box columns stretch, so the labels keep their width when the window widens.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* TMainForm::BuildTagPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    edTitle = lineEdit(page, QStringLiteral("edTitle"));
    edAuthor = lineEdit(page, QStringLiteral("edAuthor"));
    edAlbum = lineEdit(page, QStringLiteral("edAlbum"));
    edGenre = lineEdit(page, QStringLiteral("edGenre"));
    edYear = lineEdit(page, QStringLiteral("edYear"));
    edTrack = lineEdit(page, QStringLiteral("edTrack"));
    grid->addWidget(labelFor(QStringLiteral("Title:"), edTitle), 0, 0);
    grid->addWidget(edTitle, 0, 1);
    grid->addWidget(labelFor(QStringLiteral("Artist:"), edAuthor), 1, 0);
    grid->addWidget(edAuthor, 1, 1);
    grid->addWidget(labelFor(QStringLiteral("Album:"), edAlbum), 2, 0);
    grid->addWidget(edAlbum, 2, 1);
    grid->addWidget(labelFor(QStringLiteral("Genre:"), edGenre), 0, 2);
    grid->addWidget(edGenre, 0, 3);
    grid->addWidget(labelFor(QStringLiteral("Year:"), edYear), 1, 2);
    grid->addWidget(edYear, 1, 3);
    grid->addWidget(labelFor(QStringLiteral("Track:"), edTrack), 2, 2);
    grid->addWidget(edTrack, 2, 3);

    // Each box marks the selected item as the tag source of a mix or of a join; SetUpJoinMix
    // connects their handlers.
    chMixTags = new QCheckBox(QStringLiteral("Apply these tags if mixing"), page);
    chMixTags->setObjectName(QStringLiteral("chMixTags"));
    chJoinTags = new QCheckBox(QStringLiteral("Apply these tags if joining"), page);
    chJoinTags->setObjectName(QStringLiteral("chJoinTags"));
    TagNoteLabel = new QLabel(page);
    TagNoteLabel->setObjectName(QStringLiteral("TagNoteLabel"));
    grid->addWidget(chMixTags, 3, 1);
    grid->addWidget(chJoinTags, 3, 3);
    // The note label spans all four columns below the boxes and starts empty.
    grid->addWidget(TagNoteLabel, 4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* TMainForm::BuildSettingsTabs()
{
    pcSettings = new QTabWidget(this);
    pcSettings->setObjectName(QStringLiteral("pcSettings"));
    pcSettings->setAccessibleName(QStringLiteral("Settings and Tag Editor"));
    // Settings is tab 0 and Tag Editor is tab 1.
    pcSettings->addTab(BuildSettingsPage(), QStringLiteral("Settings"));
    pcSettings->addTab(BuildTagPage(), QStringLiteral("Tag Editor"));
    return pcSettings;
}

QWidget* TMainForm::BuildBottomBar()
{
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 2, 6, 4);
    Gauge = new QProgressBar(bar);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setAccessibleName(QStringLiteral("Conversion progress"));
    // The gauge counts from 0 to 100 and starts empty.
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    layout->addWidget(Gauge, 1);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("Tell a friend:"), bar));
    lblFacebook = new QPushButton(QStringLiteral("Facebook"), bar);
    lblFacebook->setObjectName(QStringLiteral("lblFacebook"));
    lblTwitter = new QPushButton(QStringLiteral("Twitter"), bar);
    lblTwitter->setObjectName(QStringLiteral("lblTwitter"));
    // Both links are flat buttons with a pointing-hand cursor, so they read as links rather than
    // buttons.
    for (QPushButton* link : { lblFacebook, lblTwitter }) {
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        layout->addWidget(link);
    }
    return bar;
}

void TMainForm::BuildLayout()
{
    // Menus and toolbar come first; the central area follows from top to bottom: output panel,
    // list and preview, settings tabs, bottom bar.
    BuildMenus();
    BuildToolBar();

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(BuildPreviewPanel(), 1);

    // The list goes on the left and the preview on the right; stretch 1 gives extra width to the
    // list, and neither side can be collapsed to nothing.
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(BuildListArea());
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setChildrenCollapsible(false);
    for (int i = 0; i < split->count(); ++i)
        split->handle(i)->setAccessibleName(QStringLiteral("Between the list and the preview"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(BuildOutputPanel());
    layout->addWidget(split, 1);
    layout->addWidget(BuildSettingsTabs());
    layout->addWidget(BuildBottomBar());
    setCentralWidget(central);

    resize(960, 680);
}

QList<QAction*> TMainForm::ListMenuEntries() const
{
    // Seven entries that wait for a loaded list; Add Files, Add Folder and the sheet entry are
    // left out, so BuildMenus disables only these.
    return { Remove1, ClearAll1, Rename1, MoveUp1, MoveDown1, TrimAudio1, ListFileInformation1 };
}
