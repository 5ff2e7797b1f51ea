/*
 * Each prompt method packs its arguments into a TPromptCall and passes it to take. take records
 * the call, runs OnCall, and pops the next scripted answer only when its kind matches. A missing
 * or mismatched answer leaves the script as it was and adds a description to Unexpected. The
 * method then gives its cancel result: Cancel for a question, an empty string for text, false for
 * a font. TScopedScriptedPrompts installs the service with SetPromptService and puts the previous
 * one back when it is destroyed.
 */
#include "support/UScriptedPromptService.h"

namespace {
QString kindName(TPromptKind kind)
{
    // The kind's integer value indexes this array, so the names must follow the order of
    // TPromptKind's enumerators.
    static const char *const names[] = {"Information", "Warning",  "Error",  "Question", "InputText",
                                        "OpenFile",    "SaveFile", "Folder", "Font"};
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}
}

const TScriptedPromptService::TAnswer *TScriptedPromptService::take(const TPromptCall &call)
{
    // The call is recorded before any check, so Calls holds unexpected calls too.
    Calls.append(call);
    if (OnCall)
        OnCall(call);
    const QString described =
        kindName(call.kind) + QStringLiteral(" \"") + call.title + QStringLiteral("\": ") + call.text;
    if (m_script.isEmpty()) {
        Unexpected << described;
        return nullptr;
    }
    // On a kind mismatch the scripted answer stays at the front, so each later call is checked
    // against that same answer.
    if (m_script.constFirst().kind != call.kind) {
        Unexpected << described + QStringLiteral(" (expected ") + kindName(m_script.constFirst().kind)
                + QLatin1Char(')');
        return nullptr;
    }
    // The answer is moved into m_current so the returned pointer stays valid after it leaves the
    // list. The next take overwrites it.
    m_current = m_script.takeFirst();
    return &m_current;
}

void TScriptedPromptService::Message(QWidget *, TPromptKind kind, const QString &title, const QString &text)
{
    take({kind, title, text, QMessageBox::Ok, QMessageBox::Ok, {}, {}, {}, {}, {}});
}

QMessageBox::StandardButton TScriptedPromptService::Question(QWidget *, const QString &title, const QString &text,
                                                             QMessageBox::StandardButtons buttons,
                                                             QMessageBox::StandardButton defaultButton,
                                                             QMessageBox::Icon icon)
{
    const TAnswer *answer = take({TPromptKind::Question, title, text, buttons, defaultButton, {}, {}, {}, {}, icon});
    // An unexpected question answers Cancel, even when Cancel was not among the buttons offered.
    return answer ? answer->button : QMessageBox::Cancel;
}

QString TScriptedPromptService::InputText(QWidget *, const QString &title, const QString &label, const QString &text,
                                          bool *ok)
{
    const TAnswer *answer = take({TPromptKind::InputText, title, label, {}, {}, {}, {}, text, {}, {}});
    // ok also comes out false for an unexpected call, not only for a scripted cancel.
    if (ok)
        *ok = answer && answer->ok;
    return answer && answer->ok ? answer->text : QString();
}

QString TScriptedPromptService::OpenFile(QWidget *, const QString &title, const QString &fileName,
                                         const QString &filter, const QString &defaultExt)
{
    const TAnswer *answer = take({TPromptKind::OpenFile, title, {}, {}, {}, filter, defaultExt, fileName, {}, {}});
    return answer && answer->ok ? answer->text : QString();
}

QString TScriptedPromptService::SaveFile(QWidget *, const QString &title, const QString &fileName,
                                         const QString &filter, const QString &defaultExt)
{
    const TAnswer *answer = take({TPromptKind::SaveFile, title, {}, {}, {}, filter, defaultExt, fileName, {}, {}});
    return answer && answer->ok ? answer->text : QString();
}

QString TScriptedPromptService::Folder(QWidget *, const QString &title, const QString &folder)
{
    const TAnswer *answer = take({TPromptKind::Folder, title, {}, {}, {}, {}, {}, folder, {}, {}});
    return answer && answer->ok ? answer->text : QString();
}

bool TScriptedPromptService::Font(QWidget *, const QString &title, QFont &font, TColor *color)
{
    // The font and the colour are recorded as text; without a colour the record holds an empty
    // string.
    const TAnswer *answer = take(
        {TPromptKind::Font, title, {}, {}, {}, {}, {}, font.toString(), color ? ColorToString(*color) : QString(), {}});
    if (!answer || !answer->ok)
        return false;
    font = answer->font;
    // The colour is written back only when the caller passed one and the script gave one;
    // otherwise *color keeps its value.
    if (color && answer->color)
        *color = *answer->color;
    return true;
}

TScopedScriptedPrompts::TScopedScriptedPrompts()
{
    auto service = std::make_unique<TScriptedPromptService>();
    m_service = service.get();
    // The service that was installed before is kept, so the destructor can restore it.
    m_previous = SetPromptService(std::move(service));
}

TScopedScriptedPrompts::~TScopedScriptedPrompts()
{
    SetPromptService(std::move(m_previous));
}
