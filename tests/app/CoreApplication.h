#pragma once
// A QCoreApplication for the app tests that need an event loop; made once, kept.

#include <QCoreApplication>

inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = { name, nullptr };
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}
