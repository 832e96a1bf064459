#include "app/MediaAdder.h"

#include "app/FolderFiles.h"
#include "media/MainThreadDispatcher.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Results are handed back in slices, so that a long batch never holds the
// user-interface thread for long.
constexpr qint64 SliceMilliseconds = 15;

} // namespace

TMediaAdder::TMediaAdder(QObject* parent, TProbe probe)
    : QObject(parent)
    , FProbe(probe)
    , FCancelled(std::make_shared<std::atomic<bool>>(false))
{
    FPool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

TMediaAdder::~TMediaAdder()
{
    FCancelled->store(true);
    FPool.clear();
    // A probe may be logging through a hand-over to this thread.
    while (!FPool.waitForDone(10))
        ServeMainThreadCalls();
}

void TMediaAdder::Add(const QStringList& paths, const QString& base)
{
    for (const QString& path : paths) {
        const int64_t sequence = FNextSequence++;
        ++FPending;
        FPool.start([this, sequence, path, base, probe = FProbe, cancelled = FCancelled] {
            if (cancelled->load())
                return;
            TProbedFile file = probe(path);
            if (!base.isEmpty())
                file.Item.Folder = RelativeFolderOf(path, base);
            QMetaObject::invokeMethod(
                this,
                [this, sequence, file = std::move(file)]() mutable {
                    Deliver(sequence, std::move(file));
                },
                Qt::QueuedConnection);
        });
    }
}

void TMediaAdder::AddFolder(const QString& folder, const QStringList& masks)
{
    ++FPending;
    FPool.start([this, folder, masks, cancelled = FCancelled] {
        if (cancelled->load())
            return;
        const QStringList files = MatchingFilesUnder(folder, masks);
        QMetaObject::invokeMethod(
            this, [this, folder, files] { FolderFound(folder, files); }, Qt::QueuedConnection);
    });
}

void TMediaAdder::FolderFound(const QString& folder, const QStringList& files)
{
    Add(files, folder);
    --FPending;
    emit FolderScanned(folder, static_cast<int>(files.size()));
    if (FPending == 0)
        emit Finished();
}

void TMediaAdder::Deliver(int64_t sequence, TProbedFile file)
{
    FReady.emplace(sequence, std::move(file));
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
    while (!FReady.empty() && FReady.begin()->first == FNextDelivery) {
        if (slice.elapsed() >= SliceMilliseconds) {
            FFlushQueued = true;
            QTimer::singleShot(0, this, &TMediaAdder::Flush);
            return;
        }
        auto node = FReady.extract(FReady.begin());
        ++FNextDelivery;
        --FPending;
        emit Probed(node.mapped());
    }
    if (FPending == 0)
        emit Finished();
}
