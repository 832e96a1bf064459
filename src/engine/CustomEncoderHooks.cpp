// The hooks a job's output options ask for: the decoded audio, relayed to the
// application, and the picture and frame hooks, which keep the job from copying video.

#include "engine/CustomEncoder.h"

void TCustomEncoder::ConnectHooks(TFFmpeg& AJob, const TOutputOptions& AOptions)
{
    AJob.FLoudnessMeter = AOptions.LoudnessMeter;
    if (AOptions.AudioHook)
        AJob.FOnAudioHook
            = [this](TCustomFFmpeg* ASender, const uint8_t* AData, AVSampleFormat AFormat,
                  int AChannels, int ASampleRate, int ASize, int64_t APts) {
                  if (!OnAudioHook)
                      return;
                  std::lock_guard guard(FAudioHookLock);
                  OnAudioHook(this, GetTaskIndex(static_cast<TFFmpeg*>(ASender)), APts, AData,
                      ASize, ASampleRate, AChannels, AFormat);
              };
    AJob.FVideoHooks = AOptions.VideoInputHook || AOptions.VideoOutputHook;
    AJob.FFrameHooks = AOptions.FrameInputHook || AOptions.FrameOutputHook;
}
