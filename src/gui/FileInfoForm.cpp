/*
 * The file information window: a fixed-width dialog of caption and value rows for name, length and
 * audio details. Fill calls FillLabels and turns any std::exception into an error report.
 * FillLabels reads the file's duration and then each audio stream's values. showEvent lets the
 * window grow taller when a long wrapped file name needs the room.
 */
#include "gui/FileInfoForm.h"

#include "app/TimeText.h"
#include "gui/ErrorReport.h"
#include "gui/WrappingLabel.h"
#include "media/CustomDecoder.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

constexpr int ClientHeight = 250;
constexpr int ClientWidth = 360;

// A value label: screen readers read its text as its name, labelled by the caption.
QLabel* ValueLabel(
    QFormLayout* AForm, const QString& ACaption, const QString& AName, QLabel* label = nullptr)
{
    // Plain rows get a new QLabel; the file name row passes a TWrappingLabel so long names wrap.
    if (!label)
        label = new QLabel;
    label->setObjectName(AName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* caption = new QLabel(ACaption);
    // The buddy ties the caption to its value, so the value is announced with the caption's name.
    caption->setBuddy(label);
    AForm->addRow(caption, label);
    return label;
}

// Formats whose streams state no bit rate (FLAC, Vorbis, Opus) get the file's average.
QString BitRateText(int64_t ABitRate, const QString& ASource, int64_t ADuration)
{
    // File size in bits scaled by 1000000 over the duration: 4000000 bytes over a Duration of
    // 200000000 gives 160000. This matches bits per second if Duration counts microseconds.
    if (ABitRate <= 0 && ADuration > 0)
        ABitRate = QFileInfo(ASource).size() * 8 * 1000000 / ADuration;
    // Integer division truncates, so 128999 shows as "128 Kb". With no stated rate and no
    // duration, the fallback text is shown.
    return ABitRate > 0 ? QString::number(ABitRate / 1000) + QStringLiteral(" Kb")
                        : QStringLiteral("is not preseted");
}

} // namespace

TFileInfoForm::TFileInfoForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FileInfoForm"));
    setWindowTitle(QStringLiteral("File Information"));
    // A fixed width gives heightForWidth in showEvent a stable width to measure against.
    setFixedWidth(ClientWidth);

    auto* general = new QFormLayout;
    spSkinLabel2 = ValueLabel(
        general, QStringLiteral("File name:"), QStringLiteral("spSkinLabel2"), new TWrappingLabel);
    spSkinLabel3
        = ValueLabel(general, QStringLiteral("Media Length:"), QStringLiteral("spSkinLabel3"));

    auto* audio = new QGroupBox(QStringLiteral("Audio"));
    audio->setObjectName(QStringLiteral("gbAudio"));
    auto* audioForm = new QFormLayout(audio);
    spSkinLabel6
        = ValueLabel(audioForm, QStringLiteral("Sample Rate:"), QStringLiteral("spSkinLabel6"));
    spSkinLabel7
        = ValueLabel(audioForm, QStringLiteral("Channels:"), QStringLiteral("spSkinLabel7"));
    spSkinLabel8
        = ValueLabel(audioForm, QStringLiteral("Bit Rate:"), QStringLiteral("spSkinLabel8"));

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(general);
    layout->addWidget(audio);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

void TFileInfoForm::showEvent(QShowEvent* event)
{
    // A wrapping label makes the layout height-for-width; otherwise the minimum size hint is used.
    const int needed = hasHeightForWidth() ? heightForWidth(width()) : minimumSizeHint().height();
    // Never shorter than 250, even when the content needs less.
    resize(width(), std::max(ClientHeight, needed));
    QDialog::showEvent(event);
}

void TFileInfoForm::Fill(TCustomDecoder& ADecoder, const QString& ASource)
{
    try {
        FillLabels(ADecoder, ASource);
    } catch (const std::exception&) {
        ShowErrorReport(
            QStringLiteral("Error writing file info"), QStringLiteral("CLM_WriteFileInfo"));
    }
}

void TFileInfoForm::FillLabels(TCustomDecoder& ADecoder, const QString& ASource)
{
    spSkinLabel2->setText(QFileInfo(ASource).fileName());
    // Read once and used for both the length text and the bit rate fallback.
    const int64_t duration = ADecoder.FileStreamInfo().Duration;
    spSkinLabel3->setText(FormatTime(duration));
    for (int index = 0; index < ADecoder.StreamCount(); ++index) {
        // Streams that report both audio and video are skipped. Each remaining audio stream
        // overwrites the labels, so the last one wins.
        if (!ADecoder.IsAudioStream(index) || ADecoder.IsVideoStream(index))
            continue;
        const TAudioStreamInfo info = ADecoder.GetAudioStreamInfo(index);
        spSkinLabel7->setText(QString::number(info.Channels) + QStringLiteral(" channel"));
        spSkinLabel6->setText(QString::number(info.SampleRate) + QStringLiteral(" Hz"));
        spSkinLabel8->setText(BitRateText(info.BitRate, ASource, duration));
    }
}
