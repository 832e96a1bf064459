#pragma once
// One child of the media list's accessible table: a cell, a column's or a row's
// header, or the corner where the two headers meet. Row and column are the model's;
// -1 stands for the header.

#include <QAccessible>
#include <QPointer>

class TMediaListView;

class TMediaListCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TMediaListCellAccessible(TMediaListView* view, int row, int column);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return FColumn; }
    int rowIndex() const override { return FRow; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    int Row() const { return FRow; }
    int Column() const { return FColumn; }

private:
    QPointer<TMediaListView> FView;
    int FRow;
    int FColumn;

    bool IsData() const { return FRow >= 0 && FColumn >= 0; }
    QModelIndex Index() const;
    QString HeaderText() const;
    QRect HeaderRect() const;
    QAccessible::State HeaderState() const;
    // Another child of the same table.
    QAccessibleInterface* Sibling(int ARow, int AColumn) const;
};
