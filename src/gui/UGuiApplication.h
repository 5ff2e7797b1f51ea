#pragma once
// The interactive application object: no exception may cross the event loop,
// so every one that reaches it goes to the installed handler. It also guards
// every text input against an empty paste and Alt+letter (UTextInputGuard).
#include "platform/Exceptions.h"

#include <QApplication>
#include <functional>

class TGuiApplication : public QApplication {
public:
    TGuiApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Gets every exception that reaches the event loop except the silent abort.
    // The program installs the application object's handler; until then the
    // message goes to standard error.
    using TExceptionHandler = std::function<void(const Exception &)>;
    static void SetExceptionHandler(TExceptionHandler handler);
};
