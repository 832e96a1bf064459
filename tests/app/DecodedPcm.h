#pragma once
// A file's audio as the program's decoder gives it (signed 16-bit stereo at 44100 Hz,
// interleaved), and the mixer's clipping of a sum.

#include "media/FFDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

inline std::vector<int16_t> ReadPcm(const std::filesystem::path& AFile)
{
    TFFDecoder decoder;
    EXPECT_TRUE(decoder.LoadFile(AFile.string())) << decoder.LastErrMsg();
    std::vector<int16_t> pcm;
    std::vector<uint8_t> block(65536);
    for (int n; (n = decoder.ReadAudio(block.data(), static_cast<int>(block.size()))) > 0;) {
        const size_t at = pcm.size();
        pcm.resize(at + static_cast<size_t>(n) / 2);
        std::memcpy(pcm.data() + at, block.data(), static_cast<size_t>(n));
    }
    return pcm;
}

inline int16_t Clip(int AValue)
{
    return static_cast<int16_t>(std::clamp(AValue, -32768, 32767));
}
