// The main window's side of a conversion run: its commands, progress bar and the
// conversion window bound to the run, and the Options menu.
#include "gui/MainForm.h"

#include "app/DesktopNotifier.h"
#include "app/EventsLog.h"
#include "app/MediaListModel.h"
#include "app/TimeText.h"
#include "gui/ConvForm.h"
#include "gui/ErrorReport.h"
#include "gui/Forms.h"
#include "gui/OutputNamesForm.h"
#include "gui/RunNotification.h"

#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

// Returns the conversion window, or nullptr while TForms has no instance. Every caller in this
// file tests the result.
TConvForm* ConvForm()
{
    TForms* forms = TForms::Instance();
    return forms ? forms->ConvForm.get() : nullptr;
}

// The window as the run sees it.
class TMainFormRunHost final : public TRunHost {
public:
    explicit TMainFormRunHost(TMainForm& AForm)
        : F(AForm)
    {
    }

    // The run reads the list, profiles, tag indexes, folders and options through these getters.
    // Each call reads the form's state at that moment.
    const TAudioFiles& AudioFiles() const override { return F.State.AudioFiles.Items(); }
    const TProfiles& Profiles() const override { return F.State.Profiles; }
    int MixTagsIndex() const override { return F.State.AudioFiles.MixTagsIndex; }
    int JoinTagsIndex() const override { return F.State.AudioFiles.JoinTagsIndex; }
    // The output folder is read as it stands in the edit box, typed text included.
    QString OutputFolderText() const override { return F.edDestinationFolder->text(); }
    QString TempFolder() const override { return F.State.TempFolder; }
    // Options are read from the store on each call, so changes made through the Options menu or
    // the conversion window reach the run.
    TRunOptions Options() const override { return StoredRunOptions(); }

    void ShowWarning(const QString& AText) override
    {
        QMessageBox::warning(&F, QStringLiteral("Warning"), AText, QMessageBox::Ok);
    }
    void ShowReport(const QString& AMessage, const QString& AMark) override
    {
        ShowErrorReport(AMessage, AMark);
    }
    void SetProgress(int APercent) override { F.Gauge->setValue(APercent); }
    void SetCommands(TRunCommands AState) override;
    // Stopping the preview is wired here with the preview player.
    void SaveSettings() override { F.SaveSettings(); }

private:
    // The form owns this host through RunHost.
    TMainForm& F;
};

// Sets which commands can be used in each run state. Running turns Start off, Pause and Stop on,
// locks the list and shows the conversion window unpaused. Paused turns Pause off and Start on,
// and marks the window paused. Idle restores the controls, turns Pause and Stop off, unlocks the
// list and hides the window.
void TMainFormRunHost::SetCommands(TRunCommands AState)
{
    TConvForm* conv = ConvForm();
    switch (AState) {
    case rcRunning:
        TMainForm::DisableButton(F.StartButton);
        F.EnableControls(false, true);
        F.PauseBtn->setEnabled(true);
        F.StopBtn->setEnabled(true);
        F.LockList(true);
        if (conv) {
            conv->SetPaused(false);
            conv->show();
            // Shown again, a window keeps its old place in the stack: below the main
            // window once that was raised, as a second start raises it.
            conv->raise();
        }
        break;
    case rcPaused:
        TMainForm::DisableButton(F.PauseBtn);
        F.StartButton->setEnabled(true);
        if (conv)
            conv->SetPaused(true);
        break;
    case rcIdle:
        F.EnableControls(true, true);
        TMainForm::DisableButton(F.PauseBtn);
        TMainForm::DisableButton(F.StopBtn);
        F.LockList(false);
        if (conv)
            conv->hide();
        break;
    }
}

} // namespace

// The host is made before the run because the run takes it by reference. The notifier is made
// before NotifyRunsEndingInBackground, which receives it. Only then are the commands and the run's
// signals wired.
void TMainForm::SetUpRun()
{
    RunHost = std::make_unique<TMainFormRunHost>(*this);
    Run = std::make_unique<TConversionRun>(FFEncoder, *RunHost,
        TPhaseFlags { JoinAllMusic, MixAllMusic, JoinConvertedFilesNow, MixNow });
    Notifier = std::make_unique<TDesktopNotifier>();
    NotifyRunsEndingInBackground(*Run, *this, *Notifier);
    // The tool button, the menu action and the Convert All button share one handler.
    connect(StartButton, &QToolButton::clicked, this, &TMainForm::ConvertButtonClick);
    connect(StartConversion1, &QAction::triggered, this, &TMainForm::ConvertButtonClick);
    connect(lblConvertAll, &QPushButton::clicked, this, &TMainForm::ConvertButtonClick);
    connect(PauseBtn, &QToolButton::clicked, this, &TMainForm::PauseBtnClick);
    connect(StopBtn, &QToolButton::clicked, this, &TMainForm::StopBtnClick);
    connect(
        Run.get(), &TConversionRun::Progress, this, [this](int AWhole, int ACurrent, int AItem) {
            if (TConvForm* conv = ConvForm())
                conv->SetProgress(AWhole, ACurrent,
                    AItem >= 0 ? Run->Items()[static_cast<size_t>(AItem)].SourceTitleExt
                               : QString());
        });
    // Each new phase resets the conversion window's progress to zero.
    connect(Run.get(), &TConversionRun::PhaseStarted, this, [] {
        if (TConvForm* conv = ConvForm())
            conv->SetProgress(0, 0);
    });
    connect(Run.get(), &TConversionRun::RunFinished, this, &TMainForm::AddHeldFiles);
    BuildOptionsMenu();
}

// The steps run in this order: bind the conversion window to the run, commit a rename still being
// typed, probe changed files when no run is under way, hand the click to the run, then add the
// held files.
void TMainForm::ConvertButtonClick()
{
    // The conversion window exists once every window does.
    if (TConvForm* conv = ConvForm())
        conv->SetRun(Run.get());
    // A rename still being typed belongs to the run.
    edDestinationTitleExit();
    // Sources are probed again only when no run is under way, not while one is running or paused.
    if (!Run->UnderWay())
        ProbeChangedFiles();
    Run->ConvertButtonClick();
    // A run that did not start lists what arrived while it was being set up.
    AddHeldFiles();
}

// Each source the list reports as changed is probed again, and the list takes the new result. A
// failed probe leaves the item as it was. The trim range is then shown again, since a length may
// have changed.
void TMainForm::ProbeChangedFiles()
{
    for (const int index : State.AudioFiles.ChangedSources()) {
        const QString source = State.AudioFiles[static_cast<size_t>(index)].Source;
        const TProbedFile file = ProbeMediaFile(source);
        if (!file.Loaded)
            continue; // its job will say what is wrong with it
        State.AudioFiles.TakeProbe(index, file);
        EventsLog().AddTimed(QStringLiteral("-> File %1 changed since it was added; probed "
                                            "again, it is %2 long.")
                                 .arg(source, FormatTime(file.Item.ProbedLength)));
    }
    ShowSelectedTrimRange();
}

void TMainForm::PauseBtnClick()
{
    Run->PauseBtnClick();
}

void TMainForm::StopBtnClick()
{
    Run->StopBtnClick();
}

// Builds the Options menu and inserts it before the bar's last menu.
void TMainForm::BuildOptionsMenu()
{
    auto* options = new QMenu(QStringLiteral("&Options"), this);
    // Before Help, the last menu.
    menuBar()->insertMenu(menuBar()->actions().constLast(), options);
    OpenOutputWhenDone1
        = options->addAction(QStringLiteral("Open output folder when conversion completed"));
    ShutDownWhenDone1
        = options->addAction(QStringLiteral("Shut down computer when conversion completed"));
    ParallelJobs1 = options->addMenu(QStringLiteral("Parallel jobs"));
    // The group is exclusive by default, so only one job count is checked at a time. Each entry
    // stores its number, from 1 to MaxParallelJobs, as data.
    auto* jobs = new QActionGroup(ParallelJobs1);
    for (int n = 1; n <= TRunOptions::MaxParallelJobs; ++n) {
        QAction* entry = ParallelJobs1->addAction(QString::number(n));
        entry->setCheckable(true);
        entry->setData(n);
        jobs->addAction(entry);
    }
    SplitEmbeddedSheets1
        = options->addAction(QStringLiteral("Split files with an embedded CUE sheet into tracks"));
    for (QAction* entry : { OpenOutputWhenDone1, ShutDownWhenDone1, SplitEmbeddedSheets1 })
        entry->setCheckable(true);
    BuildLoudnessMenu(options);
    options->addSeparator();
    OutputNames1 = options->addAction(QStringLiteral("Output names"));
    connect(OutputNames1, &QAction::triggered, this, &TMainForm::OutputNamesClick);
    // The list takes the stored naming as soon as the menu is built.
    ListModel->SetNaming(StoredRunOptions().Naming);

    // The store holds the options; the conversion window changes them too.
    connect(options, &QMenu::aboutToShow, this, [this, jobs] {
        const TRunOptions stored = StoredRunOptions();
        OpenOutputWhenDone1->setChecked(stored.OpenOutputFolder);
        ShutDownWhenDone1->setChecked(stored.ShutDownComputer);
        SplitEmbeddedSheets1->setChecked(stored.SplitEmbeddedSheets);
        for (QAction* entry : jobs->actions())
            entry->setChecked(entry->data().toInt() == stored.ParallelJobs);
    });
    // Each toggle writes only its own field through ChangeStoredRunOptions, leaving the other
    // stored options as they are.
    connect(OpenOutputWhenDone1, &QAction::triggered, this, [](bool AChecked) {
        ChangeStoredRunOptions(
            [AChecked](TRunOptions& AOptions) { AOptions.OpenOutputFolder = AChecked; });
    });
    connect(ShutDownWhenDone1, &QAction::triggered, this, [](bool AChecked) {
        ChangeStoredRunOptions(
            [AChecked](TRunOptions& AOptions) { AOptions.ShutDownComputer = AChecked; });
    });
    connect(SplitEmbeddedSheets1, &QAction::triggered, this, [](bool AChecked) {
        ChangeStoredRunOptions(
            [AChecked](TRunOptions& AOptions) { AOptions.SplitEmbeddedSheets = AChecked; });
    });
    // The chosen entry's data gives the job count to store.
    connect(jobs, &QActionGroup::triggered, this, [](QAction* AEntry) {
        ChangeStoredRunOptions(
            [AEntry](TRunOptions& AOptions) { AOptions.ParallelJobs = AEntry->data().toInt(); });
    });
}

// The dialog previews names with the selected item and its format extension. When nothing is
// selected, it uses a sample item with ".mp3".
void TMainForm::OutputNamesClick()
{
    const int item = SelectedItem();
    const bool listed = State.AudioFiles.IsIndex(item);
    auto* dialog = new TOutputNamesForm(StoredRunOptions().Naming,
        listed ? State.AudioFiles[static_cast<size_t>(item)] : TOutputNamesForm::SampleItem(),
        listed ? State.AudioFiles.FormatExt(item) : QStringLiteral(".mp3"), this);
    // The dialog deletes itself when closed. The accepted handler runs while it still exists, so
    // the captured pointer can read its naming.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const TOutputNaming naming = dialog->Naming();
        // The naming is stored first, and the list then shows it at once.
        ChangeStoredRunOptions([&naming](TRunOptions& AOptions) { AOptions.Naming = naming; });
        ListModel->SetNaming(naming);
    });
    // open() shows the dialog window-modal and returns at once; the result arrives through the
    // accepted signal.
    dialog->open();
}
