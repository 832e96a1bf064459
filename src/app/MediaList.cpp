/*
 * Keeps the items in a vector and reports every change to an optional observer: inserts and
 * removals are bracketed by Before/After calls, and field changes go through ItemsChanged as a row
 * range. Sizes are estimated from each item's trimmed length and the bit rate of its profile,
 * looked up by ProfileInd in the catalogue the list refers to.
 */
#include "app/MediaList.h"

#include "app/LocalFileName.h"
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
    // Requiring dot > 0 keeps a leading dot: "song.mp3" gives "song", "a.b.flac" gives "a.b", and
    // ".hidden" stays whole.
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString DestinationTitleProblem(const QString& title)
{
    // Any title made only of dots is refused, "..." as well as "." and ".."; an empty title is not
    // refused here.
    const bool onlyDots = !title.isEmpty() && title.count(QLatin1Char('.')) == title.size();
    if (title.contains(QLatin1Char('/')) || onlyDots)
        return QStringLiteral("A destination file name cannot hold \"/\" or be \".\" or "
                              "\"..\": the file is written into the output folder.");
    return {};
}

int TMediaList::Add(const TProbedFile& file, int profileIndex, bool joinedOrMixed)
{
    TAudioFile item = file.Item;
    item.SourceTitleExt = ShownFileName(QFileInfo(item.Source).fileName());
    // While joined or mixed every item shares one output title, taken as it stands.
    // A track of an album image comes with its range and its title.
    item.Renamed = joinedOrMixed && !FItems.empty();
    if (item.Renamed)
        item.DestinationTitle = FItems.front().DestinationTitle;
    else if (!item.IsAlbumTrack())
        item.DestinationTitle = DestinationTitleOf(item.SourceTitleExt);
    item.Status = QStringLiteral("-");
    if (!item.IsAlbumTrack()) {
        item.TimeStart = 0;
        item.TimeEnd = item.TrimmedLength;
    }
    item.Volume = 100;
    item.ProfileInd = profileIndex;
    item.EstimatedSize = 0.0;

    const int index = Count();
    if (FObserver)
        FObserver->BeforeInsert(index, index);
    FItems.push_back(std::move(item));
    // The estimate is made before AfterInsert, so the view's first read of the new row already
    // sees it.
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
    // A ProfileInd outside the catalogue leaves the previous estimate in place.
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
    // Clearing instead of erasing also resets MixTagsIndex and JoinTagsIndex when the last item
    // goes.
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
    // The tag indexes are reset even when the list is already empty.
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

bool TMediaList::SetDestinationTitle(int index, const QString& text, bool joinedOrMixed)
{
    if (!IsIndex(index) || !DestinationTitleProblem(text).isEmpty())
        return false;
    // An empty text becomes one blank, so a stored title is never empty.
    const QString title = text.isEmpty() ? QStringLiteral(" ") : text;
    if (joinedOrMixed) {
        // While joined or mixed, index only has to be valid: every item takes the title and the
        // whole list is reported changed.
        for (TAudioFile& item : FItems) {
            item.DestinationTitle = title;
            item.Renamed = true;
        }
        ItemsChanged();
        return true;
    }
    TAudioFile& item = FItems[static_cast<size_t>(index)];
    // Showing an item's name in an edit box writes it back unchanged: that is no rename.
    if (item.DestinationTitle == title)
        return true;
    item.DestinationTitle = title;
    item.Renamed = true;
    ItemsChanged(index, index);
    return true;
}

bool TMediaList::SetTrimRange(int index, int64_t start, int64_t end)
{
    // An end equal to start is accepted and gives a trimmed length of zero.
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

std::vector<int> TMediaList::ChangedSources() const
{
    std::vector<int> changed;
    for (int i = 0; i < Count(); ++i) {
        const TAudioFile& item = FItems[static_cast<size_t>(i)];
        const std::optional<TFileStamp> now = FileStampOf(item.Source);
        // An item probed without a stamp, or whose file cannot be read now, is not reported.
        if (item.Stamp && now && *now != *item.Stamp)
            changed.push_back(i);
    }
    return changed;
}

void TMediaList::TakeProbe(int index, const TProbedFile& file)
{
    if (!IsIndex(index) || !file.Loaded)
        return;
    TAudioFile& item = FItems[static_cast<size_t>(index)];
    // An end still at the old probed length counts as untrimmed: with an old length of 1800, a
    // start of 200 and a new length of 2000, the end becomes 2000 and the trimmed length 1800.
    if (item.TimeEnd == item.ProbedLength) {
        item.TimeEnd = file.Item.ProbedLength;
        item.TrimmedLength = item.TimeEnd - item.TimeStart;
    }
    item.ProbedLength = file.Item.ProbedLength;
    item.Stamp = file.Item.Stamp;
    EstimateSize(index);
    ItemsChanged(index, index);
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
    // On an empty list last becomes -1, so first <= last fails and nothing is reported.
    if (last < 0)
        last = Count() - 1;
    if (FObserver && first <= last && IsIndex(first) && IsIndex(last))
        FObserver->Changed(first, last);
}
