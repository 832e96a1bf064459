/*
 * Draws the media list's grid with a header bar and a cell delegate. Both paint the skin picture
 * when one is set and a plain fill when not, then draw black single-line text cut with an ellipsis
 * to the cell width. TMediaListView owns one of each and wires them in its constructor. It fixes
 * rows at RowHeight, selects one whole row at a time, and reports left-button presses through
 * CellPressed after the table has handled them. SetPictures stores new pictures in both painters
 * and repaints both viewports.
 */
#include "gui/MediaListView.h"

#include "app/MediaListModel.h"
#include "gui/MediaListAccessible.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Used for both the header bar's fixed height and the rows' fixed section size, so the header and
// the rows stay the same height.
constexpr int RowHeight = 20;

void drawLine(QPainter* painter, const QRect& rect, Qt::Alignment alignment, const QString& text)
{
    // The text is elided on the right to the rect's width, so a long name in a narrow cell keeps
    // only what fits before the ellipsis. TextSingleLine stops a newline in the data from starting
    // a second line.
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    painter->drawText(rect, static_cast<int>(alignment) | Qt::TextSingleLine, shown);
}

} // namespace

THeaderBar::THeaderBar(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // Sections do not react to clicks and are not highlighted for the selection, so the picture or
    // button fill is all the header ever shows.
    setSectionsClickable(false);
    setHighlightSections(false);
    setFixedHeight(RowHeight);
}

void THeaderBar::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Saving and restoring keeps the black pen set here from carrying over to the sections painted
    // later.
    painter->save();
    if (Picture.isNull())
        painter->fillRect(rect, palette().button());
    else
        painter->drawPixmap(rect, Picture);
    painter->setPen(Qt::black);
    // Without a model the section gets an empty caption instead of a call through a null model.
    drawLine(painter, rect, Qt::AlignCenter,
        model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString());
    painter->restore();
}

TMediaListDelegate::TMediaListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void TMediaListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect cell = option.rect;
    // The row picture replaces the highlight only in selected cells. A selected cell with no
    // picture gets the palette highlight, and an unselected cell is white.
    if (option.state.testFlag(QStyle::State_Selected) && !RowPicture.isNull())
        painter->drawPixmap(cell, RowPicture);
    else
        painter->fillRect(cell,
            option.state.testFlag(QStyle::State_Selected) ? option.palette.highlight()
                                                          : QBrush(Qt::white));
    painter->setFont(option.font);
    painter->setPen(Qt::black);
    const QString text = index.data().toString();
    switch (index.column()) {
    case TMediaListModel::colSource:
        // Source cells get a 16x16 icon at (2,1). The text starts 23 pixels in, past the icon and
        // a gap, and 2 pixels from the top.
        RowIcon.paint(painter, QRect(cell.topLeft() + QPoint(2, 1), QSize(16, 16)));
        drawLine(painter, cell.adjusted(23, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        break;
    case TMediaListModel::colTrimmedLength:
    case TMediaListModel::colEstimatedSize:
        // Length and size are centred. Every other column starts 5 pixels in and is centred
        // vertically.
        drawLine(painter, cell, Qt::AlignCenter, text);
        break;
    default:
        drawLine(painter, cell.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter->restore();
}

TMediaListView::TMediaListView(QWidget* parent)
    : QTableView(parent)
    , FHeader(new THeaderBar(this))
    , FDelegate(new TMediaListDelegate(this))
{
    // Before anything asks the grid for its description.
    QAccessible::installFactory(&TMediaListAccessible::Create);
    setHorizontalHeader(FHeader);
    setItemDelegate(FDelegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control; the arrow keys move within the grid.
    setTabKeyNavigation(false);
    // One row at a time is selected: the corner would select nothing.
    setCornerButtonEnabled(false);
    // The corner button is found as the view's first QAbstractButton child. It still gets a name
    // for screen readers although it is disabled.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->setAccessibleName(CornerName());
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    FHeader->setStretchLastSection(true);
    FHeader->setSectionResizeMode(QHeaderView::Interactive);
    // The icon comes from the style the view has at construction.
    FDelegate->RowIcon = style()->standardIcon(QStyle::SP_MediaVolume);
}

QString TMediaListView::CornerName()
{
    return QStringLiteral("Corner");
}

void TMediaListView::mousePressEvent(QMouseEvent* event)
{
    // The table handles the press first, so a slot of CellPressed already sees the row selected. A
    // press below the last row emits an invalid index.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit CellPressed(indexAt(event->position().toPoint()));
}

void TMediaListView::SetPictures(const QPixmap& row, const QPixmap& caption)
{
    FDelegate->RowPicture = row;
    FHeader->Picture = caption;
    // The pictures are plain fields with no change notice, so both viewports are asked to repaint
    // here.
    viewport()->update();
    FHeader->viewport()->update();
}
