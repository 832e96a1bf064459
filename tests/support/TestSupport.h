#pragma once
// Helpers shared by every test program: a scratch folder that cleans itself up,
// fixtures made by independent tools, and the program folder of this build.

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Runs a program with arguments (no shell); returns its exit status, -1 if it could
// not run. Standard output and error are captured into `output` when given.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

// A program started with arguments (no shell) that goes on while the test watches its
// output (standard output and error through one pipe) and sends it signals. Killed
// and reaped if it still runs when this is destroyed. A program that has not ended
// `limit` after its start is killed with everything it started, and its output says
// so: a hung program fails its test instead of stalling the suite.
class RunningProgram {
public:
    explicit RunningProgram(
        const std::vector<std::string>& argv, std::chrono::seconds limit = defaultLimit);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Reads the output until `text` occurs in it `times` times; false when the program
    // closed its output or ended before.
    bool waitForOutput(const std::string& text, int times = 1);
    void signal(int sig);
    // Reads the rest of the output and waits for the end: the exit status, -1 when the
    // program could not run, did not exit by itself or was killed for overrunning.
    int wait();
    const std::string& output() const { return m_text; }
    bool overran() const { return m_overran; }

    static constexpr std::chrono::seconds defaultLimit { 120 };

private:
    bool readSome();
    bool reaped(int options);
    void killOnOverrun();
    void closeOutput();

    static constexpr int notEnded = -2;
    pid_t m_pid = -1;
    int m_output = -1;
    int m_status = notEnded;
    bool m_overran = false;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_text;
};

// A sine tone made by sox: `seconds` long, `rate` Hz, `channels`, written in the
// format that the file name's extension gives. `extra` are more sox output options
// placed before the file name (for example {"-b", "24"}). Fails the test on error.
void makeTone(const std::filesystem::path& file, double seconds, int rate = 44100, int channels = 2,
    const std::vector<std::string>& extra = {});

// Encodes a 16-bit WAV file with an independent encoder chosen by the extension of
// `out`: flac, lame (mp3), oggenc (ogg), opusenc (opus), or GStreamer (m4a: AAC in
// MP4; wma: WMA 2 in ASF; mkv: a test picture with the sound as Vorbis). `extra`
// goes to the command-line encoders before the file names. Fails the test on error.
void encodeAudio(const std::filesystem::path& wav, const std::filesystem::path& out,
    const std::vector<std::string>& extra = {});

// Runs gst-launch-1.0 with a pipeline whose elements and properties are separated
// by single spaces (no quoting). Fails the test on error.
void runGstLaunch(const std::string& pipeline);

// A three-track album made by sox (44.1 kHz, 16 bits, stereo): tones of 440, 660 and
// 880 Hz whose lengths are not whole CUE frames. Fails the test on error.
void makeAlbumWav(const std::filesystem::path& wav);
// Its CUE sheet, naming `audio`: tracks "One", "Two" (with a pregap) and "Three" start
// at frames 0, 125 and 166, that is at samples 0, 73500 and 97608.
std::string albumSheet(const std::string& audio);

// Length in seconds of a file as sox decodes it, -1 when it does not decode.
double decodedSeconds(const std::filesystem::path& file);

// Writes bytes to a file as they are.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
std::string readFile(const std::filesystem::path& file);

// A fresh home folder for the user: HOME and XDG_CONFIG_HOME point into a scratch
// folder until this is destroyed (documents, music and settings follow them).
class ScratchHome {
public:
    ScratchHome();
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::filesystem::path& path() const { return m_dir.path(); }
    std::filesystem::path operator/(const std::string& name) const { return m_dir / name; }
    std::filesystem::path config() const { return m_dir / ".config"; }

private:
    TempDir m_dir;
    std::string m_home;
    std::string m_config;
    bool m_hadConfig;
};

// A small tmpfs of its own mounted at `where` with mount options such as "size=256k", so
// that a test can fill it or make it read-only. Mounting needs root: without it,
// mounted() is false and the test skips.
class ScratchMount {
public:
    ScratchMount(const std::filesystem::path& where, const std::string& options);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return m_mounted; }
    // Mounts it again read-only, keeping what was written into it.
    bool makeReadOnly();

private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};

// The folder holding the built programs, the catalogue and the skin.
std::filesystem::path programDir();
// The built quaverly-cli.
std::string cliProgram();

} // namespace testsupport
