#pragma once
// Draws a peak envelope across its width, the kept range lighter than the rest and the
// play position as a line. Buckets not yet computed are left empty, so the drawing
// grows while the envelope is being read.

#include <QWidget>

#include <vector>

class TWaveformView : public QWidget {
    Q_OBJECT

public:
    explicit TWaveformView(QWidget* AParent = nullptr);

    // The first AFilled of APeaks (0 to 1 each) are known.
    void SetPeaks(const std::vector<float>& APeaks, int AFilled);
    // The kept range and the play position in this widget's x; a position below 0
    // hides the line.
    void SetRange(int ALeft, int ARight);
    void SetPlayPosition(int AX);
    // A text shown instead of an empty drawing (while reading starts, or why it failed).
    void SetMessage(const QString& AText);

    int RangeLeft() const { return FRangeLeft; }
    int RangeRight() const { return FRangeRight; }
    int PlayPosition() const { return FPlayPosition; }
    const QString& Message() const { return FMessage; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    float PeakAt(int AX) const;

    std::vector<float> FPeaks;
    int FFilled = 0;
    int FRangeLeft = 0;
    int FRangeRight = 0;
    int FPlayPosition = -1;
    QString FMessage;
};
