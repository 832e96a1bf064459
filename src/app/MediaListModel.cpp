/*
 * Presents the media list as a QAbstractTableModel: each cell is read from the list on demand, and
 * the list's observer calls become Qt's begin/end row notifications and dataChanged. The
 * destination column is computed per item from the current naming and its parsed pattern, which
 * are kept side by side.
 */
#include "app/MediaListModel.h"

#include "app/TimeText.h"

#include <QLocale>

namespace {

Qt::Alignment columnAlignment(int column)
{
    // Length and size are centred horizontally and the text columns left aligned; every column is
    // centred vertically.
    const bool centred = column == TMediaListModel::colTrimmedLength
        || column == TMediaListModel::colEstimatedSize;
    return Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft);
}

} // namespace

QString ColumnCaption(int column)
{
    static const char* const captions[]
        = { "Source", "Trimmed Length", "Estimated Size", "Destination File", "Format" };
    return column >= 0 && column < TMediaListModel::ColumnCount ? QLatin1String(captions[column])
                                                                : QString();
}

TMediaListModel::TMediaListModel(TMediaList& list, QObject* parent)
    : QAbstractTableModel(parent)
    , FList(list)
{
    // From here on, every insert, removal and change of the list reaches this model; the
    // destructor detaches it so the list does not call a destroyed model.
    FList.SetObserver(this);
}

TMediaListModel::~TMediaListModel()
{
    FList.SetObserver(nullptr);
}

void TMediaListModel::SetNaming(const TOutputNaming& naming)
{
    // The pattern is parsed first; on an error, both the naming and the pattern stay as they were.
    const TNamePattern pattern(naming.Pattern);
    if (!pattern.Error().isEmpty())
        return;
    FNaming = naming;
    FPattern = pattern;
    if (!FList.empty())
        emit dataChanged(index(0, colDestination), index(FList.Count() - 1, colDestination));
}

int TMediaListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FList.Count();
}

int TMediaListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TMediaListModel::CellText(int row, int column) const
{
    if (!FList.IsIndex(row))
        return {};
    const TAudioFile& item = FList[static_cast<size_t>(row)];
    switch (column) {
    case colSource:
        return item.SourceTitleExt;
    case colTrimmedLength:
        return FormatTime(item.TrimmedLength);
    // Two decimals: an estimate of 12.5 shows as "12.50 MB".
    case colEstimatedSize:
        // A point whatever the user's locale.
        return QLocale::c().toString(item.EstimatedSize, 'f', 2) + QStringLiteral(" MB");
    case colDestination:
        return OutputNameOf(item, FPattern, FNaming);
    case colFormat:
        return FList.FormatExt(row);
    default:
        return {};
    }
}

QVariant TMediaListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !FList.IsIndex(index.row()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // Tooltips and accessible text repeat the cell's text, so a cut-off name can be read in full.
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()));
    default:
        return {};
    }
}

QVariant TMediaListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return ColumnCaption(section);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default:
        return {};
    }
}

// Each Before call opens a beginInsertRows or beginRemoveRows that the matching After call closes,
// so the two must come in pairs.
void TMediaListModel::BeforeInsert(int first, int last)
{
    beginInsertRows({}, first, last);
}

void TMediaListModel::AfterInsert()
{
    endInsertRows();
}

void TMediaListModel::BeforeRemove(int first, int last)
{
    beginRemoveRows({}, first, last);
}

void TMediaListModel::AfterRemove()
{
    endRemoveRows();
}

void TMediaListModel::Changed(int first, int last)
{
    // A change covers every column of the rows, since each column is derived from the item's
    // fields.
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}
