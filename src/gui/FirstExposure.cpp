/*
 * Filters the window's events. On the first Expose while the window is exposed, it queues the call
 * against the context and deletes itself.
 */
#include "gui/FirstExposure.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

TFirstExposure::TFirstExposure(QWindow* AWindow, QObject* AContext, std::function<void()> ACall)
    : QObject(AWindow)
    , FWindow(AWindow)
    , FContext(AContext)
    , FCall(std::move(ACall))
{
    AWindow->installEventFilter(this);
}

bool TFirstExposure::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The window paints its exposure while handling this event; the call comes after.
    if (AWatched == FWindow && AEvent->type() == QEvent::Expose && FCall && FWindow->isExposed()) {
        // Exchange empties FCall, so a further Expose before deletion queues nothing.
        QTimer::singleShot(0, FContext, std::exchange(FCall, nullptr));
        deleteLater();
    }
    return QObject::eventFilter(AWatched, AEvent);
}
