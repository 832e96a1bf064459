// The program as a user starts it: a fresh home, then asked to end by a signal.
#include "support/TestSupport.h"

#include <QProcess>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace fs = std::filesystem;

namespace {

// Starts the program in a fresh home and waits until its start-up has made the
// temporary folder, late in the start-up and after the signal handlers.
void startInHome(QProcess& program, const testsupport::TempDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.path().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(QString::fromStdString((testsupport::programDir() / "quaverly").string()));
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fs::is_directory(home / "Documents/Larkspire/Quaverly/Temp"); }, 20000));
}

} // namespace

TEST(Program, EndsCleanlyOnSignalsAndSavesItsSettings)
{
    for (int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        testsupport::TempDir home;
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_NO_FATAL_FAILURE(startInHome(program, home));
        const fs::path base = home / "Documents/Larkspire/Quaverly";
        EXPECT_TRUE(fs::is_directory(base / "Output"));
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);

        const fs::path conf = home / ".config/Larkspire/Quaverly.conf";
        ASSERT_TRUE(fs::exists(conf));
        QSettings stored(QString::fromStdString(conf.string()), QSettings::IniFormat);
        EXPECT_EQ(stored.value("OutputPath").toString().toStdString(), (base / "Output").string());
        EXPECT_EQ(stored.value("recentprofileind").toString(), "0");
    }
}

TEST(Program, OneSignalEndsItAlsoWhenTheSettingsCannotBeWritten)
{
    testsupport::TempDir home;
    // A folder where the settings file belongs cannot be written, not even by root.
    fs::create_directories(home / ".config/Larkspire/Quaverly.conf");
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(startInHome(program, home));
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(10000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "still running after SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    // The failure is logged instead of being shown in a window nobody will answer.
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(errors.contains("Error writing data to the settings file (CLM_RegDataWrite)"))
        << errors.toStdString();
}
