/*
 * Each entry is queued under FLock together with the serial that is current at the time, and Get
 * hands entries out in FIFO order. A reader blocked in Get waits on FCond until Put, PutFlush or
 * Abort signals it. FSize grows by EntrySize on each insertion and shrinks by the same amount on
 * each removal, and Flush and Restart set it back to zero.
 */
#include "player/PacketQueue.h"

int TPacketQueue::EntrySize(const TEntry& AEntry)
{
    // A 1000-byte packet counts sizeof(TEntry) + 1000 bytes; a flush marker counts only
    // sizeof(TEntry).
    return static_cast<int>(sizeof(TEntry)) + (AEntry.Packet ? AEntry.Packet->size : 0);
}

int TPacketQueue::Put(AVPacket* APacket)
{
    // The packet is allocated before the lock is taken, so allocation never holds up a reader.
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return -1;
    av_packet_move_ref(packet.get(), APacket);
    std::lock_guard guard(FLock);
    FEntries.push_back({ std::move(packet), FSerial });
    FSize += EntrySize(FEntries.back());
    FCond.notify_one();
    return 0;
}

int TPacketQueue::PutEmpty(int AStreamIndex)
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return -1;
    packet->stream_index = AStreamIndex;
    // Put moves the data out of this temporary, and PacketPtr then frees the temporary.
    return Put(packet.get());
}

int TPacketQueue::PutFlush()
{
    std::lock_guard guard(FLock);
    FEntries.push_back({ nullptr, FSerial });
    FSize += EntrySize(FEntries.back());
    FCond.notify_one();
    return 0;
}

TPacketQueue::TGetResult TPacketQueue::Get(AVPacket* APacket, bool ABlock, int* ASerial)
{
    std::unique_lock lock(FLock);
    for (;;) {
        // Abort is checked before the entries, so nothing still queued is handed out after Abort.
        if (FAbort)
            return gtAborted;
        if (!FEntries.empty()) {
            TEntry entry = std::move(FEntries.front());
            FEntries.pop_front();
            FSize -= EntrySize(entry);
            if (ASerial)
                *ASerial = entry.Serial;
            // For a flush marker APacket is left untouched.
            if (!entry.Packet)
                return gtFlush;
            av_packet_move_ref(APacket, entry.Packet.get());
            return gtPacket;
        }
        if (!ABlock)
            return gtEmpty;
        // The loop checks again after each wake-up, which covers spurious wake-ups.
        FCond.wait(lock);
    }
}

void TPacketQueue::Flush()
{
    std::lock_guard guard(FLock);
    FEntries.clear();
    FSize = 0;
    // Unlike Restart, Flush leaves FAbort as it is, so an aborted queue stays aborted.
    ++FSerial;
}

void TPacketQueue::Abort()
{
    std::lock_guard guard(FLock);
    FAbort = true;
    FCond.notify_all();
}

bool TPacketQueue::Aborted() const
{
    std::lock_guard guard(FLock);
    return FAbort;
}

int TPacketQueue::Serial() const
{
    std::lock_guard guard(FLock);
    return FSerial;
}

int TPacketQueue::Count() const
{
    std::lock_guard guard(FLock);
    return static_cast<int>(FEntries.size());
}

int TPacketQueue::Size() const
{
    std::lock_guard guard(FLock);
    return FSize;
}

void TPacketQueue::Restart()
{
    std::lock_guard guard(FLock);
    FEntries.clear();
    FSize = 0;
    ++FSerial;
    FAbort = false;
}
