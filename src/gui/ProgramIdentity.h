#pragma once
// What the program says about itself: its names, version and icon.

class QIcon;

// True when the command line asks only for the version, which then needs no display.
bool AskedForVersion(int argc, char** argv);

// Names the application (settings, desktop entry) and gives every window the icon.
void SetUpApplication();

// The program's icon at every size the theme folder holds.
QIcon ProgramIcon();
