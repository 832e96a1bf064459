#pragma once
// A file's audio as the program's decoder gives it (by default signed 16-bit stereo at
// 44100 Hz, interleaved), and the mixer's clipping of a sum.

#include "media/FFDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

template <typename T> std::vector<T> ReadSamples(TFFDecoder& ADecoder)
{
    std::vector<T> pcm;
    std::vector<uint8_t> block(65536);
    for (int n; (n = ADecoder.ReadAudio(block.data(), static_cast<int>(block.size()))) > 0;) {
        const size_t at = pcm.size();
        pcm.resize(at + static_cast<size_t>(n) / sizeof(T));
        std::memcpy(pcm.data() + at, block.data(), static_cast<size_t>(n));
    }
    return pcm;
}

inline std::vector<int16_t> ReadPcm(const std::filesystem::path& AFile)
{
    TFFDecoder decoder;
    EXPECT_TRUE(decoder.LoadFile(AFile.string())) << decoder.LastErrMsg();
    return ReadSamples<int16_t>(decoder);
}

// A file's audio at its own rate and channels, as signed 32-bit samples (which hold
// those of 24-bit files unchanged), and what its stream says of itself.
struct TNativePcm {
    TAudioStreamInfo Info;
    std::vector<int32_t> Samples;
};

inline TNativePcm ReadNativePcm(const std::filesystem::path& AFile)
{
    TFFDecoder decoder;
    EXPECT_TRUE(decoder.LoadFile(AFile.string())) << decoder.LastErrMsg();
    TNativePcm pcm { decoder.FirstAudioStreamInfo(), {} };
    decoder.SetDesireAudioSampleRate(pcm.Info.SampleRate);
    decoder.SetDesireAudioChannels(pcm.Info.Channels);
    decoder.SetDesireAudioSampleFormat(AV_SAMPLE_FMT_S32);
    pcm.Samples = ReadSamples<int32_t>(decoder);
    return pcm;
}

inline int16_t Clip(int AValue)
{
    return static_cast<int16_t>(std::clamp(AValue, -32768, 32767));
}
