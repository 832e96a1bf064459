/*
 * Holds the state for a real FFT over the newest audio. Construction prepares the libavutil
 * transform and a Hann window. Compute takes each channel's last Size frames, windows them,
 * transforms them and scales the magnitudes of the Size / 2 + 1 bands.
 */
#include "player/Visualisation.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <cmath>
#include <numbers>

TSpectrum::TSpectrum()
    : FWindow(Size)
{
    const float scale = 1.0f;
    // If setup fails, FContext is left null, so Compute returns an empty result instead of
    // transforming.
    if (av_tx_init(&FContext, &FTransform, AV_TX_FLOAT_RDFT, 0, Size, &scale, 0) < 0)
        FContext = nullptr;
    // A Hann window keeps a tone between two bands from smearing over the others.
    for (int i = 0; i < Size; ++i)
        FWindow[static_cast<size_t>(i)]
            = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * static_cast<float>(i) / Size);
}

TSpectrum::~TSpectrum()
{
    av_tx_uninit(&FContext);
}

std::vector<std::vector<float>> TSpectrum::Compute(
    const std::vector<int16_t>& AFrames, int AChannels)
{
    std::vector<std::vector<float>> result;
    if (!FContext || AChannels <= 0)
        return result;
    // A trailing partial frame is dropped. With fewer than Size frames, the silence goes before
    // the samples: for example, 1000 frames give first 0 and padding 24, so inputs 0 to 23 are
    // zero and input 24 reads frame 0.
    const int frames = static_cast<int>(AFrames.size()) / AChannels;
    const int first = std::max(0, frames - Size);
    const int padding = Size - (frames - first);
    // Full-scale sine: amplitude 32768 × the window's mean (1/2) × Size / 2.
    const float norm = 32768.0f * Size / 4;
    auto* input = static_cast<float*>(av_malloc(sizeof(float) * Size));
    auto* output = static_cast<AVComplexFloat*>(av_malloc(sizeof(AVComplexFloat) * (Size / 2 + 1)));
    if (input && output) {
        for (int channel = 0; channel < AChannels; ++channel) {
            for (int i = 0; i < Size; ++i) {
                const int frame = first + i - padding;
                const float sample = frame >= first
                    ? AFrames[static_cast<size_t>(frame * AChannels + channel)]
                    : 0.0f;
                input[i] = sample * FWindow[static_cast<size_t>(i)];
            }
            FTransform(FContext, output, input, sizeof(float));
            std::vector<float>& bands = result.emplace_back(Size / 2 + 1);
            for (int i = 0; i <= Size / 2; ++i)
                bands[static_cast<size_t>(i)] = std::hypot(output[i].re, output[i].im) / norm;
        }
    }
    av_free(input);
    av_free(output);
    return result;
}
