// The trim window's playback: its player, the play buttons, the track bar and the keys.

#include "gui/ClipForm.h"

#include "app/EventsLog.h"
#include "app/Folders.h"
#include "app/LocalFileName.h"
#include "app/SdlLibrary.h"
#include "app/TimeText.h"
#include "gui/ErrorReport.h"
#include "gui/PrimaryButton.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

namespace {

// This player's hold on a sound device of its own, apart from the preview player's.
constexpr int TrimSdlNumber = 1;

} // namespace

void TClipForm::ConnectPlayer()
{
    connect(PlayButton, &QToolButton::clicked, this, &TClipForm::PlayButtonClick);
    connect(PauseButton, &QToolButton::clicked, this, &TClipForm::PauseButtonClick);
    connect(StopButton, &QToolButton::clicked, this, &TClipForm::StopButtonClick);
    connect(spSkinButton2, &QToolButton::clicked, this, &TClipForm::spSkinButton2Click);
    // A button shows what the player does, not that it was clicked.
    for (QToolButton* button : { PlayButton, PauseButton, spSkinButton2 })
        connect(button, &QToolButton::clicked, this, &TClipForm::ShowPlayState);
    FFPlayer2.SetOnFileOpen(
        [this](TCustomPlayer*, int64_t ADuration, int, int, int& AScreenWidth, int& AScreenHeight) {
            FFPlayer2FileOpen(ADuration, AScreenWidth, AScreenHeight);
        });
    FFPlayer2.SetOnPosition([this](TCustomPlayer*, int64_t APTS) { FFPlayer2Position(APTS); });
    FFPlayer2.SetOnState([this](TCustomPlayer*, TPlayState AState) { FFPlayer2State(AState); });
}

// Tab follows the layout: the typed times, the player, then the closing buttons.
// Return presses the focused button, else OK, except in a time edit, where it applies
// the time; Space presses the focused button; the playback keys act on the picture, the track bar
// and the play buttons.
void TClipForm::ConnectKeys()
{
    spSkinButton4->setDefault(true);
    panPreview->setFocusPolicy(Qt::StrongFocus);
    const QList<QWidget*> order { TimeStart, spSkinSpeedButton1, TimeEnd, spSkinSpeedButton2,
        panPreview, trackbar2, PlayButton, PauseButton, StopButton, spSkinButton1, spSkinButton3,
        spSkinButton2, spSkinButton4, spSkinButton5, spSkinButton6 };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    for (QWidget* widget : order)
        widget->installEventFilter(this);
}

bool TClipForm::HandleKey(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(AEvent)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A focused push button (Cancel, Reset, an Apply) is the one pressed.
        QPushButton* pressed = AWatched == TimeStart ? spSkinSpeedButton1
            : AWatched == TimeEnd                    ? spSkinSpeedButton2
                                                     : qobject_cast<QPushButton*>(AWatched);
        if (pressed)
            pressed->click();
        return pressed != nullptr;
    }
    const bool playback = AWatched == panPreview || AWatched == trackbar2
        || qobject_cast<QToolButton*>(AWatched) != nullptr;
    if (!playback)
        return false;
    if (key == Qt::Key_Space && (AWatched == panPreview || AWatched == trackbar2)) {
        const TPlayState state = FFPlayer2.PlayState();
        (state == psPlay || state == psResume ? PauseButton : PlayButton)->click();
        return true;
    }
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        FFPlayer2.Seek(key == Qt::Key_Home ? FTrimStart : FTrimEnd, 0, false);
        return true;
    }
    return false;
}

// Play full audio, Pause and Play trimmed audio: one of them is pressed while the
// player plays, pauses or loops the range; none while it is stopped.
void TClipForm::ShowPlayState()
{
    const TPlayState state = FFPlayer2.PlayState();
    QToolButton* pressed = nullptr;
    if (state == psPause)
        pressed = PauseButton;
    else if (state == psPlay || state == psResume || state == psStep)
        pressed = FPlayingTrimmed ? spSkinButton2 : PlayButton;
    for (QToolButton* button : { PlayButton, PauseButton, spSkinButton2 })
        button->setChecked(button == pressed);
}

// While the kept range plays, the player loops it itself: the sound stops at the
// range's last sample and starts again at its first.
void TClipForm::SetPlayingTrimmed(bool AValue)
{
    FPlayingTrimmed = AValue;
    FFPlayer2.start_time = AValue ? FTrimStart : AV_NOPTS_VALUE;
    FFPlayer2.SetPlayTime(AValue ? FTrimEnd - FTrimStart : AV_NOPTS_VALUE);
    FFPlayer2.SetRepeatType(AValue ? rtLoop : rtRewind);
}

bool TClipForm::OpenFile(const QString& AFileName)
{
    if (!FFPlayer2.AVLibLoaded()
        && !FFPlayer2.LoadAVLib(MediaLibraryFolder().toStdString(), true)) {
        const QString error = QString::fromStdString(FFPlayer2.LastErrMsg());
        ShowErrorReport(QStringLiteral("Error Loading AV Lib: ") + error,
            QStringLiteral("CLM_FFPlayer2LoadAVLib"));
        EventsLog().AddTimed(QStringLiteral("-> ") + error);
        return false;
    }
    if (!PrepareSdl(FFPlayer2, PrepareTempFolder(), TrimSdlNumber)) {
        EventsLog().Add(QString::fromStdString(FFPlayer2.LastErrMsg()));
        ShowErrorReport(
            QStringLiteral("Error loading SDL library"), QStringLiteral("CLM_SDlLibLoad"));
        return false;
    }
    // The preview panel pulls its picture from the player, which needs no window.
    if (FFPlayer2.Open(FileNameBytes(AFileName), 0, false))
        return true;
    const QString error = QString::fromStdString(FFPlayer2.LastErrMsg());
    ShowErrorReport(
        QStringLiteral("Error open file: ") + error, QStringLiteral("CLM_FFPlayer2Open"));
    EventsLog().AddTimed(QStringLiteral("-> ") + error);
    return false;
}

void TClipForm::FFPlayer2FileOpen(int64_t ADuration, int& AScreenWidth, int& AScreenHeight)
{
    const QSize screen
        = FScreenControl ? FScreenControl->size() : QGuiApplication::primaryScreen()->size();
    AScreenWidth = screen.width();
    AScreenHeight = screen.height();
    FDuration = ADuration;
}

void TClipForm::FFPlayer2Position(int64_t APTS)
{
    // A report still on its way when the playback stopped would undo what Stop shows.
    if (FPositionGuard || FFPlayer2.PlayState() == psStop)
        return;
    FPositionGuard = true;
    // Until a seek lands, the knob stays where it was sent rather than snap back.
    if (APTS >= 0 && FDuration > 0 && !FTrackDragging && !FFPlayer2.Seeking())
        trackbar2->setValue(static_cast<int>(APTS * trackbar2->maximum() / FDuration));
    if (APTS > 0) {
        lblPlayTime->setText(FormatTime(APTS) + QStringLiteral(" / ") + FormatTime(FDuration));
        FCurrentPosition = APTS;
    }
    FPositionGuard = false;
}

void TClipForm::FFPlayer2State(TPlayState AState)
{
    if (AState == psEnd)
        StopButtonClick();
    else
        ShowPlayState();
}

// The player's own state, not the last one notified: a Play (or Space) pressed right
// after Pause, before that notification arrives, resumes instead of starting again.
void TClipForm::PlayButtonClick()
{
    SetPlayingTrimmed(false);
    if (FFPlayer2.PlayState() == psPause)
        FFPlayer2.Resume();
    else if (FItem)
        OpenFile(FItem->Source);
}

void TClipForm::PauseButtonClick()
{
    SetPlayingTrimmed(false);
    FFPlayer2.TogglePause();
}

void TClipForm::StopButtonClick()
{
    SetPlayingTrimmed(false);
    FFPlayer2.Stop(true);
    ShowPlayState();
    trackbar2->setValue(trackbar2->maximum());
    panPreview->update();
    lblPlayTime->setText(FormatTime(FDuration) + QStringLiteral(" / ") + FormatTime(FDuration));
}

// The range plays from its start whatever played before: a stopped file is opened
// there, a paused or playing one sought there.
void TClipForm::spSkinButton2Click()
{
    if (RefuseEmptyRange())
        return;
    SetPlayingTrimmed(true);
    const TPlayState state = FFPlayer2.PlayState();
    if (state == psStop || state == psEnd) {
        if (FItem)
            OpenFile(FItem->Source);
        return;
    }
    FFPlayer2.Seek(FTrimStart, 0, false);
    FFPlayer2.Resume();
}

// A drag ends in trackbar2LastChange; a click in the groove, a wheel step or a key
// moves the knob at once, and each of them seeks there.
void TClipForm::trackbar2Action()
{
    if (!trackbar2->isSliderDown())
        SeekToTrackbar();
}

void TClipForm::trackbar2LastChange()
{
    if (!PrimaryButtonDown())
        SeekToTrackbar();
}

void TClipForm::SeekToTrackbar()
{
    SetPlayingTrimmed(false);
    FFPlayer2.Seek(FDuration * trackbar2->sliderPosition() / trackbar2->maximum(), 0, false);
    FTrackDragging = false;
}
