#pragma once
// A queue of demuxed packets between the read thread and a decoder. Every flush
// starts a new serial, so a reader can tell that the packet it is working on
// belongs to the time before a seek. The flush marker that a seek puts in tells
// the decoder to drop its buffered state.

#include "media/LibAVPtr.h"

#include <condition_variable>
#include <deque>
#include <mutex>

class TPacketQueue {
public:
    enum TGetResult { gtAborted = -1, gtEmpty = 0, gtPacket = 1, gtFlush = 2 };

    TPacketQueue() = default;
    TPacketQueue(const TPacketQueue&) = delete;
    TPacketQueue& operator=(const TPacketQueue&) = delete;

    // Takes over the packet's data (the packet is left blank). -1 when out of memory.
    int Put(AVPacket* APacket);
    // A packet without data: tells the decoder to hand out what it still holds.
    int PutEmpty(int AStreamIndex);
    int PutFlush();
    // Never waits unless ABlock; ASerial receives the serial the entry was queued in.
    TGetResult Get(AVPacket* APacket, bool ABlock, int* ASerial = nullptr);
    // Drops every entry and starts a new serial.
    void Flush();
    // Wakes a blocked reader; every Get fails from now on.
    void Abort();
    // Empty and usable again after Abort.
    void Restart();

    bool Aborted() const;
    int Serial() const;
    int Count() const;
    // Bytes held: each entry counts its data and its own bookkeeping.
    int Size() const;

private:
    struct TEntry {
        PacketPtr Packet; // null for the flush marker
        int Serial;
    };
    static int EntrySize(const TEntry& AEntry);

    mutable std::mutex FLock;
    std::condition_variable FCond;
    std::deque<TEntry> FEntries;
    int FSize = 0;
    int FSerial = 0;
    bool FAbort = false;
};
