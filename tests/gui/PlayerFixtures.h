#pragma once
// Sound files and capture for the windows' player tests. Players write what they play
// into SDL's disk driver file; the fixture points it at a scratch file.

#include "app/MediaProbe.h"
#include "gui/MainForm.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace playerfixtures {

inline QString q(const std::filesystem::path& APath)
{
    return QString::fromStdString(APath.string());
}

// Players write their sound into AFile, faster than real time.
inline void playIntoFile(const std::filesystem::path& AFile)
{
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIODELAY", "0");
    qputenv("SDL_DISKAUDIOFILE", AFile.string().c_str());
}

// Three seconds of a 440 Hz tone: quiet (0.2), loud (0.8) from 1 s to 2 s, quiet again.
inline std::filesystem::path quietLoudQuiet(const testsupport::TempDir& ADir)
{
    const auto part = [&](const char* name, const char* volume) {
        const std::filesystem::path file = ADir / name;
        testsupport::runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file.string(),
            "synth", "1", "sine", "440", "vol", volume });
        return file.string();
    };
    const std::string quiet = part("quiet.wav", "0.2");
    const std::string loud = part("loud.wav", "0.8");
    const std::filesystem::path steps = ADir / "steps.wav";
    testsupport::runProgram({ "sox", quiet, loud, quiet, steps.string() });
    return steps;
}

// The peak of each 10 ms of a capture (16-bit samples, AChannels × 44100 per second), 0 to 1.
inline std::vector<double> capturedPeaks(const std::filesystem::path& ACapture, int AChannels = 2)
{
    const std::string bytes = testsupport::readFile(ACapture);
    const size_t window = static_cast<size_t>(441 * AChannels);
    std::vector<double> peaks;
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
    const size_t count = bytes.size() / sizeof(int16_t);
    for (size_t start = 0; start + window <= count; start += window) {
        int peak = 0;
        for (size_t i = start; i < start + window; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        peaks.push_back(peak / 32768.0);
    }
    return peaks;
}

// Lists one file in the main window, as probing would, and selects it.
inline void listFile(TMainForm& AForm, const QString& ASource)
{
    TProbedFile file;
    file.Item.Source = ASource;
    file.Loaded = true;
    file.Item.TrimmedLength = 3'000'000;
    file.Item.TimeEnd = file.Item.TrimmedLength;
    AForm.State.AudioFiles.Add(file, 0, false);
    AForm.SelectItem(AForm.State.AudioFiles.Count() - 1);
}

// Closes every modal error window that comes up, keeping its text.
class ErrorCatcher : public QObject {
public:
    ErrorCatcher() { startTimer(10); }
    QStringList Texts;

protected:
    void timerEvent(QTimerEvent*) override
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QStringLiteral("ErrorForm"))
            return;
        if (auto* text = modal->findChild<QObject*>(QStringLiteral("lblErrorText")))
            Texts << text->property("text").toString();
        QMetaObject::invokeMethod(modal, "reject");
    }
};

} // namespace playerfixtures
