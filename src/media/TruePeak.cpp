#include "media/TruePeak.h"

#include <algorithm>
#include <cmath>

namespace {

int OversamplingFactor(int ASampleRate)
{
    return ASampleRate < 96000 ? 4 : ASampleRate < 192000 ? 2 : 1;
}

// One tap's share of a block of outputs; the buffers do not overlap.
void Accumulate(float* __restrict AOut, const float* __restrict AIn, float ACoefficient)
{
    for (size_t i = 0; i < TTruePeak::Block; ++i)
        AOut[i] += ACoefficient * AIn[i];
}

} // namespace

TTruePeak::TTruePeak(int AChannels, int ASampleRate)
    : FFactor(OversamplingFactor(ASampleRate))
    , FDelay((Taps + FFactor - 1) / FFactor)
    , FPhases(static_cast<size_t>(FFactor))
    , FWindows(static_cast<size_t>(AChannels),
          std::vector<float>(static_cast<size_t>(FDelay - 1) + Block, 0.0F))
    , FPeaks(static_cast<size_t>(AChannels), 0.0)
{
    if (FFactor == 1)
        return;
    // Tap j of the windowed sinc feeds phase j mod factor from j div factor samples back.
    for (int j = 0; j < Taps; ++j) {
        const double m = j - (Taps - 1) / 2.0;
        double c = std::fabs(m) > 1e-6 ? std::sin(m * M_PI / FFactor) / (m * M_PI / FFactor) : 1.0;
        c *= 0.5 * (1 - std::cos(2 * M_PI * j / (Taps - 1)));
        if (std::fabs(c) > 1e-6)
            FPhases[static_cast<size_t>(j % FFactor)].push_back(
                { j / FFactor, static_cast<float>(c) });
    }
    for (const std::vector<TTap>& phase : FPhases) {
        double gain = 0;
        for (const TTap& tap : phase)
            gain += std::fabs(tap.Coefficient);
        // A hair more, for the rounding of the sums in float.
        FGain = std::max(FGain, gain * (1 + 1e-5));
    }
}

void TTruePeak::Add(int AChannel, const float* ASamples, size_t ACount)
{
    // The samples themselves count: what lies between them may be lower.
    float samples = 0;
    for (size_t i = 0; i < ACount; ++i)
        samples = std::max(samples, std::fabs(ASamples[i]));
    double& peak = FPeaks[static_cast<size_t>(AChannel)];
    peak = std::max(peak, static_cast<double>(samples));
    if (FFactor == 1)
        return;
    for (size_t done = 0; done < ACount; done += Block)
        AddBlock(AChannel, ASamples + done, std::min(Block, ACount - done));
}

// The block goes after the samples kept from before; each phase's output is a sum of
// whole shifted blocks, a loop of fixed length the compiler vectorises. Past ACount the
// window holds zeros, whose outputs are not looked at.
void TTruePeak::AddBlock(int AChannel, const float* ASamples, size_t ACount)
{
    std::vector<float>& window = FWindows[static_cast<size_t>(AChannel)];
    const size_t kept = static_cast<size_t>(FDelay - 1);
    std::copy_n(ASamples, ACount, window.begin() + static_cast<std::ptrdiff_t>(kept));
    std::fill(window.begin() + static_cast<std::ptrdiff_t>(kept + ACount), window.end(), 0.0F);
    // No output can exceed the largest input magnitude times the largest sum of a
    // phase's coefficient magnitudes: a block that cannot beat the peak so far is not
    // worked out (most of a programme whose loudest moments are few).
    double& channelPeak = FPeaks[static_cast<size_t>(AChannel)];
    float input = 0;
    for (size_t i = 0; i < kept + ACount; ++i)
        input = std::max(input, std::fabs(window[i]));
    if (input * FGain <= channelPeak) {
        KeepHistory(window, ACount);
        return;
    }
    float peak = 0;
    for (const std::vector<TTap>& phase : FPhases) {
        alignas(32) float out[Block] = {};
        for (const TTap& tap : phase)
            Accumulate(out, window.data() + kept - static_cast<size_t>(tap.Delay), tap.Coefficient);
        for (size_t i = 0; i < ACount; ++i)
            peak = std::max(peak, std::fabs(out[i]));
    }
    channelPeak = std::max(channelPeak, static_cast<double>(peak));
    KeepHistory(window, ACount);
}

// The newest samples stay for the next block's first outputs.
void TTruePeak::KeepHistory(std::vector<float>& AWindow, size_t ACount) const
{
    std::copy_n(AWindow.begin() + static_cast<std::ptrdiff_t>(ACount), FDelay - 1, AWindow.begin());
}
