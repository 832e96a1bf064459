#pragma once

#include <QString>

#include <functional>

// How the application asks the system to power the computer off. The program installs
// the system's way (logind over D-Bus); tests install a recorder, so that no test can
// ever power a machine off. Installed and used on the user-interface thread only.
// The function returns false, with a reason in AError, when the system refused.
using TPowerOff = std::function<bool(QString& AError)>;

// Installs APowerOff and returns the one it replaces.
TPowerOff SetPowerOff(TPowerOff APowerOff);
// False, with a reason, when nothing is installed or the system refused.
bool PowerOffComputer(QString& AError);

// Asks logind (org.freedesktop.login1) on the system bus to power off, letting it ask
// the user for authorisation when its policy wants that.
bool LogindPowerOff(QString& AError);
