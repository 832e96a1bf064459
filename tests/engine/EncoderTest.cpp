/*
 * Exercises TFFEncoder, which runs a list of tasks (a source, any further inputs and an output) on
 * the calling thread when started with 0, or on that many workers otherwise. TEventLog hooks
 * OnTerminate, records each termination event with the thread it came on, and signals when
 * TaskIndex −1, the end of the run, arrives. The short and long tones are made once per suite,
 * while each test gets its own output folder and encoder. Tests cover event order, stopping,
 * pausing, refused list changes, error reports, UI-thread delivery, hooks and previews.
 */
#include "JobRunner.h"
#include "MediaCheck.h"
#include "engine/FFEncoder.h"
#include "engine/OpenCodecs.h"
#include "media/MainThreadDispatcher.h"
#include "media/ManualResetEvent.h"
#include "media/UiThreadStandIn.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::makeTone;
using testsupport::TempDir;

namespace {

struct TEvent {
    TTerminateInfo info;
    std::thread::id thread;
};

// Records every termination event and lets the test wait for the final one.
class TEventLog {
public:
    // The handler captures `this`, so the log must outlive the run. It also replaces any handler
    // set on the encoder before.
    explicit TEventLog(TCustomEncoder& AEncoder)
    {
        AEncoder.OnTerminate = [this](TCustomEncoder*, const TTerminateInfo& AInfo) {
            {
                // Workers may report at the same moment, so the list is guarded.
                std::lock_guard guard(FLock);
                FEvents.push_back({ AInfo, std::this_thread::get_id() });
            }
            // TaskIndex −1 marks the run's final event.
            if (AInfo.TaskIndex == -1)
                FFinal.Set();
        };
    }
    void WaitFinal() { ASSERT_TRUE(FFinal.WaitFor(std::chrono::seconds(60))); }
    std::vector<TEvent> Events()
    {
        std::lock_guard guard(FLock);
        // Returns a copy taken under the lock, so callers can read it while workers still report.
        return FEvents;
    }

private:
    std::mutex FLock;
    std::vector<TEvent> FEvents;
    TManualResetEvent FFinal;
};

class EncoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A one-second tone for quick jobs and a twenty-second one for jobs that must still be
        // running when the test acts.
        makeTone(Shared() / "short.wav", 1.0);
        makeTone(Shared() / "long.wav", 20.0);
    }
    static TempDir& Shared()
    {
        // A function-local static: made on first use and shared by the whole suite.
        static TempDir dir;
        return dir;
    }
    // Jobs of the given source, each to its own output in the test's folder.
    void AddJobs(int ACount, const char* ASource = "short.wav", const char* AExt = ".wav")
    {
        for (int i = 0; i < ACount; ++i) {
            const int task = FEncoder.AddTask((Shared() / ASource).string());
            // AddTask returns the new task's index, which must be the last one in the list.
            ASSERT_EQ(task, FEncoder.TasksCount() - 1) << FEncoder.LastErrMsg();
            ASSERT_GE(FEncoder.SetOutput(task, Output(task, AExt).string()), 0)
                << FEncoder.LastErrMsg();
        }
    }
    fs::path Output(int AIndex, const char* AExt = ".wav") const
    {
        return FDir / ("out" + std::to_string(AIndex) + AExt);
    }

    TempDir FDir;
    TFFEncoder FEncoder;
};

TEST_F(EncoderTest, ProgressIntervalHasAFloorOf100)
{
    for (auto [given, stored] :
        { std::pair { 50, 100 }, { 100, 100 }, { 101, 101 }, { 250, 250 } }) {
        FEncoder.SetProgressInterval(given);
        EXPECT_EQ(FEncoder.ProgressInterval(), stored) << given;
    }
}

TEST_F(EncoderTest, CallingThreadRunsEveryJobBeforeStartReturns)
{
    AddJobs(3);
    TEventLog log(FEncoder);
    // With 0, every job and every event has run before Start returns, so no wait is needed.
    FEncoder.Start(0);
    const auto events = log.Events();
    ASSERT_EQ(events.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Per-job events come in task order 0, 1, 2, then the final −1.
        EXPECT_EQ(events[i].info.TaskIndex, i < 3 ? i : -1);
        EXPECT_TRUE(events[i].info.Finished);
        EXPECT_FALSE(events[i].info.Exception) << events[i].info.ExceptionMsg;
        EXPECT_EQ(events[i].thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(FEncoder.Terminated());
    EXPECT_NEAR(DecodeAudio(Output(2)).seconds(), 1.0, 0.001);
}

TEST_F(EncoderTest, WorkersRunEachJobOnceAndTheFinalEventComesLast)
{
    AddJobs(5);
    TEventLog log(FEncoder);
    // Two workers, so jobs may end in any order; hence the multiset below.
    FEncoder.Start(2);
    log.WaitFinal();
    const auto events = log.Events();
    ASSERT_EQ(events.size(), 6u);
    std::multiset<int> indices;
    for (int i = 0; i < 5; ++i) {
        indices.insert(events[i].info.TaskIndex);
        EXPECT_TRUE(events[i].info.Finished);
        EXPECT_NE(events[i].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(indices, (std::multiset<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ(events[5].info.TaskIndex, -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(DecodeAudio(Output(i)).seconds(), 1.0, 0.001) << i;
}

TEST_F(EncoderTest, StopWithWaitingEndsTheRunAndStartsNoFurtherJob)
{
    // Twenty-second MP3 jobs, so one is surely still running when Stop is called.
    AddJobs(3, "long.wav", ".mp3");
    TEventLog log(FEncoder);
    FEncoder.Start(1);
    FEncoder.Stop(true);
    log.WaitFinal();
    const auto events = log.Events();
    ASSERT_EQ(events.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].info.TaskIndex, i);
        // None finished: the first was stopped mid-run and the others never ran, yet each still
        // gets its own event.
        EXPECT_FALSE(events[i].info.Finished) << i;
        EXPECT_FALSE(events[i].info.Exception) << events[i].info.ExceptionMsg;
    }
    EXPECT_EQ(events[3].info.TaskIndex, -1);
    // The final event reports Finished even though no job finished.
    EXPECT_TRUE(events[3].info.Finished);
    // The jobs that never started wrote nothing.
    EXPECT_FALSE(fs::exists(Output(1, ".mp3")));
    EXPECT_FALSE(fs::exists(Output(2, ".mp3")));
}

TEST_F(EncoderTest, AJobWithoutOutputFailsAndTheRunGoesOn)
{
    // Task 0 has no output. AddJobs then adds task 1, which has one.
    ASSERT_EQ(FEncoder.AddTask((Shared() / "short.wav").string()), 0);
    AddJobs(1);
    // Its position at the time of the event is what the event reports.
    FEncoder.Exchange(0, 1);
    TEventLog log(FEncoder);
    FEncoder.Start(1);
    log.WaitFinal();
    const auto events = log.Events();
    ASSERT_EQ(events.size(), 3u);
    for (const TEvent& e : events) {
        // After the exchange, the job without output is task 1.
        if (e.info.TaskIndex == 1) {
            EXPECT_TRUE(e.info.Exception);
            EXPECT_FALSE(e.info.Finished);
            EXPECT_EQ(e.info.ExceptionMsg, "At least one output file must be specified");
        } else {
            EXPECT_FALSE(e.info.Exception) << e.info.ExceptionMsg;
            EXPECT_TRUE(e.info.Finished);
        }
    }
    EXPECT_EQ(events.back().info.TaskIndex, -1);
}

// Reading at native speed, the job's position moves on steadily unless it is held.
TEST_F(EncoderTest, PauseHoldsTheJobAndResumeLetsItGoOn)
{
    // "-re" goes to the input, so it is read at native speed and progress follows the clock.
    ASSERT_EQ(FEncoder.AddTask((Shared() / "long.wav").string(), "-re"), 0)
        << FEncoder.LastErrMsg();
    ASSERT_GE(FEncoder.SetOutput(0, Output(0, ".mp3").string()), 0) << FEncoder.LastErrMsg();
    std::atomic<int64_t> position { 0 };
    // Handlers then run on the worker, which is why `position` is atomic.
    FEncoder.SetTriggerEventInMainThread(false);
    FEncoder.SetProgressInterval(100);
    FEncoder.OnProgress
        = [&](TCustomEncoder*, const TProgressInfo* AInfo) { position = AInfo->CurrentDuration; };
    // Waits up to 10 s for the position to pass AAfter.
    auto moves = [&](int64_t AAfter) {
        // 200 rounds of 50 ms make the 10 s limit.
        for (int i = 0; i < 200 && position <= AAfter; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return position > AAfter;
    };
    // Waits up to 30 s for the position to stay where it is for ten reports' time
    // (the round under way may still move it); a running job moves it at every report.
    auto holds = [&] {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::seconds(30);
        int64_t last = position;
        auto since = clock::now();
        while (clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (position != last) {
                last = position;
                since = clock::now();
            } else if (clock::now() - since >= std::chrono::seconds(1)) {
                return true;
            }
        }
        return false;
    };
    TEventLog log(FEncoder);
    FEncoder.Start(1);
    ASSERT_TRUE(moves(0));
    FEncoder.Pause();
    EXPECT_TRUE(FEncoder.Paused());
    // The list cannot be cleared while a paused run is under way.
    EXPECT_THROW(FEncoder.ClearTasks(), std::runtime_error);
    ASSERT_TRUE(holds());
    const int64_t held = position;
    FEncoder.Resume();
    EXPECT_FALSE(FEncoder.Paused());
    EXPECT_TRUE(moves(held));
    // A stop also releases a paused job.
    FEncoder.Pause();
    FEncoder.Stop(true);
    log.WaitFinal();
    // The stop released the job but left the paused flag set.
    EXPECT_TRUE(FEncoder.Paused());
    for (const TEvent& e : log.Events()) {
        if (e.info.TaskIndex >= 0) {
            EXPECT_FALSE(e.info.Finished);
        }
    }
}

// File names given as C strings (string literals among them) take the file-name forms
// with their options, never the stream forms.
TEST_F(EncoderTest, CStringFileNamesReachTheFileForms)
{
    const std::string input = (Shared() / "short.wav").string();
    const std::string output = Output(0).string();
    // "-ss 0.5" trims the first one-second input to 0.5 s, and the expected 1.5 s adds the whole
    // second input, so "-Join" concatenates the task's inputs.
    ASSERT_EQ(FEncoder.AddTask(input.c_str(), "-ss 0.5", ""), 0) << FEncoder.LastErrMsg();
    ASSERT_EQ(FEncoder.AddInput(0, input.c_str(), "", ""), 1) << FEncoder.LastErrMsg();
    ASSERT_GE(FEncoder.SetOutput(0, output.c_str(), "-Join", ""), 0) << FEncoder.LastErrMsg();
    FEncoder.Start(0);
    EXPECT_NEAR(DecodeAudio(Output(0)).seconds(), 1.5, 0.001);
}

TEST_F(EncoderTest, AnEndedRunRefusesChangesUntilClearTasks)
{
    AddJobs(2);
    FEncoder.Start(0);
    // A run that has ended still counts as working until ClearTasks.
    ASSERT_TRUE(FEncoder.Working());
    const std::string input = (Shared() / "short.wav").string();
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        { "AddTask", [&] { FEncoder.AddTask(input); } },
        { "AddInput", [&] { FEncoder.AddInput(0, input); } },
        { "SetOutput", [&] { FEncoder.SetOutput(0, Output(9).string()); } },
        { "Exchange", [&] { FEncoder.Exchange(0, 1); } },
        { "RemoveTask", [&] { FEncoder.RemoveTask(0); } },
        { "StartTask", [&] { FEncoder.Start(1); } },
    };
    for (const auto& [word, call] : calls) {
        try {
            call();
            ADD_FAILURE() << word << " did not raise";
        } catch (const std::runtime_error& e) {
            // Each refused call names itself in the message "Cannot <word> while working.".
            EXPECT_EQ(std::string(e.what()), "Cannot " + word + " while working.");
        }
    }
    // The refused calls left the list as it was.
    EXPECT_EQ(FEncoder.TasksCount(), 2);
    FEncoder.ClearTasks();
    EXPECT_FALSE(FEncoder.Working());
    EXPECT_EQ(FEncoder.TasksCount(), 0);
    EXPECT_GE(FEncoder.AddTask(input), 0);
}

TEST_F(EncoderTest, BuildingFailuresReportAndKeepTheList)
{
    // Repeated bytes under a .wav name, which no demuxer should accept.
    testsupport::writeFile(FDir / "noise.wav", std::string(4000, '\x5a'));
    // A failed AddTask returns a negative index, sets a message and leaves no task behind.
    EXPECT_LT(FEncoder.AddTask((FDir / "noise.wav").string()), 0);
    EXPECT_FALSE(FEncoder.LastErrMsg().empty());
    EXPECT_EQ(FEncoder.TasksCount(), 0);

    AddJobs(1);
    // The error message names the file that could not be opened.
    EXPECT_LT(FEncoder.AddInput(0, (FDir / "missing.wav").string()), 0);
    EXPECT_NE(FEncoder.LastErrMsg().find("missing.wav"), std::string::npos)
        << FEncoder.LastErrMsg();
    EXPECT_EQ(FEncoder.TasksCount(), 1);
    // With one task, index 3 is out of range and throws rather than returning an error.
    EXPECT_THROW(FEncoder.RemoveTask(3), std::out_of_range);

    // The decoder of input 0 describes what the job opened.
    TFFDecoder* decoder = FEncoder.Decoders(0, 0);
    ASSERT_NE(decoder, nullptr);
    // The duration is in microseconds, so the one-second tone gives about 1.0.
    EXPECT_NEAR(decoder->FileStreamInfo().Duration / 1e6, 1.0, 0.01);
}

// Progress and termination handlers run on the UI thread, and a stop with waiting
// on that thread keeps serving the workers that wait for it.
TEST_F(EncoderTest, EventsReachTheUiThreadWhileItWaits)
{
    // While standIn lives, this thread is where handlers must arrive, as the checks at the end
    // require.
    UiThreadStandIn standIn;

    AddJobs(3, "long.wav", ".mp3");
    FEncoder.SetProgressInterval(100);
    TEventLog log(FEncoder);
    std::vector<std::thread::id> progressThreads;
    FEncoder.OnProgress = [&](TCustomEncoder*, const TProgressInfo* AInfo) {
        progressThreads.push_back(std::this_thread::get_id());
        EXPECT_GE(AInfo->TaskIndex, 0);
    };
    FEncoder.Start(2);
    // Wait for a few reports, then stop while the workers still report.
    WaitServingMainThread([&] { return progressThreads.size() >= 4; },
        std::chrono::steady_clock::now() + std::chrono::seconds(30));
    FEncoder.Stop(true);
    // Stop(true) has returned, but the final events may still be queued for this thread, so the
    // test keeps serving it until all four are in.
    WaitServingMainThread([&] { return log.Events().size() == 4; },
        std::chrono::steady_clock::now() + std::chrono::seconds(30));
    const auto events = log.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.back().info.TaskIndex, -1);
    for (const TEvent& e : events)
        EXPECT_EQ(e.thread, std::this_thread::get_id());
    for (auto id : progressThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(EncoderTest, TheAudioHookSeesTheDecodedFramesOfJobsThatAskForIt)
{
    AddJobs(1);
    // Only task 1 asks for the hook; task 0 has none.
    ASSERT_EQ(FEncoder.AddTask((Shared() / "short.wav").string()), 1);
    ASSERT_GE(FEncoder.SetOutput(1, Output(1).string(), "-AudioHook"), 0) << FEncoder.LastErrMsg();
    std::atomic<int64_t> bytes { 0 };
    std::atomic<int> otherTasks { 0 };
    FEncoder.OnAudioHook = [&](TCustomEncoder*, int ATaskIndex, int64_t, const uint8_t*, int ASize,
                               int ASampleRate, int AChannels, AVSampleFormat) {
        // Any call for another task, rate or layout counts as stray.
        if (ATaskIndex != 1 || ASampleRate != 44100 || AChannels != 2)
            ++otherTasks;
        bytes += ASize;
    };
    FEncoder.Start(0);
    EXPECT_EQ(otherTasks, 0);
    // One second of 32-bit stereo (the format sox wrote).
    EXPECT_EQ(bytes, 44100 * 2 * 4);
}

// A job that fails mid-run closes its own codecs and leaves those of the job running
// beside it alone.
TEST_F(EncoderTest, AFailingJobClosesOnlyItsOwnCodecs)
{
    // Signed 64-bit samples, whose volume cannot be changed.
    auto wide = RunJob(
        { { Shared() / "short.wav", {} } }, FDir / "wide.nut", Parsed("-acodec pcm_s64le"));
    // The 64-bit output must exist before it can be used as an input.
    ASSERT_TRUE(wide.finished) << wide.error;
    ASSERT_EQ(FEncoder.AddTask((FDir / "wide.nut").string()), 0) << FEncoder.LastErrMsg();
    // "-vol 128" asks for a volume stage, which the s64 samples cannot take.
    ASSERT_GE(FEncoder.SetOutput(0, Output(0).string(), "-vol 128"), 0) << FEncoder.LastErrMsg();
    // A twenty-second job runs beside the failing one on the second worker.
    AddJobs(1, "long.wav", ".mp3");
    TEventLog log(FEncoder);
    FEncoder.Start(2);
    log.WaitFinal();
    const auto events = log.Events();
    ASSERT_EQ(events.size(), 3u);
    for (const TEvent& e : events) {
        if (e.info.TaskIndex == 0) {
            EXPECT_TRUE(e.info.Exception);
            EXPECT_EQ(e.info.ExceptionMsg,
                "Audio volume adjustment on sample format s64 is not supported.");
        } else {
            EXPECT_TRUE(e.info.Finished) << e.info.ExceptionMsg;
        }
    }
    // After the run, no codec of either job is still open.
    EXPECT_EQ(OpenCodecs().Count(), 0);
    // The neighbouring job still encodes its full twenty seconds.
    EXPECT_NEAR(DecodeAudio(Output(1, ".mp3")).seconds(), 20.0, 0.1);
}
// The end of a run in the calling thread may clear the list and start the next run
// from its final event, while Start still runs the ended run's code beneath it. That
// Start then starts nothing of the new run, which keeps its own thread count.
TEST_F(EncoderTest, TheFinalEventOfARunInTheCallingThreadMayStartTheNextRun)
{
    AddJobs(2);
    std::mutex lock;
    std::vector<int> events;
    // Guarded by `lock`, because progress comes from the worker of the second run.
    std::vector<int> progress; // task indices reported in the second run
    std::atomic<bool> second { false };
    TManualResetEvent secondEnded;
    FEncoder.SetProgressInterval(100);
    FEncoder.OnProgress = [&](TCustomEncoder*, const TProgressInfo* AInfo) {
        std::lock_guard guard(lock);
        // `second` is set just before the nested Start, so only the second run's reports are kept.
        if (second)
            progress.push_back(AInfo->TaskIndex);
    };
    FEncoder.OnTerminate = [&](TCustomEncoder*, const TTerminateInfo& AInfo) {
        {
            std::lock_guard guard(lock);
            events.push_back(AInfo.TaskIndex);
        }
        // Per-job events are only recorded; the run is acted on at its final event.
        if (AInfo.TaskIndex != -1)
            return;
        if (second) {
            secondEnded.Set();
            return;
        }
        // Clearing is allowed from the final event, unlike from a per-job event (see the next
        // test).
        FEncoder.ClearTasks();
        EXPECT_FALSE(FEncoder.Working());
        EXPECT_EQ(FEncoder.TasksCount(), 0);
        AddJobs(3, "long.wav", ".mp3");
        second = true;
        // Started from inside the handler with one worker, which should run the three new tasks
        // one after another.
        FEncoder.Start(1);
    };
    FEncoder.Start(0);
    ASSERT_TRUE(secondEnded.WaitFor(std::chrono::seconds(60)));
    std::lock_guard guard(lock);
    // First run 0, 1, −1, then second run 0, 1, 2, −1, each event exactly once.
    EXPECT_EQ(events, (std::vector<int> { 0, 1, -1, 0, 1, 2, -1 }));
    // Sorted indices show that the jobs never overlapped. The outer Start(0), still unwinding, ran
    // none of the new tasks beside the worker.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()))
        << ::testing::PrintToString(progress);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(DecodeAudio(Output(i, ".mp3")).seconds(), 20.0, 0.1) << i;
}

TEST_F(EncoderTest, ClearTasksFromAPerJobEventIsRefused)
{
    AddJobs(1);
    FEncoder.OnTerminate = [&](TCustomEncoder*, const TTerminateInfo& AInfo) {
        if (AInfo.TaskIndex == 0) {
            // A per-job event is inside the run, so clearing there throws.
            EXPECT_THROW(FEncoder.ClearTasks(), std::runtime_error);
        }
    };
    FEncoder.Start(0);
    // The refused clear left the task in the list.
    EXPECT_EQ(FEncoder.TasksCount(), 1);
}

TEST_F(EncoderTest, PreviewFlagsReachEveryJob)
{
    std::vector<TFFmpeg*> jobs;
    // Records each job as it reaches stream-info lookup, so the jobs of both tasks are caught.
    FEncoder.OnBeforeFindStreamInfo
        = [&](TFFmpeg* AJob, AVFormatContext*) { jobs.push_back(AJob); };
    AddJobs(1);
    // Preview is switched on between the two AddTask calls, so task 0 was added before any flag
    // changed.
    FEncoder.SetPreview(true);
    ASSERT_EQ(FEncoder.AddTask((Shared() / "short.wav").string()), 1);
    ASSERT_GE(FEncoder.SetOutput(1, Output(1).string(),
                  "-VideoInputHook -VideoOutputHook "
                  "-FrameInputHook -FrameOutputHook"),
        0)
        << FEncoder.LastErrMsg();
    FEncoder.SetPreviewBitmap(true);
    FEncoder.SetPreview(false);
    // Both jobs were seen, and each must now show the latest flags: preview off, bitmap on.
    ASSERT_EQ(jobs.size(), 2u);
    for (TFFmpeg* job : jobs) {
        EXPECT_FALSE(job->PostHook(phPreview));
        EXPECT_TRUE(job->PostHook(phBitmap));
    }
}

// Copied pictures are never decoded, so a job with a picture hook or a preview refuses
// to copy video.
TEST_F(EncoderTest, CopiedVideoRefusesHooksAndPreview)
{
    makeTone(FDir / "tone.wav", 1.0, 44100, 2, { "-b", "16" });
    testsupport::encodeAudio(FDir / "tone.wav", FDir / "video.mkv");
    // Each case has option words added to the output, a preview flag, and the expected error
    // message; an empty message means success.
    const struct {
        const char* words;
        bool preview;
        std::string error;
    } cases[] = {
        { "", false, "" },
        { "-VideoInputHook", false,
            "-vcodec copy and VideoHook are incompatible (frames are not decoded)" },
        { "-FrameOutputHook", false,
            "-vcodec copy and FrameHook are incompatible (frames are not decoded)" },
        { "", true, "-vcodec copy and PostHooks are incompatible (frames are not decoded)" },
    };
    for (const auto& c : cases) {
        // A fresh encoder for each case, so the preview flag is set before its one task exists.
        TFFEncoder encoder;
        encoder.SetPreview(c.preview);
        TEventLog log(encoder);
        ASSERT_EQ(encoder.AddTask((FDir / "video.mkv").string()), 0) << encoder.LastErrMsg();
        ASSERT_GE(encoder.SetOutput(0, Output(0, ".mkv").string(),
                      std::string("-vcodec copy -acodec flac ") + c.words),
            0)
            << encoder.LastErrMsg();
        encoder.Start(0);
        // The job's own event comes first; the final event follows.
        const TTerminateInfo info = log.Events().at(0).info;
        EXPECT_EQ(info.ExceptionMsg, c.error) << c.words;
        // Finished exactly when no error is expected.
        EXPECT_EQ(info.Finished, c.error.empty()) << c.words;
    }
}

} // namespace
