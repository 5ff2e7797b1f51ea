#pragma once
// Modal windows in a test: the action runs on the next modal window that
// opens (found by polling from the event loop), so a test can look at it and
// close it while the code under test waits in exec().
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

// Runs action on the next modal widget that is not the one active now.
// Gives the polling timer, which a test may delete to stop waiting.
inline QPointer<QTimer> onNextModal(std::function<void(QWidget *)> action, int timeoutMs = 10000)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto *timer = new QTimer;
    auto elapsed = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, before, elapsed, action = std::move(action), timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        *elapsed += 10;
        if (modal && modal != before.data()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (*elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return timer;
}
