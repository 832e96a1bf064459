// The trim window: its controls, their layout, showing it for an item and OK.

#include "gui/ClipForm.h"

#include "app/EventsLog.h"
#include "app/Folders.h"
#include "app/TimeStampedLine.h"
#include "app/WaveformBuilder.h"
#include "gui/Forms.h"
#include "gui/MainForm.h"
#include "gui/PlayerButton.h"
#include "gui/TrimGeometry.h"
#include "gui/VisualisationView.h"
#include "gui/WaveformView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window is laid out by fixed coordinates. The height works out to 445 + 56 + 20 = 521.
constexpr int ClientWidth = 487;
// The designed height plus the waveform strip under the handles.
constexpr int WaveformHeight = 56;
constexpr int ClientHeight = 445 + WaveformHeight + 20;
// The handles sit just below trackbar2, whose row ends at 288 + 20 = 308.
constexpr int HandleTop = 312;
constexpr int HandleSize = 12;
const QColor LineColour(0x3c, 0x8a, 0xbf);

// A handle drawn in code for a skin without its pictures: a small upward arrow.
QPixmap PaintedHandle()
{
    // The half-pixel insets keep the antialiased outline inside the 12 by 12 picture. The tip is
    // centred on the top edge.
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
    // Digits in an hh:mm:ss pattern, with unfilled places shown as spaces.
    edit->setInputMask(QStringLiteral("90:00:00; "));
    edit->setMaxLength(8);
    edit->setText(QStringLiteral("00:00:00"));
    edit->setAlignment(Qt::AlignCenter);
    // The width fits one digit more than the text, plus 16 pixels of margin.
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
    // Made before ConnectHandlers, which connects its signals.
    FWaveform = new TWaveformBuilder(this);
    BuildControls();
    // Runs after BuildControls, which creates the handle labels, and before ConnectHandlers, which
    // connects controls built there.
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
    // Absolute geometry, with a black background filled by the widget itself.
    panPreview->setGeometry(13, 9, 461, 271);
    panPreview->setAutoFillBackground(true);
    QPalette black = panPreview->palette();
    black.setColor(QPalette::Window, Qt::black);
    panPreview->setPalette(black);
    FScreenControl = panPreview;
    auto* picture = new TVisualisationView(panPreview);
    picture->setObjectName(QStringLiteral("Visualisation"));
    // Covers the whole preview panel and draws from FFPlayer2.
    picture->setGeometry(panPreview->rect());
    picture->SetPlayer(&FFPlayer2);

    trackbar2 = new QSlider(Qt::Horizontal, this);
    trackbar2->setObjectName(QStringLiteral("trackbar2"));
    trackbar2->setAccessibleName(QStringLiteral("Play position"));
    trackbar2->setGeometry(11, 288, 463, 20);
    // A per-thousand scale. A page step of 50 moves 5 percent of it.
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
    // Starting places only. FormShow moves both handles to the item's trim times.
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
    // The x offset of half a handle lines the strip up with the handles' points. Its width matches
    // the 463-pixel trackbar. y is 312 + 12 + 2 = 326, so its bottom is 381.
    Waveform->setGeometry(TrimHandleOrigin + HandleSize / 2, HandleTop + HandleSize + 2,
        trackbar2->width(), WaveformHeight);

    auto* lower = new QWidget(this);
    // The lower area starts at 381 + 8 = 389 and is 521 - 381 - 12 = 128 high, so its bottom is
    // 516.
    lower->setGeometry(13, Waveform->geometry().bottom() + 8, 461,
        ClientHeight - Waveform->geometry().bottom() - 12);
    auto* rows = new QVBoxLayout(lower);
    rows->setContentsMargins(0, 0, 0, 0);
    // These create the widgets the rows below add, so they run first.
    BuildButtons();
    BuildTimeEdits();
    auto* playRow = new QHBoxLayout;
    for (QToolButton* button :
        { PlayButton, PauseButton, StopButton, spSkinButton1, spSkinButton3, spSkinButton2 })
        playRow->addWidget(button);
    playRow->addStretch(1);
    // Captions are made without a parent, and the layout puts them on the lower area.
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
    // A full-width row of its own. Word wrap lets a long message take more lines.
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
        // A null picture is skipped, leaving the button as NewPlayerButton made it. Without a main
        // form no icons are set.
        for (const auto& [button, index] : icons)
            if (!pictures[index].isNull())
                button->setIcon(QIcon(pictures[index]));
    }
    // One of the three is pressed while it plays, pauses or loops the range.
    for (QToolButton* button : { PlayButton, PauseButton, spSkinButton2 })
        button->setCheckable(true);

    lblPlayTime = new QLabel(QStringLiteral("00:00:00 / 00:00:00"), this);
    lblPlayTime->setObjectName(QStringLiteral("lblPlayTime"));
    lblPlayTime->setAlignment(Qt::AlignCenter);
    lblPlayTime->setFrameShape(QFrame::StyledPanel);

    spSkinButton4 = TextButton(
        this, QStringLiteral("spSkinButton4"), QStringLiteral("OK"), QStringLiteral("OK"));
    spSkinButton5 = TextButton(
        this, QStringLiteral("spSkinButton5"), QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    spSkinButton6 = TextButton(
        this, QStringLiteral("spSkinButton6"), QStringLiteral("Reset"), QStringLiteral("Reset"));
    // A focused text button then does not become the dialog's Enter button.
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
        // Just wide enough for "OK" plus 24 pixels.
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("OK")) + 24);
    }
    lblTimeMessage = new QLabel(this);
    lblTimeMessage->setObjectName(QStringLiteral("lblTimeMessage"));
    lblTimeMessage->setAccessibleName(QStringLiteral("Message"));
    lblTimeMessage->setWordWrap(true);
    QPalette red = lblTimeMessage->palette();
    // Messages about typed times show in dark red.
    red.setColor(QPalette::WindowText, QColor(0xb0, 0x20, 0x20));
    lblTimeMessage->setPalette(red);
}

void TClipForm::LoadHandlePictures()
{
    const std::pair<QLabel*, const char*> handles[]
        = { { imgTrimLeft, "trim_left.bmp" }, { imgTrimRight, "trim_right.bmp" } };
    for (const auto& [handle, file] : handles) {
        QPixmap picture(SkinFolder() + QLatin1Char('/') + QLatin1String(file));
        // A missing or unreadable skin picture falls back to the painted arrow, which both handles
        // then share.
        handle->setPixmap(picture.isNull() ? PaintedHandle() : picture);
        // The label takes the picture's size, so the draggable area is exactly the picture.
        handle->resize(handle->pixmap().size());
    }
}

void TClipForm::ConnectHandlers()
{
    connect(spSkinButton1, &QToolButton::clicked, this, &TClipForm::spSkinButton1Click);
    connect(spSkinButton3, &QToolButton::clicked, this, &TClipForm::spSkinButton3Click);
    connect(spSkinSpeedButton1, &QPushButton::clicked, this, &TClipForm::spSkinSpeedButton1Click);
    connect(spSkinSpeedButton2, &QPushButton::clicked, this, &TClipForm::spSkinSpeedButton2Click);
    connect(spSkinButton6, &QPushButton::clicked, this, &TClipForm::spSkinButton6Click);
    connect(spSkinButton4, &QPushButton::clicked, this, &TClipForm::spSkinButton4Click);
    connect(spSkinButton5, &QPushButton::clicked, this, &QDialog::reject);
    connect(trackbar2, &QSlider::valueChanged, this, &TClipForm::UpdateWaveformMarks);
    // Pressing the slider stops trimmed playback and marks a drag, which ends when
    // trackbar2LastChange runs on release.
    connect(trackbar2, &QSlider::sliderPressed, this, [this] {
        SetPlayingTrimmed(false);
        FTrackDragging = true;
    });
    connect(trackbar2, &QSlider::sliderReleased, this, &TClipForm::trackbar2LastChange);
    connect(trackbar2, &QSlider::actionTriggered, this, &TClipForm::trackbar2Action);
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
    // FItem is set only for the time exec runs. A show outside Edit finds it null and skips
    // FormShow.
    FItem = &AItem;
    const int result = exec();
    FItem = nullptr;
    // Any waveform still being read is stopped once the dialog has closed.
    FWaveform->Cancel();
    return result;
}

void TClipForm::showEvent(QShowEvent* event)
{
    // The base show runs first, then the form is filled for FItem.
    QDialog::showEvent(event);
    if (FItem)
        FormShow();
}

void TClipForm::FormShow()
{
    resize(ClientWidth, ClientHeight);
    spSkinButton4->setFocus();
    lblTimeMessage->clear();
    // The trim times are set before the handles are placed from them.
    SetTrimStart(FItem->TimeStart);
    SetTrimEnd(FItem->TimeEnd);
    SetPlayingTrimmed(false);
    // A file that does not open leaves no length: only typed times work then.
    FDuration = 0;
    OpenFile(FItem->Source);
    StartWaveform();
    // When start is not before end the handles would overlap, so each is pushed aside after
    // placing.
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
    // The previous item's peaks are cleared before the new reading starts, sized to the view's
    // width.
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

void TClipForm::done(int r)
{
    // accept, reject and Escape all end here, so playback stops on every close.
    StopButtonClick();
    QDialog::done(r);
}

bool TClipForm::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse events go to HandleMouse for the two handles, and other watched objects' events go to
    // HandleKey. A true result consumes the event, and false passes it to the base filter.
    if (watched == imgTrimLeft || watched == imgTrimRight)
        return HandleMouse(static_cast<QLabel*>(watched), event)
            || QDialog::eventFilter(watched, event);
    return HandleKey(watched, event) || QDialog::eventFilter(watched, event);
}

void TClipForm::spSkinButton4Click()
{
    // Nothing is written without an item or when the range is refused as empty.
    if (!FItem || RefuseEmptyRange())
        return;
    FItem->TimeStart = FTrimStart;
    FItem->TimeEnd = FTrimEnd;
    // The kept length is derived from the two times. Start 10 and end 25 give 15.
    FItem->TrimmedLength = FTrimEnd - FTrimStart;
    EventsLog().Add(
        TimeStampedLine(QStringLiteral("File ") + FItem->Source + QStringLiteral(" is trimmed.")));
    accept();
}
