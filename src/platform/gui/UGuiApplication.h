#pragma once
// The interactive application object: no exception may cross the event loop,
// so every one that reaches it goes to the application object's handler.
#include <QApplication>

class TGuiApplication : public QApplication {
public:
    TGuiApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
