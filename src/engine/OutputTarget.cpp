#include "engine/OutputTarget.h"

#include "media/FormatText.h"
#include "media/ProcessLives.h"

extern "C" {
#include <libavutil/error.h>
}

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The kernel gives up on a chain of links after 40 as well.
constexpr int maxLinkHops = 40;

// Follows a chain of symbolic links to the name it ends at, which need not exist yet.
int ResolveLinks(fs::path& APath)
{
    std::error_code ec;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        if (!fs::is_symlink(fs::symlink_status(APath, ec)))
            return 0;
        fs::path link = fs::read_symlink(APath, ec);
        if (ec)
            return AVERROR(ec.value());
        APath = link.is_absolute() ? link : APath.parent_path() / link;
    }
    return AVERROR(ELOOP);
}

// While it is written, the temporary file is no more open to others than the file it
// replaces; the owner keeps the right to write it.
void LimitToReplacedMode(int AFd, const fs::path& AFile)
{
    struct stat replaced { };
    if (stat(AFile.c_str(), &replaced) == 0)
        fchmod(AFd, (replaced.st_mode & 0777) | S_IRUSR | S_IWUSR);
}

// The replaced file's mode, and its group where the user may give it.
void TakeOverAccess(const std::string& ATemp, const std::string& AReplaced)
{
    struct stat replaced { };
    if (stat(AReplaced.c_str(), &replaced) != 0)
        return;
    if (chown(ATemp.c_str(), static_cast<uid_t>(-1), replaced.st_gid) != 0) {
        // Not a group of the user's: the file keeps the folder's group.
    }
    chmod(ATemp.c_str(), replaced.st_mode & 07777);
}

// The process that writes a temporary file named as CreateTemporaryBeside names them
// (".NAME.PID-N.part"); 0 for any other name.
pid_t WriterOf(const std::string& AName)
{
    static const std::regex temporary(R"(^\..+\.([0-9]{1,9})-[0-9]+\.part$)");
    std::smatch match;
    return std::regex_match(AName, match, temporary) ? static_cast<pid_t>(std::stol(match[1])) : 0;
}

// What a killed writer left in a folder is removed the first time this process writes
// into it: once, so that a library of many files in one folder is read through once.
void RemoveLeftoverTemporaries(const fs::path& AFolder)
{
    static std::mutex lock; // guards cleared
    static std::set<fs::path> cleared;
    {
        std::lock_guard guard(lock);
        if (!cleared.insert(AFolder).second)
            return;
    }
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(AFolder, ec)) {
        const pid_t writer = WriterOf(entry.path().filename().string());
        if (writer > 0 && !ProcessLives(writer) && entry.is_regular_file(ec)
            && !entry.is_symlink(ec))
            fs::remove(entry.path(), ec);
    }
}

int CreateTemporaryBeside(const fs::path& AFile, std::string& ATemp)
{
    static std::atomic<unsigned> counter { 0 };
    fs::path folder = AFile.has_parent_path() ? AFile.parent_path() : fs::path(".");
    RemoveLeftoverTemporaries(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path temp = folder
            / FormatText(
                ".%s.%d-%u.part", AFile.filename().c_str(), static_cast<int>(getpid()), counter++);
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            LimitToReplacedMode(fd, AFile);
            close(fd);
            ATemp = temp.string();
            return 0;
        }
        if (errno != EEXIST)
            return AVERROR(errno);
    }
    return AVERROR(EEXIST);
}

} // namespace

int CreateOutputTarget(const std::string& ATarget, TOutputTarget& AResult)
{
    AResult = {};
    fs::path file = fs::u8path(ATarget);
    if (int ret = ResolveLinks(file); ret < 0)
        return ret;
    std::error_code ec;
    switch (fs::status(file, ec).type()) {
    case fs::file_type::none: // not known here: creating the temporary file tells why
    case fs::file_type::not_found:
    case fs::file_type::regular:
        break;
    case fs::file_type::directory:
        return AVERROR(EISDIR);
    default: // a pipe, a device or a socket
        return 0;
    }
    AResult.replaced = file.string();
    return CreateTemporaryBeside(file, AResult.temp);
}

int CommitOutputTarget(const TOutputTarget& ATarget)
{
    TakeOverAccess(ATarget.temp, ATarget.replaced);
    if (std::rename(ATarget.temp.c_str(), ATarget.replaced.c_str()) != 0) {
        int code = AVERROR(errno);
        DiscardOutputTarget(ATarget);
        return code;
    }
    return 0;
}

void DiscardOutputTarget(const TOutputTarget& ATarget)
{
    if (!ATarget.temp.empty())
        unlink(ATarget.temp.c_str());
}
