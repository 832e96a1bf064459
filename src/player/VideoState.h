#pragma once
// One playback: the input, the audio stream with its queue, decoder, converter and
// sound device, the clocks, the flags shared between the threads and the threads
// themselves. Created by OpenStream, ended by CloseStream.
//
// Who writes what: the read thread owns the input and the opening fields until
// Opened becomes 1 and the end marks afterwards; the sound device's thread owns
// the decoding fields ("audio thread" below); the caller's thread writes the
// requests (pause, seek, flush, switch). Fields read across threads are atomic.

#include "media/LibAVPtr.h"
#include "media/ManualResetEvent.h"
#include "player/LocalInput.h"
#include "player/PacketQueue.h"
#include "player/PlayerTypes.h"
#include "player/SampleRing.h"

#include <SDL2/SDL_audio.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TCustomPlayer;

// The play loop's own event queue (each playback has one, so players never see
// each other's events).
class TLoopQueue {
public:
    enum TKind { lkRefresh = 25, lkQuit = 26 };
    void Push(TKind AKind);
    TKind Wait();

private:
    std::mutex FLock;
    std::condition_variable FCond;
    std::deque<TKind> FKinds;
};

inline constexpr int AudioBufferBytes = 768000;
inline constexpr int SilenceBytes = 1024;
inline constexpr int DeviceSamples = 1024;

struct TVideoState {
    TVideoState(
        TCustomPlayer* AOwner, std::string AFileName, const AVInputFormat* AFormat, bool APaused);
    ~TVideoState();
    TVideoState(const TVideoState&) = delete;
    TVideoState& operator=(const TVideoState&) = delete;

    TCustomPlayer* const Owner;
    const std::string filename;
    const AVInputFormat* const iformat;

    std::atomic<int> abort_request { 0 };
    std::atomic<int> paused { 0 };
    int last_paused = 0; // read thread

    // A seek request is filled in under the player's FSeekLock, flag included; the read
    // thread takes it under the same lock and carries it out.
    std::atomic<int> seek_req { 0 };
    int seek_flags = 0;
    int64_t seek_pos = 0;
    int64_t seek_rel = 0;
    std::atomic<int> flush_req { 0 };
    // Where sound starts after the next flush, in µs of the input: a seek lands on the
    // packet before it, and what decodes before it is dropped. AV_NOPTS_VALUE: as it comes.
    std::atomic<int64_t> play_from { AV_NOPTS_VALUE };
    std::atomic<int> seek_done { 0 };
    std::atomic<int> switch_req { -1 }; // audio stream to switch to
    TManualResetEvent switch_done { true };

    // The input (read thread; fixed once Opened is 1).
    FormatContextPtr ic;
    std::unique_ptr<TLocalInput> local_input;
    std::atomic<int> Opened { 0 };
    TManualResetEvent open_settled { false }; // set once Opened has left 0
    std::atomic<int64_t> StartTime { 0 };
    std::atomic<int64_t> Duration { -1 };
    std::atomic<int64_t> AudioDuration { -1 };
    std::atomic<int64_t> BitRate { 0 };
    std::atomic<int> stream_count { 0 };
    bool IsImage2 = false;
    bool IsDevice = false;
    int IOEOFLog = 0; // read thread
    int IOERRLog = 0;
    std::atomic<int> ReachEOF { 0 };
    std::atomic<int> Reading { 0 };

    // The audio stream (opened and closed by the read thread).
    std::atomic<int> audio_stream { -1 };
    AVStream* audio_st = nullptr;
    CodecContextPtr audio_dec;
    bool decoder_delays = false;
    bool drain_sent = false; // read thread: the empty packet of this end of input is queued
    std::atomic<bool> input_ended { false }; // read thread: reading met the end since the last seek
    TPacketQueue audioq;
    SDL_AudioDeviceID audio_dev = 0;
    std::string device_failure; // why the sound device did not open
    std::atomic<int> audio_hw_buf_size { 0 };
    std::atomic<int> audio_tgt_freq { 0 };
    std::atomic<int> audio_tgt_channels { 0 };
    AVChannelLayout audio_tgt_ch_layout {};
    AVSampleFormat audio_tgt_fmt = AV_SAMPLE_FMT_S16;

    // Audio thread.
    double audio_clock = 0;
    PacketPtr audio_pkt;
    int audio_pkt_serial = -1;
    bool audio_pkt_pending = false; // a packet was sent whose frames are not all taken
    bool audio_drained = false; // the decoder gave out everything after an empty packet
    bool audio_filling = true; // no sound since the last flush: the queue is filled first
    const uint8_t* audio_buf = nullptr;
    unsigned audio_buf_size = 0;
    unsigned audio_buf_index = 0;
    LibAVBytesPtr audio_buf2;
    uint8_t silence_buf[SilenceBytes] = {};
    FramePtr frame;
    SwrContextPtr swr_ctx;
    AVSampleFormat audio_src_fmt = AV_SAMPLE_FMT_NONE;
    AVChannelLayout audio_src_ch_layout {};
    int audio_src_freq = 0;
    std::atomic<bool> audio_ran_dry { false }; // the device wanted data the queue did not have
    int audio_silent_bytes = 0; // silence given to the device since the last sound
    int64_t drop_before = AV_NOPTS_VALUE; // play_from as taken at the last flush

    // Written by the audio thread, read by the clocks.
    std::atomic<double> audio_current_pts { 0 };
    std::atomic<double> audio_current_pts_drift { 0 };
    std::atomic<bool> audio_clock_running { false }; // the device has asked for sound
    std::atomic<int> audio_write_buf_size { 0 };
    std::atomic<int64_t> audio_pkt_pos { -1 };

    std::atomic<int> show_mode { smNone };
    std::atomic<int> refresh { 0 };
    TSampleRing sample_array;

    std::thread read_tid;
    std::thread refresh_tid;
    TManualResetEvent read_done { false };
    TLoopQueue events;
};
