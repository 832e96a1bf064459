// Opening, stopping and switching: failures, inputs that stall, many requests at once.

#include "PlayerKit.h"

#include "media/FFLoader.h"
#include "media/UiThreadStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL2/SDL_thread.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>

using namespace playerkit;
using testing::HasSubstr;
using testsupport::TempDir;

namespace {

// The libraries are checked in order: Open first reports the media libraries missing, then SDL. An
// SDL name is held by only one player at a time.
TEST(PlayerControlTest, OpenNeedsTheMediaLibrariesAndSDL)
{
    TempDir dir;
    TFFPlayer player;
    // Unloading first puts the player where neither Open nor opt_default can work.
    player.UnloadAVLib();
    EXPECT_FALSE(player.Open("any.wav"));
    EXPECT_EQ(player.LastErrMsg(), "libav not loaded.");
    EXPECT_FALSE(player.opt_default("ab", "128k"));

    ASSERT_TRUE(player.LoadAVLib({}, false));
    EXPECT_FALSE(player.Open("any.wav"));
    EXPECT_EQ(player.LastErrMsg(), "sdl not loaded.");
    EXPECT_EQ(player.PlayState(), psStop);

    // One name, one holder: the preview's and the trim window's players use two.
    const std::string preview = TSDLLoader::NumberedName(0);
    const std::string trim = TSDLLoader::NumberedName(1);
    ASSERT_TRUE(player.LoadSDLLib(dir.path().string(), preview));
    EXPECT_TRUE(player.LoadSDLLib(dir.path().string(), preview)) << "holding it already";
    TFFPlayer other;
    // A second player asking for a name that is already held is refused, and the message carries
    // the full path.
    EXPECT_FALSE(other.LoadSDLLib(dir.path().string(), preview));
    EXPECT_EQ(other.LastErrMsg(), (dir / preview).string() + " alreay loaded in another instance.");
    EXPECT_TRUE(other.LoadSDLLib(dir.path().string(), trim));
    player.UnloadSDLLib();
    EXPECT_FALSE(player.SDLLibLoaded());
    // Once UnloadSDLLib runs, the name is free for another player.
    EXPECT_TRUE(other.LoadSDLLib(dir.path().string(), preview)) << "released names can be taken";
}

TEST(PlayerControlTest, FilesThatCannotPlayGiveTheirReason)
{
    TempDir dir;
    testsupport::writeFile(dir / "notes.mp3", "These are not the sounds you are looking for.\n");
    testsupport::writeFile(dir / "empty.wav", "");
    const auto picture = dir / "picture.mkv";
    testsupport::runGstLaunch(
        "videotestsrc num-buffers=5 ! jpegenc ! matroskamux ! filesink location="
        + picture.string());
    struct Case {
        std::string file;
        std::string message;
    };
    const std::vector<Case> cases {
        { (dir / "missing.wav").string(),
            (dir / "missing.wav").string() + ": No such file or directory" },
        { (dir / "notes.mp3").string(), (dir / "notes.mp3").string() + ": " },
        { (dir / "empty.wav").string(), (dir / "empty.wav").string() + ": " },
        { picture.string(), picture.string() + ": could not open codecs, no stream to play." },
    };
    // One player tries every failing file in turn, and each failure must leave it stopped and
    // paused.
    CapturingPlayer p(dir, "failures");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each message begins with the file path; for the unreadable files, only the path and a
        // colon are checked.
        EXPECT_FALSE(p.player.Open(c.file));
        EXPECT_THAT(p.player.LastErrMsg(), HasSubstr(c.message));
        EXPECT_EQ(p.player.PlayState(), psStop);
        EXPECT_TRUE(p.player.Paused());
    }
}

// A FIFO whose writer stays but stops writing after a WAV header and `seconds` of
// sound: reads from it block.
class StalledFifo {
public:
    // Writes a ten-second tone and creates the FIFO. Opening it read-write keeps a writer
    // attached, so readers block rather than meeting end of file.
    StalledFifo(const TempDir& dir, double seconds)
        : path(dir / "stalled.wav")
    {
        const auto wav = dir / "head.wav";
        testsupport::makeTone(wav, 10, Rate, Channels, { "-b", "16" });
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        m_writer = ::open(path.c_str(), O_RDWR);
        const std::string bytes = testsupport::readFile(wav);
        // 44 header bytes plus four bytes per 16-bit stereo frame. For 6 s this is 44 + 264600 * 4
        // = 1058444 bytes.
        const size_t count = 44 + static_cast<size_t>(seconds * Rate) * 4;
        // The write runs on its own thread because it blocks once the FIFO's buffer is full, until
        // the player reads.
        m_feeder = std::thread([this, bytes, count] {
            EXPECT_EQ(::write(m_writer, bytes.data(), count), static_cast<ssize_t>(count));
        });
    }
    ~StalledFifo()
    {
        // Joins the feeder before closing the descriptor it writes to.
        m_feeder.join();
        ::close(m_writer);
    }
    const std::filesystem::path path;

private:
    int m_writer;
    std::thread m_feeder;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(PlayerControlTest, AnUnavailableAudioDriverIsNamed)
{
    TempDir dir;
    // SDL takes its driver from this variable when the player loads it. The test sets disk again
    // at the end, since the other tests capture through that driver.
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    TFFPlayer player;
    ASSERT_TRUE(player.LoadAVLib({}, false));
    EXPECT_FALSE(player.LoadSDLLib(dir.path().string(), "SDL_9"));
    EXPECT_THAT(player.LastErrMsg(), HasSubstr("The audio driver nosuchdriver could not start: "));
    setenv("SDL_AUDIODRIVER", "disk", 1);
}

// The stream is fine but the sound device will not open: the message says both.
TEST(PlayerControlTest, ADeviceThatWillNotOpenGivesItsOwnReason)
{
    TempDir dir;
    const auto file = dir / "tone.wav";
    testsupport::makeTone(file, 1);
    CapturingPlayer p(dir, "nodevice");
    // The disk driver writes into the file the device is named after.
    p.player.SetAudioDevice((dir / "no such folder" / "out.pcm").string());
    // Open fails although the file is fine. The message joins the codec failure with SDL's own
    // reason on a second line.
    EXPECT_FALSE(p.player.Open(file.string()));
    const std::string message = p.player.LastErrMsg();
    EXPECT_THAT(message,
        testing::StartsWith(file.string()
            + ": could not open codecs, no stream to play.\nSDL_OpenAudio() failed: "));
    EXPECT_EQ(p.player.PlayState(), psStop);
}

TEST(PlayerControlTest, StopReturnsWhileTheReadBlocks)
{
    TempDir dir;
    StalledFifo fifo(dir, 6); // probing takes five seconds of it
    CapturingPlayer p(dir, "stalled");
    EventLog log(p.player);
    ASSERT_TRUE(p.player.Open(fifo.path.string())) << p.player.LastErrMsg();
    // Once all six seconds have played, the read can only be waiting for more data.
    ASSERT_TRUE(log.waitForPosition(5900000));
    const auto start = std::chrono::steady_clock::now();
    p.player.Stop(true);
    // Stop must return within 2.1 s even though the reading thread sits in a blocked read.
    EXPECT_LT(secondsSince(start), 2.1) << "within twenty-one passes of 100 ms";
    EXPECT_EQ(p.player.PlayState(), psStop);
    EXPECT_TRUE(log.waitFor(psStop));
}

TEST(PlayerControlTest, StopCancelsAnOpenThatStalls)
{
    TempDir dir;
    StalledFifo fifo(dir, 0); // a header, then nothing: probing waits
    CapturingPlayer p(dir, "stalledopen");
    // Stop(false) from another thread after 300 ms must make the stalled Open give up and return
    // false well within five seconds.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        p.player.Stop(false);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.player.Open(fifo.path.string()));
    EXPECT_LT(secondsSince(start), 5);
    EXPECT_THAT(p.player.LastErrMsg(), HasSubstr(fifo.path.string()));
    EXPECT_EQ(p.player.PlayState(), psStop);
    stopper.join();
}

TEST(PlayerControlTest, ReadTimeoutEndsEveryStalledRead)
{
    TempDir dir;
    StalledFifo fifo(dir, 0);
    CapturingPlayer p(dir, "timeout");
    // With a 300 ms read timeout, Open may succeed or fail. The test bounds only the total time
    // and requires the player to end up stopped.
    p.player.SetReadTimeout(300);
    const auto start = std::chrono::steady_clock::now();
    // Probing gives up on the silent input; whether there is then anything to play
    // depends on what the header promised, but nothing waits for long.
    if (p.player.Open(fifo.path.string()))
        p.player.Stop(true);
    EXPECT_LT(secondsSince(start), 5);
    EXPECT_EQ(p.player.PlayState(), psStop);
}

TEST(PlayerControlTest, AudioStreamSwitchesAndRefusals)
{
    TempDir dir;
    const auto file = dir / "twoaudio.mkv";
    // A Matroska file with a picture stream and two audio streams, Vorbis and FLAC. The checks
    // below expect the audio streams at indexes 1 and 2.
    testsupport::runGstLaunch("matroskamux name=m ! filesink location=" + file.string()
        + " videotestsrc num-buffers=40 ! video/x-raw,width=64,height=48,framerate=10/1 ! jpegenc "
          "! m."
          " audiotestsrc num-buffers=200 ! audioconvert ! audio/x-raw,channels=2 ! vorbisenc ! m."
          " audiotestsrc num-buffers=200 freq=880 ! audioconvert ! flacenc ! m.");
    CapturingPlayer p(dir, "switch");
    EventLog log(p.player);
    // While idle, the request is dropped and AudioStreamIndex stays -1.
    p.player.SetAudioStreamIndex(2);
    EXPECT_EQ(p.player.AudioStreamIndex(), -1) << "idle: nothing to switch";
    ASSERT_TRUE(p.player.Open(file.string(), 0, true)) << p.player.LastErrMsg();
    const int first = p.player.AudioStreamIndex();
    EXPECT_EQ(first, 1);
    struct Refusal {
        int index;
        const char* message;
    };
    // A negative index, one past the last stream, and the picture stream at 0 are each refused
    // with a message, and the current stream stays unchanged.
    for (const Refusal r : { Refusal { -1, "the stream index is not valid." },
             Refusal { 3, "the stream index is not valid." },
             Refusal { 0, "the stream type is not matched." } }) {
        p.player.SetAudioStreamIndex(r.index);
        EXPECT_EQ(p.player.LastErrMsg(), r.message);
        EXPECT_EQ(p.player.AudioStreamIndex(), first);
    }
    p.player.SetAudioStreamIndex(2);
    EXPECT_EQ(p.player.AudioStreamIndex(), 2);
    p.player.Resume();
    EXPECT_TRUE(log.waitFor(psEnd));
    p.player.Stop(true);
    EXPECT_FALSE(audibleFrames(p.captured()).empty());
}

TEST(PlayerControlTest, NoEventIsDeliveredDuringDestruction)
{
    TempDir dir;
    const auto wav = dir / "tone.wav";
    testsupport::makeTone(wav, 5);
    UiThreadStandIn ui; // events wait for this thread, which serves them only while it waits
    std::atomic<bool> destroying = false;
    std::atomic<int> late = 0;
    std::atomic<int> delivered = 0;
    auto p = std::make_unique<CapturingPlayer>(dir, "destroyed");
    p->player.SetTriggerEventInMainThread(true);
    p->player.SetOnPosition([&](TCustomPlayer*, int64_t) {
        ++delivered;
        late += destroying ? 1 : 0;
    });
    p->player.SetOnState([&](TCustomPlayer*, TPlayState) {
        ++delivered;
        late += destroying ? 1 : 0;
    });
    ASSERT_TRUE(p->player.Open(wav.string()));
    // Serves hand-overs until more than two events have arrived, so delivery is known to work
    // before destruction.
    ASSERT_TRUE(eventually([&] {
        ServeMainThreadCalls();
        return delivered > 2;
    }));
    // After 100 ms with nobody serving, a hand-over is waiting. Destroying the player must not
    // deliver it, so late stays 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a hand-over now waits
    destroying = true;
    p.reset();
    EXPECT_EQ(late, 0);
}

// One random request of a listener clicking about.
void randomRequest(TFFPlayer& player, std::mt19937& random)
{
    // Picks one of seven actions: a seek to a time below 3.5 s, a seek given as a double from -1.0
    // to 0.999, pause, resume, toggle, flush, or a wait of up to 4 ms.
    switch (random() % 7) {
    case 0:
        player.Seek(int64_t(random() % 3500000), 0, random() % 2 == 0);
        break;
    case 1:
        player.Seek((static_cast<double>(random() % 2000) - 1000) / 1000.0, 0, false);
        break;
    case 2:
        player.Pause();
        break;
    case 3:
        player.Resume();
        break;
    case 4:
        player.TogglePause();
        break;
    case 5:
        player.FlushQueue();
        break;
    default:
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5));
    }
}

// Ten playbacks of thirty requests each, on two players at once, each on its own
// device; afterwards each still plays its own file whole.
TEST(PlayerControlTest, ManyRequestsInARowOnTwoPlayersNeitherCrashNorHang)
{
    TempDir dir;
    const auto tone = dir / "tone.wav";
    testsupport::makeTone(tone, 3, Rate, Channels, { "-b", "16" });
    const auto noise = dir / "noise.wav";
    ASSERT_EQ(testsupport::runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                  noise.string(), "synth", "3", "pinknoise", "vol", "0.3" }),
        0);
    // Runs on the test thread and on a second thread at once, each with its own player, capture
    // name and fixed seed. Each player therefore gets the same requests in the same order on every
    // run.
    auto hammer
        = [&dir](const std::filesystem::path& file, const std::string& name, unsigned seed) {
              // SDL keeps per-thread data for threads it did not start until told to free it.
              struct TSdlThreadData {
                  ~TSdlThreadData() { SDL_TLSCleanup(); }
              } sdlThreadData;
              CapturingPlayer p(dir, name);
              EventLog log(p.player);
              std::mt19937 random(seed);
              for (int round = 0; round < 10; ++round) {
                  // Odd rounds open paused; rounds 0, 3, 6 and 9 stop with false, the rest with
                  // true.
                  ASSERT_TRUE(p.player.Open(file.string(), 0, round % 2 == 1))
                      << name << ": " << p.player.LastErrMsg();
                  for (int i = 0; i < 30; ++i)
                      randomRequest(p.player, random);
                  p.player.Stop(round % 3 != 0);
              }
              p.player.Stop(true);
              EXPECT_EQ(p.player.PlayState(), psStop) << name;
              // Ten rounds each end in a stop, so at least ten psStop events must be in the log.
              EXPECT_TRUE(log.waitFor(psStop, 10)) << name;

              const int ends = log.count(psEnd); // a seek near the end may have reached it before
              ASSERT_TRUE(p.player.Open(file.string())) << name << ": " << p.player.LastErrMsg();
              // One more psEnd than counted shows the final playback reached its end.
              EXPECT_TRUE(log.waitFor(psEnd, ends + 1)) << name;
              p.player.Stop(true);
              // The final playback must still match the sox decode of its file.
              EXPECT_EQ(audibleFrames(p.captured()), audibleFrames(decodeWithSox(file))) << name;
          };
    std::thread second(hammer, noise, "hammer2", 16);
    hammer(tone, "hammer1", 15);
    second.join();
}

} // namespace
