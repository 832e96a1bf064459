#pragma once
// The media list: the items the user converts, in display order, with the rules for
// adding, naming, trimming, estimating, reordering and removing them. It needs no
// widget; a view follows it through TMediaListObserver. User-interface thread only.

#include "app/AudioFile.h"
#include "app/Profile.h"

#include <QString>

#include <cstdint>

struct TProbedFile;

// Told of every change, so that a view can follow. Inserts and removals come in pairs.
class TMediaListObserver {
public:
    virtual ~TMediaListObserver() = default;
    virtual void BeforeInsert(int first, int last) = 0;
    virtual void AfterInsert() = 0;
    virtual void BeforeRemove(int first, int last) = 0;
    virtual void AfterRemove() = 0;
    virtual void Changed(int first, int last) = 0;
};

class TMediaList {
public:
    // The catalogue the items' ProfileInd refer to; it must outlive the list.
    explicit TMediaList(const TProfiles& profiles);
    TMediaList(const TMediaList&) = delete;
    TMediaList& operator=(const TMediaList&) = delete;

    void SetObserver(TMediaListObserver* observer) { FObserver = observer; }

    int Count() const { return static_cast<int>(FItems.size()); }
    bool empty() const { return FItems.empty(); }
    size_t size() const { return FItems.size(); }
    bool IsIndex(int index) const { return index >= 0 && index < Count(); }
    // Fields may be changed in place; call ItemsChanged afterwards so views follow.
    TAudioFile& operator[](size_t index) { return FItems[index]; }
    const TAudioFile& operator[](size_t index) const { return FItems[index]; }
    TAudioFiles::iterator begin() { return FItems.begin(); }
    TAudioFiles::iterator end() { return FItems.end(); }
    TAudioFiles::const_iterator begin() const { return FItems.begin(); }
    TAudioFiles::const_iterator end() const { return FItems.end(); }
    const TAudioFiles& Items() const { return FItems; }

    // Appends an item for a file the decoder opened; returns its index. The item takes
    // `profileIndex`; while the list is set to be joined or mixed it takes the first
    // item's destination title, else its source name without extension. A track of an
    // album image keeps its trim range and its title.
    int Add(const TProbedFile& file, int profileIndex, bool joinedOrMixed);

    // Recomputes the item's estimated size from its length and its profile's bit rate;
    // an estimate that cannot be computed leaves the previous one.
    void EstimateSize(int index);
    void EstimateAll();

    // Exchanges every field of two items.
    void SwapItems(int i, int j);
    // Removes one item, keeping the others in order; removing the only item clears
    // the list as Clear does.
    void Remove(int index);
    // Empties the list and forgets which items give the join and mix tags.
    void Clear();
    // Move the item one place; return its new index (the same when it cannot move).
    int MoveUp(int index);
    int MoveDown(int index);

    // The "Save as:" rule: an empty text is stored as one blank; while the list is set
    // to be joined or mixed every item takes the title. A title that changes marks the
    // item renamed: it names the output instead of the name pattern. A title that
    // DestinationTitleProblem refuses changes nothing and gives false.
    bool SetDestinationTitle(int index, const QString& text, bool joinedOrMixed);
    // The typed trim range; false, and nothing changes, when end comes before start.
    bool SetTrimRange(int index, int64_t start, int64_t end);

    // The items whose source file changed (size or modification time) since it was
    // probed.
    std::vector<int> ChangedSources() const;
    // Takes a new probe of the item's source: its stamp and length; an end that was not
    // trimmed follows the new length.
    void TakeProbe(int index, const TProbedFile& file);

    // The output extension of the item's profile; empty without a valid profile.
    QString FormatExt(int index) const;
    const TProfiles& Profiles() const { return FProfiles; }

    // Tells the view that fields of items first..last changed (last -1: to the end).
    void ItemsChanged(int first = 0, int last = -1);

    // Items whose tags are written into a mix or join output; -1 for none. Not moved
    // with their items; only Clear resets them.
    int MixTagsIndex = -1;
    int JoinTagsIndex = -1;

private:
    const TProfiles& FProfiles;
    TAudioFiles FItems;
    TMediaListObserver* FObserver = nullptr;
};

// The output file name without folder and extension for a source file name: the name
// without the text from its last "." (a leading dot does not start an extension).
QString DestinationTitleOf(const QString& fileName);

// Why a typed destination title cannot be used, empty when it can: an output stays
// inside the output folder, so a title names no folder ("/") and is not "." or "..".
QString DestinationTitleProblem(const QString& title);
