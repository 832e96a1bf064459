/*
 * Implements one child of the media list's accessible table, addressed by a model row and column
 * in which -1 marks a header, so one class covers cells, both kinds of header and the corner. The
 * view is held through a QPointer, and isValid requires that the view still exists and that the
 * place still fits the model; text, rect and state check it first. Names come from the model's
 * accessible text role, falling back to display data, for cells and headers alike. Geometry comes
 * from the view's visual rectangles for cells and from the header views for headers. A cell's
 * header cells are fetched through the table's child(), so they are the table's cached interfaces.
 */
#include "gui/MediaListCellAccessible.h"

#include "gui/MediaListAccessible.h"
#include "gui/MediaListView.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

// The spoken text of a model value: its own accessible text where it has one.
QString spoken(const QVariant& accessibleText, const QVariant& display)
{
    // An invalid variant means the model gave no accessible text for that role.
    return (accessibleText.isValid() ? accessibleText : display).toString();
}

} // namespace

TMediaListCellAccessible::TMediaListCellAccessible(TMediaListView* view, int row, int column)
    : FView(view)
    , FRow(row)
    , FColumn(column)
{
}

bool TMediaListCellAccessible::isValid() const
{
    // Only upper bounds are tested because -1 is a header. After rows are removed, row 5 in a
    // 3-row model is invalid.
    const QAbstractItemModel* model = FView.isNull() ? nullptr : FView->model();
    return model != nullptr && FRow < model->rowCount() && FColumn < model->columnCount();
}

QAccessibleInterface* TMediaListCellAccessible::parent() const
{
    return FView.isNull() ? nullptr : QAccessible::queryAccessibleInterface(FView.data());
}

QAccessibleInterface* TMediaListCellAccessible::table() const
{
    return parent();
}

QModelIndex TMediaListCellAccessible::Index() const
{
    // This dereferences the view without a null test, so it is used only after isValid.
    return FView->model()->index(FRow, FColumn);
}

QString TMediaListCellAccessible::text(QAccessible::Text type) const
{
    if (!isValid())
        return {};
    if (type == QAccessible::Name)
        return IsData() ? spoken(Index().data(Qt::AccessibleTextRole), Index().data())
                        : HeaderText();
    // Only data cells carry a description; headers and the corner return empty text.
    if (type == QAccessible::Description && IsData())
        return Index().data(Qt::AccessibleDescriptionRole).toString();
    return {};
}

QString TMediaListCellAccessible::HeaderText() const
{
    if (FRow < 0 && FColumn < 0)
        return TMediaListView::CornerName();
    // A column header (-1, c) reads horizontal section c, and a row header (r, -1) reads vertical
    // section r.
    const Qt::Orientation orientation = FRow < 0 ? Qt::Horizontal : Qt::Vertical;
    const int section = FRow < 0 ? FColumn : FRow;
    const QAbstractItemModel* model = FView->model();
    return spoken(model->headerData(section, orientation, Qt::AccessibleTextRole),
        model->headerData(section, orientation));
}

QRect TMediaListCellAccessible::rect() const
{
    if (!isValid() || !FView->isVisible())
        return {};
    if (!IsData())
        return HeaderRect();
    const QRect cell = FView->visualRect(Index());
    // visualRect is in viewport coordinates, and accessibility rectangles are in screen
    // coordinates, so the top-left is mapped to global.
    return QRect(FView->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QRect TMediaListCellAccessible::HeaderRect() const
{
    // The corner has no place of its own while the row headers are hidden.
    if (FRow < 0 && FColumn < 0)
        return {};
    const QHeaderView* header = FRow < 0 ? FView->horizontalHeader() : FView->verticalHeader();
    if (header->isHidden())
        return {};
    const QPoint origin = header->viewport()->mapToGlobal(QPoint(0, 0));
    const int section = FRow < 0 ? FColumn : FRow;
    // The position takes scrolling into account, so a section scrolled away lies outside the
    // header's visible area.
    const int position = header->sectionViewportPosition(section);
    const int size = header->sectionSize(section);
    return FRow < 0 ? QRect(origin.x() + position, origin.y(), size, header->height())
                    : QRect(origin.x(), origin.y() + position, header->width(), size);
}

QAccessible::Role TMediaListCellAccessible::role() const
{
    // The corner is a Pane, the first grid row holds column headers, the first grid column holds
    // row headers, and everything else is a cell.
    if (FRow < 0)
        return FColumn < 0 ? QAccessible::Pane : QAccessible::ColumnHeader;
    return FColumn < 0 ? QAccessible::RowHeader : QAccessible::Cell;
}

QAccessible::State TMediaListCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    if (!IsData())
        return HeaderState();
    const QModelIndex index = Index();
    const QRect shown(FView->viewport()->mapToGlobal(QPoint(0, 0)), FView->viewport()->size());
    // A cell whose screen rectangle does not meet the viewport's, such as one scrolled out of
    // view, is marked invisible.
    state.invisible = !shown.intersects(rect());
    const Qt::ItemFlags flags = index.flags();
    state.selectable = flags.testFlag(Qt::ItemIsSelectable);
    // A cell is focusable exactly when the model lets it be selected.
    state.focusable = state.selectable;
    state.selected = isSelected();
    state.focused = FView->currentIndex() == index;
    state.disabled = !flags.testFlag(Qt::ItemIsEnabled);
    return state;
}

QAccessible::State TMediaListCellAccessible::HeaderState() const
{
    QAccessible::State state;
    const bool columnsShown = !FView->horizontalHeader()->isHidden();
    const bool rowsShown = !FView->verticalHeader()->isHidden();
    // The corner counts as visible only while both headers are shown.
    if (FRow < 0 && FColumn < 0)
        state.invisible = !(columnsShown && rowsShown);
    else
        state.invisible = FRow < 0 ? !columnsShown : !rowsShown;
    return state;
}

void* TMediaListCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only data cells offer the table cell interface; headers and the corner return nullptr for
    // every interface type.
    if (type == QAccessible::TableCellInterface && IsData())
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

bool TMediaListCellAccessible::isSelected() const
{
    const QItemSelectionModel* selection = FView.isNull() ? nullptr : FView->selectionModel();
    // Headers and the corner are never reported as selected.
    return IsData() && selection != nullptr && selection->isSelected(Index());
}

QList<QAccessibleInterface*> TMediaListCellAccessible::columnHeaderCells() const
{
    // For a row header, whose column is -1, this gives the corner.
    return { Sibling(-1, FColumn) };
}

QList<QAccessibleInterface*> TMediaListCellAccessible::rowHeaderCells() const
{
    return { Sibling(FRow, -1) };
}

QAccessibleInterface* TMediaListCellAccessible::Sibling(int ARow, int AColumn) const
{
    // This relies on the table's tableInterface being a TMediaListAccessible.
    auto* grid = static_cast<TMediaListAccessible*>(table()->tableInterface());
    return grid->child(grid->ChildNumber(ARow, AColumn));
}
