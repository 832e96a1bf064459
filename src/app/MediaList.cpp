#include "app/MediaList.h"

#include "app/MediaProbe.h"
#include "app/SizeEstimate.h"

#include <QFileInfo>

#include <utility>

TMediaList::TMediaList(const TProfiles& profiles)
    : FProfiles(profiles)
{
}

QString DestinationTitleOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

int TMediaList::Add(const TProbedFile& file, int profileIndex, bool joinedOrMixed)
{
    TAudioFile item = file.Item;
    item.SourceTitleExt = QFileInfo(item.Source).fileName();
    // While joined or mixed every item shares one output title, taken as it stands.
    item.Renamed = joinedOrMixed && !FItems.empty();
    item.DestinationTitle
        = item.Renamed ? FItems.front().DestinationTitle : DestinationTitleOf(item.SourceTitleExt);
    item.Status = QStringLiteral("-");
    item.TimeStart = 0;
    item.TimeEnd = item.TrimmedLength;
    item.Volume = 100;
    item.ProfileInd = profileIndex;
    item.EstimatedSize = 0.0;

    const int index = Count();
    if (FObserver)
        FObserver->BeforeInsert(index, index);
    FItems.push_back(std::move(item));
    EstimateSize(index);
    if (FObserver)
        FObserver->AfterInsert();
    return index;
}

void TMediaList::EstimateSize(int index)
{
    if (!IsIndex(index))
        return;
    TAudioFile& item = FItems[static_cast<size_t>(index)];
    const auto profile = static_cast<size_t>(item.ProfileInd);
    if (item.ProfileInd < 0 || profile >= FProfiles.size())
        return;
    if (const auto size = EstimateSizeMB(item.TrimmedLength, FProfiles[profile].AudioBitRate))
        item.EstimatedSize = *size;
}

void TMediaList::EstimateAll()
{
    for (int i = 0; i < Count(); ++i)
        EstimateSize(i);
    ItemsChanged();
}

void TMediaList::SwapItems(int i, int j)
{
    if (!IsIndex(i) || !IsIndex(j) || i == j)
        return;
    std::swap(FItems[static_cast<size_t>(i)], FItems[static_cast<size_t>(j)]);
    ItemsChanged(std::min(i, j), std::max(i, j));
}

void TMediaList::Remove(int index)
{
    if (!IsIndex(index))
        return;
    if (Count() == 1) {
        Clear();
        return;
    }
    if (FObserver)
        FObserver->BeforeRemove(index, index);
    FItems.erase(FItems.begin() + index);
    if (FObserver)
        FObserver->AfterRemove();
}

void TMediaList::Clear()
{
    MixTagsIndex = -1;
    JoinTagsIndex = -1;
    if (FItems.empty())
        return;
    if (FObserver)
        FObserver->BeforeRemove(0, Count() - 1);
    FItems.clear();
    if (FObserver)
        FObserver->AfterRemove();
}

int TMediaList::MoveUp(int index)
{
    if (Count() < 2 || !IsIndex(index) || index == 0)
        return index;
    SwapItems(index - 1, index);
    return index - 1;
}

int TMediaList::MoveDown(int index)
{
    if (Count() < 2 || !IsIndex(index) || index == Count() - 1)
        return index;
    SwapItems(index, index + 1);
    return index + 1;
}

void TMediaList::SetDestinationTitle(int index, const QString& text, bool joinedOrMixed)
{
    if (!IsIndex(index))
        return;
    const QString title = text.isEmpty() ? QStringLiteral(" ") : text;
    if (joinedOrMixed) {
        for (TAudioFile& item : FItems) {
            item.DestinationTitle = title;
            item.Renamed = true;
        }
        ItemsChanged();
        return;
    }
    TAudioFile& item = FItems[static_cast<size_t>(index)];
    // Showing an item's name in an edit box writes it back unchanged: that is no rename.
    if (item.DestinationTitle == title)
        return;
    item.DestinationTitle = title;
    item.Renamed = true;
    ItemsChanged(index, index);
}

bool TMediaList::SetTrimRange(int index, int64_t start, int64_t end)
{
    if (!IsIndex(index) || end < start)
        return false;
    TAudioFile& item = FItems[static_cast<size_t>(index)];
    item.TimeStart = start;
    item.TimeEnd = end;
    item.TrimmedLength = end - start;
    EstimateSize(index);
    ItemsChanged(index, index);
    return true;
}

QString TMediaList::FormatExt(int index) const
{
    if (!IsIndex(index))
        return {};
    const int profile = FItems[static_cast<size_t>(index)].ProfileInd;
    return profile >= 0 && static_cast<size_t>(profile) < FProfiles.size()
        ? FProfiles[static_cast<size_t>(profile)].FormatExt
        : QString();
}

void TMediaList::ItemsChanged(int first, int last)
{
    if (last < 0)
        last = Count() - 1;
    if (FObserver && first <= last && IsIndex(first) && IsIndex(last))
        FObserver->Changed(first, last);
}
