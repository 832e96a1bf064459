#pragma once
// The peak envelope of a file's sound, for drawing its waveform: the file's length is
// cut into a fixed number of equal buckets, each holding the largest absolute sample
// (0 to 1) of any channel inside it. A worker thread decodes the file while the window
// stays usable; finished buckets arrive on the thread that owns the builder (the
// user-interface thread) through queued calls, so a drawing can grow as they come.
// The memory used does not depend on the file's length.

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class TWaveformBuilder : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultBucketCount = 1000;

    explicit TWaveformBuilder(QObject* AParent = nullptr);
    ~TWaveformBuilder() override;

    // Starts reading AFileName; a build still running is cancelled first. The media
    // libraries must be loaded.
    void Start(const QString& AFileName, int ABucketCount = DefaultBucketCount);
    // Ends the worker and waits for it, serving hand-overs to this thread meanwhile.
    void Cancel();

    // Owner's thread only.
    const std::vector<float>& Peaks() const { return FPeaks; }
    int FilledCount() const { return FFilled; }
    bool IsFinished() const { return FFinished; }
    // Why the last build gave no envelope; empty after a success.
    const QString& LastErrMsg() const { return FLastErrMsg; }

signals:
    // Buckets AFirst .. AFirst + ACount - 1 hold their final peaks.
    void PeaksAdded(int AFirst, int ACount);
    // The build has ended; with AOk false, LastErrMsg tells why.
    void Finished(bool AOk);

private:
    struct TWork;
    void Run(std::shared_ptr<TWork> AWork);
    void Deliver(uint64_t AGeneration, int AFirst, std::vector<float> APeaks);
    void Finish(uint64_t AGeneration, bool AOk, const QString& AError);

    std::vector<float> FPeaks;
    int FFilled = 0;
    bool FFinished = false;
    QString FLastErrMsg;
    uint64_t FGeneration = 0;
    // The worker of the current build and what it shares with this thread.
    std::shared_ptr<TWork> FWork;
    std::thread FThread;
};
