/*
 * Sorts the program's arguments into its own action, the files and folders to list, and the
 * arguments handed on to Qt, reading them left to right. An argument without a leading dash, a
 * lone "-", or anything after "--" is a file. Help and version stop the scan at once. A dashed
 * argument naming an existing path is a file; otherwise it must be a known Qt flag, or a Qt value
 * option followed by its value, or the parse ends with caError. QtArguments keeps argv's own
 * pointers, not copies.
 */
#include "gui/CommandLine.h"

#include "app/LocalFileName.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

namespace {

// Qt's own options (with one or two leading dashes); those of the first list take
// the next argument as their value.
constexpr std::string_view QtValueOptions[] = { "platform", "platformpluginpath", "platformtheme",
    "plugin", "qmljsdebugger", "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
    "display", "geometry", "name", "title", "style", "stylesheet" };
constexpr std::string_view QtFlagOptions[]
    = { "reverse", "widgetcount", "nograb", "dograb", "sync" };

// Exact, case-sensitive match against a fixed list, by linear search.
template <size_t N> bool listed(const std::string_view (&AList)[N], std::string_view AName)
{
    return std::find(std::begin(AList), std::end(AList), AName) != std::end(AList);
}

// True when stat succeeds, for a file or a folder alike; a path stat cannot reach counts as
// absent.
bool exists(const char* APath)
{
    struct stat info = {};
    return ::stat(APath, &info) == 0;
}

} // namespace

TCommandLine ParseCommandLine(int argc, char** argv)
{
    TCommandLine command;
    // The program's name goes first, where QApplication expects it.
    command.QtArguments.push_back(argv[0]);
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" has no option name, so it is taken as a file.
        if (!options || !arg.starts_with('-') || arg == "-") {
            command.Files << FileNameFromBytes(QByteArray(argv[i]));
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help" || arg == "-h") {
            command.Action = TCommandLine::caHelp;
            return command;
        } else if (arg == "--version") {
            command.Action = TCommandLine::caVersion;
            return command;
        } else if (exists(argv[i])) {
            // A file or folder of that name is one, "-reverse" included.
            command.Files << FileNameFromBytes(QByteArray(argv[i]));
        } else if (const std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
                   listed(QtFlagOptions, name)) {
            // One or two dashes are stripped, so "-reverse" and "--reverse" both match "reverse";
            // "---reverse" leaves "-reverse" and ends as an unknown option.
            command.QtArguments.push_back(argv[i]);
        } else if (listed(QtValueOptions, name) && i + 1 < argc) {
            command.QtArguments.push_back(argv[i]);
            // The value is consumed here, so "-style Fusion" never lists "Fusion" as a file; a
            // value option given last fails the i + 1 < argc test and is reported as unknown.
            command.QtArguments.push_back(argv[++i]);
        } else {
            command.Action = TCommandLine::caError;
            command.Error
                = QStringLiteral("unknown option '%1'").arg(QString::fromLocal8Bit(argv[i]));
            return command;
        }
    }
    return command;
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: quaverly [OPTION]... [--] [FILE|FOLDER]...\n"
        "Opens Quaverly's window with the files, and the media files of the folders, in its\n"
        "list. When the window is open already, it takes them instead.\n"
        "\n"
        "  -h, --help     show this help and end\n"
        "      --version  show the version and end\n"
        "      --         end of the options: every argument after it is a file or folder\n"
        "\n"
        "A file whose name begins with \"-\" is given after \"--\" or as a path (./-name).\n"
        "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are taken where no\n"
        "file or folder of that name exists.\n"
        "To convert from the command line, see quaverly-cli --help.\n");
}
