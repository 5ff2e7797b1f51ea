/*
 * Wires Find, Find Next and Replace to one hex editor. Each THexEditAction follows its editor
 * through a QPointer, enables itself through AppliesTo, and on trigger runs its handler or Execute
 * inside Guard. Find and Replace first show their dialog and convert hex text to bytes. They then
 * call HexFindNext or HexReplace, which check sizes against BytesPerUnit, search through the
 * editor, and either select the match or edit the buffer. THexSearchActions builds the three
 * actions and makes Find Next reuse the record of Find.
 */
#include "gui/UHexEditActions.h"

#include "gui/UCommandGuard.h"
#include "gui/UHexEditor.h"
#include "gui/UPromptService.h"

namespace {

const char *const kSearchSizeError = "Size of data to search for must be a multiple of Bytes per unit";
const char *const kReplaceSizeError = "Size of replacement data must be a multiple of Bytes per unit";
const char *const kReadOnlyError = "The value is read-only: nothing can be replaced.";
const char *const kFixedLengthError =
    "The value has a fixed length: the replacement data must be as long as the data to search for.";

// The search's boxes carry the application's title, not the executable's
// name that Qt's display name falls back to.
const char *const kTitle = "Quorvane";

// Both boxes go through the prompt service under the fixed application title.
void info(THexEditor *editor, const QString &text)
{
    Prompt()->Message(editor, TPromptKind::Information, QString::fromLatin1(kTitle), text);
}

void errorBox(THexEditor *editor, const QString &text)
{
    Prompt()->Message(editor, TPromptKind::Error, QString::fromLatin1(kTitle), text);
}

} // namespace

// Starts disabled until SetControl binds an editor it applies to. WidgetWithChildrenShortcut lets
// the shortcut fire only while focus is inside the widget the action is added to.
THexEditAction::THexEditAction(QObject *parent) : QAction(parent)
{
    setEnabled(false);
    setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(this, &QAction::triggered, this, [this] {
        Guard([this] {
            if (m_handler)
                m_handler();
            else
                Execute();
        });
    });
}

void THexEditAction::SetControl(THexEditor *editor)
{
    // Cuts every connection from the old editor to this action, so its destroyed or
    // readOnlyChanged signals no longer reach it.
    if (m_control)
        disconnect(m_control, nullptr, this, nullptr);
    m_control = editor;
    if (editor) {
        // QPointer nulls itself when the editor is destroyed but does not update the enabled
        // state, so this disables the action explicitly.
        connect(editor, &QObject::destroyed, this, [this] { setEnabled(false); });
        connect(editor, &THexEditor::readOnlyChanged, this, &THexEditAction::UpdateEnabled);
    }
    UpdateEnabled();
}

void THexEditAction::UpdateEnabled()
{
    setEnabled(m_control && AppliesTo(m_control));
}

bool THexReplaceAction::AppliesTo(const THexEditor *editor) const
{
    return !editor->ReadOnlyView();
}

void HexFindNext(THexEditor *editor, const TFindRec &rec)
{
    if (rec.Data.isEmpty())
        return;
    qint64 first = editor->CaretPosition();
    // For a one-byte pattern, the caret sits on the byte just found, so starting at the caret
    // would find it again; longer matches leave the caret on their last byte.
    if (rec.Data.size() == 1 && editor->SelCount() == 1)
        first = editor->CaretPosition() + 1; // not the byte just found
    qint64 found = -1;
    const QByteArray pattern = editor->PrepareFindReplaceData(rec.Data, rec.IgnoreCase, rec.IsText);
    // A start at or past the end skips the search and reports no match.
    if (first < editor->DataSize()) {
        if (pattern.size() % editor->BytesPerUnit() != 0) {
            errorBox(editor, QString::fromLatin1(kSearchSizeError));
            return;
        }
        // Note the argument order: the editor's Find takes the last byte before the start.
        found = editor->Find(pattern, rec.IgnoreCase, editor->DataSize() - 1, first);
    }
    if (found < 0) {
        info(editor, QStringLiteral("No match found."));
        return;
    }
    // SetSelStart moves the caret and SetSelEnd the anchor, so a match at 10 of 3 bytes leaves the
    // caret on 12 and the anchor on 10.
    editor->SetSelStart(found + pattern.size() - 1);
    editor->SetSelEnd(found);
}

int HexReplace(THexEditor *editor, const TReplaceRec &rec)
{
    if (editor->ReadOnlyView()) {
        errorBox(editor, QString::fromLatin1(kReadOnlyError));
        return 0;
    }
    const QByteArray pattern = editor->PrepareFindReplaceData(rec.FindData, rec.IgnoreCase, rec.FindIsText);
    // The replacement is prepared with ignoreCase false, so its case is kept while the pattern may
    // be lower-cased.
    const QByteArray replacement = editor->PrepareFindReplaceData(rec.ReplaceData, false, rec.ReplaceIsText);
    if (pattern.size() % editor->BytesPerUnit() != 0) {
        errorBox(editor, QString::fromLatin1(kSearchSizeError));
        return 0;
    }
    if (replacement.size() % editor->BytesPerUnit() != 0) {
        errorBox(editor, QString::fromLatin1(kReplaceSizeError));
        return 0;
    }
    // Without insert mode the value's length cannot change, so the pattern and its replacement
    // must be the same length.
    if (!editor->AllowInsertMode() && replacement.size() != pattern.size()) {
        errorBox(editor, QString::fromLatin1(kFixedLengthError));
        return 0;
    }
    qint64 count = 0;
    if (rec.ReplaceAll) {
        // One pass and one undo step; matching the loop that resumes after each replacement.
        const QByteArray result =
            THexBuffer::ReplaceAllIn(editor->Data(), pattern, rec.IgnoreCase, replacement, 0, &count);
        if (count > 0)
            editor->ReplaceContent(result);
    } else {
        // Replace takes the first match at or after the caret.
        const qint64 at = editor->Find(pattern, rec.IgnoreCase, editor->DataSize() - 1, editor->CaretPosition());
        if (at >= 0) {
            count = 1;
            // ReplaceSelection works from SelFirst and SelCount, so a match at 4 of 3 bytes
            // replaces bytes 4..6 as one undo step.
            editor->SetSelStart(at);
            editor->SetSelEnd(at + pattern.size() - 1);
            editor->ReplaceSelection(replacement);
        }
    }
    // A single successful replace shows no message; only no match or Replace All does.
    if (count == 0)
        info(editor, QStringLiteral("No match found."));
    else if (rec.ReplaceAll)
        info(editor, QString::asprintf("%lld replacemets.", static_cast<long long>(count)));
    return int(count);
}

void THexFindNextAction::Execute()
{
    if (Control())
        HexFindNext(Control(), FindRec);
}

void THexFindAction::Execute()
{
    THexEditor *editor = Control();
    // A cancelled dialog or an unbound editor does nothing.
    if (!editor || !ShowFindDialog(FindRec, editor->window()))
        return;
    // Hex entries are converted with the editor's nibble order, so the pattern matches the bytes
    // as the editor shows them.
    if (!FindRec.IsText)
        FindRec.Data = HexToBytes(FindRec.Text, editor->SwapNibbles());
    // Empty data starts no search.
    if (!FindRec.Data.isEmpty()) {
        const TFindRec copy = FindRec;
        HexFindNext(editor, copy);
    }
}

void THexReplaceAction::Execute()
{
    THexEditor *editor = Control();
    if (!editor)
        return;
    if (editor->ReadOnlyView()) { // reached though disabled: say why nothing happens
        errorBox(editor, QString::fromLatin1(kReadOnlyError));
        return;
    }
    if (!ShowReplaceDialog(ReplaceRec, editor->window()))
        return;
    if (!ReplaceRec.FindIsText)
        ReplaceRec.FindData = HexToBytes(ReplaceRec.FindText, editor->SwapNibbles());
    if (!ReplaceRec.ReplaceIsText && !ReplaceRec.ReplaceText.isEmpty())
        ReplaceRec.ReplaceData = HexToBytes(ReplaceRec.ReplaceText, editor->SwapNibbles());
    HexReplace(editor, ReplaceRec);
}

namespace {

template <class A>
A *makeAction(const QString &name, const QString &caption, const QString &hint, const QKeySequence &key,
              THexEditor *editor, QWidget *owner)
{
    // The owner becomes the action's parent, and addAction puts its shortcut in the owner's scope.
    auto *action = new A(owner);
    action->setObjectName(name);
    action->setText(caption);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setProperty("category", QStringLiteral("HexEdit"));
    action->setShortcut(key);
    action->SetControl(editor);
    owner->addAction(action);
    return action;
}

} // namespace

THexSearchActions::THexSearchActions(THexEditor *editor, QWidget *owner)
{
    actHexFind = makeAction<THexFindAction>(QStringLiteral("actHexFind"), QStringLiteral(" Find"),
                                            QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F), editor, owner);
    actHexFindNext =
        makeAction<THexFindNextAction>(QStringLiteral("actHexFindNext"), QStringLiteral("Find Next"),
                                       QStringLiteral("Find Next"), QKeySequence(Qt::Key_F3), editor, owner);
    actHexReplace = makeAction<THexReplaceAction>(QStringLiteral("actHexReplace"), QStringLiteral("Replace"),
                                                  QStringLiteral("Replace"), QKeySequence(), editor, owner);
    // Find Next searches for the last Find entry.
    THexFindAction *find = actHexFind;
    THexFindNextAction *next = actHexFindNext;
    // A trigger runs this handler instead of Execute, so F3 first copies the Find record and then
    // calls Execute directly, not through the trigger.
    next->SetExecuteHandler([find, next] {
        next->FindRec = find->FindRec;
        next->Execute();
    });
}
