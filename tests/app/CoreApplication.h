#pragma once
// Tests of queued calls and hand-overs need a Qt event loop; the first caller creates
// the process's application object, which lives until the program ends.

#include <QCoreApplication>

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = { name, nullptr };
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}
