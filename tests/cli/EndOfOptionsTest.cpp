/*
 * Checks that every command of the command-line program, and the program itself before its
 * command, takes "--" so that a later word starting with a dash is read as a file name. It makes
 * one FLAC file whose name starts with a dash in a temporary directory and runs each command from
 * inside that directory. It then checks the decoded length of the files that the job, batch and
 * convert commands wrote.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::runProgram;
using testsupport::TempDir;

namespace {

// "--" ends the options of every command: a file whose name begins with a dash is
// taken as a file after it.
TEST(EndOfOptionsTest, EveryCommandTakesFilesThatBeginWithADash)
{
    TempDir dir;
    testsupport::makeTone(dir / "tone.wav", 0.3, 44100, 2, { "-b", "16" });
    testsupport::encodeAudio(dir / "tone.wav", dir / "-dash-leading.flac");
    // Relative names, so that the dash leads the word.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const std::string cli = testsupport::cliProgram();
    // convert runs with HOME set to the temporary directory, through env.
    const std::string home = "HOME=" + dir.path().string();
    const std::vector<std::vector<std::string>> commands = {
        { cli, "probe", "--", "-dash-leading.flac" },
        { cli, "tags", "--title", "Dashed", "--", "-dash-leading.flac" },
        { cli, "job", "-i", "-dash-leading.flac", "-o", "job.flac", "--" },
        { cli, "batch", "-O", "-c:a libvorbis", "--ext", "ogg", "--outdir", "batch", "--",
            "-dash-leading.flac" },
        { "env", home, cli, "convert", "--profile", "wav", "--outdir", "convert", "--",
            "-dash-leading.flac" },
        { "env", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir / "played.raw").string(),
            "SDL_DISKAUDIODELAY=0", cli, "play", "--", "-dash-leading.flac" },
        { cli, "--", "probe", "-dash-leading.flac" },
    };
    for (const std::vector<std::string>& argv : commands) {
        std::string out;
        // On failure the message shows one word of argv, picked by whether the command starts with
        // env, followed by the captured output.
        EXPECT_EQ(runProgram(argv, &out), 0) << argv[argv[0] == "env" ? 3 : 1] << ": " << out;
    }
    fs::current_path(before);
    // 0.29 is just under the 0.3-second tone, so each output must hold nearly all of the source
    // audio.
    EXPECT_GT(testsupport::decodedSeconds(dir / "job.flac"), 0.29);
    EXPECT_GT(testsupport::decodedSeconds(dir / "batch" / "-dash-leading.ogg"), 0.29);
    EXPECT_GT(testsupport::decodedSeconds(dir / "convert" / "-dash-leading.wav"), 0.29);
}

} // namespace
