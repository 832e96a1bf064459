// The end of a launch as an X11 desktop hears it: the ClientMessages on a real X server
// (Xvfb), read back by another client the way a desktop's launch feedback reads them.
#include "gui/StartupNotification.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using TConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// An X server of its own on a display it chose, ended with the test.
class TXvfb {
public:
    TXvfb()
    {
        FProcess.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("320x200x24") });
        if (FProcess.waitForStarted(10000) && FProcess.waitForReadyRead(20000))
            FDisplay = ":" + FProcess.readLine().trimmed().toStdString();
    }
    ~TXvfb()
    {
        FProcess.terminate();
        FProcess.waitForFinished(5000);
    }
    const std::string& Display() const { return FDisplay; }

private:
    QProcess FProcess;
    std::string FDisplay;
};

TConnection connectTo(const std::string& ADisplay)
{
    return TConnection(xcb_connect(ADisplay.c_str(), nullptr), &xcb_disconnect);
}

std::string atomName(xcb_connection_t* AConnection, xcb_atom_t AAtom)
{
    const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
        xcb_get_atom_name_reply(AConnection, xcb_get_atom_name(AConnection, AAtom), nullptr),
        &std::free);
    return reply ? std::string(xcb_get_atom_name_name(reply.get()),
               static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())))
                 : std::string();
}

} // namespace

TEST(StartupNotification, TheRunningWindowEndsALaunchOnTheDesktopsDisplay)
{
    TXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const TConnection desktop = connectTo(server.Display());
    ASSERT_EQ(xcb_connection_has_error(desktop.get()), 0);
    // Launch feedback listens on the root window for property changes' messages.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(desktop.get())).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(desktop.get(), root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(desktop.get(), xcb_get_input_focus(desktop.get()), nullptr));

    const QByteArray id = "quaverly-4242 \"two\" \\words_TIME1234";
    const TConnection program = connectTo(server.Display());
    ASSERT_TRUE(EndStartupNotification(program.get(), id));

    // The message arrives in 20-byte pieces: the first of the BEGIN type, up to its NUL.
    std::string message;
    std::vector<std::string> types;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (message.find('\0') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
            xcb_poll_for_event(desktop.get()), &std::free);
        if (!event) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            continue;
        const auto* piece = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
        EXPECT_EQ(piece->format, 8);
        types.push_back(atomName(desktop.get(), piece->type));
        message.append(reinterpret_cast<const char*>(piece->data.data8), 20);
    }
    ASSERT_NE(message.find('\0'), std::string::npos) << "no whole message arrived";
    message.resize(message.find('\0'));
    EXPECT_EQ(message, R"(remove: ID="quaverly-4242 \"two\" \\words_TIME1234")");
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types.front(), "_NET_STARTUP_INFO_BEGIN");
    for (size_t i = 1; i < types.size(); ++i)
        EXPECT_EQ(types[i], "_NET_STARTUP_INFO");
}

TEST(StartupNotification, NothingIsSentWithoutADisplayOrAnId)
{
    EXPECT_FALSE(EndStartupNotification(nullptr, "id"));
    // The windows' tests run offscreen: the program's own display is not X11, and
    // nothing is sent or fails.
    EndStartupNotification(QByteArray("id"));
}
