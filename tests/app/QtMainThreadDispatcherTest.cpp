/*
 * Tests that TQtMainThreadDispatcher carries work from a worker thread onto the Qt main thread,
 * both while an event loop runs and while the main thread is blocked in TManualResetEvent::Wait.
 * In the first test, FFmpeg log lines and the logger's own lines from a worker reach OnLog on the
 * main thread, joined into whole lines. The worker also sees both handlers finished before it goes
 * on. The second test checks that work handed over while the main thread only waits on an event
 * still runs on that thread.
 */
#include "app/QtMainThreadDispatcher.h"
#include "CoreApplication.h"

#include "media/FFLogger.h"
#include "media/ManualResetEvent.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

TEST(QtMainThreadDispatcher, WorkerLinesReachOnLogInTheEventLoop)
{
    // Makes sure an application object exists before the dispatcher is created.
    EnsureApplication();
    TQtMainThreadDispatcher dispatcher;
    TFFLogger logger;
    logger.SetLogLevel(llInfo);
    logger.InstallAVLogCallback();
    // Written only by the handlers; the worker reads its size only after both handlers have
    // finished.
    std::vector<std::string> lines; // UI thread only
    std::vector<QThread*> handledOn;
    logger.SetOnLog([&](const void*, uint32_t, TLogLevel, const std::string& text) {
        handledOn.push_back(QThread::currentThread());
        lines.push_back(text);
    });

    QEventLoop loop;
    size_t linesSeenByWorker = 0;
    std::thread worker([&] {
        // The first call has no newline, so the logger holds it until the second call completes
        // the line "from the worker, whole".
        av_log(nullptr, AV_LOG_ERROR, "from the worker, ");
        av_log(nullptr, AV_LOG_ERROR, "whole\n");
        logger.Log(nullptr, llWarning, "component %d", 2);
        // Reading 2 here shows that each log call returned only after its handler had run on the
        // main thread.
        linesSeenByWorker = lines.size(); // both handlers have run by now
        // The loop is quit from the main thread, after every earlier handover has been served.
        RunInMainThread([&] { loop.quit(); });
    });
    loop.exec();
    worker.join();

    EXPECT_EQ(lines, (std::vector<std::string> { "from the worker, whole", "component 2" }));
    EXPECT_EQ(handledOn, (std::vector<QThread*>(2, QThread::currentThread())));
    EXPECT_EQ(linesSeenByWorker, 2u);
}

TEST(QtMainThreadDispatcher, EventWaitOnTheUiThreadServesHandOvers)
{
    EnsureApplication();
    TQtMainThreadDispatcher dispatcher;
    TManualResetEvent done;
    QThread* ranOn = nullptr;
    std::thread worker([&] {
        RunInMainThread([&] { ranOn = QThread::currentThread(); });
        done.Set();
    });
    // No event loop runs here, so the lambda handed over can only run from inside Wait; the check
    // after join expects that it has already run on this thread.
    done.Wait(); // no event loop runs here
    worker.join();
    EXPECT_EQ(ranOn, QThread::currentThread());
    // Drains the wake-up the dispatcher posted; the work it was for has already been served.
    QCoreApplication::processEvents(); // the posted wake-up finds nothing left
}
