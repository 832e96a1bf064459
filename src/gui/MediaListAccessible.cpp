/*
 * Describes the media list view to assistive tools as a table whose children are numbered over a
 * grid one row and one column larger than the model. Child 0 is the corner, the rest of the first
 * grid row are column headers, and each later grid row starts with its row header. child() makes
 * children on demand, registers them with QAccessible and caches their ids by number in FChildren,
 * so repeated requests return the same interface. Position, focus and selection lookups turn model
 * indexes into numbers with ChildNumber and go through child(). Model changes that remove rows or
 * change columns delete every cached child, as does the destructor.
 */
#include "gui/MediaListAccessible.h"

#include "gui/MediaListCellAccessible.h"
#include "gui/MediaListView.h"

#include <QItemSelectionModel>

TMediaListAccessible::TMediaListAccessible(TMediaListView* view)
    : QAccessibleWidget(view, QAccessible::Table)
{
}

TMediaListAccessible::~TMediaListAccessible()
{
    ForgetChildren();
}

// Any object that is not a TMediaListView gives nullptr, so Qt asks its other factories for it.
QAccessibleInterface* TMediaListAccessible::Create(const QString&, QObject* object)
{
    auto* view = qobject_cast<TMediaListView*>(object);
    return view != nullptr ? new TMediaListAccessible(view) : nullptr;
}

TMediaListView* TMediaListAccessible::View() const
{
    return static_cast<TMediaListView*>(widget());
}

// With 3 columns each grid row is 4 wide. Cell (0,0) is 5, column header (-1,2) is 3, row header
// (1,-1) is 8 and the corner (-1,-1) is 0.
int TMediaListAccessible::ChildNumber(int row, int column) const
{
    return (row + 1) * (columnCount() + 1) + column + 1;
}

QAccessibleInterface* TMediaListAccessible::CellOf(const QModelIndex& AIndex) const
{
    return AIndex.isValid() ? child(ChildNumber(AIndex.row(), AIndex.column())) : nullptr;
}

// Out-of-range numbers give nullptr. A cached number returns its registered interface. Otherwise
// the number is split back into a grid place: with width 4, child 5 becomes row 0, column 0.
QAccessibleInterface* TMediaListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (const auto made = FChildren.constFind(index); made != FChildren.cend())
        return QAccessible::accessibleInterface(*made);
    const int width = columnCount() + 1;
    auto* part = new TMediaListCellAccessible(View(), index / width - 1, index % width - 1);
    // QAccessible owns the registered interface; the cache keeps only its id, which ForgetChildren
    // later passes back for deletion.
    FChildren.insert(index, QAccessible::registerAccessibleInterface(part));
    return part;
}

int TMediaListAccessible::childCount() const
{
    // The extra row and column are the headers. With no model or an empty one, the count is 1: the
    // corner alone.
    return (rowCount() + 1) * (columnCount() + 1);
}

int TMediaListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Interfaces of another class, of another table, or whose place no longer fits the model give
    // -1.
    const auto* part = dynamic_cast<const TMediaListCellAccessible*>(child);
    if (part == nullptr || part->table() != this || !part->isValid())
        return -1;
    return ChildNumber(part->Row(), part->Column());
}

QAccessibleInterface* TMediaListAccessible::childAt(int x, int y) const
{
    // The screen point is mapped into the viewport. A point off the cells gives an invalid index
    // and so nullptr.
    return CellOf(View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* TMediaListAccessible::focusChild() const
{
    return CellOf(View()->currentIndex());
}

void* TMediaListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* TMediaListAccessible::cellAt(int row, int column) const
{
    // Only model cells are answered here, never headers.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return child(ChildNumber(row, column));
}

int TMediaListAccessible::selectedCellCount() const
{
    // The count is taken from the same list as selectedCells, so the two always agree.
    return static_cast<int>(selectedCells().size());
}

QList<QAccessibleInterface*> TMediaListAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    if (const QItemSelectionModel* selection = View()->selectionModel())
        for (const QModelIndex& index : selection->selectedIndexes())
            cells << CellOf(index);
    return cells;
}

QString TMediaListAccessible::columnDescription(int column) const
{
    return column >= 0 && column < columnCount()
        ? View()->model()->headerData(column, Qt::Horizontal).toString()
        : QString();
}

QString TMediaListAccessible::rowDescription(int row) const
{
    return row >= 0 && row < rowCount() ? View()->model()->headerData(row, Qt::Vertical).toString()
                                        : QString();
}

int TMediaListAccessible::selectedRowCount() const
{
    return static_cast<int>(selectedRows().size());
}

int TMediaListAccessible::columnCount() const
{
    return View()->model() != nullptr ? View()->model()->columnCount() : 0;
}

int TMediaListAccessible::rowCount() const
{
    return View()->model() != nullptr ? View()->model()->rowCount() : 0;
}

QList<int> TMediaListAccessible::selectedRows() const
{
    QList<int> rows;
    if (const QItemSelectionModel* selection = View()->selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            rows << index.row();
    return rows;
}

bool TMediaListAccessible::isRowSelected(int row) const
{
    const QItemSelectionModel* selection = View()->selectionModel();
    // The empty parent index means top-level rows.
    return selection != nullptr && selection->isRowSelected(row, {});
}

bool TMediaListAccessible::selectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    // Selection goes through the view, so its own selection behaviour applies.
    View()->selectRow(row);
    return true;
}

void TMediaListAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    // A child stands for a place in the grid, not for an item: new rows leave every
    // place as it was, rows taken away or a new set of columns end some of them.
    switch (event->modelChangeType()) {
    case QAccessibleTableModelChangeEvent::DataChanged:
    case QAccessibleTableModelChangeEvent::RowsInserted:
        return;
    default:
        // Numbers depend on the column count, and removed rows leave places that no longer fit the
        // model. Every cached child is dropped and remade on its next request.
        ForgetChildren();
    }
}

void TMediaListAccessible::ForgetChildren()
{
    for (const QAccessible::Id id : std::as_const(FChildren))
        QAccessible::deleteAccessibleInterface(id);
    FChildren.clear();
}
