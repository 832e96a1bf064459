/*
 * Checks what SetUpApplication sets for the whole application, namely the version, the desktop
 * file name and a window icon drawn at 16, 48 and 256 pixels, and that the built program answers
 * --version with no display.
 */
#include "gui/ProgramIdentity.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

TEST(ProgramIdentity, EveryWindowGetsTheIconOfTheThemeFolder)
{
    SetUpApplication();
    EXPECT_EQ(QApplication::applicationVersion(), "1.0");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "org.larkspire.quaverly");
    const QIcon icon = QApplication::windowIcon();
    for (int size : { 16, 48, 256 }) {
        SCOPED_TRACE(size);
        // QIcon::pixmap can return a smaller image than asked for, so the width is asserted before
        // the pixel is read.
        const QImage image = icon.pixmap(size).toImage();
        ASSERT_EQ(image.width(), size);
        // Drawn, not an empty square: the middle of the face is opaque.
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
}

TEST(ProgramIdentity, VersionNeedsNoDisplay)
{
    const std::string program = (testsupport::programDir() / "quaverly").string();
    std::string out;
    // With both display variables removed and xcb forced, opening a window could not succeed, so
    // exit code 0 and the printed version show --version is answered before any window is made.
    EXPECT_EQ(testsupport::runProgram({ "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                          "QT_QPA_PLATFORM=xcb", program, "--version" },
                  &out),
        0);
    EXPECT_EQ(out, "Quaverly 1.0\n");
}
