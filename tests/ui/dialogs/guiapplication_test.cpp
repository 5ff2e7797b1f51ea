/*
 * Checks that an exception thrown while an event is being delivered stops at the application's
 * event loop instead of ending the program. Thrower throws one of three kinds on a user event,
 * chosen by kind. The test posts one event per kind, collects what the report handler receives,
 * and expects the two ordinary failures reported in order with the abort left out. main sets the
 * handler on TGuiApplication before the tests run.
 */
#include "gui/UGuiApplication.h"
#include "platform/Exceptions.h"
#include "shell/UApp.h"
#include "shell/UExceptionReport.h"

#include <QEvent>
#include <QtTest>
#include <stdexcept>

namespace {
// An object whose event handling fails the way a command can.
class Thrower : public QObject {
public:
    int kind = 0;
    bool event(QEvent *e) override
    {
        // Other event types go to QObject as usual, so only the posted user events throw.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        switch (kind) {
        case 0: throw Exception(QStringLiteral("Table \"lobs\" not found"));
        case 1: throw EAbort();
        default: throw std::runtime_error("bad alloc somewhere");
        }
    }
};
}

class GuiApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void exceptionsStopAtTheEventLoop()
    {
        QStringList reports;
        SetExceptionReportHandler([&](const QString &m) { reports.append(m); });
        Thrower thrower;
        for (int kind : {0, 1, 2}) {
            thrower.kind = kind;
            QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
            // processEvents delivers the posted event at once, so each kind has thrown before kind
            // changes for the next one.
            QCoreApplication::processEvents();
        }
        SetExceptionReportHandler({});
        // The silent abort is not reported; the others are, and the loop goes on.
        QCOMPARE(reports,
                 (QStringList{QStringLiteral("Table \"lobs\" not found"), QStringLiteral("bad alloc somewhere")}));
    }
};

int main(int argc, char **argv)
{
    TGuiApplication app(argc, argv);
    TGuiApplication::SetExceptionHandler(&TApp::HandleUnhandledException);
    GuiApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "guiapplication_test.moc"
