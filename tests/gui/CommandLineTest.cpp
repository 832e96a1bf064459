/*
 * Tests the command-line parser: which action it picks, which arguments become files and which are
 * passed on to Qt. It also checks that file names keep their raw bytes. By running the built
 * program, it checks that --help prints the usage text without a display and that an unknown
 * option exits with status 2.
 */
#include "gui/CommandLine.h"
#include "app/LocalFileName.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds an argv with the program name in front. The strings are held in a static vector, so the
// char pointers handed to ParseCommandLine stay valid after this returns; each call replaces the
// previous set.
TCommandLine parse(std::vector<std::string> args)
{
    static std::vector<std::string> kept;
    kept = std::move(args);
    kept.insert(kept.begin(), "quaverly");
    std::vector<char*> argv;
    for (std::string& arg : kept)
        argv.push_back(arg.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

std::vector<std::string> qtArguments(const TCommandLine& command)
{
    // Skips the first entry of QtArguments, so the cases list only the options handed on to Qt.
    return { command.QtArguments.begin() + 1, command.QtArguments.end() };
}

} // namespace

TEST(CommandLine, OwnOptionsFilesAndQtsOptions)
{
    testsupport::TempDir dir;
    const fs::path before = fs::current_path();
    // Runs inside the temp directory so the relative name -reverse names an existing file, which
    // the parser must then list as a file instead of passing it to Qt as an option.
    fs::current_path(dir.path());
    testsupport::writeFile(dir / "-reverse", "a file with an option's name");
    struct Case {
        std::vector<std::string> args;
        TCommandLine::TAction action;
        QStringList files;
        std::vector<std::string> qt;
    };
    const Case cases[] = {
        { { "--help", "a.wav" }, TCommandLine::caHelp, {}, {} },
        { { "-h" }, TCommandLine::caHelp, {}, {} },
        { { "--version" }, TCommandLine::caVersion, {}, {} },
        { { "a.wav", "--", "--help", "-style" }, TCommandLine::caRun,
            { "a.wav", "--help", "-style" }, {} },
        // The file of that name is listed; Qt would have mirrored the window.
        { { "-reverse", "b.mp3" }, TCommandLine::caRun, { "-reverse", "b.mp3" }, {} },
        { { "./-x.wav", "-" }, TCommandLine::caRun, { "./-x.wav", "-" }, {} },
        { { "-platform", "offscreen", "--style", "Fusion", "-widgetcount", "c.ogg" },
            TCommandLine::caRun, { "c.ogg" },
            { "-platform", "offscreen", "--style", "Fusion", "-widgetcount" } },
        { { "--bogus", "a.wav" }, TCommandLine::caError, {}, {} },
        { { "-style" }, TCommandLine::caError, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const TCommandLine command = parse(c.args);
        EXPECT_EQ(command.Action, c.action);
        // Files and Qt arguments are compared only for runs; the help, version and error cases
        // stop at the action.
        if (c.action == TCommandLine::caRun) {
            EXPECT_EQ(command.Files, c.files);
            EXPECT_EQ(qtArguments(command), c.qt);
        }
    }
    EXPECT_EQ(parse({ "--bogus" }).Error, "unknown option '--bogus'");
    fs::current_path(before);
}

TEST(CommandLine, FileNamesKeepTheirBytes)
{
    const std::string latin1 = "/music/caf\xe9.wav";
    const TCommandLine command = parse({ latin1 });
    ASSERT_EQ(command.Files.size(), 1);
    EXPECT_EQ(FileNameBytes(command.Files[0]), latin1);
}

TEST(CommandLine, HelpNeedsNoDisplayAndNamesEveryOption)
{
    const std::string program = (testsupport::programDir() / "quaverly").string();
    std::string out;
    // Removing DISPLAY and WAYLAND_DISPLAY while asking for the xcb platform makes the program
    // fail if it opens a display before handling --help.
    EXPECT_EQ(testsupport::runProgram({ "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                          "QT_QPA_PLATFORM=xcb", program, "--help" },
                  &out),
        0);
    EXPECT_EQ(QString::fromStdString(out), UsageText());
    for (const char* option : { "--help", "--version", "--" })
        EXPECT_NE(out.find(option), std::string::npos) << option;
    EXPECT_EQ(testsupport::runProgram({ program, "--bogus" }, &out), 2);
    EXPECT_NE(out.find("unknown option '--bogus'"), std::string::npos) << out;
}
