#pragma once
// SDL for the players. SDL is linked into the program; what each player loads is its
// own hold on SDL under a name of its own, which keeps the preview's player and the
// trim window's player on two separate sound devices.

#include <QString>

class TCustomPlayer;

// "/" and the player's numbered SDL name: the preview passes 0, the trim window its
// own number.
QString SdlLibraryName(int n);

// Makes sure the player holds SDL (under ATempFolder + SdlLibraryName(n)). False when
// it cannot; the player's LastErrMsg says why.
bool PrepareSdl(TCustomPlayer& APlayer, const QString& ATempFolder, int n);
