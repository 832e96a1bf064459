#pragma once
// A conversion run on a real encoder, driven as the window drives it: a host that
// records what the user would see, events handed to this thread by the Qt dispatcher,
// and recorders in place of the desktop (opening folders) and of powering off.

#include "CoreApplication.h"
#include "app/Catalogue.h"
#include "app/ConversionRun.h"
#include "app/EventsLog.h"
#include "app/PowerOff.h"
#include "app/QtMainThreadDispatcher.h"
#include "app/UrlOpener.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <filesystem>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace runtest {

namespace fs = std::filesystem;

inline QString Q(const fs::path& APath)
{
    return QString::fromStdString(APath.string());
}

// A file the MP3 reader opens but none of whose packets decode: its job fails.
inline void MakeUndecodable(const fs::path& AFile)
{
    std::mt19937 random(7);
    std::string bytes(200000, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    testsupport::writeFile(AFile, bytes);
}

inline std::string TagTitle(const fs::path& AFile)
{
    TagLib::FileRef file(AFile.c_str());
    return file.isNull() || !file.tag() ? std::string() : file.tag()->title().to8Bit(true);
}

class TRecordingHost : public TRunHost {
public:
    TAudioFiles Items;
    TProfiles Catalogue;
    QString Output;
    QString Temp;
    TRunOptions RunOptions;
    int MixTags = -1;
    int JoinTags = -1;

    std::vector<QString> Warnings;
    std::vector<std::pair<QString, QString>> Reports;
    std::vector<TRunCommands> Commands;
    std::vector<int> ProgressValues;
    int PreviewStops = 0;
    int SettingsSaved = 0;

    const TAudioFiles& AudioFiles() const override { return Items; }
    const TProfiles& Profiles() const override { return Catalogue; }
    int MixTagsIndex() const override { return MixTags; }
    int JoinTagsIndex() const override { return JoinTags; }
    QString OutputFolderText() const override { return Output; }
    QString TempFolder() const override { return Temp; }
    TRunOptions Options() const override { return RunOptions; }
    void ShowWarning(const QString& AText) override { Warnings.push_back(AText); }
    void ShowReport(const QString& AMessage, const QString& AMark) override
    {
        Reports.emplace_back(AMessage, AMark);
    }
    void SetProgress(int APercent) override { ProgressValues.push_back(APercent); }
    void SetCommands(TRunCommands AState) override { Commands.push_back(AState); }
    void StopPreview() override { ++PreviewStops; }
    void SaveSettings() override { ++SettingsSaved; }
};

class RunFixture : public testing::Test {
protected:
    RunFixture()
    {
        EnsureApplication();
        EXPECT_TRUE(Encoder.LoadAVLib({})) << Encoder.LastErrMsg();
        Host.Catalogue
            = LoadCatalogue(Q(testsupport::programDir() / "quaverly-profiles" / "formats.dat"));
        fs::create_directories(Dir / "out");
        Host.Output = Q(Dir / "out");
        Host.Temp = Q(Dir / "temp");
        Host.RunOptions.ParallelJobs = 2;
        FPreviousOpener = SetUrlOpener([this](const QUrl& AUrl) {
            OpenedUrls.push_back(AUrl);
            return true;
        });
        FPreviousPowerOff = SetPowerOff([this](QString& AError) {
            ++PowerOffs;
            AError = QStringLiteral("refused by the test");
            return PowerOffSucceeds;
        });
        FFirstLogLine = EventsLog().Lines().size();
        QObject::connect(&Run, &TConversionRun::RunFinished,
            [this](const TRunSummary& ASummary) { Summary = ASummary; });
    }

    ~RunFixture() override
    {
        SetUrlOpener(FPreviousOpener);
        SetPowerOff(FPreviousPowerOff);
    }

    // Profile index of the shipped catalogue whose extension is AExt.
    int ProfileFor(const QString& AExt) const
    {
        for (size_t i = 0; i < Host.Catalogue.size(); ++i)
            if (Host.Catalogue[i].FormatExt == AExt)
                return static_cast<int>(i);
        ADD_FAILURE() << "no profile for " << AExt.toStdString();
        return 0;
    }

    // An untrimmed item of ASeconds on the profile for AExt, named after its file by its
    // DestinationTitle, as a name the user typed (a test may change it).
    TAudioFile& AddItem(const fs::path& ASource, double ASeconds, const QString& AExt = ".mp3")
    {
        TAudioFile& item = Host.Items.emplace_back();
        item.Source = Q(ASource);
        item.DestinationTitle = Q(ASource.stem());
        item.Renamed = true;
        item.TimeEnd = static_cast<int64_t>(ASeconds * 1e6);
        item.TrimmedLength = item.TimeEnd;
        item.ProfileInd = ProfileFor(AExt);
        return item;
    }

    // Runs AStart (by default "Convert") and serves events until the run is over.
    bool RunToEnd(const std::function<void()>& AStart = {}, int ATimeoutMs = 120000)
    {
        Summary.reset();
        QEventLoop loop;
        auto quit = QObject::connect(&Run, &TConversionRun::RunFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(ATimeoutMs, &loop, &QEventLoop::quit);
        AStart ? AStart() : Run.ConvertButtonClick();
        if (!Summary)
            loop.exec();
        QObject::disconnect(quit);
        return Summary.has_value();
    }

    // Serves events until ACondition holds or the time is up.
    static bool ServeUntil(const std::function<bool()>& ACondition, int ATimeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!ACondition()) {
            if (timer.elapsed() > ATimeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Lines logged since the test began.
    QStringList LogLines() const
    {
        return EventsLog().Lines().mid(static_cast<int>(FFirstLogLine));
    }
    bool Logged(const QString& AText) const
    {
        for (const QString& line : LogLines())
            if (line.contains(AText))
                return true;
        return false;
    }

    testsupport::TempDir Dir;
    TQtMainThreadDispatcher Dispatcher;
    TFFEncoder Encoder;
    TRecordingHost Host;
    bool JoinAllMusic = false;
    bool MixAllMusic = false;
    bool JoinConvertedFilesNow = false;
    bool MixNow = false;
    TConversionRun Run { Encoder, Host,
        TPhaseFlags { JoinAllMusic, MixAllMusic, JoinConvertedFilesNow, MixNow } };
    std::optional<TRunSummary> Summary;
    std::vector<QUrl> OpenedUrls;
    int PowerOffs = 0;
    bool PowerOffSucceeds = true;

private:
    TUrlOpener FPreviousOpener;
    TPowerOff FPreviousPowerOff;
    qsizetype FFirstLogLine = 0;
};

} // namespace runtest
