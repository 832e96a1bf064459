// quaverly-cli batch: one job per input file, run on several workers at once.

#include "cli/Commands.h"
#include "cli/StopSignals.h"

#include "engine/FFEncoder.h"
#include "media/ManualResetEvent.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int exitUsage = 2;
// True once TStopSignals reports a caught signal; the batch polls this between steps rather than
// stopping at once.
bool interrupted()
{
    return TStopSignals::Caught() != 0;
}

void printUsage(std::FILE* out)
{
    std::fprintf(out,
        "Usage: quaverly-cli batch [-I \"input options\"] -O \"output options\" --ext .EXT\n"
        "                          --outdir DIR [-j N] FILE...\n"
        "\n"
        "Converts each FILE into DIR, named after it with the extension .EXT, using N\n"
        "jobs at a time (default: the number of cores). Two files that would get the same\n"
        "output name get distinct ones (\" (2)\" before the extension). Exit status 0 when\n"
        "every file was converted, 1 when one failed (the others are still converted),\n"
        "2 for a usage error, 128 + the signal's number when stopped by Ctrl+C (130),\n"
        "SIGTERM, SIGHUP or SIGPIPE (the files already converted stay; the running jobs\n"
        "stop and write nothing, leaving a file of their output's name as it was).\n");
}

struct TBatchArgs {
    std::string inputOptions;
    std::string outputOptions;
    std::string ext;
    fs::path outdir;
    // hardware_concurrency may return 0 when it cannot tell, so max keeps the default at one job
    // or more.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> files;
};

// False with a message on standard error for a usage error.
bool parseArgs(const CommandArgs& args, TBatchArgs& batch, bool& help)
{
    bool haveOutput = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--help" || word == "-h") {
            help = true;
            return true;
        }
        // The end of the options: every word after it is a file.
        if (word == "--") {
            batch.files.insert(
                batch.files.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        // Options are recognized only until the first file; after it, a word starting with '-' is
        // taken as a file, and a lone "-" is always a file.
        if (!word.empty() && word[0] == '-' && word != "-" && batch.files.empty()) {
            if (i + 1 == args.size()) {
                std::fprintf(stderr, "quaverly-cli batch: %s needs a value\n", word.c_str());
                return false;
            }
            // Every option takes the next word as its value, even one that looks like an option:
            // "-O -I" makes "-I" the output options.
            const std::string& value = args[++i];
            if (word == "-I") {
                batch.inputOptions = value;
            } else if (word == "-O") {
                batch.outputOptions = value;
                haveOutput = true;
            } else if (word == "--ext") {
                // A missing dot is added, so "mp3" becomes ".mp3"; an empty value stays empty and
                // is rejected below as too short.
                batch.ext = value.empty() || value[0] == '.' ? value : "." + value;
            } else if (word == "--outdir") {
                batch.outdir = fs::path(value);
            } else if (word == "-j") {
                try {
                    // stoi reads a leading number and ignores the rest, so "4x" gives 4; text with
                    // no number, or a number beyond int, throws and becomes 0, which the check
                    // below rejects.
                    batch.jobs = std::stoi(value);
                } catch (const std::exception&) {
                    batch.jobs = 0;
                }
                if (batch.jobs < 1) {
                    std::fprintf(stderr, "quaverly-cli batch: -j needs a number of 1 or more\n");
                    return false;
                }
            } else {
                std::fprintf(stderr, "quaverly-cli batch: unknown option %s\n", word.c_str());
                return false;
            }
            continue;
        }
        batch.files.push_back(word);
    }
    // Only the first missing requirement is reported; an --ext of "." alone counts as missing,
    // being shorter than two characters.
    const char* missing = !haveOutput ? "-O"
        : batch.ext.size() < 2        ? "--ext"
        : batch.outdir.empty()        ? "--outdir"
        : batch.files.empty()         ? "FILE"
                                      : nullptr;
    if (missing) {
        std::fprintf(stderr, "quaverly-cli batch: %s is missing\n", missing);
        return false;
    }
    return true;
}

// The output for a file: its name with the new extension in the output folder, with
// " (2)", " (3)"... when an earlier file of the batch took that name already.
fs::path outputFor(const std::string& file, const TBatchArgs& batch, std::set<fs::path>& taken)
{
    const std::string stem = fs::path(file).stem().string();
    fs::path out = batch.outdir / fs::path(stem + batch.ext);
    // insert fails while the name is taken, so the loop tries " (2)", " (3)"... until one is new:
    // with --ext .mp3, a.wav takes "a.mp3" and a later a.flac gets "a (2).mp3".
    for (int n = 2; !taken.insert(out).second; ++n)
        out = batch.outdir / fs::path(stem + " (" + std::to_string(n) + ")" + batch.ext);
    return out;
}

// What the events of the run report, printed as they arrive. The events come from
// the workers and delivery threads, so everything here is under one lock.
class TBatchReport {
public:
    // m_total starts at -1 for an unknown length; printProgress takes the larger of total and
    // current, so such a file counts only its position so far.
    TBatchReport(std::vector<std::string> files, std::vector<fs::path> outputs)
        : m_files(std::move(files))
        , m_outputs(std::move(outputs))
        , m_current(m_files.size(), 0)
        , m_total(m_files.size(), -1)
        , m_start(std::chrono::steady_clock::now())
        , m_terminal(isatty(fileno(stderr)))
    {
    }

    void progress(const TProgressInfo& info)
    {
        std::lock_guard guard(m_lock);
        // TaskIndex is used directly as a position in the per-file vectors, so it must lie within
        // the files handed to the report.
        m_current[info.TaskIndex] = info.CurrentDuration;
        m_total[info.TaskIndex] = info.TotalDuration;
        if (m_terminal)
            printProgress();
    }

    void terminate(const TTerminateInfo& info)
    {
        std::lock_guard guard(m_lock);
        // A negative TaskIndex marks the end of the whole run, not of one file; it only wakes
        // waitEnd and prints nothing.
        if (info.TaskIndex < 0) {
            m_ended.Set();
            return;
        }
        const std::string& file = m_files[info.TaskIndex];
        // "\r\033[K" returns to the start of the line and erases it, so the progress line on
        // standard error is cleared before the result goes to standard output.
        if (m_terminal)
            std::fprintf(stderr, "\r\033[K");
        if (info.Exception) {
            ++m_failed;
            std::printf("failed: %s: %s\n", file.c_str(), info.ExceptionMsg.c_str());
        } else if (!info.Finished) {
            ++m_stopped;
            std::printf("stopped: %s\n", file.c_str());
        } else {
            ++m_done;
            // A finished file counts as fully done even when its last progress report fell short
            // of its total, so the overall percentage can reach 100.
            m_current[info.TaskIndex]
                = std::max<int64_t>(m_total[info.TaskIndex], m_current[info.TaskIndex]);
            std::printf(
                "done: %s -> %s\n", file.c_str(), m_outputs[info.TaskIndex].string().c_str());
        }
        std::fflush(stdout);
        if (m_terminal)
            printProgress();
    }

    // Waits for the final event; false when interrupted first.
    bool waitEnd()
    {
        // Waiting in 50 ms steps lets a caught signal be noticed while the encoder is still
        // working.
        while (!m_ended.WaitFor(std::chrono::milliseconds(50)))
            if (interrupted())
                return false;
        return true;
    }
    // Waits with no timeout and no signal check, for use once the encoder has been told to stop.
    void waitEndAfterStop() { m_ended.Wait(); }

    int failed() const { return m_failed; }
    int done() const { return m_done; }
    int stopped() const { return m_stopped; }

private:
    void printProgress()
    {
        int64_t current = 0, total = 0;
        for (size_t i = 0; i < m_current.size(); ++i) {
            current += m_current[i];
            // Each file adds at least its position to the total: an unknown total (-1) with 5 s
            // done adds 5 s to both sums.
            total += std::max<int64_t>(m_total[i], m_current[i]);
        }
        // Speed is media time per wall time: 30 s of media converted in 10 s prints 3.0x, current
        // being divided by 1e6 to seconds.
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        std::fprintf(stderr, "\r\033[K%d of %zu files, %.1f%%, speed %.1fx",
            m_done + m_failed + m_stopped, m_files.size(),
            total > 0 ? 100.0 * current / total : 0.0, seconds > 0 ? current / 1e6 / seconds : 0.0);
        std::fflush(stderr);
    }

    std::mutex m_lock;
    std::vector<std::string> m_files; // by task index
    std::vector<fs::path> m_outputs; // by task index
    std::vector<int64_t> m_current;
    std::vector<int64_t> m_total;
    std::chrono::steady_clock::time_point m_start;
    bool m_terminal;
    int m_done = 0;
    int m_failed = 0;
    int m_stopped = 0;
    TManualResetEvent m_ended;
};

} // namespace

int runBatch(const CommandArgs& args)
{
    TBatchArgs batch;
    bool help = false;
    if (!parseArgs(args, batch, help)) {
        printUsage(stderr);
        return exitUsage;
    }
    if (help) {
        printUsage(stdout);
        return 0;
    }
    // From here on a signal stops the work instead of killing the process, so that no
    // half-written file is left behind.
    TStopSignals signals;
    TFFEncoder encoder;
    if (!encoder.LoadAVLib({})) {
        std::fprintf(stderr, "quaverly-cli: %s\n", encoder.LastErrMsg().c_str());
        return 1;
    }
    std::error_code ec;
    // The error code keeps create_directories from throwing; a failure is not reported at this
    // point.
    fs::create_directories(batch.outdir, ec);

    // Jobs that cannot be built are reported at once; the others run.
    std::vector<std::string> files;
    std::vector<fs::path> outputs;
    std::set<fs::path> taken;
    int refused = 0;
    for (const std::string& file : batch.files) {
        if (interrupted())
            break;
        const fs::path out = outputFor(file, batch, taken);
        int task = encoder.AddTask(file, batch.inputOptions);
        // A task whose output cannot be set is removed, so every task left in the encoder has both
        // input and output.
        if (task >= 0 && encoder.SetOutput(task, out.string(), batch.outputOptions) < 0) {
            encoder.RemoveTask(task);
            task = -1;
        }
        // Refused files are printed at once and counted apart from the report, which only sees
        // tasks that run.
        if (task < 0) {
            ++refused;
            std::printf("failed: %s: %s\n", file.c_str(), encoder.LastErrMsg().c_str());
            continue;
        }
        // files and outputs grow only for accepted tasks, giving the report one entry per task
        // that will run.
        files.push_back(file);
        outputs.push_back(out);
    }
    std::fflush(stdout);

    TBatchReport report(files, outputs);
    // This function runs no event loop that could deliver events on this thread, so the handlers
    // run where the events arise and TBatchReport's lock serializes them.
    encoder.SetTriggerEventInMainThread(false);
    encoder.OnProgress
        = [&](TCustomEncoder*, const TProgressInfo* info) { report.progress(*info); };
    encoder.OnTerminate
        = [&](TCustomEncoder*, const TTerminateInfo& info) { report.terminate(info); };

    // A signal caught while tasks were being set up skips the run; the summary still prints and
    // the signal's exit status is returned.
    bool stopped = interrupted();
    if (!files.empty() && !stopped) {
        encoder.Start(batch.jobs);
        if (!report.waitEnd()) {
            stopped = true;
            // After a signal the encoder is stopped and the final event awaited before the
            // report's counts are read below.
            encoder.Stop(true);
            report.waitEndAfterStop();
        }
    }

    // Files refused before the run count as failed together with those that failed while running.
    std::printf("%d converted, %d failed", report.done(), report.failed() + refused);
    if (report.stopped())
        std::printf(", %d stopped", report.stopped());
    std::printf("\n");
    if (stopped)
        return TStopSignals::ExitStatus();
    // A stop returns above, so this only tells success from failure.
    return report.failed() + refused > 0 ? 1 : 0;
}
