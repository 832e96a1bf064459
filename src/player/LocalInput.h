#pragma once
// Reading a local file for the player. The read thread must be able to give up a
// read that never returns (a FIFO whose writer stalls, a hung network mount), so
// the file is opened without blocking and every wait for data is a poll that asks
// the interrupt check every 100 ms. Other inputs (URLs) use the libraries' own
// protocols, which ask the interrupt check themselves.

#include "media/LibAVPtr.h"

#include <functional>
#include <memory>
#include <string>

class TLocalInput {
public:
    using TInterrupted = std::function<bool()>;

    // True when the name is a plain path or a "file:" URL.
    static bool IsLocal(const std::string& AFileName);

    // Opens the file; a negative library error code on failure.
    int Open(const std::string& AFileName, TInterrupted AInterrupted);
    ~TLocalInput();

    // The I/O context for the format context; it stays owned here.
    AVIOContext* Context() const { return FContext.get(); }

private:
    static int ReadPacket(void* AOpaque, uint8_t* ABuffer, int ASize);
    static int64_t SeekTo(void* AOpaque, int64_t AOffset, int AWhence);

    struct ContextFree {
        void operator()(AVIOContext* AContext) const;
    };

    int FFile = -1;
    int64_t FSize = -1;
    TInterrupted FInterrupted;
    std::unique_ptr<AVIOContext, ContextFree> FContext;
};
