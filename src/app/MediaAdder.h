#pragma once
// Probes the files the user adds on worker threads, so that the window stays
// responsive, and hands the results back on the user-interface thread one by one in
// the order the files were given, however the probes finish. Batches given while
// others are still being probed queue behind them.

#include "app/MediaProbe.h"
#include "app/WorkerPool.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TMediaAdder : public QObject {
    Q_OBJECT

public:
    // The probing function runs on the workers; tests and benchmarks may pass their own.
    using TProbe = TProbeFunction;

    explicit TMediaAdder(QObject* parent = nullptr, TProbe probe = ProbeMediaFile);
    // Drops what has not been probed yet and waits for the probes under way, serving
    // the workers' hand-overs to this thread meanwhile.
    ~TMediaAdder() override;

    // Queues files to be probed, in this order. Files found under `base` remember their
    // folder below it. A CUE sheet, and a file with a sheet in its tags while embedded
    // sheets are split, is handed back as one file per track.
    void Add(const QStringList& paths, const QString& base = {});
    // Finds the files under a folder that match `masks` (on a worker) and queues them
    // in path order, each remembering its folder below `folder` and leaving out the
    // audio files that a sheet among them names; FolderScanned tells how many there were.
    void AddFolder(const QString& folder, const QStringList& masks);
    // Drops every file and folder not yet handed back; probes under way finish on
    // their own and their results are thrown away. Finished is not raised.
    void Cancel();
    // True while files wait to be probed or delivered.
    bool Busy() const { return FPending > 0; }
    // Applies to the files queued from then on.
    void SetSplitEmbeddedSheets(bool ASplit) { FSplitEmbeddedSheets = ASplit; }

signals:
    void Probed(const TProbedFile& file);
    void FolderScanned(const QString& folder, int fileCount);
    // Every queued file has been delivered.
    void Finished();

private:
    void Deliver(int64_t sequence, std::vector<TProbedFile> entries);
    void Flush();
    void FolderFound(const QString& folder, const QStringList& files);

    TProbe FProbe;
    TWorkerPool FPool;
    std::shared_ptr<std::atomic<bool>> FCancelled;
    int64_t FNextSequence = 0; // the next number given to a queued file
    int64_t FNextDelivery = 0; // the number of the next file to hand back
    int FPending = 0; // files and folder scans not yet handed back
    std::map<int64_t, std::vector<TProbedFile>> FReady;
    bool FFlushQueued = false;
    bool FSplitEmbeddedSheets = true;
};
