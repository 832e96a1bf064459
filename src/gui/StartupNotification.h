#pragma once
// X11 startup notification: a desktop that launches the program shows a busy cursor
// until a window of that launch appears or the launch is said to be over. A start that
// hands its files to the window already running opens no window of its own, so the
// running window says it instead, with the start's ID.

#include <QByteArray>

struct xcb_connection_t;

// The X11 startup ID the desktop gave this start (DESKTOP_STARTUP_ID), read before
// Qt takes it for itself.
QByteArray StartupNotificationId();

// The message that ends the launch AStartupId names, without its closing NUL.
QByteArray StartupRemoveMessage(const QByteArray& AStartupId);

// Broadcasts that message on the X display of AConnection, as freedesktop.org's
// startup notification has it: ClientMessages to the root window. False when there is
// nothing to send it on.
bool EndStartupNotification(xcb_connection_t* AConnection, const QByteArray& AStartupId);

// The same on the program's own display, when its windows are on X11.
void EndStartupNotification(const QByteArray& AStartupId);
