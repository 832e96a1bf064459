#pragma once
// A label whose text wraps between words and, where one word is wider than the label
// (a file name without spaces), inside that word, instead of running past its edge.
// Its text stays whole, for screen readers too.

#include <QLabel>

class QTextLayout;

class TWrappingLabel : public QLabel {
public:
    using QLabel::QLabel;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int AWidth) const override;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    // Breaks the text into lines of AWidth pixels; the height they take.
    qreal LayOut(QTextLayout& ALayout, qreal AWidth) const;
};
