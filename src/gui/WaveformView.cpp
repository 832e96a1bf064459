/*
 * Paints a peak envelope whose drawn part grows as SetPeaks reports more buckets filled. The
 * setters store their value and schedule a repaint. paintEvent draws the background, then the kept
 * range's lighter background, then one vertical line per column from the largest known peak under
 * it. The message and the play line are drawn last, on top.
 */
#include "gui/WaveformView.h"

#include <QPainter>

#include <algorithm>

namespace {

const QColor Background(0x20, 0x24, 0x2a);
const QColor KeptBackground(0x2f, 0x3d, 0x4d);
const QColor Wave(0x6b, 0x78, 0x86);
const QColor KeptWave(0x3c, 0x8a, 0xbf);
const QColor PlayLine(0xf0, 0xf0, 0xf0);

} // namespace

TWaveformView::TWaveformView(QWidget* AParent)
    : QWidget(AParent)
{
    setObjectName(QStringLiteral("WaveformView"));
    setAccessibleName(QStringLiteral("Waveform"));
    setAccessibleDescription(
        QStringLiteral("The sound of the file over its length; the kept range is lighter."));
}

void TWaveformView::SetPeaks(const std::vector<float>& APeaks, int AFilled)
{
    FPeaks = APeaks;
    // Once any bucket is known the drawing replaces the message.
    FFilled = std::clamp(AFilled, 0, static_cast<int>(FPeaks.size()));
    if (FFilled > 0)
        FMessage.clear();
    update();
}

void TWaveformView::SetRange(int ALeft, int ARight)
{
    FRangeLeft = ALeft;
    FRangeRight = ARight;
    update();
}

void TWaveformView::SetPlayPosition(int AX)
{
    // An unchanged position schedules no repaint.
    if (AX == FPlayPosition)
        return;
    FPlayPosition = AX;
    update();
}

void TWaveformView::SetMessage(const QString& AText)
{
    FMessage = AText;
    update();
}

// The largest peak of the buckets that fall on column AX; -1 where none is known yet.
float TWaveformView::PeakAt(int AX) const
{
    const int count = static_cast<int>(FPeaks.size());
    // With 1000 buckets over 250 columns, column 10 covers buckets 40 to 43. With 100 buckets over
    // 400 columns, column 5 gets bucket 1 alone, so buckets repeat across columns. paintEvent only
    // calls this when the width is above 0.
    const int first = AX * count / width();
    const int last = std::max(first + 1, (AX + 1) * count / width());
    if (first >= FFilled)
        return -1.0F;
    return *std::max_element(FPeaks.begin() + first, FPeaks.begin() + std::min(last, FFilled));
}

void TWaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Background);
    // A rectangle built from two points includes both corners, so the range is inclusive, as the
    // colour test below is.
    painter.fillRect(
        QRect(QPoint(FRangeLeft, 0), QPoint(FRangeRight, height() - 1)), KeptBackground);
    const int middle = height() / 2;
    if (FFilled > 0 && width() > 0) {
        for (int x = 0; x < width(); ++x) {
            const float peak = PeakAt(x);
            // Buckets are filled from the start, so the first unknown column ends the drawing.
            if (peak < 0)
                break;
            // At least one pixel high, so silence still shows as a line.
            const int half = std::max(1, static_cast<int>(peak * (middle - 1)));
            painter.setPen(x >= FRangeLeft && x <= FRangeRight ? KeptWave : Wave);
            painter.drawLine(x, middle - half, x, middle + half);
        }
    }
    if (!FMessage.isEmpty()) {
        painter.setPen(PlayLine);
        // A long error wraps rather than run off both sides.
        painter.drawText(
            rect().adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap, FMessage);
    }
    if (FPlayPosition >= 0) {
        painter.setPen(PlayLine);
        painter.drawLine(FPlayPosition, 0, FPlayPosition, height() - 1);
    }
}
