/*
 * Checks what the engine does when the output path already names something other than a plain new
 * file: a symbolic link, an existing file with set permissions and group, or a named pipe. Each
 * test runs a job onto that path, then inspects the file system with POSIX calls and checks the
 * written audio with DecodeAudio.
 */
#include "JobRunner.h"
#include "MediaCheck.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Counts the entries directly inside a folder, subfolders and links included, without descending
// into them.
int FilesIn(const fs::path& AFolder)
{
    return static_cast<int>(
        std::distance(fs::directory_iterator(AFolder), fs::directory_iterator()));
}

TEST(OutputTargetTest, LinkKeepsPointingAtTheReplacedFile)
{
    TempDir dir;
    testsupport::makeTone(dir / "in.wav", 1.0);
    fs::create_directory(dir / "music");
    testsupport::writeFile(dir / "music" / "song.wav", "earlier");
    // The link's target is relative, so it resolves from dir to dir/music/song.wav.
    fs::create_symlink("music/song.wav", dir / "link.wav");

    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "link.wav");
    ASSERT_TRUE(r.finished) << r.error;
    ASSERT_TRUE(fs::is_symlink(dir / "link.wav"));
    // The link must survive with the same target text, while the converted audio lands in the file
    // it points at.
    EXPECT_EQ(fs::read_symlink(dir / "link.wav"), "music/song.wav");
    EXPECT_NEAR(DecodeAudio(dir / "music" / "song.wav").seconds(), 1.0, 0.01);
    // An extra entry here would be a leftover temporary file or a plain file that replaced the
    // link.
    EXPECT_EQ(FilesIn(dir.path()), 3); // in.wav, link.wav, music
    EXPECT_EQ(FilesIn(dir / "music"), 1);
}

// Replacing a file does not open it to more readers, nor hand it to another group.
TEST(OutputTargetTest, ReplacedFileKeepsItsModeAndGroup)
{
    TempDir dir;
    testsupport::makeTone(dir / "in.wav", 0.5);
    // Root can give a file to any group, so it uses a fixed id; any other user uses its own
    // effective group, which it may always set.
    const gid_t group = getegid() == 0 ? 12345 : getegid();
    // 0444 checks that a read-only existing file is still replaced and comes back read-only.
    for (mode_t mode : { 0600, 0640, 0664, 0444 }) {
        testsupport::writeFile(dir / "out.wav", "earlier");
        ASSERT_EQ(chmod((dir / "out.wav").c_str(), mode), 0);
        // A uid of -1 leaves the owner unchanged and sets only the group.
        ASSERT_EQ(chown((dir / "out.wav").c_str(), static_cast<uid_t>(-1), group), 0);
        auto r = RunJob({ { dir / "in.wav", {} } }, dir / "out.wav");
        ASSERT_TRUE(r.finished) << r.error;
        struct stat st { };
        ASSERT_EQ(stat((dir / "out.wav").c_str(), &st), 0);
        // The mask keeps the permission and special bits and drops the file-type bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_NEAR(DecodeAudio(dir / "out.wav").seconds(), 0.5, 0.01);
    }
}

TEST(OutputTargetTest, NamedPipeIsWrittenStraightInto)
{
    TempDir dir;
    // Small enough for the pipe's buffer, so that nobody needs to read while it is written.
    testsupport::makeTone(dir / "in.wav", 0.25, 8000, 1);
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    // Opening the read end without blocking succeeds at once, and having a reader open lets the
    // job's open for writing go ahead.
    int reader = open((dir / "pipe.wav").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    auto r = RunJob({ { dir / "in.wav", {} } }, dir / "pipe.wav");
    std::string received(64 * 1024, '\0');
    ssize_t n = read(reader, received.data(), received.size());
    close(reader);
    ASSERT_TRUE(r.finished) << r.error;
    // More than 44 bytes means more than a bare canonical WAV header arrived.
    ASSERT_GT(n, 44);
    EXPECT_EQ(received.substr(0, 4), "RIFF");
    // The path must still be the pipe, not a regular file put in its place; the two entries are
    // in.wav and the pipe.
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.wav"));
    EXPECT_EQ(FilesIn(dir.path()), 2);
}

} // namespace
