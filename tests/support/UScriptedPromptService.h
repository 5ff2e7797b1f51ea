#pragma once
// The prompt service of the window tests: it records every call (kind, title,
// text, buttons) and answers from a script, in order. A call the script did
// not expect is recorded in Unexpected and answered as a cancel; a test
// checks Unexpected (and that the script was used up) when it ends.
#include "gui/UPromptService.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

struct TPromptCall {
    TPromptKind kind;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString filter;
    QString defaultExt;
    QString value;                                // the file name, folder or input text handed in
    QString color;                                // the colour handed to a font dialog (its text), empty without one
    QMessageBox::Icon icon = QMessageBox::NoIcon; // a question's picture
};

class TScriptedPromptService : public IPromptService {
public:
    // The next call must be of this kind; it gets the answer given.
    void Expect(TPromptKind kind) { m_script.append({kind, QMessageBox::Ok, QString(), true, QFont()}); }
    void ExpectQuestion(QMessageBox::StandardButton answer)
    {
        m_script.append({TPromptKind::Question, answer, QString(), true, QFont()});
    }
    // Input text, file, folder: the text answered (ok false: cancelled).
    void ExpectText(TPromptKind kind, const QString &answer, bool ok = true)
    {
        m_script.append({kind, QMessageBox::Ok, answer, ok, QFont()});
    }
    // A font (and, when given, a colour in place of the one handed in).
    void ExpectFont(const QFont &font, bool ok = true, std::optional<TColor> color = std::nullopt)
    {
        m_script.append({TPromptKind::Font, QMessageBox::Ok, QString(), ok, font, color});
    }

    QList<TPromptCall> Calls;
    QStringList Unexpected;
    // Runs on every call before it is answered (a test may look at the windows then).
    std::function<void(const TPromptCall &)> OnCall;

    qsizetype Pending() const { return m_script.size(); }
    const TPromptCall &Last() const { return Calls.constLast(); }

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

private:
    struct TAnswer {
        TPromptKind kind;
        QMessageBox::StandardButton button;
        QString text;
        bool ok;
        QFont font;
        std::optional<TColor> color = std::nullopt;
    };
    // Records the call; the scripted answer, or nullptr when it was not expected.
    const TAnswer *take(const TPromptCall &call);
    QList<TAnswer> m_script;
    TAnswer m_current{};
};

// Installs a scripted service for a scope and puts the previous one back.
class TScopedScriptedPrompts {
public:
    TScopedScriptedPrompts();
    ~TScopedScriptedPrompts();
    TScopedScriptedPrompts(const TScopedScriptedPrompts &) = delete;
    TScopedScriptedPrompts &operator=(const TScopedScriptedPrompts &) = delete;
    TScriptedPromptService *operator->() const { return m_service; }
    TScriptedPromptService &operator*() const { return *m_service; }

private:
    TScriptedPromptService *m_service;
    std::unique_ptr<IPromptService> m_previous;
};
