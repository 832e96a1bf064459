/*
 * Converts a two-second 44.1 kHz stereo tone with each profile returned by ReadShippedProfiles,
 * through a TFFmpeg job built from that profile's output options. It then checks that the output
 * decodes to about two seconds at the profile's sample rate and channel count. Profiles are string
 * maps read by keys such as formatext, samplerate and channel.
 */
#include "MediaCheck.h"
#include "ShippedProfiles.h"
#include "engine/FFmpeg.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(CatalogueTest, EveryShippedProfileConvertsAWav)
{
    testsupport::TempDir dir;
    auto in = dir / "in.wav";
    testsupport::makeTone(in, 2.0, 44100, 2, { "-b", "16" });
    auto profiles = ReadShippedProfiles();
    ASSERT_FALSE(profiles.empty());
    for (auto& p : profiles) {
        // Profiles sharing an extension overwrite the same output, which is checked before the
        // next round.
        auto out = dir / ("out" + p["formatext"]);
        std::string options = ProfileOutputOptions(p);
        TFFmpeg job;
        ASSERT_GE(
            job.AddInput(in.string(), { in.string(), " -ss_microsecond 0", "", 0, nullptr }), 0)
            << job.FLastErrMsg;
        ASSERT_GE(job.SetOutput(out.string(), MakeOutputOptions(out.string(), options, "")), 0)
            << p["profilename"] << ": " << job.FLastErrMsg;
        // Finished is checked right after this call, so StartConvert must have run the conversion
        // to its end.
        job.StartConvert();
        ASSERT_TRUE(job.Finished()) << p["profilename"] << ": " << job.FatalMessage();
        TDecodedAudio a = DecodeAudio(out);
        EXPECT_NEAR(a.seconds(), 2.0, 0.1) << p["profilename"];
        EXPECT_EQ(a.sampleRate, std::stoi(p["samplerate"])) << p["profilename"];
        EXPECT_EQ(a.channels, std::stoi(p["channel"])) << p["profilename"];
    }
}

} // namespace
