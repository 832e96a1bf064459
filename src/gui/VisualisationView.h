#pragma once
// Draws what a player offers while it plays: the spectrum of the latest samples as
// bars, or their waveform, on black. It asks the player for a fresh picture a few
// times a second while it is visible; a stopped player leaves it black.

#include "player/Visualisation.h"

#include <QTimer>
#include <QWidget>

class TCustomPlayer;

class TVisualisationView : public QWidget {
    Q_OBJECT

public:
    explicit TVisualisationView(QWidget* AParent = nullptr);

    // The player whose sound is drawn; it must outlive this widget or be unset.
    void SetPlayer(const TCustomPlayer* APlayer);
    // The picture drawn last.
    const TVisualisation& Shown() const { return FShown; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    void Poll();
    void DrawSpectrum(QPainter& APainter) const;
    void DrawWaves(QPainter& APainter) const;

    const TCustomPlayer* FPlayer = nullptr;
    TVisualisation FShown;
    QTimer FTimer;
};
