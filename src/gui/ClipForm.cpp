#include "gui/ClipForm.h"

#include "app/EventsLog.h"
#include "app/Folders.h"
#include "app/LocalFileName.h"
#include "app/SdlLibrary.h"
#include "app/TimeStampedLine.h"
#include "app/TimeText.h"
#include "app/WaveformBuilder.h"
#include "gui/ErrorReport.h"
#include "gui/Forms.h"
#include "gui/MainForm.h"
#include "gui/PlayerButton.h"
#include "gui/PrimaryButton.h"
#include "gui/TrimGeometry.h"
#include "gui/VisualisationView.h"
#include "gui/WaveformView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 487;
// The designed height plus the waveform strip under the handles.
constexpr int WaveformHeight = 56;
constexpr int ClientHeight = 445 + WaveformHeight + 20;
constexpr int HandleTop = 312;
constexpr int HandleSize = 12;
const QColor LineColour(0x3c, 0x8a, 0xbf);
// This player's hold on a sound device of its own, apart from the preview player's.
constexpr int TrimSdlNumber = 1;

// A handle drawn in code for a skin without its pictures: a small upward arrow.
QPixmap PaintedHandle()
{
    QPixmap picture(HandleSize, HandleSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(LineColour.darker(150));
    painter.setBrush(LineColour);
    const QPointF arrow[] = { { HandleSize / 2.0, 0.5 }, { HandleSize - 0.5, HandleSize - 0.5 },
        { 0.5, HandleSize - 0.5 } };
    painter.drawPolygon(arrow, 3);
    return picture;
}

QPushButton* TextButton(
    QWidget* AParent, const QString& AName, const QString& ACaption, const QString& AAccessible)
{
    auto* button = new QPushButton(ACaption, AParent);
    button->setObjectName(AName);
    button->setAccessibleName(AAccessible);
    return button;
}

QLineEdit* TimeEdit(QWidget* AParent, const QString& AName, const QString& AAccessible)
{
    auto* edit = new QLineEdit(AParent);
    edit->setObjectName(AName);
    edit->setAccessibleName(AAccessible);
    edit->setInputMask(QStringLiteral("90:00:00; "));
    edit->setMaxLength(8);
    edit->setText(QStringLiteral("00:00:00"));
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000:00:00")) + 16);
    return edit;
}

} // namespace

TClipForm::TClipForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ClipForm"));
    setWindowTitle(QStringLiteral("Trim"));
    setFixedWidth(ClientWidth);
    resize(ClientWidth, ClientHeight);
    FWaveform = new TWaveformBuilder(this);
    BuildControls();
    LoadHandlePictures();
    ConnectHandlers();
    ConnectPlayer();
    ConnectKeys();
}

TClipForm::~TClipForm() = default;

void TClipForm::BuildControls()
{
    panPreview = new QFrame(this);
    panPreview->setObjectName(QStringLiteral("panPreview"));
    panPreview->setAccessibleName(QStringLiteral("Preview"));
    panPreview->setGeometry(13, 9, 461, 271);
    panPreview->setAutoFillBackground(true);
    QPalette black = panPreview->palette();
    black.setColor(QPalette::Window, Qt::black);
    panPreview->setPalette(black);
    FScreenControl = panPreview;
    auto* picture = new TVisualisationView(panPreview);
    picture->setObjectName(QStringLiteral("Visualisation"));
    picture->setGeometry(panPreview->rect());
    picture->SetPlayer(&FFPlayer2);

    trackbar2 = new QSlider(Qt::Horizontal, this);
    trackbar2->setObjectName(QStringLiteral("trackbar2"));
    trackbar2->setAccessibleName(QStringLiteral("Play position"));
    trackbar2->setGeometry(11, 288, 463, 20);
    trackbar2->setRange(0, 1000);
    trackbar2->setPageStep(50);

    imgTrimLeft = new QLabel(this);
    imgTrimLeft->setObjectName(QStringLiteral("imgTrimLeft"));
    imgTrimLeft->setAccessibleName(QStringLiteral("Start of the kept range"));
    imgTrimLeft->setToolTip(QStringLiteral("Drag to set the start"));
    imgTrimLeft->move(0, HandleTop);
    imgTrimRight = new QLabel(this);
    imgTrimRight->setObjectName(QStringLiteral("imgTrimRight"));
    imgTrimRight->setAccessibleName(QStringLiteral("End of the kept range"));
    imgTrimRight->setToolTip(QStringLiteral("Drag to set the end"));
    imgTrimRight->move(469, HandleTop);
    for (QLabel* handle : { imgTrimLeft, imgTrimRight })
        handle->setCursor(Qt::SizeHorCursor);

    TrimmedTimeLine = new QFrame(this);
    TrimmedTimeLine->setObjectName(QStringLiteral("TrimmedTimeLine"));
    TrimmedTimeLine->setAutoFillBackground(true);
    QPalette line = TrimmedTimeLine->palette();
    line.setColor(QPalette::Window, LineColour);
    TrimmedTimeLine->setPalette(line);

    Waveform = new TWaveformView(this);
    Waveform->setGeometry(TrimHandleOrigin + HandleSize / 2, HandleTop + HandleSize + 2,
        trackbar2->width(), WaveformHeight);

    auto* lower = new QWidget(this);
    lower->setGeometry(13, Waveform->geometry().bottom() + 8, 461,
        ClientHeight - Waveform->geometry().bottom() - 12);
    auto* rows = new QVBoxLayout(lower);
    rows->setContentsMargins(0, 0, 0, 0);
    BuildButtons();
    BuildTimeEdits();
    auto* playRow = new QHBoxLayout;
    for (QToolButton* button :
        { PlayButton, PauseButton, StopButton, spSkinButton1, spSkinButton3, spSkinButton2 })
        playRow->addWidget(button);
    playRow->addStretch(1);
    auto* playTimeCaption = new QLabel(QStringLiteral("Play time:"));
    playTimeCaption->setBuddy(lblPlayTime);
    playRow->addWidget(playTimeCaption);
    playRow->addWidget(lblPlayTime);
    rows->addLayout(playRow);

    auto* timeRow = new QHBoxLayout;
    auto* startCaption = new QLabel(QStringLiteral("Set start time:"));
    startCaption->setBuddy(TimeStart);
    auto* endCaption = new QLabel(QStringLiteral("Set end time:"));
    endCaption->setBuddy(TimeEnd);
    for (QWidget* widget :
        std::initializer_list<QWidget*> { startCaption, TimeStart, spSkinSpeedButton1 })
        timeRow->addWidget(widget);
    timeRow->addStretch(1);
    for (QWidget* widget :
        std::initializer_list<QWidget*> { endCaption, TimeEnd, spSkinSpeedButton2 })
        timeRow->addWidget(widget);
    rows->addLayout(timeRow);
    rows->addWidget(lblTimeMessage);

    auto* closeRow = new QHBoxLayout;
    closeRow->addWidget(spSkinButton6);
    closeRow->addStretch(1);
    closeRow->addWidget(spSkinButton4);
    closeRow->addWidget(spSkinButton5);
    rows->addLayout(closeRow);
}

void TClipForm::BuildButtons()
{
    PlayButton
        = NewPlayerButton(this, QStringLiteral("PlayButton"), QStringLiteral("Play full audio"));
    PauseButton = NewPlayerButton(this, QStringLiteral("PauseButton"), QStringLiteral("Pause"));
    StopButton = NewPlayerButton(this, QStringLiteral("StopButton"), QStringLiteral("Stop"));
    spSkinButton1
        = NewPlayerButton(this, QStringLiteral("spSkinButton1"), QStringLiteral("Set start"));
    spSkinButton3
        = NewPlayerButton(this, QStringLiteral("spSkinButton3"), QStringLiteral("Set end"));
    spSkinButton2 = NewPlayerButton(
        this, QStringLiteral("spSkinButton2"), QStringLiteral("Play trimmed audio"));
    // The player pictures are the main window's: play, pause, stop, then (after an
    // unused one) set start, set end and play trimmed.
    if (TForms* forms = TForms::Instance(); forms && forms->MainForm) {
        const auto& pictures = forms->MainForm->PlayerImages;
        const std::pair<QToolButton*, size_t> icons[] = { { PlayButton, 0 }, { PauseButton, 1 },
            { StopButton, 2 }, { spSkinButton1, 4 }, { spSkinButton3, 5 }, { spSkinButton2, 6 } };
        for (const auto& [button, index] : icons)
            if (!pictures[index].isNull())
                button->setIcon(QIcon(pictures[index]));
    }
    // One of the three is pressed while it plays, pauses or loops the range.
    for (QToolButton* button : { PlayButton, PauseButton, spSkinButton2 })
        button->setCheckable(true);

    lblPlayTime = new QLabel(QStringLiteral("00:00:00 / 00:00:00"), this);
    lblPlayTime->setObjectName(QStringLiteral("lblPlayTime"));
    lblPlayTime->setAccessibleName(QStringLiteral("Play time"));
    lblPlayTime->setAlignment(Qt::AlignCenter);
    lblPlayTime->setFrameShape(QFrame::StyledPanel);

    spSkinButton4 = TextButton(
        this, QStringLiteral("spSkinButton4"), QStringLiteral("OK"), QStringLiteral("OK"));
    spSkinButton5 = TextButton(
        this, QStringLiteral("spSkinButton5"), QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    spSkinButton6 = TextButton(
        this, QStringLiteral("spSkinButton6"), QStringLiteral("Reset"), QStringLiteral("Reset"));
    for (QPushButton* button : { spSkinButton4, spSkinButton5, spSkinButton6 })
        button->setAutoDefault(false);
}

void TClipForm::BuildTimeEdits()
{
    TimeStart = TimeEdit(this, QStringLiteral("TimeStart"), QStringLiteral("Set start time"));
    TimeEnd = TimeEdit(this, QStringLiteral("TimeEnd"), QStringLiteral("Set end time"));
    spSkinSpeedButton1 = TextButton(this, QStringLiteral("spSkinSpeedButton1"),
        QStringLiteral("OK"), QStringLiteral("Apply the start time"));
    spSkinSpeedButton2 = TextButton(this, QStringLiteral("spSkinSpeedButton2"),
        QStringLiteral("OK"), QStringLiteral("Apply the end time"));
    for (QPushButton* button : { spSkinSpeedButton1, spSkinSpeedButton2 }) {
        button->setAutoDefault(false);
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("OK")) + 24);
    }
    lblTimeMessage = new QLabel(this);
    lblTimeMessage->setObjectName(QStringLiteral("lblTimeMessage"));
    lblTimeMessage->setAccessibleName(QStringLiteral("Message"));
    lblTimeMessage->setWordWrap(true);
    QPalette red = lblTimeMessage->palette();
    red.setColor(QPalette::WindowText, QColor(0xb0, 0x20, 0x20));
    lblTimeMessage->setPalette(red);
}

void TClipForm::LoadHandlePictures()
{
    const std::pair<QLabel*, const char*> handles[]
        = { { imgTrimLeft, "trim_left.bmp" }, { imgTrimRight, "trim_right.bmp" } };
    for (const auto& [handle, file] : handles) {
        QPixmap picture(SkinFolder() + QLatin1Char('/') + QLatin1String(file));
        handle->setPixmap(picture.isNull() ? PaintedHandle() : picture);
        handle->resize(handle->pixmap().size());
    }
}

void TClipForm::ConnectHandlers()
{
    connect(spSkinButton1, &QToolButton::clicked, this, &TClipForm::spSkinButton1Click);
    connect(spSkinButton3, &QToolButton::clicked, this, &TClipForm::spSkinButton3Click);
    connect(spSkinSpeedButton1, &QPushButton::clicked, this, &TClipForm::spSkinSpeedButton1Click);
    connect(spSkinSpeedButton2, &QPushButton::clicked, this, &TClipForm::spSkinSpeedButton2Click);
    connect(TimeStart, &QLineEdit::returnPressed, this, &TClipForm::spSkinSpeedButton1Click);
    connect(TimeEnd, &QLineEdit::returnPressed, this, &TClipForm::spSkinSpeedButton2Click);
    connect(spSkinButton6, &QPushButton::clicked, this, &TClipForm::spSkinButton6Click);
    connect(spSkinButton4, &QPushButton::clicked, this, &TClipForm::spSkinButton4Click);
    connect(spSkinButton5, &QPushButton::clicked, this, &QDialog::reject);
    connect(trackbar2, &QSlider::valueChanged, this, &TClipForm::UpdateWaveformMarks);
    connect(trackbar2, &QSlider::sliderPressed, this, [this] {
        FPlayingTrimmed = false;
        FTrackDragging = true;
    });
    connect(trackbar2, &QSlider::sliderReleased, this, &TClipForm::trackbar2LastChange);
    connect(trackbar2, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && !trackbar2->isSliderDown())
            trackbar2LastChange();
    });
    for (QLabel* handle : { imgTrimLeft, imgTrimRight })
        handle->installEventFilter(this);
    connect(FWaveform, &TWaveformBuilder::PeaksAdded, this,
        [this] { Waveform->SetPeaks(FWaveform->Peaks(), FWaveform->FilledCount()); });
    connect(FWaveform, &TWaveformBuilder::Finished, this, [this](bool AOk) {
        if (!AOk)
            Waveform->SetMessage(QStringLiteral("No waveform: ") + FWaveform->LastErrMsg());
    });
}

int TClipForm::Edit(TAudioFile& AItem)
{
    FItem = &AItem;
    const int result = exec();
    FItem = nullptr;
    FWaveform->Cancel();
    return result;
}

void TClipForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FItem)
        FormShow();
}

void TClipForm::FormShow()
{
    resize(ClientWidth, ClientHeight);
    spSkinButton4->setFocus();
    lblTimeMessage->clear();
    SetTrimStart(FItem->TimeStart);
    SetTrimEnd(FItem->TimeEnd);
    FPlayingTrimmed = false;
    // A file that does not open leaves no length: only typed times work then.
    FDuration = 0;
    OpenFile(FItem->Source);
    StartWaveform();
    PlaceLeftAt(FTrimStart);
    if (FTrimStart >= FTrimEnd)
        SeparateAfterLeft();
    PlaceRightAt(FTrimEnd);
    if (FTrimEnd <= FTrimStart)
        SeparateAfterRight();
    UpdateLine();
    ShowDurationState();
}

void TClipForm::StartWaveform()
{
    Waveform->SetPeaks({}, 0);
    Waveform->SetMessage(QStringLiteral("Reading the waveform..."));
    FWaveform->Start(FItem->Source, Waveform->width());
}

// Without a known length the handles cannot stand anywhere: only typed times work then.
void TClipForm::ShowDurationState()
{
    const bool known = FDuration > 0;
    for (QWidget* widget :
        std::initializer_list<QWidget*> { imgTrimLeft, imgTrimRight, TrimmedTimeLine })
        widget->setVisible(known);
    for (QWidget* widget :
        std::initializer_list<QWidget*> { trackbar2, spSkinButton1, spSkinButton3 })
        widget->setEnabled(known);
}

void TClipForm::SetTrimStart(int64_t ATime)
{
    FTrimStart = ATime;
    TimeStart->setText(FormatTime(ATime));
}

void TClipForm::SetTrimEnd(int64_t ATime)
{
    FTrimEnd = ATime;
    TimeEnd->setText(FormatTime(ATime));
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

void TClipForm::spSkinButton1Click()
{
    SetTrimStart(FCurrentPosition);
    imgTrimLeft->move(ValueToHandleEdge(trackbar2->value(), trackbar2->width()), imgTrimLeft->y());
    UpdateLine();
    if (FTrimStart >= FTrimEnd) {
        SetTrimEnd(FCurrentPosition);
        imgTrimRight->move(
            ValueToHandleEdge(trackbar2->value(), trackbar2->width()), imgTrimRight->y());
        imgTrimLeft->move(imgTrimLeft->x() - TrimHandleSeparation, imgTrimLeft->y());
        UpdateLine();
    }
}

void TClipForm::spSkinButton3Click()
{
    SetTrimEnd(FCurrentPosition);
    imgTrimRight->move(
        ValueToHandleEdge(trackbar2->value(), trackbar2->width()), imgTrimRight->y());
    UpdateLine();
    if (FTrimStart >= FTrimEnd) {
        SetTrimStart(FCurrentPosition);
        imgTrimLeft->move(
            ValueToHandleEdge(trackbar2->value(), trackbar2->width()), imgTrimLeft->y());
        imgTrimRight->move(imgTrimRight->x() + TrimHandleSeparation, imgTrimRight->y());
        UpdateLine();
    }
}

// A typed text that is no time leaves the range as it is and says why.
std::optional<int64_t> TClipForm::TypedTime(const QLineEdit* AEdit)
{
    // The edit mask's blanks stand for digits not typed.
    const std::optional<int64_t> time
        = TimeToMicroseconds(QString(AEdit->text()).remove(QLatin1Char(' ')));
    lblTimeMessage->setText(time ? QString() : InvalidTimeMessage(AEdit->displayText()));
    return time;
}

void TClipForm::spSkinSpeedButton1Click()
{
    const std::optional<int64_t> time = TypedTime(TimeStart);
    if (!time)
        return;
    FTrimStart = *time;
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
    FTrimEnd = *time;
    PlaceRightAt(FTrimEnd);
    if (FTrimEnd <= FTrimStart) {
        SetTrimStart(FTrimEnd);
        SeparateAfterRight();
    }
    UpdateLine();
}

void TClipForm::spSkinButton6Click()
{
    const int top = trackbar2->geometry().bottom() + 1;
    imgTrimLeft->move(TrimHandleOrigin, top);
    imgTrimRight->move(trackbar2->width() + TrimHandleOrigin, top);
    UpdateLine();
    trackbar2->setValue(0);
    SetTrimStart(0);
    SetTrimEnd(FDuration);
}

void TClipForm::ConnectPlayer()
{
    for (QToolButton* button : { PlayButton, PauseButton, spSkinButton2 })
        connect(button, &QToolButton::clicked, this, [this, button] { PressInGroup(button); });
    connect(PlayButton, &QToolButton::clicked, this, &TClipForm::PlayButtonClick);
    connect(PauseButton, &QToolButton::clicked, this, &TClipForm::PauseButtonClick);
    connect(StopButton, &QToolButton::clicked, this, &TClipForm::StopButtonClick);
    connect(spSkinButton2, &QToolButton::clicked, this, &TClipForm::spSkinButton2Click);
    FFPlayer2.SetOnFileOpen(
        [this](TCustomPlayer*, int64_t ADuration, int, int, int& AScreenWidth, int& AScreenHeight) {
            FFPlayer2FileOpen(ADuration, AScreenWidth, AScreenHeight);
        });
    FFPlayer2.SetOnPosition([this](TCustomPlayer*, int64_t APTS) { FFPlayer2Position(APTS); });
    FFPlayer2.SetOnState([this](TCustomPlayer*, TPlayState AState) { FFPlayer2State(AState); });
}

// Space plays or pauses; Home and End go to the kept range's start and end. Edits keep
// these keys for themselves.
void TClipForm::ConnectKeys()
{
    connect(new QShortcut(Qt::Key_Space, this), &QShortcut::activated, this, [this] {
        const TPlayState state = FFPlayer2.PlayState();
        (state == psPlay || state == psResume ? PauseButton : PlayButton)->click();
    });
    connect(new QShortcut(Qt::Key_Home, this), &QShortcut::activated, this,
        [this] { FFPlayer2.Seek(FTrimStart, 0, false); });
    connect(new QShortcut(Qt::Key_End, this), &QShortcut::activated, this,
        [this] { FFPlayer2.Seek(FTrimEnd, 0, false); });
}

// Play full audio, Pause and Play trimmed audio: pressing one releases the others.
void TClipForm::PressInGroup(QToolButton* AButton)
{
    for (QToolButton* button : { PlayButton, PauseButton, spSkinButton2 })
        button->setChecked(button == AButton);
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
    if (APTS >= 0 && FDuration > 0 && !FTrackDragging)
        trackbar2->setValue(static_cast<int>(APTS * trackbar2->maximum() / FDuration));
    if (APTS > 0) {
        lblPlayTime->setText(FormatTime(APTS) + QStringLiteral(" / ") + FormatTime(FDuration));
        FCurrentPosition = APTS;
    }
    // The kept range plays in a loop.
    if (FPlayingTrimmed && APTS >= FTrimEnd)
        FFPlayer2.Seek(FTrimStart, 0, true);
    FPositionGuard = false;
}

void TClipForm::FFPlayer2State(TPlayState AState)
{
    if (AState == psEnd)
        StopButtonClick();
}

// The player's own state, not the last one notified: a Play (or Space) pressed right
// after Pause, before that notification arrives, resumes instead of starting again.
void TClipForm::PlayButtonClick()
{
    FPlayingTrimmed = false;
    if (FFPlayer2.PlayState() == psPause)
        FFPlayer2.Resume();
    else if (FItem)
        OpenFile(FItem->Source);
}

void TClipForm::PauseButtonClick()
{
    FPlayingTrimmed = false;
    FFPlayer2.TogglePause();
}

void TClipForm::StopButtonClick()
{
    FPlayingTrimmed = false;
    PressInGroup(nullptr);
    FFPlayer2.Stop(true);
    trackbar2->setValue(trackbar2->maximum());
    panPreview->update();
    lblPlayTime->setText(FormatTime(FDuration) + QStringLiteral(" / ") + FormatTime(FDuration));
}

void TClipForm::spSkinButton2Click()
{
    FPlayingTrimmed = true;
    switch (FFPlayer2.PlayState()) {
    case psPause:
        FFPlayer2.Resume();
        break;
    case psPlay:
        FFPlayer2.Seek(FTrimStart, 0, false);
        break;
    case psStop:
    case psEnd:
        if (FItem && OpenFile(FItem->Source))
            FFPlayer2.Seek(FTrimStart, 0, false);
        break;
    default:
        break;
    }
}

void TClipForm::trackbar2LastChange()
{
    if (PrimaryButtonDown())
        return;
    FFPlayer2.Seek(FDuration * trackbar2->sliderPosition() / trackbar2->maximum(), 0, false);
    FTrackDragging = false;
}

void TClipForm::done(int r)
{
    FPlayingTrimmed = false;
    StopButtonClick();
    QDialog::done(r);
}

void TClipForm::spSkinButton4Click()
{
    if (!FItem)
        return;
    FItem->TimeStart = FTrimStart;
    FItem->TimeEnd = FTrimEnd;
    FItem->TrimmedLength = FTrimEnd - FTrimStart;
    EventsLog().Add(
        TimeStampedLine(QStringLiteral("File ") + FItem->Source + QStringLiteral(" is trimmed.")));
    accept();
}

bool TClipForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgTrimLeft || watched == imgTrimRight)
        return HandleMouse(static_cast<QLabel*>(watched), event)
            || QDialog::eventFilter(watched, event);
    return QDialog::eventFilter(watched, event);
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
        FPlayingTrimmed = false;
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
