/*
 * Ends an X11 launch's busy cursor by broadcasting the startup-notification remove message. The
 * message is "remove: ID=", the quoted ID and a closing NUL. It is cut into 20-byte ClientMessages
 * sent to the first screen's root window: the first has type _NET_STARTUP_INFO_BEGIN and the rest
 * _NET_STARTUP_INFO, and all name an input-only window made for them and destroyed afterwards. The
 * overload without a connection reaches the display through Qt's X11 interface and does nothing
 * elsewhere.
 */
#include "gui/StartupNotification.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Each ClientMessage carries 20 bytes of the message; the first is of the BEGIN type.
constexpr qsizetype ChunkBytes = 20;

// Creates the atom when it is absent, since only_if_exists is 0; the xcb reply is freed with free,
// and a failed request gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* AConnection, const char* AName)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(AConnection, 0, static_cast<uint16_t>(std::strlen(AName)), AName);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(AConnection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
}

// A value of the message, quoted so that spaces, quotes and backslashes in it stay
// inside it.
QByteArray quoted(const QByteArray& AValue)
{
    QByteArray result = "\"";
    for (const char c : AValue) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + '"';
}

} // namespace

QByteArray StartupNotificationId()
{
    return qgetenv("DESKTOP_STARTUP_ID");
}

QByteArray StartupRemoveMessage(const QByteArray& AStartupId)
{
    return "remove: ID=" + quoted(AStartupId);
}

bool EndStartupNotification(xcb_connection_t* AConnection, const QByteArray& AStartupId)
{
    // Returns false without sending when there is no connection or ID, or when the connection has
    // failed.
    if (!AConnection || AStartupId.isEmpty() || xcb_connection_has_error(AConnection))
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(AConnection)).data;
    const xcb_atom_t begin = internAtom(AConnection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(AConnection, "_NET_STARTUP_INFO");
    if (!screen || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return false;
    // The messages name a window of their sender: one made for them and never shown.
    const xcb_window_t sender = xcb_generate_id(AConnection);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(AConnection, XCB_COPY_FROM_PARENT, sender, screen->root, -100, -100, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
        &overrideRedirect);
    // With the NUL, a 17-byte ID gives 11 + 19 + 1 = 31 bytes, sent as two events: bytes 0 to 19
    // under BEGIN and 20 to 30 under the other type, with the second event's remaining bytes left
    // zero by its initialisation.
    const QByteArray message = StartupRemoveMessage(AStartupId) + '\0';
    for (qsizetype at = 0; at < message.size(); at += ChunkBytes) {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + at,
            static_cast<size_t>(std::min(ChunkBytes, message.size() - at)));
        // Propagation is off; the event reaches clients that select property changes on the root
        // window.
        xcb_send_event(AConnection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
            reinterpret_cast<const char*>(&event));
    }
    xcb_destroy_window(AConnection, sender);
    // Sends the queued requests now instead of at the connection's next flush.
    xcb_flush(AConnection);
    return true;
}

void EndStartupNotification(const QByteArray& AStartupId)
{
    // A core application, or none, has no display to reach.
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    // Null off X11, as under Wayland, so nothing is sent there.
    if (auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>())
        EndStartupNotification(x11->connection(), AStartupId);
}
