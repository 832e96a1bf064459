#pragma once
// While an instance lives, Ctrl+C (SIGINT), SIGTERM, SIGHUP and SIGPIPE stop the work
// instead of killing the process: the jobs end as after a stop, so no temporary file
// is left behind and a file of an output's name stays as it was.

#include <csignal>
#include <iterator>

class TStopSignals {
public:
    // AOnStop runs inside the signal handler: it must be async-signal-safe.
    explicit TStopSignals(void (*AOnStop)() = nullptr);
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The first stop signal received, 0 while none has come.
    static int Caught();
    // The exit status of a process ended by that signal: 128 + its number.
    static int ExitStatus();

private:
    static constexpr int FSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE };
    struct sigaction FPrevious[std::size(FSignals)] {};
};
