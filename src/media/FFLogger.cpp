/*
 * Routes log messages from the application and from the libav libraries to one handler, through
 * one process-wide logger: the one the application constructs, or else one that GetLogger creates
 * on demand and drops when the application makes its own. Log filters application messages by
 * FLogLevel. The libraries' callback filters by AVThreshold, which ApplyLogLevel copies from
 * FLogLevel only after InstallAVLogCallback has run; it then gathers lines per thread through
 * LibraryLines and hands the finished ones to the current logger. Every delivered message goes
 * through Deliver, and Fire records it in FLogInfo before calling the handler.
 */
#include "media/FFLogger.h"

#include "media/LogList.h"
#include "media/MainThreadDispatcher.h"

extern "C" {
#include <libavutil/log.h>
}

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <strings.h>

namespace {

// The process-wide logger: the application's, or one made by GetLogger.
std::mutex LoggerLock; // guards Current and AutoLogger
// Points at AutoLogger's object or at the logger the application constructed; only the former is
// owned here.
TFFLogger* Current = nullptr;
std::unique_ptr<TFFLogger> AutoLogger;

// The libraries' threshold, read by their log callback on any thread.
std::atomic<int> AVThreshold = AV_LOG_INFO;
// Set once the callback is installed: only then is the libraries' level ours to set.
std::atomic<bool> AVLogInstalled = false;

// A function-local static, so the collector is built on the first library message and is shared by
// the messages of all threads.
TLogList& LibraryLines()
{
    static TLogList list;
    return list;
}

// Library lines up to this size are put together without touching the heap.
constexpr size_t LineBufferSize = 2048;

// Fixed holds the lines that fit; Heap is filled only for longer ones. ComposeMessage returns a
// view into one of them, so the buffer must live until that view is used.
struct TMessageBuffer {
    char Fixed[LineBufferSize];
    std::string Heap;
};

const char* ItemName(void* AContext)
{
    // Libav log contexts start with a pointer to their AVClass. When the class supplies item_name
    // it names this instance; otherwise the class name is used.
    const AVClass* cls = *static_cast<const AVClass* const*>(AContext);
    return cls->item_name ? cls->item_name(AContext) : cls->class_name;
}

bool HasClass(void* AContext)
{
    return AContext && *static_cast<const AVClass* const*>(AContext);
}

// "[name @ address] " for the context, after the same for its parent when it has one.
size_t WritePrefix(char* ABuffer, size_t ASize, void* AContext)
{
    const AVClass* cls = *static_cast<const AVClass* const*>(AContext);
    int length = 0;
    // A zero offset means the class declares no parent context.
    if (cls->parent_log_context_offset) {
        void* parent = *reinterpret_cast<void* const*>(
            static_cast<const char*>(AContext) + cls->parent_log_context_offset);
        if (HasClass(parent))
            length = std::snprintf(ABuffer, ASize, "[%s @ %p] ", ItemName(parent), parent);
    }
    // snprintf returns a negative value on an encoding error; that is counted as nothing written.
    length = std::max(length, 0);
    length += std::max(
        std::snprintf(ABuffer + length, ASize - length, "[%s @ %p] ", ItemName(AContext), AContext),
        0);
    // snprintf reports the length it would have written, which can exceed what fit, so capping at
    // ASize - 1 keeps the result to characters actually in the buffer.
    return std::min(static_cast<size_t>(length), ASize - 1);
}

bool IsNullText(const char* AFormat, va_list AArgs)
{
    // Only a bare "%s" format is checked. Its single argument is read from a copy, so AArgs stays
    // unread for the formatting that follows.
    if (std::strcmp(AFormat, "%s") != 0)
        return false;
    va_list args;
    va_copy(args, AArgs);
    const bool null = va_arg(args, const char*) == nullptr;
    va_end(args);
    return null;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The message with its prefix; the text is never cut, whatever its length.
std::string_view ComposeMessage(
    TMessageBuffer& ABuffer, void* AContext, bool ALineStarts, const char* AFormat, va_list AArgs)
{
    // The prefix is written only where a line starts, so a line built from several library calls
    // carries it once.
    const size_t prefix = (ALineStarts && HasClass(AContext))
        ? WritePrefix(ABuffer.Fixed, LineBufferSize, AContext)
        : 0;
    // A null text argument gives the prefix alone and is never passed to vsnprintf.
    if (IsNullText(AFormat, AArgs))
        return { ABuffer.Fixed, prefix };
    va_list args;
    va_copy(args, AArgs);
    // vsnprintf consumes its va_list, so each pass formats from a fresh copy; it returns the full
    // length even when the text was cut.
    const int length
        = std::vsnprintf(ABuffer.Fixed + prefix, LineBufferSize - prefix, AFormat, args);
    va_end(args);
    if (length < 0)
        return { ABuffer.Fixed, prefix };
    // Example: a 40-character prefix and 3000 characters of text make 3040, more than 2048, so the
    // text is formatted again into Heap sized to 3040.
    if (prefix + length < LineBufferSize)
        return { ABuffer.Fixed, prefix + length };
    ABuffer.Heap.assign(ABuffer.Fixed, prefix);
    ABuffer.Heap.resize(prefix + length);
    va_copy(args, AArgs);
    // length + 1 covers the terminating null, which lands on the slot std::string keeps past its
    // size.
    std::vsnprintf(ABuffer.Heap.data() + prefix, length + 1, AFormat, args);
    va_end(args);
    return ABuffer.Heap;
}
#pragma GCC diagnostic pop

void LibraryLogCallback(void* AContext, int ALevel, const char* AFormat, va_list AArgs)
{
    // Negative levels, such as the quiet level, are kept as they are.
    if (ALevel >= 0)
        ALevel &= 0xff; // the upper bits carry colour hints
    // Larger libav levels are more verbose, so a message above the threshold is dropped before any
    // formatting is done.
    if (ALevel > AVThreshold.load(std::memory_order_relaxed))
        return;
    TMessageBuffer buffer;
    // Add receives the thread and level and calls the lambda for the text, saying whether it
    // begins a line; it returns the lines now complete, possibly none.
    std::vector<TLibraryLine> lines
        = LibraryLines().Add(CurrentThreadId(), ALevel, [&](bool ALineStarts) {
              return ComposeMessage(buffer, AContext, ALineStarts, AFormat, AArgs);
          });
    if (lines.empty())
        return;
    // GetLogger creates a logger when the application has none, so there is always one to hand the
    // lines to.
    TFFLogger& logger = GetLogger();
    for (TLibraryLine& line : lines)
        logger.DeliverLibraryLine(line.ThreadID, AVToLogLevel(line.Level), std::move(line.Text));
}

} // namespace

TFFLogger::TFFLogger()
    : FAutoCreated(false)
    , FLogLevel(AVToLogLevel(AVThreshold))
{
    // The auto-created logger's destructor takes LoggerLock, so it is moved here and destroyed
    // after guard, declared later and destroyed first, has released the lock.
    std::unique_ptr<TFFLogger> replaced; // freed after the lock is released
    std::lock_guard guard(LoggerLock);
    // An auto-created logger may be replaced; a second logger constructed by the application
    // throws instead.
    if (Current && !Current->FAutoCreated)
        throw std::logic_error("Allow creating only one instance of TFFLogger.");
    replaced = std::move(AutoLogger);
    Current = this;
}

// Built only by GetLogger while it holds LoggerLock, so it neither locks nor registers itself.
TFFLogger::TFFLogger(TAutoCreate)
    : FAutoCreated(true)
    , FLogLevel(AVToLogLevel(AVThreshold))
{
}

TFFLogger::~TFFLogger()
{
    std::lock_guard guard(LoggerLock);
    // A logger that was already replaced leaves Current alone.
    if (Current == this)
        Current = nullptr;
}

TFFLogger& GetLogger()
{
    std::lock_guard guard(LoggerLock);
    if (!Current) {
        AutoLogger.reset(new TFFLogger(TFFLogger::TAutoCreate {}));
        Current = AutoLogger.get();
    }
    // The reference is returned after the lock is released and stays valid while that logger
    // lives.
    return *Current;
}

void TFFLogger::SetLogLevel(TLogLevel AValue)
{
    // exchange returns the old level, so setting the same level again does not touch the
    // libraries.
    if (FLogLevel.exchange(AValue) != AValue)
        ApplyLogLevel();
}

void TFFLogger::SetOnLog(TLogEvent AHandler)
{
    std::lock_guard guard(FLock);
    FOnLog = std::move(AHandler);
}

TLogInfo TFFLogger::LogInfo() const
{
    std::lock_guard guard(FLock);
    return FLogInfo;
}

void TFFLogger::OptLogLevel(const std::string& AArg)
{
    // Level names are tried first, case-insensitively, for each level from llQuiet to llDebug;
    // only then is the argument read as a number.
    for (int level = llQuiet; level <= llDebug; ++level) {
        if (strcasecmp(AArg.c_str(), LogLevelName(static_cast<TLogLevel>(level))) == 0) {
            SetLogLevel(static_cast<TLogLevel>(level));
            return;
        }
    }
    int number = 0;
    const char* end = AArg.data() + AArg.size();
    const auto [stop, error] = std::from_chars(AArg.data(), end, number);
    // The whole string must be a number: "32" is taken, while "32x" and "" throw. The number is a
    // libav level, converted by AVToLogLevel.
    if (AArg.empty() || error != std::errc() || stop != end)
        throw std::invalid_argument(FormatText("'%s' is not a valid integer value", AArg.c_str()));
    SetLogLevel(AVToLogLevel(number));
}

void TFFLogger::InstallAVLogCallback()
{
    av_log_set_callback(LibraryLogCallback);
    // Set before ApplyLogLevel, which does nothing until this flag is true.
    AVLogInstalled = true;
    ApplyLogLevel();
}

void TFFLogger::ApplyLogLevel()
{
    // Until the callback is installed the libraries' own level is left alone; FLogLevel keeps the
    // value and InstallAVLogCallback applies it later.
    if (!AVLogInstalled)
        return;
    AVThreshold = LogLevelToAV(FLogLevel);
    av_log_set_level(AVThreshold);
}

void TFFLogger::Log(const void* ASender, TLogLevel ALogLevel, const std::string& ALogMsg)
{
    if (Passes(ALogLevel))
        Deliver({ ASender, CurrentThreadId(), ALogLevel, ALogMsg });
}

void TFFLogger::DeliverLibraryLine(uint32_t AThreadID, TLogLevel ALogLevel, std::string ALine)
{
    if (HasOnLog())
        Deliver({ this, AThreadID, ALogLevel, std::move(ALine) });
}

bool TFFLogger::Passes(TLogLevel ALogLevel) const
{
    // A message passes when its level is not above the set one and a handler is set, so no
    // TLogInfo is built when nothing would receive it.
    return ALogLevel <= FLogLevel && HasOnLog();
}

bool TFFLogger::HasOnLog() const
{
    std::lock_guard guard(FLock);
    return static_cast<bool>(FOnLog);
}

void TFFLogger::Deliver(TLogInfo AInfo)
{
    // Three paths: posted to the main thread when waiting for it is not allowed, run there and
    // waited for otherwise, or fired on the calling thread when main-thread delivery is off. The
    // posted task owns a copy of the message and fires whichever logger is current when it runs.
    if (FTriggerEventInMainThread && !MayWaitForMainThread())
        PostToMainThread([info = std::move(AInfo)] { GetLogger().Fire(info); });
    else if (FTriggerEventInMainThread)
        RunInMainThread([&] { Fire(AInfo); });
    else
        Fire(AInfo);
}

void TFFLogger::Fire(const TLogInfo& AInfo)
{
    // The handler is copied under FLock and called outside it, so the handler may log or call
    // SetOnLog without waiting on FLock.
    TLogEvent handler;
    {
        std::lock_guard guard(FLock);
        // FLogInfo keeps the last message fired; LogInfo reads it.
        FLogInfo = AInfo;
        handler = FOnLog;
    }
    if (handler)
        handler(AInfo.Sender, AInfo.ThreadID, AInfo.LogLevel, AInfo.LogMsg);
}
