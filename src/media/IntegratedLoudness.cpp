/*
 * Computes integrated loudness in stages. Add splits incoming frames at 100 ms boundaries and runs
 * the measured channels two at a time through Filter, which applies the combined K-weighting
 * filter, keeps each channel's state in FStates and returns the weighted sum of squares.
 * EndSegment stores each 100 ms energy in a ring of four and, from the fourth segment on, records
 * the mean square of the last four as a 400 ms block when it passes the absolute gate. Loudness
 * applies the relative gate over the blocks of one or several measurers and converts their mean to
 * LUFS.
 */
#include "media/IntegratedLoudness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// The energy of a block at -70 LUFS.
const double AbsoluteGate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
// -10 LU.
constexpr double RelativeGate = 0.1;

// The weight depends on channel order. With four channels the first two weigh 1.0 and the rest
// 1.41; with five, the first three weigh 1.0. Other counts follow 5.1 order, so in six channels 0
// to 2 weigh 1.0, 3 is dropped and 4 and 5 weigh 1.41, and any seventh channel on is dropped too.
double WeightOf(int AChannel, int AChannels)
{
    constexpr double surround = 1.41;
    if (AChannels == 4)
        return AChannel < 2 ? 1.0 : surround;
    if (AChannels == 5)
        return AChannel < 3 ? 1.0 : surround;
    switch (AChannel) {
    case 0:
    case 1:
    case 2:
        return 1.0;
    case 4:
    case 5:
        return surround;
    default: // LFE and what has no place
        return 0.0;
    }
}

// The coefficients of two second-order stages in a row: the product of their
// polynomials, each term summed in the library's order.
std::array<double, 5> Cascaded(
    const std::array<double, 3>& AFirst, const std::array<double, 3>& ASecond)
{
    // Term n of the product is the sum of AFirst[i] * ASecond[j] over i + j = n; for example, term
    // 1 is AFirst[0] * ASecond[1] + AFirst[1] * ASecond[0].
    return { AFirst[0] * ASecond[0], AFirst[0] * ASecond[1] + AFirst[1] * ASecond[0],
        AFirst[0] * ASecond[2] + AFirst[1] * ASecond[1] + AFirst[2] * ASecond[0],
        AFirst[1] * ASecond[2] + AFirst[2] * ASecond[1], AFirst[2] * ASecond[2] };
}

// A state this small is silence: cleared before the filter's arithmetic reaches
// subnormal numbers, which cost a hundred times as much.
constexpr double Negligible = 1e-30;

double Flushed(double AValue)
{
    // Applied only when a state is stored back, once per Filter call, not to every sample.
    return std::fabs(AValue) < Negligible ? 0.0 : AValue;
}

} // namespace

TIntegratedLoudness::TIntegratedLoudness(int AChannels, int ASampleRate)
    : FSegmentFrames(static_cast<size_t>((ASampleRate + 5) / 10))
{
    const double rate = ASampleRate;
    // The high shelf of the head, then the high-pass of RLB weighting.
    double f0 = 1681.974450955533;
    const double gain = 3.999843853973347;
    double q = 0.7071752369554196;
    double k = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    const std::array<double, 3> pb = { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
        (vh - vb * k / q + k * k) / a0 };
    const std::array<double, 3> pa = { 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(std::numbers::pi * f0 / rate);
    // The high-pass stage's numerator is fixed; only its denominator depends on the rate.
    const std::array<double, 3> rb = { 1.0, -2.0, 1.0 };
    const std::array<double, 3> ra = { 1.0, 2.0 * (k * k - 1.0) / (1.0 + k / q + k * k),
        (1.0 - k / q + k * k) / (1.0 + k / q + k * k) };
    // Multiplying the two stages' numerators and denominators gives one fourth-order filter, so
    // Filter runs a single recursion per sample.
    FB = Cascaded(pb, rb);
    FA = Cascaded(pa, ra);
    for (int c = 0; c < AChannels; ++c) {
        FWeights.push_back(WeightOf(c, AChannels));
        // Only weighted channels enter FMeasured, while FStates keeps one slot per channel so that
        // a state is found by its channel index.
        if (FWeights.back() != 0)
            FMeasured.push_back(static_cast<size_t>(c));
    }
    FStates.resize(FWeights.size());
}

// Filters ALanes channels side by side (their sums of squares weighted and added up),
// so that the processor works on one while the other waits. The newest state's term is
// subtracted last: each sample waits for one multiplication and one subtraction of the
// one before.
template <size_t ALanes, typename T>
double TIntegratedLoudness::Filter(const size_t* AChannels, const T* const* ASamples,
    size_t AStride, size_t AFrames, double AScale)
{
    const auto [b0, b1, b2, b3, b4] = FB;
    const double a1 = FA[1], a2 = FA[2], a3 = FA[3], a4 = FA[4];
    std::array<double, ALanes> v1, v2, v3, v4, sum {};
    // States are loaded into locals for the whole run and written back once at the end.
    for (size_t l = 0; l < ALanes; ++l) {
        const TState& state = FStates[AChannels[l]];
        v1[l] = state.V1, v2[l] = state.V2, v3[l] = state.V3, v4[l] = state.V4;
    }
    for (size_t i = 0; i < AFrames; ++i)
        for (size_t l = 0; l < ALanes; ++l) {
            // Sample i of a lane is at i * AStride, so interleaved and planar input share this
            // loop.
            const double x = static_cast<double>(ASamples[l][i * AStride]) * AScale;
            const double v0 = (x - a2 * v2[l] - a3 * v3[l] - a4 * v4[l]) - a1 * v1[l];
            const double y = b0 * v0 + b1 * v1[l] + b2 * v2[l] + b3 * v3[l] + b4 * v4[l];
            sum[l] += y * y;
            v4[l] = v3[l];
            v3[l] = v2[l];
            v2[l] = v1[l];
            v1[l] = v0;
        }
    double energy = 0;
    for (size_t l = 0; l < ALanes; ++l) {
        // The channel weight multiplies each lane's total once, not every sample.
        FStates[AChannels[l]] = { Flushed(v1[l]), Flushed(v2[l]), Flushed(v3[l]), Flushed(v4[l]) };
        energy += FWeights[AChannels[l]] * sum[l];
    }
    return energy;
}

template <typename T>
void TIntegratedLoudness::Add(
    const T* const* AChannels, size_t AStride, size_t AFrames, double AFullScale)
{
    const double scale = 1.0 / AFullScale;
    size_t done = 0;
    while (done < AFrames) {
        // A run stops at the current 100 ms boundary so that each segment's energy comes from its
        // own frames only. At 44100 Hz with 1000 frames already filled, a 4000-frame call is
        // handled as 3410 frames, then 590.
        const size_t count = std::min(AFrames - done, FSegmentFrames - FFilled);
        std::array<const T*, 2> samples {};
        // Measured channels go in pairs, with a last odd one alone: in 5.1, FMeasured is 0, 1, 2,
        // 4, 5, giving the pairs (0, 1) and (2, 4) and channel 5 alone.
        for (size_t at = 0; at < FMeasured.size(); at += 2) {
            const size_t* lanes = FMeasured.data() + at;
            for (size_t l = 0; l < 2 && at + l < FMeasured.size(); ++l)
                samples[l] = AChannels[lanes[l]] + done * AStride;
            FEnergy += at + 1 < FMeasured.size()
                ? Filter<2>(lanes, samples.data(), AStride, count, scale)
                : Filter<1>(lanes, samples.data(), AStride, count, scale);
        }
        done += count;
        FFilled += count;
        if (FFilled == FSegmentFrames)
            EndSegment();
    }
}

void TIntegratedLoudness::EndSegment()
{
    // FSegments modulo four picks the ring slot, overwriting the oldest segment.
    FRecent[FSegments % FRecent.size()] = FEnergy;
    FEnergy = 0;
    FFilled = 0;
    // The first three segments make no block; each segment from the fourth on closes a 400 ms
    // block of the last four, so consecutive blocks overlap by 300 ms.
    if (++FSegments < FRecent.size())
        return;
    double block = 0;
    for (double energy : FRecent)
        block += energy;
    // Mean square: the energy divided by every frame of the four segments.
    block /= static_cast<double>(FSegmentFrames * FRecent.size());
    if (block >= AbsoluteGate)
        FBlocks.push_back(block);
}

double TIntegratedLoudness::Loudness() const
{
    return Loudness({ this });
}

// Static, so that the blocks of several measurers are gated together as one programme.
double TIntegratedLoudness::Loudness(const std::vector<const TIntegratedLoudness*>& AParts)
{
    double total = 0;
    size_t count = 0;
    for (const TIntegratedLoudness* part : AParts) {
        for (double block : part->FBlocks)
            total += block;
        count += part->FBlocks.size();
    }
    if (count == 0)
        return -HUGE_VAL;
    // The relative threshold is a tenth of the mean of all blocks. For example, blocks 1.0 and
    // 0.05 give a mean of 0.525 and a threshold of 0.0525; only 1.0 stays, and 10 log10(1.0) -
    // 0.691 = -0.691 LUFS.
    const double threshold = total / static_cast<double>(count) * RelativeGate;
    total = 0;
    count = 0;
    for (const TIntegratedLoudness* part : AParts)
        for (double block : part->FBlocks)
            if (block >= threshold) {
                total += block;
                ++count;
            }
    if (count == 0)
        return -HUGE_VAL;
    return 10 * std::log10(total / static_cast<double>(count)) - 0.691;
}

// Add is built for these four sample types only; other types do not link.
template void TIntegratedLoudness::Add(const int16_t* const*, size_t, size_t, double);
template void TIntegratedLoudness::Add(const int32_t* const*, size_t, size_t, double);
template void TIntegratedLoudness::Add(const float* const*, size_t, size_t, double);
template void TIntegratedLoudness::Add(const double* const*, size_t, size_t, double);
