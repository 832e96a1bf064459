// The install tree as a user or the package gets it: laid out under a scratch prefix,
// then moved elsewhere, and its programs run from there.
#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

extern "C" {
#include <libavdevice/version_major.h>
#include <libavfilter/version_major.h>
}

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <thread>

namespace fs = std::filesystem;
using testsupport::runProgram;

namespace {

// Installs the build into one folder and moves it to another, so that nothing the
// programs find can depend on the prefix they were installed with.
class InstallTree : public testing::Test {
protected:
    // Installs the build into a staging folder and then renames it to a path that contains a
    // space. Paths recorded during the install no longer exist after the move. A failed install
    // stops the test and shows the installer's output.
    void SetUp() override
    {
        std::string out;
        ASSERT_EQ(runProgram({ CMAKE_COMMAND_PATH, "--install", QUAVERLY_BUILD_DIR, "--prefix",
                                 (dir / "staged").string() },
                      &out),
            0)
            << out;
        // Both paths lie inside the same scratch folder, so this is a rename on one filesystem,
        // not a copy.
        fs::rename(dir / "staged", prefix);
    }

    // Every check resolves paths against the moved prefix and never against the staged one.
    fs::path file(const std::string& relative) const { return prefix / relative; }
    std::string program(const std::string& name) const { return file("bin/" + name).string(); }

    // dir is declared before prefix, so dir is constructed first and prefix can be initialised
    // from it.
    testsupport::TempDir dir;
    const fs::path prefix = dir / "moved prefix";
};

// Every file below a folder, relative to it, with its size.
std::map<std::string, uintmax_t> listing(const fs::path& folder)
{
    // Folders are recorded with size 0. A new entry anywhere in the tree, or a file whose size
    // changes, makes two listings unequal.
    std::map<std::string, uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()]
            = entry.is_regular_file() ? entry.file_size() : 0;
    return files;
}

bool waitFor(const std::function<bool()>& done)
{
    // Polls up to 400 times, 50 ms apart, about 20 seconds in all.
    for (int i = 0; i < 400 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Returns the condition's final value, so a condition met during the last sleep still counts.
    return done();
}

// Width and height from a PNG file's header.
std::pair<int, int> pngSize(const fs::path& png)
{
    const std::string bytes = testsupport::readFile(png);
    // A file shorter than 24 bytes, or without "PNG" at bytes 1 to 3, gives 0×0. That size fails
    // the comparison without reading past the end.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return { 0, 0 };
    // Reads four bytes as a big-endian number. Each byte is cast to unsigned char so that a byte
    // above 127 is not sign-extended.
    auto number = [&](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24)
            | (static_cast<unsigned char>(bytes[at + 1]) << 16)
            | (static_cast<unsigned char>(bytes[at + 2]) << 8)
            | static_cast<unsigned char>(bytes[at + 3]);
    };
    // Width and height are the first two fields of the IHDR chunk, at offsets 16 and 20.
    return { number(16), number(20) };
}

} // namespace

TEST_F(InstallTree, HoldsTheDesktopFilesAndTheyValidate)
{
    for (const char* name :
        { "bin/quaverly", "bin/quaverly-cli", "share/quaverly/quaverly-profiles/formats.dat",
            "share/quaverly/skin-charm/skin.ini", "share/quaverly/skin-charm/logo_quaverly.jpg",
            "share/icons/hicolor/scalable/apps/org.larkspire.quaverly.svg",
            "share/man/man1/quaverly-cli.1.gz", "share/bash-completion/completions/quaverly-cli",
            "share/doc/quaverly/copyright" })
        EXPECT_TRUE(fs::is_regular_file(file(name))) << name;
    // Each bitmap icon must have the size its folder names; for example, the 48x48 icon must be 48
    // by 48 pixels.
    for (int size : { 48, 256 }) {
        const std::string png = "share/icons/hicolor/" + std::to_string(size) + "x"
            + std::to_string(size) + "/apps/org.larkspire.quaverly.png";
        EXPECT_EQ(pngSize(file(png)), std::make_pair(size, size)) << png;
    }

    std::string out;
    EXPECT_EQ(runProgram({ "desktop-file-validate",
                             file("share/applications/org.larkspire.quaverly.desktop") },
                  &out),
        0);
    // The validator must print nothing at all, so a warning fails the test as much as an error.
    EXPECT_EQ(out, "");
    // The media types follow the formats the program takes, the newer ones too.
    const std::string entry
        = testsupport::readFile(file("share/applications/org.larkspire.quaverly.desktop"));
    // The trailing semicolon anchors each match at the end of one list item.
    for (const char* type : { "audio/mpeg;", "audio/flac;", "audio/x-aiff;", "audio/basic;",
             "video/webm;", "video/ogg;", "audio/x-wavpack;", "audio/x-opus+ogg;" })
        EXPECT_NE(entry.find(type), std::string::npos) << type;
    // The build placeholder must have been replaced in the installed file.
    EXPECT_EQ(entry.find("@MIME_TYPES@"), std::string::npos);
    EXPECT_EQ(runProgram({ "appstreamcli", "validate", "--no-net", "--pedantic",
                             file("share/metainfo/org.larkspire.quaverly.metainfo.xml") },
                  &out),
        0)
        << out;
    // The validator can exit 0 and still print pedantic notes, so its output is searched for that
    // word as well.
    EXPECT_EQ(out.find("pedantic"), std::string::npos) << out;
    // The manual page renders without a warning and names every command.
    EXPECT_EQ(runProgram({ "sh", "-c", "MANWIDTH=80 man --warnings -l \"$0\" 2>&1 >/dev/null",
                             file("share/man/man1/quaverly-cli.1.gz") },
                  &out),
        0);
    EXPECT_EQ(out, "");
    // This time the rendered page is kept and searched for each command and section heading.
    ASSERT_EQ(runProgram({ "man", "-l", file("share/man/man1/quaverly-cli.1.gz") }, &out), 0);
    for (const char* command :
        { "convert", "play", "probe", "job", "batch", "tags", "EXIT STATUS", "EXAMPLES" })
        EXPECT_NE(out.find(command), std::string::npos) << command;
}

TEST_F(InstallTree, CommandLineProbesAndConverts)
{
    std::string out;
    ASSERT_EQ(runProgram({ program("quaverly-cli"), "--version" }, &out), 0);
    // The version output must be exactly this one line.
    EXPECT_EQ(out, "Quaverly 1.0\n");

    const fs::path wav = dir / "tone.wav";
    // A two-second tone, 16-bit stereo at 44100 Hz. probe reports durations in microseconds, so 2
    // s shows as 2000000 us.
    testsupport::makeTone(wav, 2.0, 44100, 2, { "-b", "16" });
    ASSERT_EQ(runProgram({ program("quaverly-cli"), "probe", wav.string() }, &out), 0) << out;
    EXPECT_NE(out.find("Duration: 2000000 us"), std::string::npos) << out;
    // convert reads its profiles from the catalogue the install laid out.
    const fs::path outdir = dir / "out";
    fs::create_directories(outdir);
    // The ogg profile must be found in the installed catalogue under the moved prefix.
    ASSERT_EQ(runProgram({ program("quaverly-cli"), "convert", "--profile", "ogg", "--outdir",
                             outdir.string(), wav.string() },
                  &out),
        0)
        << out;
    const fs::path ogg = outdir / "tone.ogg";
    // The output is probed with the installed program to confirm a Vorbis stream was written.
    ASSERT_EQ(runProgram({ program("quaverly-cli"), "probe", ogg.string() }, &out), 0) << out;
    EXPECT_NE(out.find("vorbis"), std::string::npos) << out;
}

TEST_F(InstallTree, ProgramStartsWithItsSkinAndCatalogueAndWritesNothingIntoTheTree)
{
    // Snapshot of the tree before either run, compared at the end of the test.
    const auto before = listing(prefix);
    // Without its skin the program says so; with it, it does not.
    for (bool withSkin : { true, false }) {
        SCOPED_TRACE(withSkin);
        // The second pass moves the skin folder out of the tree. The pass puts it back at its end,
        // so the final listing can compare equal.
        if (!withSkin)
            fs::rename(file("share/quaverly/skin-charm"), dir / "skin aside");
        // A fresh home for each pass, with XDG_CONFIG_HOME inside it, keeps settings and documents
        // out of the real home and the install tree.
        testsupport::TempDir home;
        QProcess gui;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.path().string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        gui.setProcessEnvironment(env);
        gui.setWorkingDirectory(QString::fromStdString(home.path().string()));
        gui.start(QString::fromStdString(program("quaverly")));
        ASSERT_TRUE(gui.waitForStarted());
        // The documents' temporary folder comes only after the catalogue has loaded.
        EXPECT_TRUE(
            waitFor([&] { return fs::is_directory(home / "Documents/Larkspire/Quaverly/Temp"); }));
        ::kill(static_cast<pid_t>(gui.processId()), SIGTERM);
        ASSERT_TRUE(gui.waitForFinished(20000));
        EXPECT_EQ(gui.exitCode(), 0);
        const QString errors = QString::fromUtf8(gui.readAllStandardError());
        // The skin warning must appear on standard error exactly when the skin was moved away.
        EXPECT_EQ(errors.contains("Skin not found"), !withSkin) << errors.toStdString();
        if (!withSkin)
            fs::rename(dir / "skin aside", file("share/quaverly/skin-charm"));
    }
    // Neither run may add, remove or resize anything under the prefix.
    EXPECT_EQ(listing(prefix), before);
}

TEST_F(InstallTree, BashCompletesCommandsAndOptions)
{
    const std::string completion = file("share/bash-completion/completions/quaverly-cli").string();
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        { "quaverly-cli co", "convert" },
        { "quaverly-cli --loglevel debug pl", "play" },
        { "quaverly-cli --", "--help --version --loglevel" },
        { "quaverly-cli --loglevel d", "debug" },
        { "quaverly-cli play song.mp3 --repeat l", "loop" },
        { "quaverly-cli convert --li", "--list-profiles" },
        { "quaverly-cli tags --ti", "--title" },
        { "quaverly-cli batch --e", "--ext" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        // $0 is the completion file and $1 the typed line. The script sets up the state bash hands
        // a completion function: COMP_LINE and COMP_POINT at its end, COMP_WORDS split on
        // whitespace, and COMP_CWORD as the last word's index. _quaverly_cli then fills COMPREPLY,
        // which is printed space-separated.
        ASSERT_EQ(runProgram({ "bash", "-c",
                                 "source /usr/share/bash-completion/bash_completion && source "
                                 "\"$0\" && COMP_LINE=\"$1\" "
                                 "&& COMP_POINT=${#COMP_LINE} && read -ra COMP_WORDS <<< \"$1\" && "
                                 "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _quaverly_cli && echo "
                                 "\"${COMPREPLY[*]}\"",
                                 completion, c.line },
                      &out),
            0)
            << out;
        // The whole reply must match, so an extra candidate fails a case as surely as a missing
        // one.
        EXPECT_EQ(out, std::string(c.expected) + "\n");
    }
}

// Every option that a command's usage names is completed: the completion cannot fall
// behind the commands.
TEST_F(InstallTree, BashCompletesEveryOptionOfEachCommandsUsage)
{
    const std::string completion = file("share/bash-completion/completions/quaverly-cli").string();
    // Unlike the previous test, a line that ends in a space gets an empty last word, so completion
    // starts a new word. The reply is padded with spaces so that searching for " word " matches
    // only whole candidates.
    const auto complete = [&](const std::string& line) {
        std::string out;
        EXPECT_EQ(runProgram({ "bash", "-c",
                                 "source /usr/share/bash-completion/bash_completion && source "
                                 "\"$0\" && COMP_LINE=\"$1\" "
                                 "&& COMP_POINT=${#COMP_LINE} && read -ra COMP_WORDS <<< \"$1\" && "
                                 "{ [[ $1 != *' ' ]] || COMP_WORDS+=(''); } && "
                                 "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) "
                                 "&& _quaverly_cli && echo \"${COMPREPLY[*]}\"",
                                 completion, line },
                      &out),
            0)
            << out;
        return " " + out.substr(0, out.find('\n')) + " ";
    };
    for (const std::string command : { "convert", "play", "probe", "job", "batch", "tags" }) {
        SCOPED_TRACE(command);
        std::string help;
        // The command's own help is the reference, so an option added to a command without a
        // completion fails here.
        ASSERT_EQ(runProgram({ program("quaverly-cli"), command, "--help" }, &help), 0);
        // The synopsis and every line of the options list below it.
        std::string usage = help.substr(0, help.find("\n\n"));
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("  -", 0) == 0)
                usage += "\n" + line;
        // Brackets, bars and line breaks become spaces, so alternatives written together split
        // into separate words.
        for (char& c : usage)
            if (c == '[' || c == ']' || c == '|' || c == '\n')
                c = ' ';
        std::istringstream words(usage);
        // Completing a bare dash offers every option of the command at once.
        const std::string offered = complete("quaverly-cli " + command + " -");
        int options = 0;
        // A word counts as an option if it starts with a dash, is longer than one character and
        // ends in a letter. This leaves out a lone dash and words that end in punctuation.
        for (std::string word; words >> word;)
            if (word.size() > 1 && word[0] == '-'
                && std::isalpha(static_cast<unsigned char>(word.back()))) {
                ++options;
                EXPECT_NE(offered.find(" " + word + " "), std::string::npos)
                    << word << " in" << offered;
            }
        // Finding no options would mean the help text was not parsed, and the loop above would
        // then pass without checking anything.
        EXPECT_GT(options, 0);
    }
    // After --mix and a space, the values of that option are offered instead of options.
    EXPECT_EQ(complete("quaverly-cli convert --mix "), " break repeat silence ");
}

// The library loader opens FFmpeg's device and filter libraries at run time, where the
// package tools cannot see them: the package must name their packages itself.
TEST(DebianPackage, DependsOnTheLibrariesTheLoaderOpens)
{
    // The dependency line is taken from the CPack configuration the build wrote, from its set(
    // call to the end of that line.
    const std::string config
        = testsupport::readFile(fs::path(QUAVERLY_BUILD_DIR) / "CPackConfig.cmake");
    const size_t at = config.find("set(CPACK_DEBIAN_PACKAGE_DEPENDS ");
    ASSERT_NE(at, std::string::npos);
    const std::string depends = config.substr(at, config.find('\n', at) - at);
    // Library names use the major versions from the headers this build compiled against.
    for (const std::string& library :
        { "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR),
            "libavfilter.so." + std::to_string(LIBAVFILTER_VERSION_MAJOR),
            std::string("libSDL2-2.0.so.0") }) {
        std::string owner;
        // dpkg -S reports the installed package that owns a file matching the pattern, with the
        // package name before the first colon.
        ASSERT_EQ(runProgram({ "dpkg", "-S", "*/" + library }, &owner), 0) << library;
        owner = owner.substr(0, owner.find(':'));
        // The name must be followed by a space, so a longer package name that only begins with it
        // does not match.
        EXPECT_NE(depends.find(owner + " "), std::string::npos)
            << owner << " missing from " << depends;
    }
}
