// The main window's preview strip and its file information.
#include "gui/MainForm.h"

#include "app/EventsLog.h"
#include "app/Folders.h"
#include "app/LocalFileName.h"
#include "app/SdlLibrary.h"
#include "app/TimeText.h"
#include "app/Translation.h"
#include "gui/ErrorReport.h"
#include "gui/FileInfoForm.h"
#include "gui/Forms.h"
#include "gui/PrimaryButton.h"
#include "gui/VisualisationView.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

namespace {

// The preview player's hold on a sound device; the trim window's player holds another.
constexpr int PreviewSdlNumber = 0;

} // namespace

void TMainForm::ConnectPreview()
{
    connect(FileInformation1, &QAction::triggered, this, &TMainForm::FileInformation1Click);
    connect(ListFileInformation1, &QAction::triggered, this, &TMainForm::FileInformation1Click);
    // The buttons are made checkable so they can show the player's state.
    for (QToolButton* button : { PlayButton, PauseButton })
        button->setCheckable(true);
    connect(PlayButton, &QToolButton::clicked, this, &TMainForm::PlayButtonClick);
    connect(PauseButton, &QToolButton::clicked, this, &TMainForm::PauseButtonClick);
    // Play and Pause show what the player does, not that they were clicked.
    for (QToolButton* button : { PlayButton, PauseButton })
        connect(button, &QToolButton::clicked, this, &TMainForm::ShowPlayState);
    connect(StopButton, &QToolButton::clicked, this, &TMainForm::StopButtonClick);
    // FTrackDragging stops position reports from moving the knob during a drag; SeekToTrackBar
    // clears it.
    connect(VideoTrackBar, &QSlider::sliderPressed, this, [this] { FTrackDragging = true; });
    connect(VideoTrackBar, &QSlider::sliderReleased, this, &TMainForm::VideoTrackBarLastChange);
    // Keys, wheel steps and clicks beside the knob move it without a drag: each seeks.
    connect(VideoTrackBar, &QSlider::actionTriggered, this, [this] {
        if (!VideoTrackBar->isSliderDown())
            SeekToTrackBar();
    });

    // Gives the preview panel the player it pulls pictures from.
    qobject_cast<TVisualisationView*>(FScreenControl)->SetPlayer(&FFPlayer);
    FFPlayer.SetOnFileOpen(
        [this](TCustomPlayer*, int64_t ADuration, int, int, int& AScreenWidth, int& AScreenHeight) {
            FFPlayerFileOpen(ADuration, AScreenWidth, AScreenHeight);
        });
    FFPlayer.SetOnPosition([this](TCustomPlayer*, int64_t APTS) { FFPlayerPosition(APTS); });
    FFPlayer.SetOnState([this](TCustomPlayer*, TPlayState AState) { FFPlayerState(AState); });
}

void TMainForm::PlayButtonClick()
{
    // FLastPlayerState, kept by FFPlayerState, decides whether Play resumes a paused file or opens
    // the selected one.
    if (FLastPlayerState == psPause) {
        FFPlayer.Resume();
        return;
    }
    const int item = SelectedItem();
    if (item < 0)
        return;
    const QString source = State.AudioFiles[static_cast<size_t>(item)].Source;
    // The selected source is opened only when FileStampOf gives a true result for it.
    if (FileStampOf(source))
        OpenAudio(source);
}

void TMainForm::OpenAudio(const QString& filename)
{
    // The media library is loaded only once. Each failing step logs and reports its error, then
    // stops before the next step.
    if (!FFPlayer.AVLibLoaded() && !FFPlayer.LoadAVLib(MediaLibraryFolder().toStdString(), false)) {
        const QString error = QString::fromStdString(FFPlayer.LastErrMsg());
        EventsLog().AddTimed(QStringLiteral("-> ") + error);
        ShowErrorReport(error, QStringLiteral("CLM_LoadAVLib"));
        return;
    }
    if (!PrepareSdl(FFPlayer, PrepareTempFolder(), PreviewSdlNumber)) {
        EventsLog().Add(QString::fromStdString(FFPlayer.LastErrMsg()));
        ShowErrorReport(TranslateText(QStringLiteral("Error loading SDL library")),
            QStringLiteral("CLM_SDlLibLoad"));
        return;
    }
    // The picture is pulled from the player by the preview panel, so the player needs no window.
    if (!FFPlayer.Open(FileNameBytes(filename), 0, false)) {
        const QString error = QString::fromStdString(FFPlayer.LastErrMsg());
        EventsLog().AddTimed(QStringLiteral("-> ") + error);
        ShowErrorReport(error, QStringLiteral("CLM_FFPlayerOpen"));
    }
}

void TMainForm::ShowPlayState()
{
    const TPlayState state = FFPlayer.PlayState();
    PlayButton->setChecked(state == psPlay || state == psResume || state == psStep);
    PauseButton->setChecked(state == psPause);
}

void TMainForm::PauseButtonClick()
{
    FFPlayer.TogglePause();
}

void TMainForm::StopButtonClick()
{
    FFPlayer.Stop(true);
    ShowPlayState();
    // After a stop the knob sits at the end and the time reads the duration twice, as "d / d".
    VideoTrackBar->setValue(VideoTrackBar->maximum());
    FScreenControl->update();
    lblPlayTime->setText(FormatTime(FDuration) + QStringLiteral(" / ") + FormatTime(FDuration));
}

// Reports the preview panel's size, or the primary screen's size without a panel, back through the
// reference arguments. The duration is kept for the position and seek calculations.
void TMainForm::FFPlayerFileOpen(int64_t ADuration, int& AScreenWidth, int& AScreenHeight)
{
    const QSize screen
        = FScreenControl ? FScreenControl->size() : QGuiApplication::primaryScreen()->size();
    AScreenWidth = screen.width();
    AScreenHeight = screen.height();
    FDuration = ADuration;
}

void TMainForm::FFPlayerPosition(int64_t APTS)
{
    // A report still on its way when the playback stopped would undo what Stop shows.
    if (FFPlayer.PlayState() == psStop)
        return;
    // Until a seek lands, the knob stays where it was sent rather than snap back.
    if (APTS >= 0 && FDuration > 0 && !PrimaryButtonDown() && !FTrackDragging
        && !FFPlayer.Seeking())
        VideoTrackBar->setValue(static_cast<int>(APTS * VideoTrackBar->maximum() / FDuration));
    if (APTS > 0)
        lblPlayTime->setText(FormatTime(APTS) + QStringLiteral(" / ") + FormatTime(FDuration));
}

void TMainForm::FFPlayerState(TPlayState AState)
{
    // Kept for PlayButtonClick. The end of a file is handled as a stop, which parks the knob at
    // the end.
    FLastPlayerState = AState;
    if (AState == psEnd)
        StopButtonClick();
    else
        ShowPlayState();
}

// The seek happens once, when the knob is let go, to the file-relative position.
void TMainForm::VideoTrackBarLastChange()
{
    // When the primary button is still down, no seek happens here.
    if (!PrimaryButtonDown())
        SeekToTrackBar();
}

void TMainForm::SeekToTrackBar()
{
    // The inverse of the knob scaling: position 250 of 1000 with a duration of 200 seeks to 50.
    // Clearing FTrackDragging lets position reports move the knob again.
    FFPlayer.Seek(FDuration * VideoTrackBar->sliderPosition() / VideoTrackBar->maximum(), 0, false);
    FTrackDragging = false;
}

void TMainForm::FileInformation1Click()
{
    const int item = SelectedItem();
    TForms* forms = TForms::Instance();
    if (item < 0 || !forms)
        return;
    const QString source = State.AudioFiles[static_cast<size_t>(item)].Source;
    // Uses the encoder's decoder and closes the file once the form is filled, before the form is
    // shown.
    TFFDecoder& decoder = FFEncoder.Decoder();
    if (!decoder.LoadFile(FileNameBytes(source))) {
        const QString error = QString::fromStdString(decoder.LastErrMsg());
        EventsLog().Add(QString());
        EventsLog().AddTimed(QStringLiteral("-> File load error: ") + error);
        EventsLog().Add(QString());
        ShowErrorReport(QStringLiteral("Error getting file info! ") + error,
            QStringLiteral("CLM_ProbeLoadFile"));
        return;
    }
    forms->FileInfoForm->Fill(decoder, source);
    decoder.CloseFile();
    forms->FileInfoForm->exec();
}
