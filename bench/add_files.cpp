// Adding 1,000 files to the media list through the main window's own adding path:
// copies of a few small files made by sox, lame, flac and oggenc, one in twenty not a
// media file. Prints the wall time until every file is listed (goal: under 2 s on
// 2 cores) and how long the user-interface thread was held at a time (goal: under
// 100 ms): the largest gap between the ticks of a 1 ms timer, and the longest single
// event the thread handled, in wall and in CPU time. The CPU time of the whole
// process is printed too: on a busy machine it tells what the work costs when the
// wall time mostly tells how many others wanted the processors.
// With FOLDER_COUNT the files lie in that many folders, two levels deep, and are
// added as one folder ("Add Folder..."); then every item's output name is resolved
// from its tags and kept folder, as the grid shows it (goal for 5,000 files in 300
// folders: under 5 s in all).
// Usage: bench_add_files [FILE_COUNT [FOLDER_COUNT]]

#include "app/Folders.h"
#include "app/MediaListModel.h"
#include "app/QtMainThreadDispatcher.h"
#include "gui/MainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double processCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Times every event the user-interface thread handles at the outermost level.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    double LongestWall = 0;
    double LongestCpu = 0;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (FDepth > 0)
            return QApplication::notify(receiver, event);
        ++FDepth;
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadCpuMs();
        const bool result = QApplication::notify(receiver, event);
        LongestCpu = std::max(LongestCpu, threadCpuMs() - cpu);
        LongestWall = std::max(LongestWall, static_cast<double>(wall.nsecsElapsed()) / 1e6);
        --FDepth;
        return result;
    }

private:
    int FDepth = 0;
};

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Where copy `index` goes: `dir` itself, or one of `folders` folders below dir/tree.
fs::path folderOf(const fs::path& dir, int index, int folders)
{
    if (folders <= 0)
        return dir;
    const int folder = index % folders;
    const fs::path path
        = dir / "tree" / ("a" + std::to_string(folder / 30)) / ("b" + std::to_string(folder));
    fs::create_directories(path);
    return path;
}

// A few originals, then `count` copies of them under numbered names.
QStringList makeFiles(const fs::path& dir, int count, int folders)
{
    const std::string wav = (dir / "tone.wav").string();
    if (!run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3 sine 440")
        || !run("lame --quiet --tt Title '" + wav + "' '" + (dir / "o.mp3").string() + "'")
        || !run("flac -s -f '" + wav + "' -o '" + (dir / "o.flac").string() + "'")
        || !run("oggenc -Q '" + wav + "' -o '" + (dir / "o.ogg").string() + "'")) {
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
        std::string name = "f";
        name += std::to_string(i) + ext;
        const fs::path copy = folderOf(dir, i, folders) / name;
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
    TimedApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int folders = argc > 2 ? std::atoi(argv[2]) : 0;
    SetProgramFolder(QStringLiteral(QUAVERLY_PROGRAM_DIR_DEFAULT));
    TQtMainThreadDispatcher dispatcher;
    TMainForm form;
    form.show();

    QTemporaryDir media;
    const QStringList files = makeFiles(media.path().toStdString(), count, folders);
    QApplication::processEvents();
    app.LongestWall = app.LongestCpu = 0;

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    const double cpuBefore = processCpuMs();
    clock.start();
    heartbeat.start(1);
    if (folders > 0)
        form.AddFolder(media.filePath(QStringLiteral("tree")));
    else
        form.AddFiles(files);
    longestGap = clock.elapsed();
    while (form.AddingFiles())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 wall = clock.elapsed();
    int inFolders = 0;
    for (const TAudioFile& item : form.State.AudioFiles)
        inFolders += item.Folder.isEmpty() ? 0 : 1;
    // The names the grid shows, from tags and kept folders.
    TOutputNaming naming;
    naming.Pattern = QStringLiteral("{artist}/{album}/{track:02} {title}");
    naming.KeepStructure = true;
    form.ListModel->SetNaming(naming);
    int named = 0;
    for (int row = 0; row < form.State.AudioFiles.Count(); ++row)
        named += form.ListModel->CellText(row, TMediaListModel::colDestination).isEmpty() ? 0 : 1;
    const qint64 namingMs = clock.elapsed() - wall;
    longestGap = std::max(longestGap, wall - lastTick);
    const double cpu = processCpuMs() - cpuBefore;

    std::printf("files: %d in %d folders (listed %d, %d with their folder, %d named in %lld ms; "
                "in all %lld ms, goal < 5000 for 5000 in 300)\n",
        count, folders, form.State.AudioFiles.Count(), inFolders, named,
        static_cast<long long>(namingMs), static_cast<long long>(clock.elapsed()));
    std::printf("wall time until listed: %lld ms (goal < 2000 for 1000 files); CPU time of the "
                "process: %.0f ms\n",
        static_cast<long long>(wall), cpu);
    std::printf("UI thread: longest timer gap %lld ms; longest event %.0f ms wall, %.1f ms CPU "
                "(goal < 100)\n",
        static_cast<long long>(longestGap), app.LongestWall, app.LongestCpu);
    return 0;
}
