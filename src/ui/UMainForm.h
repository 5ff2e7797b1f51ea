#pragma once
// The main window of the interactive program.
#include <QMainWindow>

class TMainForm : public QMainWindow {
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;
};

// The main window while the interactive run lasts, or nullptr.
extern TMainForm *MainForm;

// The interactive run: creates the main window, shows it and runs the event
// loop until it closes. Installed as the application object's interactive run.
int RunMainForm();
