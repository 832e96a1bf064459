#include "app/SdlLibrary.h"

#include "player/CustomPlayer.h"

QString SdlLibraryName(int n)
{
    return QStringLiteral("/SDL_%1").arg(n);
}

bool PrepareSdl(TCustomPlayer& APlayer, const QString& ATempFolder, int n)
{
    if (APlayer.SDLLibLoaded())
        return true;
    return APlayer.LoadSDLLib(ATempFolder.toStdString(), SdlLibraryName(n).toStdString());
}
