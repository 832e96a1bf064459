#pragma once
// The media list as a table for Qt's views: five columns (source, trimmed length,
// estimated size, destination file, format), one row per item. It only reads the
// list; changes reach it from the list itself.

#include "app/MediaList.h"
#include "app/OutputNames.h"

#include <QAbstractTableModel>

class TMediaListModel : public QAbstractTableModel, public TMediaListObserver {
    Q_OBJECT

public:
    enum TColumn { colSource, colTrimmedLength, colEstimatedSize, colDestination, colFormat };
    static constexpr int ColumnCount = 5;

    // Follows `list` from now on, until this model is destroyed.
    explicit TMediaListModel(TMediaList& list, QObject* parent = nullptr);
    ~TMediaListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The destination column shows each output's name below the output folder as
    // ANaming gives it; a naming whose pattern is not valid is ignored.
    void SetNaming(const TOutputNaming& naming);

    // The text of one cell as the grid shows it.
    QString CellText(int row, int column) const;

    void BeforeInsert(int first, int last) override;
    void AfterInsert() override;
    void BeforeRemove(int first, int last) override;
    void AfterRemove() override;
    void Changed(int first, int last) override;

private:
    TMediaList& FList;
    TOutputNaming FNaming;
    TNamePattern FPattern { FNaming.Pattern };
};

// The caption of a column of the media list.
QString ColumnCaption(int column);
