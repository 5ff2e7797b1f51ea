#pragma once
// The main window on the program's application object, with the log-on
// dialog replaced by a scripted one: each "Log On" logs on with the given
// type and parameters, or cancels when none are set. Modal windows opened
// by a command are answered by answerModal.
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBTypeChangeNotifier.h"
#include "lob/UQuorvane.h"
#include "platform/dac/UniConnection.h"
#include "ui/dialogs/UAppSettings.h"
#include "ui/logon/ULogonFormRegistry.h"
#include "ui/mainwindow/UMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

struct ScriptedLogon {
    QString type;
    QStringList params;
    int calls = 0;

    void install()
    {
        TQuorvane::SetLogonDialog([this](TDBObjectFactory *factory, TDBTypeChangeNotifier *notifier) {
            ++calls;
            if (params.isEmpty())
                return false;
            notifier->DBTypeChanged(type);
            return factory->GetDBLogon()->LogonFromParams(params);
        });
    }
    // The application object with the log-on forms and this dialog, and no
    // start-a-task window at start (it has tests of its own).
    void installOnApp()
    {
        RegisterLogonForms();
        TQuorvane::Instance();
        TAppSettings::ShowLaunch = false;
        install();
    }
    void sqlite(const QString &file)
    {
        type = QStringLiteral("SQLite");
        params = {"sqlite_database=" + file};
    }
    // "Log On" in the main window, answered with the SQLite file.
    void logOnSqlite(TMainForm &form, const QString &file)
    {
        sqlite(file);
        form.actLogon->trigger();
    }
    void cancel() { params.clear(); }
};

// Runs act on the first modal window of class T that opens within five
// seconds. The watch belongs to the application; deleting the returned timer
// ends it early (a test that expects no such window does, before its
// captured variables go).
template <class T>
QTimer *answerModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer(qApp);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, act] {
        if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(window);
        } else if (clock.elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    return timer;
}
