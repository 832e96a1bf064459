/*
 * Sets the application's organization, name, version and desktop file name from build constants.
 * It also builds the window icon from files in the icon theme folder. SetUpApplication gets that
 * icon through ProgramIcon.
 */
#include "gui/ProgramIdentity.h"

#include "app/BuildInfo.h"
#include "app/Folders.h"
#include "app/StoredSettings.h"

#include <QApplication>
#include <QIcon>

void SetUpApplication()
{
    QApplication::setOrganizationName(QLatin1String(SettingsOrganization));
    QApplication::setApplicationName(QLatin1String(SettingsApplication));
    QApplication::setApplicationVersion(QLatin1String(ProgramVersion));
    QApplication::setDesktopFileName(QLatin1String(AppId));
    QApplication::setWindowIcon(ProgramIcon());
}

QIcon ProgramIcon()
{
    const QString folder = IconThemeFolder();
    const QString name = QLatin1String(AppId);
    QIcon icon;
    icon.addFile(folder + QStringLiteral("/scalable/apps/") + name + QStringLiteral(".svg"));
    // Adds the scalable SVG and two PNG sizes, for example <folder>/48x48/apps/<id>.png. QIcon
    // picks among them by the size requested.
    for (const char* size : { "48x48", "256x256" })
        icon.addFile(folder + QLatin1Char('/') + QLatin1String(size) + QStringLiteral("/apps/")
            + name + QStringLiteral(".png"));
    return icon;
}
