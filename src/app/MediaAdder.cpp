/*
 * Runs each added path's probe, or a folder scan, on a worker pool and brings the result back to
 * this object's thread through a queued call. Each path gets a sequence number when queued;
 * results wait in FReady, keyed by that number, until every earlier one is handed back, and Flush
 * emits them in order in short time slices. A shared cancel flag captured by every task lets
 * Cancel and the destructor discard work already started.
 */
#include "app/MediaAdder.h"

#include "app/FolderFiles.h"
#include "app/SheetItems.h"
#include "media/MainThreadDispatcher.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Results are handed back in slices, so that a long batch never holds the
// user-interface thread for long.
constexpr qint64 SliceMilliseconds = 15;

} // namespace

TMediaAdder::TMediaAdder(QObject* parent, TProbe probe)
    : QObject(parent)
    , FProbe(probe)
    , FPool(std::max(2, QThread::idealThreadCount()))
    , FCancelled(std::make_shared<std::atomic<bool>>(false))
{
}

TMediaAdder::~TMediaAdder()
{
    // With the flag set, any task that still starts returns at once and any result still queued
    // for this thread is dropped.
    FCancelled->store(true);
    FPool.Clear();
    // A probe may be logging through a hand-over to this thread.
    while (!FPool.WaitForDone(std::chrono::milliseconds(10)))
        ServeMainThreadCalls();
}

void TMediaAdder::Add(const QStringList& paths, const QString& base)
{
    for (const QString& path : paths) {
        const int64_t sequence = FNextSequence++;
        ++FPending;
        // The probe and the split setting are captured now, so a later SetSplitEmbeddedSheets
        // changes only the files queued after it.
        FPool.Start([this, sequence, path, base, probe = FProbe, split = FSplitEmbeddedSheets,
                        cancelled = FCancelled] {
            if (cancelled->load())
                return;
            std::vector<TProbedFile> entries = ProbeListEntries(path, probe, split);
            if (!base.isEmpty()) {
                const QString folder = RelativeFolderOf(path, base);
                for (TProbedFile& entry : entries)
                    entry.Item.Folder = folder;
            }
            QMetaObject::invokeMethod(
                this,
                [this, sequence, cancelled, entries = std::move(entries)]() mutable {
                    // The flag is checked again here because Cancel may have run while the probe
                    // was under way.
                    if (!cancelled->load())
                        Deliver(sequence, std::move(entries));
                },
                Qt::QueuedConnection);
        });
    }
}

void TMediaAdder::AddFolder(const QString& folder, const QStringList& masks)
{
    ++FPending;
    FPool.Start([this, folder, masks, cancelled = FCancelled] {
        if (cancelled->load())
            return;
        const QStringList files = WithoutSheetAudio(MatchingFilesUnder(folder, masks));
        QMetaObject::invokeMethod(
            this,
            [this, folder, files, cancelled] {
                if (!cancelled->load())
                    FolderFound(folder, files);
            },
            Qt::QueuedConnection);
    });
}

void TMediaAdder::Cancel()
{
    FCancelled->store(true);
    // Tasks already started keep the old flag, now set; later batches get a fresh one. Delivery
    // resumes at the next number to be given, so nothing waits for the dropped results.
    FCancelled = std::make_shared<std::atomic<bool>>(false);
    FPool.Clear();
    FReady.clear();
    FNextDelivery = FNextSequence;
    FPending = 0;
}

void TMediaAdder::FolderFound(const QString& folder, const QStringList& files)
{
    // The files are queued before the scan's own count is taken back, so FPending cannot reach
    // zero in between; a scan that found no files may raise Finished here.
    Add(files, folder);
    --FPending;
    emit FolderScanned(folder, static_cast<int>(files.size()));
    if (FPending == 0)
        emit Finished();
}

void TMediaAdder::Deliver(int64_t sequence, std::vector<TProbedFile> entries)
{
    FReady.emplace(sequence, std::move(entries));
    // A flush is scheduled only when the lowest waiting number is the next to hand back: with 2
    // and 1 waiting, nothing happens until 0 arrives, and then one flush delivers 0, 1 and 2.
    if (FFlushQueued || FReady.begin()->first != FNextDelivery)
        return;
    FFlushQueued = true;
    QTimer::singleShot(0, this, &TMediaAdder::Flush);
}

void TMediaAdder::Flush()
{
    FFlushQueued = false;
    QElapsedTimer slice;
    slice.start();
    bool delivered = false;
    while (!FReady.empty() && FReady.begin()->first == FNextDelivery) {
        if (slice.elapsed() >= SliceMilliseconds) {
            FFlushQueued = true;
            QTimer::singleShot(0, this, &TMediaAdder::Flush);
            return;
        }
        // One path can give several entries (one per track of a sheet); they are emitted together,
        // and FPending drops by one for the whole path.
        auto node = FReady.extract(FReady.begin());
        ++FNextDelivery;
        --FPending;
        delivered = true;
        for (const TProbedFile& entry : node.mapped())
            emit Probed(entry);
    }
    // A flush queued before a cancel finds nothing: that adding has ended already.
    if (FPending == 0 && delivered)
        emit Finished();
}
