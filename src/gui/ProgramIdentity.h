#pragma once
// What the program says about itself: its names, version and icon.

class QIcon;

// Names the application (settings, desktop entry) and gives every window the icon.
void SetUpApplication();

// The program's icon at every size the theme folder holds.
QIcon ProgramIcon();
