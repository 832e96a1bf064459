#pragma once
// What a window draws while audio plays: the latest output samples (the waveform)
// and their spectrum from a real FFT (libavutil's transform API).

#include <cstdint>
#include <memory>
#include <vector>

struct AVTXContext;

struct TVisualisation {
    int ShowMode = -1; // 1 waves, 2 spectrum; other values: nothing to draw
    int Channels = 0;
    int SampleRate = 0;
    std::vector<int16_t> Samples; // interleaved frames, oldest first
    // Per channel, the magnitude of each frequency band from 0 Hz to half the rate,
    // 1.0 for a full-scale sine.
    std::vector<std::vector<float>> Spectrum;
};

class TSpectrum {
public:
    static constexpr int Size = 1024; // samples per transform; Size / 2 + 1 bands

    TSpectrum();
    ~TSpectrum();
    TSpectrum(const TSpectrum&) = delete;
    TSpectrum& operator=(const TSpectrum&) = delete;

    // The spectrum of each channel over the last Size frames of AFrames (fewer frames
    // are padded with silence). Empty when the transform is not available.
    std::vector<std::vector<float>> Compute(const std::vector<int16_t>& AFrames, int AChannels);

private:
    AVTXContext* FContext = nullptr;
    void (*FTransform)(AVTXContext*, void*, void*, ptrdiff_t) = nullptr;
    std::vector<float> FWindow;
};
