/*
 * Builds a player's numbered SDL name and has the player load SDL under it, once; a player already
 * holding SDL is left untouched.
 */
#include "app/SdlLibrary.h"

#include "player/CustomPlayer.h"
#include "player/SDLLoader.h"

QString SdlLibraryName(int n)
{
    return QStringLiteral("/") + QString::fromStdString(TSDLLoader::NumberedName(n));
}

bool PrepareSdl(TCustomPlayer& APlayer, const QString& ATempFolder, int n)
{
    if (APlayer.SDLLibLoaded())
        return true;
    return APlayer.LoadSDLLib(ATempFolder.toStdString(), SdlLibraryName(n).toStdString());
}
