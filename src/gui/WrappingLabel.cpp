/*
 * Lays out a QLabel's text itself with QTextLayout, so its height follows its width.
 * heightForWidth and paintEvent both run LayOut. The first measures at the width less the contents
 * margins; the second draws into the contents rect.
 */
#include "gui/WrappingLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

qreal TWrappingLabel::LayOut(QTextLayout& ALayout, qreal AWidth) const
{
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ALayout.setText(text());
    ALayout.setFont(font());
    ALayout.setTextOption(option);
    // Each line is placed below the lines before it; the sum is the text's height.
    qreal height = 0;
    ALayout.beginLayout();
    for (QTextLine line = ALayout.createLine(); line.isValid(); line = ALayout.createLine()) {
        line.setLineWidth(AWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    ALayout.endLayout();
    return height;
}

int TWrappingLabel::heightForWidth(int AWidth) const
{
    QTextLayout layout;
    const QMargins margins = contentsMargins();
    // At least one pixel, so margins wider than the widget still give a layout.
    const int inner = std::max(1, AWidth - margins.left() - margins.right());
    // Rounded up, so a fractional line height does not clip the last line.
    return static_cast<int>(std::ceil(LayOut(layout, inner))) + margins.top() + margins.bottom();
}

// Narrow and one line high: the layout gives the width, and the height that width
// needs comes from heightForWidth.
QSize TWrappingLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return { fontMetrics().averageCharWidth() * 4 + margins.left() + margins.right(),
        fontMetrics().height() + margins.top() + margins.bottom() };
}

QSize TWrappingLabel::sizeHint() const
{
    // The text's one-line width, capped at 40 average characters; a longer text wraps at about
    // that width.
    const int width
        = std::min(fontMetrics().horizontalAdvance(text()), 40 * fontMetrics().averageCharWidth());
    return { width, heightForWidth(width) };
}

void TWrappingLabel::paintEvent(QPaintEvent*)
{
    QTextLayout layout;
    const QRect area = contentsRect();
    LayOut(layout, area.width());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, area.topLeft());
}
