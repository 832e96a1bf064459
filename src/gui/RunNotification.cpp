/*
 * Connects a run's end to a desktop announcement, shown only while the window is inactive, and
 * connects activating the announcement to BringToFront. The window is the context of both
 * connections.
 */
#include "gui/RunNotification.h"

#include "app/ConversionRun.h"
#include "app/DesktopNotifier.h"
#include "gui/SingleInstance.h"

#include <QWidget>

void NotifyRunsEndingInBackground(TConversionRun& run, QWidget& window, TDesktopNotifier& notifier)
{
    QObject::connect(&run, &TConversionRun::RunFinished, &window,
        [&window, &notifier](const TRunSummary& summary) {
            // The user watching the window sees the end there.
            if (!window.isActiveWindow())
                notifier.NotifyRunEnded(summary);
        });
    QObject::connect(
        &notifier, &TDesktopNotifier::Activated, &window, [&window] { BringToFront(window); });
}
