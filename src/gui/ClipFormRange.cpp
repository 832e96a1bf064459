// The trim window's kept range: the handles, the line between them, the waveform's
// marks, and the times set from the play position, typed or dragged.

#include "gui/ClipForm.h"

#include "app/TimeText.h"
#include "gui/TrimGeometry.h"
#include "gui/WaveformView.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

void TClipForm::SetTrimStart(int64_t ATime)
{
    FTrimStart = ATime;
    TimeStart->setText(FormatTime(ATime));
    RangeChanged();
}

void TClipForm::SetTrimEnd(int64_t ATime)
{
    FTrimEnd = ATime;
    TimeEnd->setText(FormatTime(ATime));
    RangeChanged();
}

// A range that plays in a loop follows the change; one left empty stops looping.
void TClipForm::RangeChanged()
{
    if (FPlayingTrimmed)
        SetPlayingTrimmed(FTrimEnd > FTrimStart);
}

// True, with a message, when the range keeps nothing.
bool TClipForm::RefuseEmptyRange()
{
    if (FTrimEnd > FTrimStart)
        return false;
    lblTimeMessage->setText(
        QStringLiteral("The kept range is empty: set its end after its start."));
    return true;
}

void TClipForm::PlaceLeftAt(int64_t ATime)
{
    imgTrimLeft->move(TimeToHandleEdge(ATime, FDuration, trackbar2->maximum(), trackbar2->width()),
        imgTrimLeft->y());
}

void TClipForm::PlaceRightAt(int64_t ATime)
{
    imgTrimRight->move(TimeToHandleEdge(ATime, FDuration, trackbar2->maximum(), trackbar2->width()),
        imgTrimRight->y());
}

// The right handle takes the left one's place and the left one steps aside.
void TClipForm::SeparateAfterLeft()
{
    imgTrimRight->move(imgTrimLeft->x(), imgTrimRight->y());
    imgTrimLeft->move(imgTrimLeft->x() - TrimHandleSeparation, imgTrimLeft->y());
}

void TClipForm::SeparateAfterRight()
{
    imgTrimLeft->move(imgTrimRight->x(), imgTrimLeft->y());
    imgTrimRight->move(imgTrimRight->x() + TrimHandleSeparation, imgTrimRight->y());
}

void TClipForm::UpdateLine()
{
    const TTrimLine line
        = TrimLineBetween(imgTrimLeft->x(), imgTrimRight->x(), imgTrimLeft->width());
    TrimmedTimeLine->setGeometry(line.Left, imgTrimLeft->y(), std::max(line.Width, 0), 1);
    UpdateWaveformMarks();
}

void TClipForm::UpdateWaveformMarks()
{
    const int half = imgTrimLeft->width() / 2;
    Waveform->SetRange(
        imgTrimLeft->x() + half - Waveform->x(), imgTrimRight->x() + half - Waveform->x());
    Waveform->SetPlayPosition(FDuration > 0
            ? ValueToHandleEdge(trackbar2->value(), trackbar2->width()) + half - Waveform->x()
            : -1);
}

// The handles stand at the times taken, wherever the track bar's knob is (after
// Stop it is at the far right).
void TClipForm::spSkinButton1Click()
{
    SetTrimStart(FCurrentPosition);
    PlaceLeftAt(FTrimStart);
    if (FTrimStart >= FTrimEnd) {
        SetTrimEnd(FCurrentPosition);
        SeparateAfterLeft();
    }
    UpdateLine();
}

void TClipForm::spSkinButton3Click()
{
    SetTrimEnd(FCurrentPosition);
    PlaceRightAt(FTrimEnd);
    if (FTrimStart >= FTrimEnd) {
        SetTrimStart(FCurrentPosition);
        SeparateAfterRight();
    }
    UpdateLine();
}

// A typed text that is no time leaves the range as it is and says why; a time past
// the file's end is taken as the end.
std::optional<int64_t> TClipForm::TypedTime(const QLineEdit* AEdit)
{
    // The edit mask's blanks stand for digits not typed.
    const std::optional<int64_t> time
        = TimeToMicroseconds(QString(AEdit->text()).remove(QLatin1Char(' ')));
    lblTimeMessage->setText(time ? QString() : InvalidTimeMessage(AEdit->displayText()));
    if (!time || FDuration <= 0 || *time <= FDuration)
        return time;
    lblTimeMessage->setText(AEdit->displayText() + QStringLiteral(" is past the end of the file (")
        + FormatTime(FDuration) + QStringLiteral("): the end is taken."));
    return FDuration;
}

void TClipForm::spSkinSpeedButton1Click()
{
    const std::optional<int64_t> time = TypedTime(TimeStart);
    if (!time)
        return;
    SetTrimStart(*time);
    PlaceLeftAt(FTrimStart);
    if (FTrimStart >= FTrimEnd) {
        SetTrimEnd(FTrimStart);
        SeparateAfterLeft();
    }
    UpdateLine();
}

void TClipForm::spSkinSpeedButton2Click()
{
    const std::optional<int64_t> time = TypedTime(TimeEnd);
    if (!time)
        return;
    SetTrimEnd(*time);
    PlaceRightAt(FTrimEnd);
    if (FTrimEnd <= FTrimStart) {
        SetTrimStart(FTrimEnd);
        SeparateAfterRight();
    }
    UpdateLine();
}

void TClipForm::spSkinButton6Click()
{
    // The handles keep their row: under the track bar, clear of its edge.
    imgTrimLeft->move(TrimHandleOrigin, imgTrimLeft->y());
    imgTrimRight->move(trackbar2->width() + TrimHandleOrigin, imgTrimRight->y());
    UpdateLine();
    trackbar2->setValue(0);
    SetTrimStart(0);
    SetTrimEnd(FDuration);
}

bool TClipForm::HandleMouse(QLabel* AHandle, QEvent* AEvent)
{
    const auto* mouse = dynamic_cast<QMouseEvent*>(AEvent);
    if (!mouse || FDuration <= 0)
        return false;
    const int x = static_cast<int>(mouse->position().x());
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        SetPlayingTrimmed(false);
        FDragged = AHandle;
        FDragOrigin = x;
        FFPlayer2.Pause();
        return true;
    case QEvent::MouseMove: {
        if (FDragged != AHandle)
            return false;
        const int edge = AHandle->x() + x - FDragOrigin;
        const bool allowed = AHandle == imgTrimLeft
            ? LeftHandleMayMoveTo(edge, imgTrimRight->x(), trackbar2->width())
            : RightHandleMayMoveTo(edge, imgTrimLeft->x(), trackbar2->width());
        if (allowed) {
            AHandle->move(edge, AHandle->y());
            UpdateLine();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (FDragged != AHandle || mouse->button() != Qt::LeftButton)
            return false;
        DropHandle(AHandle);
        return true;
    default:
        return false;
    }
}

void TClipForm::DropHandle(QLabel* AHandle)
{
    FDragged = nullptr;
    const int64_t time
        = HandleEdgeToTime(AHandle->x(), FDuration, trackbar2->maximum(), trackbar2->width());
    // Playback goes on from the new start or end.
    FFPlayer2.Seek(time, 0, true);
    if (AHandle == imgTrimLeft)
        SetTrimStart(time);
    else
        SetTrimEnd(time);
    if (FFPlayer2.Paused())
        FFPlayer2.Resume();
}
