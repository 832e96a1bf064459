/*
 * Keeps one replaceable power-off function for the whole process; PowerOffComputer gives a reason
 * instead of calling it when none is installed.
 */
#include "app/PowerOff.h"

#include <utility>

namespace {

TPowerOff& Installed()
{
    static TPowerOff powerOff;
    return powerOff;
}

} // namespace

TPowerOff SetPowerOff(TPowerOff APowerOff)
{
    return std::exchange(Installed(), std::move(APowerOff));
}

bool PowerOffComputer(QString& AError)
{
    if (!Installed()) {
        AError = QStringLiteral("no way to power off is installed");
        return false;
    }
    return Installed()(AError);
}
