/*
 * Checks ApplyVolume on frames built by MakeFrame, where 256 leaves samples unchanged, 128 halves
 * them and 512 doubles them. Signed 16-bit samples are checked against exact rounding and clipping
 * in both packed and planar layout. Other sample formats are checked by single values, and an
 * unsupported format must be refused with false.
 */
#include "engine/Volume.h"
#include "engine/LibAVHandles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Makes a frame with the default layout for the channel count and lets libavutil allocate its
// sample buffers.
TFramePtr MakeFrame(AVSampleFormat AFormat, int AChannels, int ASamples)
{
    TFramePtr f(av_frame_alloc());
    f->format = AFormat;
    av_channel_layout_default(&f->ch_layout, AChannels);
    f->nb_samples = ASamples;
    av_frame_get_buffer(f.get(), 0);
    return f;
}

struct TVolumeCase {
    int volume;
    int16_t in;
    int16_t out;
};

TEST(VolumeTest, SignedSixteenBitFollowsTheRoundingAndClippingRule)
{
    // Halving 32767 gives 16384, so 16383.5 rounds up; 512 pushes ±20000 to ±40000, which clips to
    // the int16 limits.
    const TVolumeCase cases[] = { { 128, 1000, 500 }, { 128, -1000, -500 }, { 128, 32767, 16384 },
        { 128, -32768, -16384 }, { 512, 20000, 32767 }, { 512, -20000, -32768 },
        { 256, 12345, 12345 }, { 256, -32768, -32768 } };
    for (const auto& c : cases) {
        // Packed and planar data take the same rule on every plane.
        for (AVSampleFormat fmt : { AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P }) {
            TFramePtr f = MakeFrame(fmt, 2, 4);
            // Planar S16 has one plane per channel with 4 samples each; packed S16 has one plane
            // of 8 interleaved values.
            int planes = fmt == AV_SAMPLE_FMT_S16P ? 2 : 1;
            int perPlane = fmt == AV_SAMPLE_FMT_S16P ? 4 : 8;
            for (int p = 0; p < planes; ++p)
                for (int i = 0; i < perPlane; ++i)
                    reinterpret_cast<int16_t*>(f->extended_data[p])[i] = c.in;
            ASSERT_TRUE(ApplyVolume(f.get(), c.volume));
            for (int p = 0; p < planes; ++p)
                for (int i = 0; i < perPlane; ++i)
                    EXPECT_EQ(reinterpret_cast<int16_t*>(f->extended_data[p])[i], c.out)
                        << "volume " << c.volume << " on " << c.in << " plane " << p;
        }
    }
}

TEST(VolumeTest, OtherFormatsScaleAndUnknownOnesAreRefused)
{
    TFramePtr u8 = MakeFrame(AV_SAMPLE_FMT_U8, 1, 2);
    // Unsigned 8-bit scales around 128: 228 becomes 128 + 50 = 178, and 0 becomes 128 − 64 = 64.
    u8->data[0][0] = 228; // +100 around the midpoint 128
    u8->data[0][1] = 0;
    ASSERT_TRUE(ApplyVolume(u8.get(), 128));
    EXPECT_EQ(u8->data[0][0], 178);
    EXPECT_EQ(u8->data[0][1], 64);

    TFramePtr s32 = MakeFrame(AV_SAMPLE_FMT_S32, 1, 1);
    reinterpret_cast<int32_t*>(s32->data[0])[0] = 2000000000;
    ASSERT_TRUE(ApplyVolume(s32.get(), 512));
    // 2000000000 × 2 overflows int32, so the result must clip to INT32_MAX.
    EXPECT_EQ(reinterpret_cast<int32_t*>(s32->data[0])[0], INT32_MAX);

    TFramePtr flt = MakeFrame(AV_SAMPLE_FMT_FLTP, 2, 1);
    // Only the second plane is set, so planar float must be scaled beyond the first plane.
    reinterpret_cast<float*>(flt->extended_data[1])[0] = 0.5f;
    ASSERT_TRUE(ApplyVolume(flt.get(), 128));
    EXPECT_FLOAT_EQ(reinterpret_cast<float*>(flt->extended_data[1])[0], 0.25f);

    TFramePtr s64 = MakeFrame(AV_SAMPLE_FMT_S64, 1, 1);
    // A 64-bit integer frame is refused.
    EXPECT_FALSE(ApplyVolume(s64.get(), 128));
}

} // namespace
