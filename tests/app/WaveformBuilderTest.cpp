/*
 * Tests TWaveformBuilder, which reads an audio file into a fixed number of peak values, reports
 * each filled run through PeaksAdded(first, count) and reports the end through Finished(ok). Each
 * test calls Start, then spins a local event loop in WaitFinished so the builder's signals reach
 * their slots while the test waits. The fixture makes the test inputs with sox in a temporary
 * folder. It also loads the decoding library before any build begins.
 */
#include "app/WaveformBuilder.h"
#include "CoreApplication.h"
#include "app/QtMainThreadDispatcher.h"

#include "media/FFDecoder.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Runs the event loop until the build ends; false on a time-out.
bool WaitFinished(TWaveformBuilder& ABuilder)
{
    // If the build ended before this call, Finished has already fired and would never quit the
    // loop, so return at once.
    if (ABuilder.IsFinished())
        return true;
    QEventLoop loop;
    QObject::connect(&ABuilder, &TWaveformBuilder::Finished, &loop, &QEventLoop::quit);
    // A 20-second cap makes a build that never ends fail the test instead of hanging it; the
    // result is read back from IsFinished, so a time-out returns false.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return ABuilder.IsFinished();
}

class WaveformBuilderTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        // Loading the decoding library with an empty argument must succeed, or every test stops
        // here.
        ASSERT_TRUE(TFFDecoder().LoadAVLib({}));
    }

    // One second of silence, then one second of a 440 Hz tone at half scale, as FLAC.
    fs::path silenceThenTone()
    {
        const fs::path wav = dir / "st.wav";
        const fs::path flac = dir / "silence then tone.flac";
        // At 44.1 kHz, 16-bit stereo, sox makes one second of a 440 Hz sine at volume 0.5, and
        // "pad 1 0" puts one second of silence before it, for two seconds in all.
        EXPECT_EQ(testsupport::runProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                      wav.string(), "synth", "1", "sine", "440", "vol", "0.5", "pad", "1", "0" }),
            0);
        testsupport::encodeAudio(wav, flac);
        return flac;
    }

    TempDir dir;
    TQtMainThreadDispatcher dispatcher;
};

} // namespace

TEST_F(WaveformBuilderTest, PeaksLieWhereTheToneIs)
{
    TWaveformBuilder builder;
    int delivered = 0;
    int nextFirst = 0;
    // Each run must begin where the last one ended, so runs arrive in order with no gap or
    // overlap; delivered sums their lengths.
    QObject::connect(&builder, &TWaveformBuilder::PeaksAdded, [&](int first, int count) {
        EXPECT_EQ(first, nextFirst);
        nextFirst = first + count;
        delivered += count;
    });
    bool ok = false;
    QObject::connect(&builder, &TWaveformBuilder::Finished, [&](bool AOk) { ok = AOk; });
    // With 100 peaks over the two-second file, each peak covers 20 ms.
    builder.Start(QString::fromStdString(silenceThenTone().string()), 100);
    ASSERT_TRUE(WaitFinished(builder));
    ASSERT_TRUE(ok) << builder.LastErrMsg().toStdString();
    EXPECT_EQ(delivered, 100);
    EXPECT_EQ(builder.FilledCount(), 100);
    const std::vector<float>& peaks = builder.Peaks();
    ASSERT_EQ(peaks.size(), 100U);
    // Bucket b covers 20 ms from b × 20 ms; the tone starts at 1 s.
    for (int b = 0; b < 49; ++b)
        EXPECT_LT(peaks[b], 0.01F) << "bucket " << b;
    // Buckets 49 and 50 lie on either side of the one-second onset and are left unchecked, so a
    // slight shift in where the tone starts cannot fail the test.
    for (int b = 51; b < 100; ++b)
        EXPECT_NEAR(peaks[b], 0.5F, 0.02F) << "bucket " << b;
}

TEST_F(WaveformBuilderTest, AFileThatIsNotMediaEndsWithItsError)
{
    const fs::path junk = dir / "junk.mp3";
    // An .mp3 name over plain text, so only the contents make the file unreadable.
    testsupport::writeFile(junk, "this is no sound");
    TWaveformBuilder builder;
    builder.Start(QString::fromStdString(junk.string()));
    ASSERT_TRUE(WaitFinished(builder));
    EXPECT_FALSE(builder.LastErrMsg().isEmpty());
    // No peak is filled; the test checks for an error text, not the value passed to Finished.
    EXPECT_EQ(builder.FilledCount(), 0);
}

TEST_F(WaveformBuilderTest, ARestartDropsTheEarlierBuild)
{
    const fs::path tone = silenceThenTone();
    const fs::path quiet = dir / "quiet.wav";
    // With the null input, "trim 0 1" makes one second of silence, mono at 8 kHz.
    ASSERT_EQ(testsupport::runProgram(
                  { "sox", "-n", "-r", "8000", "-c", "1", quiet.string(), "trim", "0", "1" }),
        0);
    TWaveformBuilder builder;
    builder.Start(QString::fromStdString(tone.string()), 50);
    // The second Start comes before any wait, while the first build may still be running.
    builder.Start(QString::fromStdString(quiet.string()), 10);
    ASSERT_TRUE(WaitFinished(builder));
    ASSERT_EQ(builder.Peaks().size(), 10U);
    // The quiet file's peaks are all zero, so any value carried over from the tone build would
    // show here.
    EXPECT_EQ(*std::max_element(builder.Peaks().begin(), builder.Peaks().end()), 0.0F);
    // Nothing of the first build arrives late.
    QCoreApplication::processEvents();
    EXPECT_EQ(builder.Peaks().size(), 10U);
    EXPECT_EQ(builder.FilledCount(), 10);
}
