// Adding 1,000 files to the media list through the main window's own adding path:
// copies of a few small files made by sox, lame, flac and oggenc, one in twenty not a
// media file. Prints the wall time until every file is listed (goal: under 2 s on
// 2 cores) and the longest time the user-interface thread was held (goal: under
// 100 ms), measured by a 1 ms timer that records the largest gap between its ticks.
// Usage: bench_add_files [FILE_COUNT]

#include "app/Folders.h"
#include "app/QtMainThreadDispatcher.h"
#include "gui/MainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A few originals, then `count` copies of them under numbered names.
QStringList makeFiles(const fs::path& dir, int count)
{
    const fs::path wav = dir / "tone.wav";
    const std::string w = wav.string();
    if (!run("sox -n -r 44100 -c 2 -b 16 '" + w + "' synth 3 sine 440")
        || !run("lame --quiet --tt Title '" + w + "' '" + (dir / "o.mp3").string() + "'")
        || !run("flac -s -f '" + w + "' -o '" + (dir / "o.flac").string() + "'")
        || !run("oggenc -Q '" + w + "' -o '" + (dir / "o.ogg").string() + "'")) {
        std::fprintf(stderr, "could not make the fixtures (sox, lame, flac, oggenc)\n");
        std::exit(1);
    }
    {
        std::FILE* text = std::fopen((dir / "o.txt").c_str(), "w");
        std::fputs("not a media file", text);
        std::fclose(text);
    }
    const char* originals[] = { "o.mp3", "o.flac", "o.ogg", "tone.wav" };
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const bool invalid = i % 20 == 19;
        const std::string original = invalid ? "o.txt" : originals[i % 4];
        const std::string ext = invalid ? ".mp3" : fs::path(original).extension().string();
        const fs::path copy = dir / ("f" + std::to_string(i) + ext);
        fs::copy_file(dir / original, copy, fs::copy_options::overwrite_existing);
        files << QString::fromStdString(copy.string());
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    SetProgramFolder(QStringLiteral(QUAVERLY_PROGRAM_DIR_DEFAULT));
    TQtMainThreadDispatcher dispatcher;
    TMainForm form;
    form.show();

    QTemporaryDir media;
    const QStringList files = makeFiles(media.path().toStdString(), count);

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestBlock = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestBlock = std::max(longestBlock, now - lastTick);
        lastTick = now;
    });

    clock.start();
    heartbeat.start(1);
    form.AddFiles(files);
    const qint64 handedOver = clock.elapsed();
    while (form.AddingFiles())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 wall = clock.elapsed();
    longestBlock = std::max({ longestBlock, handedOver, wall - lastTick });

    std::printf("files: %d (listed %d)\n", count, form.State.AudioFiles.Count());
    std::printf("wall time until listed: %lld ms (goal < 2000)\n", static_cast<long long>(wall));
    std::printf(
        "longest UI-thread block: %lld ms (goal < 100)\n", static_cast<long long>(longestBlock));
    return 0;
}
