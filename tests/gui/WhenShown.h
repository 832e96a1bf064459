#pragma once
// Modal windows are driven from their own event loop: AStep runs once AWindow is on
// screen.

#include <QTimer>
#include <QWidget>

#include <functional>

inline void whenShown(QWidget& AWindow, const std::function<void()>& AStep)
{
    auto* timer = new QTimer(&AWindow);
    QObject::connect(timer, &QTimer::timeout, [timer, &AWindow, AStep] {
        if (!AWindow.isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        AStep();
    });
    timer->start(10);
}
