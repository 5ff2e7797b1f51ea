/*
 * Runs the interactive program: RunMainForm owns the main window, publishes it through the global
 * MainForm while the event loop runs, and starts the logon once the loop is up.
 */
#include "ui/UMainForm.h"

#include "platform/gui/UCommandGuard.h"
#include "lob/UVarnell.h"

#include <QApplication>
#include <QTimer>
#include <memory>

TMainForm *MainForm = nullptr;

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quorvane"));
}

TMainForm::~TMainForm()
{
    // Only the window the global points at clears it.
    if (MainForm == this)
        MainForm = nullptr;
}

int RunMainForm()
{
    auto form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->show();
    // The logon dialog comes up as soon as the window shows.
    QTimer::singleShot(0, form.get(), [] { Guard([] { TVarnell::VarnellInstance()->Logon(); }); });
    // The form is destroyed when this returns, and its destructor then sets MainForm back to
    // nullptr.
    return QApplication::exec();
}
