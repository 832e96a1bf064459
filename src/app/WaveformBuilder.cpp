#include "app/WaveformBuilder.h"
#include "app/LocalFileName.h"

#include "media/FFDecoder.h"
#include "media/MainThreadDispatcher.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

// What the owner's thread and the worker of one build share.
struct TWaveformBuilder::TWork {
    std::string FileName;
    int BucketCount = 0;
    uint64_t Generation = 0;
    std::atomic<bool> Stop { false };
    std::atomic<bool> Ended { false };
};

namespace {

// Finished buckets are handed over at most this often, so that a long file draws
// progressively without flooding the owner's event queue.
constexpr auto DeliveryInterval = std::chrono::milliseconds(50);

// Folds decoded frames into per-bucket peaks. Bucket b covers the frames f with
// f × buckets div total = b; frames past the expected total (a length that was only
// estimated) go into the last bucket.
class TPeakAccumulator {
public:
    TPeakAccumulator(int64_t ATotalFrames, int ABucketCount)
        : FTotal(std::max<int64_t>(ATotalFrames, 1))
        , FPeaks(static_cast<size_t>(ABucketCount), 0.0F)
    {
    }

    void Add(const uint8_t* AInterleaved, int64_t AFrames, int AChannels)
    {
        while (AFrames > 0) {
            const int bucket = BucketOf(FFrame);
            const int64_t end = bucket + 1 < Count() ? FirstFrameOf(bucket + 1) : FFrame + AFrames;
            const int64_t frames = std::min(AFrames, end - FFrame);
            const int64_t samples = frames * AChannels;
            FPeaks[static_cast<size_t>(bucket)]
                = std::max(FPeaks[static_cast<size_t>(bucket)], PeakOf(AInterleaved, samples));
            AInterleaved += samples * static_cast<int64_t>(sizeof(float));
            AFrames -= frames;
            FFrame += frames;
        }
    }

    // Buckets before this one will not change any more.
    int Completed() const { return BucketOf(FFrame); }
    int Count() const { return static_cast<int>(FPeaks.size()); }
    const std::vector<float>& Peaks() const { return FPeaks; }

private:
    int BucketOf(int64_t AFrame) const
    {
        return AFrame >= FTotal ? Count() - 1 : static_cast<int>(AFrame * Count() / FTotal);
    }
    int64_t FirstFrameOf(int ABucket) const { return (ABucket * FTotal + Count() - 1) / Count(); }

    // The samples are copied out in blocks: the decoder's buffer holds bytes.
    static float PeakOf(const uint8_t* ASamples, int64_t ACount)
    {
        std::array<float, 1024> block;
        float peak = 0.0F;
        while (ACount > 0) {
            const auto n = static_cast<size_t>(std::min<int64_t>(ACount, block.size()));
            std::memcpy(block.data(), ASamples, n * sizeof(float));
            for (size_t i = 0; i < n; ++i)
                peak = std::max(peak, std::fabs(block[i]));
            ASamples += n * sizeof(float);
            ACount -= static_cast<int64_t>(n);
        }
        return std::min(peak, 1.0F);
    }

    const int64_t FTotal;
    std::vector<float> FPeaks;
    int64_t FFrame = 0;
};

// Opens the file for reading float PCM at its own rate and channel count, so that the
// decoder converts no more than it must. Gives the expected number of frames, or
// 0 with AError set.
int64_t OpenForPeaks(TFFDecoder& ADecoder, const std::string& AFileName, std::string& AError)
{
    if (!ADecoder.AVLibLoaded()) {
        AError = "libav not loaded.";
        return 0;
    }
    if (!ADecoder.LoadFile(AFileName)) {
        AError = ADecoder.LastErrMsg();
        return 0;
    }
    if (ADecoder.FirstAudioStreamIndex() < 0) {
        AError = "The file has no audio stream.";
        return 0;
    }
    const TAudioStreamInfo audio = ADecoder.FirstAudioStreamInfo();
    int64_t duration = ADecoder.FileStreamInfo().Duration;
    if (duration <= 0)
        duration = audio.DurationScaled;
    if (duration <= 0 || audio.SampleRate <= 0) {
        AError = "The length of the file is unknown.";
        return 0;
    }
    ADecoder.SetDesireAudioSampleFormat(AV_SAMPLE_FMT_FLT);
    ADecoder.SetDesireAudioSampleRate(audio.SampleRate);
    if (audio.Channels > 0)
        ADecoder.SetDesireAudioChannels(audio.Channels);
    return std::max<int64_t>(av_rescale(duration, audio.SampleRate, AV_TIME_BASE), 1);
}

} // namespace

TWaveformBuilder::TWaveformBuilder(QObject* AParent)
    : QObject(AParent)
{
}

TWaveformBuilder::~TWaveformBuilder()
{
    Cancel();
}

void TWaveformBuilder::Start(const QString& AFileName, int ABucketCount)
{
    Cancel();
    FPeaks.assign(static_cast<size_t>(std::max(ABucketCount, 1)), 0.0F);
    FFilled = 0;
    FFinished = false;
    FLastErrMsg.clear();
    FWork = std::make_shared<TWork>();
    FWork->FileName = FileNameBytes(AFileName);
    FWork->BucketCount = static_cast<int>(FPeaks.size());
    FWork->Generation = ++FGeneration;
    FThread = std::thread(&TWaveformBuilder::Run, this, FWork);
}

void TWaveformBuilder::Cancel()
{
    if (!FThread.joinable())
        return;
    FWork->Stop = true;
    // The worker's decoder may hand log lines to this thread before it ends.
    WaitServingMainThread([work = FWork] { return work->Ended.load(); });
    FThread.join();
    FWork.reset();
    // Whatever the cancelled build still has queued is dropped on arrival.
    ++FGeneration;
}

// Worker thread: reads the whole file once and posts the buckets as they complete.
void TWaveformBuilder::Run(std::shared_ptr<TWork> AWork)
{
    const uint64_t generation = AWork->Generation;
    auto post = [this, generation](const TPeakAccumulator& APeaks, int AFirst, int AEnd) {
        std::vector<float> part(APeaks.Peaks().begin() + AFirst, APeaks.Peaks().begin() + AEnd);
        QMetaObject::invokeMethod(
            this,
            [this, generation, AFirst, part = std::move(part)]() mutable {
                Deliver(generation, AFirst, std::move(part));
            },
            Qt::QueuedConnection);
    };
    std::string error;
    {
        TFFDecoder decoder;
        const int64_t frames = OpenForPeaks(decoder, AWork->FileName, error);
        if (frames > 0) {
            TPeakAccumulator peaks(frames, AWork->BucketCount);
            int posted = 0;
            auto lastPost = std::chrono::steady_clock::now();
            while (!AWork->Stop && decoder.DecodeAudio()) {
                const TWaveInfo& wave = decoder.WaveInfo();
                const int frameBytes = wave.BytesPerSample * wave.Channels;
                if (frameBytes > 0)
                    peaks.Add(wave.Buffer, wave.Size / frameBytes, wave.Channels);
                if (std::chrono::steady_clock::now() - lastPost >= DeliveryInterval
                    && peaks.Completed() > posted) {
                    post(peaks, posted, peaks.Completed());
                    posted = peaks.Completed();
                    lastPost = std::chrono::steady_clock::now();
                }
            }
            if (!AWork->Stop)
                post(peaks, posted, peaks.Count());
        }
    }
    if (!AWork->Stop) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, error] {
                Finish(generation, error.empty(), QString::fromStdString(error));
            },
            Qt::QueuedConnection);
    }
    AWork->Ended = true;
    WakeMainThread();
}

void TWaveformBuilder::Deliver(uint64_t AGeneration, int AFirst, std::vector<float> APeaks)
{
    if (AGeneration != FGeneration || APeaks.empty())
        return;
    std::copy(APeaks.begin(), APeaks.end(), FPeaks.begin() + AFirst);
    FFilled = AFirst + static_cast<int>(APeaks.size());
    emit PeaksAdded(AFirst, static_cast<int>(APeaks.size()));
}

void TWaveformBuilder::Finish(uint64_t AGeneration, bool AOk, const QString& AError)
{
    if (AGeneration != FGeneration)
        return;
    FFinished = true;
    FLastErrMsg = AError;
    emit Finished(AOk);
}
