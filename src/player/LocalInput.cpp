/*
 * Reads a local file through an AVIOContext whose read and seek callbacks work on a non-blocking
 * descriptor. Open must run before Context is used: it opens the descriptor, records the size of a
 * regular file and builds the context with this object as its opaque pointer. The destructor frees
 * the context before closing the descriptor, so no callback can run on a closed file.
 */
#include "player/LocalInput.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int BufferSize = 32768;
// Upper bound on one wait for data, and so on how long an interrupt request waits before it is
// asked again.
constexpr int PollMilliseconds = 100;

std::string LocalPath(const std::string& AFileName)
{
    // A prefix test, not a search: "file:/tmp/a.wav" becomes "/tmp/a.wav"; any other name is used
    // as given.
    return AFileName.rfind("file:", 0) == 0 ? AFileName.substr(5) : AFileName;
}

} // namespace

void TLocalInput::ContextFree::operator()(AVIOContext* AContext) const
{
    // The buffer is freed here because avio_context_free does not free it.
    av_freep(&AContext->buffer);
    avio_context_free(&AContext);
}

bool TLocalInput::IsLocal(const std::string& AFileName)
{
    const char* protocol = avio_find_protocol_name(AFileName.c_str());
    return protocol && std::string(protocol) == "file";
}

int TLocalInput::Open(const std::string& AFileName, TInterrupted AInterrupted)
{
    FInterrupted = std::move(AInterrupted);
    // On failure FFile stays negative, so the destructor does not close anything.
    FFile = ::open(LocalPath(AFileName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (FFile < 0)
        return AVERROR(errno);
    struct stat info { };
    // A FIFO or device keeps FSize at -1 and gets no seek callback.
    const bool regular = fstat(FFile, &info) == 0 && S_ISREG(info.st_mode);
    if (regular)
        FSize = info.st_size;
    auto* buffer = static_cast<uint8_t*>(av_malloc(BufferSize));
    // The descriptor stays open on these failures until the destructor closes it.
    if (!buffer)
        return AVERROR(ENOMEM);
    FContext.reset(avio_alloc_context(
        buffer, BufferSize, 0, this, ReadPacket, nullptr, regular ? SeekTo : nullptr));
    if (!FContext) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    // Non-regular inputs are marked unseekable, so the demuxer reads them strictly forward.
    FContext->seekable = regular ? AVIO_SEEKABLE_NORMAL : 0;
    return 0;
}

TLocalInput::~TLocalInput()
{
    FContext.reset();
    if (FFile >= 0)
        ::close(FFile);
}

int TLocalInput::ReadPacket(void* AOpaque, uint8_t* ABuffer, int ASize)
{
    auto* self = static_cast<TLocalInput*>(AOpaque);
    for (;;) {
        const ssize_t count = ::read(self->FFile, ABuffer, static_cast<size_t>(ASize));
        if (count > 0)
            return static_cast<int>(count);
        if (count == 0)
            return AVERROR_EOF;
        if (errno == EINTR)
            continue;
        // EAGAIN only means that the non-blocking descriptor has no data yet.
        if (errno != EAGAIN)
            return AVERROR(errno);
        // The interrupt check runs before each wait, so an abort returns AVERROR_EXIT within about
        // one poll period.
        if (self->FInterrupted && self->FInterrupted())
            return AVERROR_EXIT;
        pollfd waiting { self->FFile, POLLIN, 0 };
        // The poll result is ignored: the loop tries the read again in any case.
        poll(&waiting, 1, PollMilliseconds);
    }
}

int64_t TLocalInput::SeekTo(void* AOpaque, int64_t AOffset, int AWhence)
{
    auto* self = static_cast<TLocalInput*>(AOpaque);
    if (AWhence == AVSEEK_SIZE)
        return self->FSize >= 0 ? self->FSize : AVERROR(ENOSYS);
    // AVSEEK_FORCE is a library flag that lseek does not know, so it is masked off before the
    // call.
    const off_t position = lseek(self->FFile, AOffset, AWhence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : position;
}
