#pragma once
// The true peak of each channel: the highest magnitude between the samples, found by
// oversampling with the polyphase interpolator libebur128 uses (49 taps of a Hann-
// windowed sinc, 4 times below 96 kHz, twice below 192 kHz, not at all above), so
// that the values agree with the tools built on that library. Worked out a block at a
// time in loops the compiler vectorises, where the library goes sample by sample: on
// a fast encoder that is most of what measuring loudness costs.

#include <cstddef>
#include <vector>

class TTruePeak {
public:
    TTruePeak(int AChannels, int ASampleRate);

    // One channel's next samples, 1.0 being full scale.
    void Add(int AChannel, const float* ASamples, size_t ACount);
    // The highest magnitude of a channel so far, of its samples and of what the
    // interpolation finds between them.
    double Peak(int AChannel) const { return FPeaks[static_cast<size_t>(AChannel)]; }

    static constexpr int Taps = 49;
    static constexpr size_t Block = 256;

private:
    struct TTap {
        int Delay; // in input samples
        float Coefficient;
    };
    void AddBlock(int AChannel, const float* ASamples, size_t ACount);
    void KeepHistory(std::vector<float>& AWindow, size_t ACount) const;

    int FFactor;
    int FDelay; // input samples the filter reaches back, the newest included
    std::vector<std::vector<TTap>> FPhases;
    double FGain = 0; // the largest sum of one phase's coefficient magnitudes
    // Per channel the last FDelay - 1 samples, then room for a block.
    std::vector<std::vector<float>> FWindows;
    std::vector<double> FPeaks;
};
