#pragma once
// Whether a process still exists: what a process left behind (a run's folder, a
// temporary file), named by its id, is cleared only once that process has gone.

#include <cerrno>
#include <csignal>
#include <sys/types.h>

inline bool ProcessLives(pid_t APid)
{
    // EPERM: it exists, it is only someone else's.
    return APid > 0 && (kill(APid, 0) == 0 || errno == EPERM);
}
