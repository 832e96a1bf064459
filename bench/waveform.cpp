// The waveform of a 10-minute and a 60-minute file: wall time until the whole peak
// envelope has arrived on the owner's thread (goal: under 1 s for 10 minutes on one
// core), the processor time it took, and the peak memory of each build (it must not
// grow with the file's length). Each build is paired with a plain decode of the same
// file by the format's own tool (flac -d, lame --decode), and the median of the
// pairs' processor-time ratios is given, which a loaded machine hardly moves.
// Run: build/bench/bench_waveform (configured with -DQUAVERLY_BENCH=ON).

#include "app/QtMainThreadDispatcher.h"
#include "app/WaveformBuilder.h"
#include "media/FFDecoder.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path workDir;

// Pink noise at half scale, 44.1 kHz stereo, encoded by the tool that the extension names.
bool makeInput(const fs::path& AOut, int AMinutes)
{
    const fs::path wav = workDir / "in.wav";
    std::string encode;
    if (AOut.extension() == ".flac")
        encode = "flac -s -f -5 " + wav.string() + " -o " + AOut.string();
    else
        encode = "lame --silent --noreplaygain -b 128 " + wav.string() + " " + AOut.string();
    const std::string make = "sox -n -r 44100 -c 2 -b 16 " + wav.string() + " synth "
        + std::to_string(AMinutes * 60) + " pinknoise vol 0.5 && " + encode + " && rm "
        + wav.string();
    return std::system(make.c_str()) == 0;
}

// The peak resident memory since the last reset, in MiB; resets it for the next build.
double takePeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    double peak = 0;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            peak = std::stod(line.substr(6)) / 1024;
    std::ofstream("/proc/self/clear_refs") << "5";
    return peak;
}

// Processor seconds of this process (AWho RUSAGE_SELF) or of its ended children.
double processorSeconds(int AWho = RUSAGE_SELF)
{
    rusage usage {};
    getrusage(AWho, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds that the format's own tool takes to decode AFile to nothing.
double referenceDecodeSeconds(const fs::path& AFile)
{
    const std::string decode = AFile.extension() == ".flac"
        ? "flac -d -s -f -c " + AFile.string() + " > /dev/null"
        : "lame --silent --decode " + AFile.string() + " - > /dev/null";
    const double start = processorSeconds(RUSAGE_CHILDREN);
    if (std::system(decode.c_str()) != 0)
        return 0;
    return processorSeconds(RUSAGE_CHILDREN) - start;
}

double median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

void BM_Waveform(benchmark::State& state, const std::string& AName, int AMinutes)
{
    const fs::path file = workDir / AName;
    if (!fs::exists(file) && !makeInput(file, AMinutes)) {
        state.SkipWithError("cannot make the input (sox, flac and lame needed)");
        return;
    }
    TWaveformBuilder builder;
    std::vector<double> cpu;
    std::vector<double> ratios;
    takePeakMiB();
    for (auto _ : state) {
        const double cpuStart = processorSeconds();
        QEventLoop loop;
        QObject::connect(&builder, &TWaveformBuilder::Finished, &loop, &QEventLoop::quit);
        builder.Start(QString::fromStdString(file.string()));
        loop.exec();
        cpu.push_back(processorSeconds() - cpuStart);
        if (!builder.LastErrMsg().isEmpty()) {
            state.SkipWithError(builder.LastErrMsg().toStdString().c_str());
            return;
        }
        state.PauseTiming();
        if (const double reference = referenceDecodeSeconds(file); reference > 0)
            ratios.push_back(cpu.back() / reference);
        state.ResumeTiming();
    }
    state.counters["cpu_s"] = median(cpu);
    state.counters["cpu_vs_tool"] = median(ratios);
    state.counters["peak_rss_MiB"] = takePeakMiB();
    state.counters["buckets"] = double(builder.FilledCount());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TQtMainThreadDispatcher dispatcher;
    benchmark::Initialize(&argc, argv);
    if (!TFFDecoder().LoadAVLib({})) {
        std::fprintf(stderr, "cannot load the media libraries\n");
        return 1;
    }
    char pattern[] = "/tmp/quaverly-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    workDir = pattern;
    const std::pair<const char*, int> inputs[]
        = { { "10min.mp3", 10 }, { "10min.flac", 10 }, { "60min.flac", 60 } };
    for (const auto& [name, minutes] : inputs)
        benchmark::RegisterBenchmark(
            ("BM_Waveform/" + std::string(name)).c_str(), BM_Waveform, name, minutes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(workDir);
    return 0;
}
