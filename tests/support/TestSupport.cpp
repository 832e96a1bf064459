/*
 * Implements the shared test helpers: self-removing scratch folders, child programs with captured
 * output and a time limit, fixtures made by sox, encoders and gst-launch, and scoped changes to
 * the environment and mounts. RunningProgram forks and execs with standard output and error on one
 * pipe. readSome drives reading, non-blocking reaping and the overrun check, and wait drains the
 * output before reaping. runProgram, makeTone, makeAlbumWav, encodeAudio, runGstLaunch and
 * decodedSeconds all run their tools through it.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <regex>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir()
{
    // mkdtemp replaces the XXXXXX suffix in place, which is why it writes into the string's own
    // buffer.
    std::string pattern = (fs::temp_directory_path() / "quaverly-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Restoring owner permissions on the root and every subfolder lets folders a test made
    // unreadable or unwritable be emptied; the error_code overloads keep the destructor from
    // throwing.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(m_path, ec))
        if (e.is_directory(ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

RunningProgram::RunningProgram(const std::vector<std::string>& argv, std::chrono::seconds limit)
    : m_deadline(std::chrono::steady_clock::now() + limit)
{
    int pipefd[2];
    // On pipe failure m_pid stays -1, so wait returns -1.
    if (pipe(pipefd) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        setpgid(0, 0); // its own group, so that an overrun kills what it started too
        // Both streams share one pipe, so the text keeps the order in which the child wrote it.
        dup2(pipefd[1], STDOUT_FILENO);
        dup2(pipefd[1], STDERR_FILENO);
        close(pipefd[0]);
        close(pipefd[1]);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execvp searches PATH; if it returns, the child exits with 127, the status shells use for
        // a command that cannot be run.
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent drops its write end so that a read sees end of file once the child and its
    // descendants close theirs.
    close(pipefd[1]);
    // When fork fails the read end is closed too and m_output stays -1.
    if (m_pid < 0)
        close(pipefd[0]);
    else
        m_output = pipefd[0];
}

RunningProgram::~RunningProgram()
{
    // Only a child that has not been reaped is killed; wait then drains the pipe and reaps it.
    if (m_pid > 0 && m_status == notEnded)
        kill(m_pid, SIGKILL);
    wait();
}

bool RunningProgram::reaped(int options)
{
    // With no child, or a child already reaped, this reports whether a child existed, without
    // calling waitpid.
    if (m_pid <= 0 || m_status != notEnded)
        return m_pid > 0;
    int status = 0;
    if (waitpid(m_pid, &status, options) != m_pid)
        return false;
    // A death by signal, or any other end that is not an exit, is stored as -1.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

void RunningProgram::killOnOverrun()
{
    if (m_status != notEnded || std::chrono::steady_clock::now() < m_deadline)
        return;
    // The negative pid signals the group made by setpgid in the child; the second kill covers a
    // child that had not yet joined its own group. The blocking reap follows, and -1 replaces
    // whatever status it recorded.
    kill(-m_pid, SIGKILL);
    kill(m_pid, SIGKILL);
    reaped(0);
    m_status = -1;
    m_overran = true;
    m_text += "\n[killed: the program had not ended within its time limit]\n";
}

void RunningProgram::closeOutput()
{
    close(m_output);
    m_output = -1;
}

// Waits for output in short slices, so that the program's end is seen even when
// something it started still holds the pipe open, and an overrun is caught.
bool RunningProgram::readSome()
{
    while (m_output >= 0) {
        const bool ended = m_status != notEnded;
        pollfd ready { m_output, POLLIN, 0 };
        // Waits up to 100 ms while the child runs, but not at all once it has ended, so leftover
        // buffered output is still read without stalling.
        if (poll(&ready, 1, ended ? 0 : 100) > 0) {
            std::array<char, 4096> buf {};
            const ssize_t n = read(m_output, buf.data(), buf.size());
            if (n > 0) {
                m_text.append(buf.data(), static_cast<size_t>(n));
                return true;
            }
            // A read of zero (end of file) or an error closes the pipe, ending the loop.
            closeOutput();
        } else if (ended) {
            // The child has ended and nothing is pending, so the pipe is closed even if a
            // descendant still holds it open.
            closeOutput();
        } else if (!reaped(WNOHANG)) {
            killOnOverrun();
        }
    }
    return false;
}

bool RunningProgram::waitForOutput(const std::string& text, int times)
{
    auto count = [&] {
        int found = 0;
        // Overlapping matches count: "aa" occurs twice in "aaa".
        for (size_t at = m_text.find(text); at != std::string::npos; at = m_text.find(text, at + 1))
            ++found;
        return found;
    };
    while (count() < times)
        if (!readSome())
            return false;
    return true;
}

void RunningProgram::signal(int sig)
{
    if (m_pid > 0 && m_status == notEnded)
        kill(m_pid, sig);
}

int RunningProgram::wait()
{
    // Drains the output first, then polls every 10 ms for the end, still enforcing the deadline.
    while (readSome()) { }
    while (m_pid > 0 && !reaped(WNOHANG)) {
        killOnOverrun();
        usleep(10000);
    }
    return m_pid > 0 ? m_status : -1;
}

int runProgram(const std::vector<std::string>& argv, std::string* output)
{
    RunningProgram program(argv);
    const int status = program.wait();
    if (output)
        *output = program.output();
    return status;
}

void makeTone(const fs::path& file, double seconds, int rate, int channels,
    const std::vector<std::string>& extra)
{
    std::vector<std::string> argv { "sox", "-n", "-r", std::to_string(rate), "-c",
        std::to_string(channels) };
    // The extra options go before the file name, where sox treats them as output options.
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(),
        { file.string(), "synth", std::to_string(seconds), "sine", "440", "vol", "0.5" });
    std::string out;
    ASSERT_EQ(runProgram(argv, &out), 0) << out;
}

void makeAlbumWav(const fs::path& wav)
{
    const TempDir parts;
    std::vector<std::string> join { "sox" };
    for (auto [pitch, seconds] :
        { std::pair { "440", "1.2345" }, { "660", "0.987" }, { "880", "1.1111" } }) {
        const std::string part = (parts / (std::string(pitch) + ".wav")).string();
        std::string out;
        ASSERT_EQ(runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", part, "synth",
                                 seconds, "sine", pitch, "vol", "0.5" },
                      &out),
            0)
            << out;
        join.push_back(part);
    }
    join.push_back(wav.string());
    std::string out;
    ASSERT_EQ(runProgram(join, &out), 0) << out;
}

std::string albumSheet(const std::string& audio)
{
    return "REM GENRE \"Test Tones\"\n"
           "REM DATE 2001\n"
           "REM DISCNUMBER 1\n"
           "PERFORMER \"The Oscillators\"\n"
           "TITLE \"Sine Album\"\n"
           "FILE \""
        + audio
        + "\" WAVE\n"
          "  TRACK 01 AUDIO\n"
          "    TITLE \"One\"\n"
          "    INDEX 01 00:00:00\n"
          "  TRACK 02 AUDIO\n"
          "    TITLE \"Two\"\n"
          "    PERFORMER \"A Guest\"\n"
          "    INDEX 00 00:01:17\n"
          "    INDEX 01 00:01:50\n"
          "  TRACK 03 AUDIO\n"
          "    TITLE \"Three\"\n"
          "    SONGWRITER \"The Writer\"\n"
          "    INDEX 01 00:02:16\n";
}

void runGstLaunch(const std::string& pipeline)
{
    std::vector<std::string> argv { "gst-launch-1.0", "-q" };
    // Splits on single spaces, so two spaces in a row produce an empty argument; for the last
    // piece find returns npos and min clamps it to the size.
    for (size_t start = 0; start < pipeline.size();) {
        size_t end = std::min(pipeline.find(' ', start), pipeline.size());
        argv.push_back(pipeline.substr(start, end - start));
        start = end + 1;
    }
    // GStreamer's pipelines now and then never reach their end on a loaded machine; a
    // pipeline that overruns is run once more before the test is failed.
    std::string out;
    // Output from both attempts is kept; an attempt that ends within its limit decides the result
    // at once, by its exit status.
    for (int attempt = 0; attempt < 2; ++attempt) {
        RunningProgram program(argv, std::chrono::seconds(60));
        const int status = program.wait();
        out += program.output();
        if (!program.overran()) {
            ASSERT_EQ(status, 0) << pipeline << "\n" << out;
            return;
        }
    }
    // Reached only when both attempts overran.
    FAIL() << pipeline << "\n" << out;
}

void encodeAudio(const fs::path& wav, const fs::path& out, const std::vector<std::string>& extra)
{
    const std::string ext = out.extension().string();
    const std::string source = "filesrc location=" + wav.string() + " ! wavparse ! audioconvert ! ";
    const std::string sink = " ! filesink location=" + out.string();
    std::vector<std::string> argv;
    // Command-line encoders take their arguments below; the GStreamer formats return directly from
    // their branch.
    if (ext == ".flac")
        argv = { "flac", "-s", "-f" };
    else if (ext == ".mp3")
        argv = { "lame", "--quiet" };
    else if (ext == ".ogg")
        argv = { "oggenc", "-Q" };
    else if (ext == ".opus")
        argv = { "opusenc", "--quiet" };
    else if (ext == ".m4a")
        return runGstLaunch(source + "avenc_aac ! mp4mux" + sink);
    else if (ext == ".wma")
        return runGstLaunch(source + "avenc_wmav2 ! avmux_asf" + sink);
    else if (ext == ".mkv")
        return runGstLaunch("matroskamux name=m" + sink
            + " videotestsrc num-buffers=25 ! "
              "video/x-raw,width=64,height=48,framerate=10/1 ! jpegenc ! queue ! m. "
            + source + "vorbisenc ! queue ! m.");
    ASSERT_FALSE(argv.empty()) << "no encoder for " << out;
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(wav.string());
    // flac and oggenc name their output with -o; lame and opusenc take input and output in that
    // order.
    if (ext == ".flac" || ext == ".ogg")
        argv.push_back("-o");
    argv.push_back(out.string());
    std::string text;
    ASSERT_EQ(runProgram(argv, &text), 0) << text;
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    // The temporary stream writes and closes by the end of this statement; write errors are not
    // reported.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

ScratchHome::ScratchHome()
{
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    m_home = home ? home : "";
    // Whether XDG_CONFIG_HOME was set is remembered so the destructor can unset it rather than
    // leave it empty.
    m_hadConfig = config != nullptr;
    m_config = config ? config : "";
    setenv("HOME", m_dir.path().c_str(), 1);
    // The .config folder is only named here, not created.
    setenv("XDG_CONFIG_HOME", (m_dir.path() / ".config").string().c_str(), 1);
}

ScratchHome::~ScratchHome()
{
    setenv("HOME", m_home.c_str(), 1);
    if (m_hadConfig)
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

ScratchMount::ScratchMount(const fs::path& where, const std::string& options)
    : m_where(where)
{
    fs::create_directory(where);
    // Mounting is tried only as root; otherwise m_mounted stays false and tests can skip.
    m_mounted
        = geteuid() == 0 && mount("quaverly-test", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

ScratchMount::~ScratchMount()
{
    if (m_mounted)
        umount(m_where.c_str());
}

bool ScratchMount::makeReadOnly()
{
    // MS_REMOUNT changes the flags of the existing tmpfs, so its contents stay.
    return m_mounted
        && mount("quaverly-test", m_where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

fs::path programDir()
{
    // The environment variable overrides the build's compiled-in default.
    if (const char* dir = std::getenv("QUAVERLY_PROGRAM_DIR"))
        return dir;
    return QUAVERLY_PROGRAM_DIR_DEFAULT;
}

std::string cliProgram()
{
    return (programDir() / "quaverly-cli").string();
}

double decodedSeconds(const fs::path& file)
{
    std::string out;
    // runProgram merges both output streams, so the statistics report is found in out whichever
    // stream sox writes it to.
    if (runProgram({ "sox", file.string(), "-n", "stat" }, &out) != 0)
        return -1;
    std::smatch m;
    // For a line such as "Length (seconds):      2.500000" this returns 2.5.
    if (!std::regex_search(out, m, std::regex(R"(Length \(seconds\):\s+([0-9.]+))")))
        return -1;
    return std::stod(m[1]);
}

} // namespace testsupport
