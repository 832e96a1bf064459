// The waveform of a 10-minute and a 60-minute file: wall time until the whole peak
// envelope has arrived on the owner's thread (goal: under 1 s for 10 minutes on one
// core), the processor time it took, and the peak memory of each build (it must not
// grow with the file's length).

#include "app/QtMainThreadDispatcher.h"
#include "app/WaveformBuilder.h"
#include "media/FFDecoder.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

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

double processorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_Waveform(benchmark::State& state, const std::string& AName, int AMinutes)
{
    const fs::path file = workDir / AName;
    if (!fs::exists(file) && !makeInput(file, AMinutes)) {
        state.SkipWithError("cannot make the input (sox, flac and lame needed)");
        return;
    }
    TWaveformBuilder builder;
    double cpu = 0;
    takePeakMiB();
    for (auto _ : state) {
        const double cpuStart = processorSeconds();
        QEventLoop loop;
        QObject::connect(&builder, &TWaveformBuilder::Finished, &loop, &QEventLoop::quit);
        builder.Start(QString::fromStdString(file.string()));
        loop.exec();
        cpu += processorSeconds() - cpuStart;
        if (!builder.LastErrMsg().isEmpty()) {
            state.SkipWithError(builder.LastErrMsg().toStdString().c_str());
            return;
        }
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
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
            ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(workDir);
    return 0;
}
