#pragma once
// The trim window: picks the start and end of one media item while listening to it.
// Two handles under the position track bar mark the kept range; they can be dragged,
// set from the play position or placed by typed times. The item's waveform is drawn
// under them while it is being read.

#include "app/AudioFile.h"
#include "player/FFPlayer.h"

#include <QDialog>

#include <cstdint>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class TWaveformBuilder;
class TWaveformView;

class TClipForm : public QDialog {
    Q_OBJECT

public:
    explicit TClipForm(QWidget* parent = nullptr);
    ~TClipForm() override;

    // Shows the window modally for AItem; OK writes the range into it.
    int Edit(TAudioFile& AItem);

    // Loads what the player needs and starts playing AFileName; false after reporting why not.
    bool OpenFile(const QString& AFileName);

    int64_t TrimStart() const { return FTrimStart; }
    int64_t TrimEnd() const { return FTrimEnd; }
    int64_t Duration() const { return FDuration; }
    int64_t CurrentPosition() const { return FCurrentPosition; }

    QFrame* panPreview = nullptr;
    QSlider* trackbar2 = nullptr;
    QLabel* imgTrimLeft = nullptr;
    QLabel* imgTrimRight = nullptr;
    QFrame* TrimmedTimeLine = nullptr;
    TWaveformView* Waveform = nullptr;
    QToolButton* PlayButton = nullptr;
    QToolButton* PauseButton = nullptr;
    QToolButton* StopButton = nullptr;
    QToolButton* spSkinButton1 = nullptr; // set start
    QToolButton* spSkinButton3 = nullptr; // set end
    QToolButton* spSkinButton2 = nullptr; // play trimmed audio
    QLabel* lblPlayTime = nullptr;
    QLineEdit* TimeStart = nullptr;
    QLineEdit* TimeEnd = nullptr;
    QPushButton* spSkinSpeedButton1 = nullptr;
    QPushButton* spSkinSpeedButton2 = nullptr;
    QLabel* lblTimeMessage = nullptr;
    QPushButton* spSkinButton4 = nullptr; // OK
    QPushButton* spSkinButton5 = nullptr; // Cancel
    QPushButton* spSkinButton6 = nullptr; // Reset
    TFFPlayer FFPlayer2;

public slots:
    void PlayButtonClick();
    void PauseButtonClick();
    void StopButtonClick();
    void spSkinButton2Click();
    void spSkinButton1Click();
    void spSkinButton3Click();
    void spSkinSpeedButton1Click();
    void spSkinSpeedButton2Click();
    void spSkinButton6Click();
    void spSkinButton4Click();
    // Closing by any means stops the playback.
    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildButtons();
    void BuildTimeEdits();
    void ConnectHandlers();
    void LoadHandlePictures();

    void FormShow();
    void SetTrimStart(int64_t ATime);
    void SetTrimEnd(int64_t ATime);
    void RangeChanged();
    bool RefuseEmptyRange();
    void FFPlayer2FileOpen(int64_t ADuration, int& AScreenWidth, int& AScreenHeight);
    void FFPlayer2Position(int64_t APTS);
    void FFPlayer2State(TPlayState AState);
    void trackbar2LastChange();
    void trackbar2Action();
    void SeekToTrackbar();
    void ShowPlayState();
    void SetPlayingTrimmed(bool AValue);
    void ConnectPlayer();
    void ConnectKeys();
    bool HandleKey(QObject* AWatched, QEvent* AEvent);
    void PlaceLeftAt(int64_t ATime);
    void PlaceRightAt(int64_t ATime);
    void SeparateAfterLeft();
    void SeparateAfterRight();
    void UpdateLine();
    void UpdateWaveformMarks();
    bool HandleMouse(QLabel* AHandle, QEvent* AEvent);
    void DropHandle(QLabel* AHandle);
    std::optional<int64_t> TypedTime(const QLineEdit* AEdit);
    void ShowDurationState();
    void StartWaveform();

    TAudioFile* FItem = nullptr;
    TWaveformBuilder* FWaveform = nullptr;

    // The kept range, in µs of the source.
    int64_t FTrimStart = 0;
    int64_t FTrimEnd = 0;
    // The last position above 0 the player reported; kept between openings.
    int64_t FCurrentPosition = 0;
    int64_t FDuration = 0;
    QWidget* FScreenControl = nullptr;
    bool FTrackDragging = false;
    bool FPlayingTrimmed = false;
    bool FPositionGuard = false;
    // The handle being dragged and where in its picture the drag began.
    QLabel* FDragged = nullptr;
    int FDragOrigin = 0;
};
