#pragma once
// Modal windows are driven from their own event loop: AStep runs once AWindow is on
// screen and takes the input (no other modal window, such as an error report, above it).

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

inline void whenShown(QWidget& AWindow, const std::function<void()>& AStep)
{
    auto* timer = new QTimer(&AWindow);
    QObject::connect(timer, &QTimer::timeout, [timer, &AWindow, AStep] {
        if (!AWindow.isVisible() || QApplication::activeModalWidget() != &AWindow)
            return;
        timer->stop();
        timer->deleteLater();
        AStep();
    });
    timer->start(10);
}
