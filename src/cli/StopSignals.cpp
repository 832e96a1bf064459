/*
 * Installs one handler for the stop signals. It records the first signal's number and calls an
 * optional callback on each signal. The constructor saves the previous actions and the destructor
 * restores them; the caught signal and the callback are file-level statics shared by every
 * instance.
 */
#include "cli/StopSignals.h"

#include <atomic>

namespace {

volatile std::sig_atomic_t caught = 0;
std::atomic<void (*)()> onStop { nullptr };

void onSignal(int ASignal)
{
    // Later signals never overwrite the first one recorded.
    if (caught == 0)
        caught = ASignal;
    if (auto call = onStop.load())
        call();
}

} // namespace

TStopSignals::TStopSignals(void (*AOnStop)())
{
    onStop = AOnStop;
    struct sigaction sa { };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(FSignals); ++i)
        sigaction(FSignals[i], &sa, &FPrevious[i]);
}

TStopSignals::~TStopSignals()
{
    for (size_t i = 0; i < std::size(FSignals); ++i)
        sigaction(FSignals[i], &FPrevious[i], nullptr);
    onStop = nullptr;
}

int TStopSignals::Caught()
{
    return caught;
}

int TStopSignals::ExitStatus()
{
    return 128 + caught;
}
