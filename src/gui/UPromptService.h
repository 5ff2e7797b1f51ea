#pragma once
// Every message box, question, input box, file, folder and font dialog of the
// program goes through the one installed prompt service, so a test can
// script the answers and pin the exact texts. The interactive program uses
// the Qt dialogs (TQtPromptService, the default).
#include "gui/UFontUtil.h"

#include <QFont>
#include <QMessageBox>
#include <QString>
#include <memory>

class QWidget;

enum class TPromptKind { Information, Warning, Error, Question, InputText, OpenFile, SaveFile, Folder, Font };

class IPromptService {
public:
    virtual ~IPromptService() = default;
    // A message with an OK button.
    virtual void Message(QWidget *parent, TPromptKind kind, const QString &title, const QString &text) = 0;
    // A question; gives the button pressed (the escape answer when closed).
    // A question shown without a picture passes NoIcon.
    virtual QMessageBox::StandardButton Question(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton,
                                                 QMessageBox::Icon icon = QMessageBox::Question) = 0;
    // A line of text; *ok tells whether the user confirmed.
    virtual QString InputText(QWidget *parent, const QString &title, const QString &label, const QString &text,
                              bool *ok) = 0;
    // File dialogs take the Windows filter form ("Sql file (*.sql)|*.sql");
    // an empty result means cancelled.
    virtual QString OpenFile(QWidget *parent, const QString &title, const QString &fileName, const QString &filter,
                             const QString &defaultExt) = 0;
    virtual QString SaveFile(QWidget *parent, const QString &title, const QString &fileName, const QString &filter,
                             const QString &defaultExt) = 0;
    virtual QString Folder(QWidget *parent, const QString &title, const QString &folder) = 0;
    // True when the user chose a font (then in font). With a colour the
    // dialog offers the colour as well and gives back the one chosen.
    virtual bool Font(QWidget *parent, const QString &title, QFont &font, TColor *color = nullptr) = 0;
};

// The Qt dialogs.
class TQtPromptService : public IPromptService {
public:
    void Message(QWidget *parent, TPromptKind kind, const QString &title, const QString &text) override;
    QMessageBox::StandardButton Question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton,
                                         QMessageBox::Icon icon = QMessageBox::Question) override;
    QString InputText(QWidget *parent, const QString &title, const QString &label, const QString &text,
                      bool *ok) override;
    QString OpenFile(QWidget *parent, const QString &title, const QString &fileName, const QString &filter,
                     const QString &defaultExt) override;
    QString SaveFile(QWidget *parent, const QString &title, const QString &fileName, const QString &filter,
                     const QString &defaultExt) override;
    QString Folder(QWidget *parent, const QString &title, const QString &folder) override;
    bool Font(QWidget *parent, const QString &title, QFont &font, TColor *color = nullptr) override;
};

// The installed service (the Qt dialogs until another is installed).
IPromptService *Prompt();
// Installs a service and gives back the one it replaces (nullptr: the Qt dialogs).
std::unique_ptr<IPromptService> SetPromptService(std::unique_ptr<IPromptService> service);
