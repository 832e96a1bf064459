#pragma once
// What a screen reader is told about the media list's grid: a table whose children are
// numbered as the table view numbers them in its focus and selection events, a
// header row first and a header column before each row, the top-left corner included.
// Qt's own table description leaves that corner without a name, and its classes
// cannot be extended, so the grid describes itself.

#include <QAccessibleWidget>
#include <QHash>

class TMediaListView;

class TMediaListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TMediaListAccessible(TMediaListView* view);
    ~TMediaListAccessible() override;
    // The factory Qt asks for each object's description.
    static QAccessibleInterface* Create(const QString& className, QObject* object);

    TMediaListView* View() const;
    // The child number of a model cell; -1 for a row or column is its header.
    int ChildNumber(int row, int column) const;

    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    // The grid selects whole rows only.
    bool selectColumn(int) override { return false; }
    // A row once chosen stays chosen until another is.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    // Children made so far, by number; their positions change with the rows.
    mutable QHash<int, QAccessible::Id> FChildren;

    void ForgetChildren();
    // The child for a model cell; nullptr for an invalid index.
    QAccessibleInterface* CellOf(const QModelIndex& AIndex) const;
};
