/*
 * Draws a player's visualisation as spectrum bars or a waveform. A timer runs only while the
 * widget is shown and polls the player every 40 ms. Poll stores the player's picture while it
 * plays, or an empty one otherwise, in FShown and repaints unless both old and new are empty.
 * paintEvent clears to black and chooses the drawing by the picture's show mode, drawing nothing
 * when that mode's data is missing.
 */
#include "gui/VisualisationView.h"

#include "player/CustomPlayer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int RefreshMilliseconds = 40;
constexpr int BarCount = 48;
const QColor BarColour(0x3c, 0x8a, 0xbf);
const QColor WaveColour(0x7f, 0xc8, 0x6a);

// A paused player is still asked for its picture; any other state gives an empty one.
bool Playing(const TCustomPlayer& APlayer)
{
    const TPlayState state = APlayer.PlayState();
    return state == psPlay || state == psResume || state == psPause;
}

// Bands are grouped on a logarithmic scale so that the low notes get their share of bars;
// the lowest bars, where that scale gives less than a band each, get one band apiece.
int FirstBand(int ABar, int ABands)
{
    // With 512 bands, bar 24 gives pow 22, so the bar + 1 floor of 25 wins; bar 40 gives 181. Bar
    // 48, the end of the last bar, gives exactly the band count.
    return std::max(ABar + 1,
        static_cast<int>(
            std::pow(static_cast<double>(ABands), static_cast<double>(ABar) / BarCount)));
}

} // namespace

TVisualisationView::TVisualisationView(QWidget* AParent)
    : QWidget(AParent)
{
    setAccessibleName(QStringLiteral("Sound picture"));
    // paintEvent fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FTimer.setInterval(RefreshMilliseconds);
    connect(&FTimer, &QTimer::timeout, this, &TVisualisationView::Poll);
}

void TVisualisationView::SetPlayer(const TCustomPlayer* APlayer)
{
    FPlayer = APlayer;
    // Polls at once, so a new player's picture, or black for none, appears without waiting for the
    // timer.
    Poll();
}

void TVisualisationView::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    FTimer.start();
}

void TVisualisationView::hideEvent(QHideEvent* AEvent)
{
    FTimer.stop();
    QWidget::hideEvent(AEvent);
}

void TVisualisationView::Poll()
{
    TVisualisation next
        = FPlayer && Playing(*FPlayer) ? FPlayer->Visualisation() : TVisualisation {};
    // Only Samples decide emptiness here; a stopped player then costs no repaint on each tick.
    if (next.Samples.empty() && FShown.Samples.empty())
        return;
    FShown = std::move(next);
    update();
}

void TVisualisationView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (FShown.ShowMode == smSpectrum && !FShown.Spectrum.empty())
        DrawSpectrum(painter);
    else if (FShown.ShowMode == smWaves && FShown.Channels > 0)
        DrawWaves(painter);
}

// The channels' magnitudes averaged, one bar per group of bands, in decibels over 60 dB.
void TVisualisationView::DrawSpectrum(QPainter& APainter) const
{
    // The first channel's size sets the band count; the inner loop also stops at each channel's
    // own size.
    const auto bands = static_cast<int>(FShown.Spectrum.front().size());
    if (bands < 2)
        return;
    const double barWidth = static_cast<double>(width()) / BarCount;
    for (int bar = 0; bar < BarCount; ++bar) {
        // Clamping keeps every bar at least one band wide and inside the band range.
        const int first = std::min(FirstBand(bar, bands), bands - 1);
        const int last = std::clamp(FirstBand(bar + 1, bands), first + 1, bands);
        float peak = 0;
        for (const std::vector<float>& channel : FShown.Spectrum)
            for (int band = first; band < last && band < static_cast<int>(channel.size()); ++band)
                peak = std::max(peak, channel[static_cast<size_t>(band)]);
        // The peak is in decibels, with a 1e-6 floor to keep the logarithm finite. A peak of 0.1
        // is -20 dB and gives (-20 + 60) / 60 = 0.67; anything at or below -60 dB gives 0.
        const double level
            = std::clamp((20.0 * std::log10(std::max(peak, 1e-6F)) + 60.0) / 60.0, 0.0, 1.0);
        const int barHeight = static_cast<int>(level * (height() - 2));
        // One pixel of gap on each side, but never narrower than one pixel.
        APainter.fillRect(QRectF(bar * barWidth + 1, height() - barHeight,
                              std::max(barWidth - 2, 1.0), barHeight),
            BarColour);
    }
}

// The first channel's latest samples across the width.
void TVisualisationView::DrawWaves(QPainter& APainter) const
{
    const auto frames = static_cast<int>(FShown.Samples.size()) / FShown.Channels;
    if (frames < 2)
        return;
    APainter.setPen(WaveColour);
    const int middle = height() / 2;
    QPointF previous;
    for (int x = 0; x < width(); ++x) {
        // Stretches the frames across the width, from frame 0 at the left column to the last frame
        // at the right; max(…, 1) avoids dividing by zero in a one-pixel-wide widget.
        const int frame = x * (frames - 1) / std::max(width() - 1, 1);
        const double sample
            = FShown.Samples[static_cast<size_t>(frame * FShown.Channels)] / 32768.0;
        const QPointF point(x, middle - sample * (middle - 1));
        if (x > 0)
            APainter.drawLine(previous, point);
        previous = point;
    }
}
