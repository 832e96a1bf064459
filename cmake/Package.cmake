# The Debian package: `cpack -G DEB` in a build folder (scripts/package does it all).
# Its run-time dependencies come from the programs' libraries through dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME quaverly)
set(CPACK_PACKAGE_VENDOR Larkspire)
set(CPACK_PACKAGE_CONTACT "Larkspire <support@quaverly.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop audio converter")
set(CPACK_PACKAGE_DESCRIPTION
  "Quaverly converts audio files, and the sound of video files, into the format\n\
you choose. Each file can be trimmed, its volume set and its tags edited before\n\
converting; a list can also be joined or mixed into one file. The package holds\n\
the program with its window and quaverly-cli for the command line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quaverly.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Libraries no binary links: the window's icon is an SVG, read by Qt's SVG plug-ins, and
# the device and filter libraries of FFmpeg are opened at run time by the library loader,
# and SDL by the player when it first plays.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6svg6, libavdevice59 (>= 7:5.1), libavfilter8 (>= 7:5.1), libsdl2-2.0-0 (>= 2.0.18)")

include(CPack)
