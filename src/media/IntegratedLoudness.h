#pragma once
// Integrated loudness after ITU-R BS.1770-4 / EBU R128, worked out as libebur128 works
// it out, so that the values agree with the tools built on that library: its
// K-weighting filter (the same coefficients at every sample rate), its channel weights
// (L, R, C 1.0, LFE left out, surrounds 1.41), 400 ms blocks every 100 ms, an absolute
// gate at -70 LUFS and a relative gate 10 LU below the mean. The filter's state stays
// in registers and each 100 ms is squared once, where the library goes through memory
// for every sample and squares each 400 ms block anew: a quarter of the work.

#include <array>
#include <cstddef>
#include <vector>

class TIntegratedLoudness {
public:
    TIntegratedLoudness(int AChannels, int ASampleRate);

    // Adds AFrames frames: channel c's i-th sample is AChannels[c][i * AStride], full
    // scale being AFullScale (32768 for 16-bit integers, 1.0 for floating point).
    template <typename T>
    void Add(const T* const* AChannels, size_t AStride, size_t AFrames, double AFullScale);

    // In LUFS; -HUGE_VAL for silence or less than 400 ms.
    double Loudness() const;
    // Several measurements taken together, as one programme of all their audio.
    static double Loudness(const std::vector<const TIntegratedLoudness*>& AParts);

private:
    // Direct form II of the two K-weighting stages multiplied into one fourth-order
    // filter, as the library has it.
    struct TState {
        double V1 = 0, V2 = 0, V3 = 0, V4 = 0;
    };
    template <size_t ALanes, typename T>
    double Filter(const size_t* AChannels, const T* const* ASamples, size_t AStride, size_t AFrames,
        double AScale);
    void EndSegment();

    std::array<double, 5> FB {};
    std::array<double, 5> FA {};
    std::vector<double> FWeights; // per channel; 0 leaves it out
    std::vector<size_t> FMeasured; // the channels not left out
    std::vector<TState> FStates;
    size_t FSegmentFrames; // frames in 100 ms
    size_t FFilled = 0; // frames of the current 100 ms so far
    double FEnergy = 0; // weighted sum of squares of the current 100 ms
    std::array<double, 4> FRecent {}; // the last four 100 ms' energies
    size_t FSegments = 0;
    // Mean squares of the 400 ms blocks above the absolute gate, in order.
    std::vector<double> FBlocks;
};
