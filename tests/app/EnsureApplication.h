#pragma once
// Queued calls and timers of QtCore need an application object; one is made on first use.

#include <QCoreApplication>

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = { name, nullptr };
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}
