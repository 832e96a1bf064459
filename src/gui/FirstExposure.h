#pragma once
// Runs a call once, from the event loop, after a window is first on screen (its first
// exposure has been painted): work that the first sight of the window need not wait for.

#include <QObject>

#include <functional>

class QWindow;

class TFirstExposure : public QObject {
public:
    // Owned by AWindow; deletes itself once the call has been handed to the event loop.
    TFirstExposure(QWindow* AWindow, QObject* AContext, std::function<void()> ACall);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWindow* FWindow;
    QObject* FContext; // the call is dropped if this has gone
    std::function<void()> FCall;
};
