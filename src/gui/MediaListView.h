#pragma once
// The grid of the media list: a table view over TMediaListModel drawn with the skin's
// header-bar and selected-row pictures, a row icon before each source name, and
// texts cut with an ellipsis where they do not fit.

#include <QHeaderView>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableView>

class THeaderBar : public QHeaderView {
    Q_OBJECT

public:
    explicit THeaderBar(QWidget* parent = nullptr);
    QPixmap Picture;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Draws one cell (the grid's cell painter).
class TMediaListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TMediaListDelegate(QObject* parent = nullptr);
    QPixmap RowPicture;
    QIcon RowIcon;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
};

class TMediaListView : public QTableView {
    Q_OBJECT

public:
    explicit TMediaListView(QWidget* parent = nullptr);
    // The skin's pictures: the selected row's background and the header bar.
    void SetPictures(const QPixmap& row, const QPixmap& caption);
    THeaderBar* HeaderBar() const { return FHeader; }
    TMediaListDelegate* CellPainter() const { return FDelegate; }
    // What a screen reader calls the top-left corner between the headers.
    static QString CornerName();

signals:
    // A cell was pressed with the main button (the other buttons open menus).
    void CellPressed(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    THeaderBar* FHeader;
    TMediaListDelegate* FDelegate;
};
