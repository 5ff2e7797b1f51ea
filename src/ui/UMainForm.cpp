#include "ui/UMainForm.h"

#include <QApplication>
#include <memory>

TMainForm *MainForm = nullptr;

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quorvane"));
}

TMainForm::~TMainForm()
{
    if (MainForm == this)
        MainForm = nullptr;
}

int RunMainForm()
{
    auto form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->show();
    return QApplication::exec();
}
