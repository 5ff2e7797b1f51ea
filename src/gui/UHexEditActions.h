#pragma once
// Find, Find Next and Replace on a hex editor. The records live as long as
// their actions, so a dialog opens with the previous entries and F3 keeps
// searching for the last Find entry.
#include "gui/ufind.h"
#include "gui/ureplace.h"

#include <QAction>
#include <QPointer>
#include <functional>

class THexEditor;

class THexEditAction : public QAction {
    Q_OBJECT
public:
    explicit THexEditAction(QObject *parent = nullptr);
    THexEditor *Control() const { return m_control; }
    // Enabled exactly when an editor is bound and the action applies to it
    // (disabled again when the editor is destroyed).
    void SetControl(THexEditor *editor);
    virtual void Execute() = 0;
    // Runs on trigger instead of Execute (a view's own handler).
    void SetExecuteHandler(std::function<void()> handler) { m_handler = std::move(handler); }

protected:
    // Whether the command can run on the bound editor as it stands now.
    virtual bool AppliesTo(const THexEditor *) const { return true; }
    void UpdateEnabled();

private:
    QPointer<THexEditor> m_control;
    std::function<void()> m_handler;
};

class THexFindNextAction : public THexEditAction {
    Q_OBJECT
public:
    using THexEditAction::THexEditAction;
    TFindRec FindRec;
    void Execute() override;
};

class THexFindAction : public THexEditAction {
    Q_OBJECT
public:
    using THexEditAction::THexEditAction;
    TFindRec FindRec;
    void Execute() override;
};

// Disabled while the editor is read-only: a replacement there could never be stored.
class THexReplaceAction : public THexEditAction {
    Q_OBJECT
public:
    using THexEditAction::THexEditAction;
    TReplaceRec ReplaceRec;
    void Execute() override;

protected:
    bool AppliesTo(const THexEditor *editor) const override;
};

// The search steps, without dialogs (the actions run them after theirs).
// Find Next from the caret: selects the match (caret on its last byte) or
// says "No match found.".
void HexFindNext(THexEditor *editor, const TFindRec &rec);
// Replace (first match from the caret) or Replace All (from 0, one undo step);
// the replace record's data already converted. Gives the number replaced.
// Refused with an error box on a read-only editor, and on a fixed-length one
// (no insert mode) when the replacement's length differs from the pattern's.
int HexReplace(THexEditor *editor, const TReplaceRec &rec);

// The three actions of a hex view, named and captioned as the view shows
// them, bound to the editor and added to owner (shortcuts work while the
// focus is inside owner). Find Next searches for the last Find entry.
struct THexSearchActions {
    THexSearchActions(THexEditor *editor, QWidget *owner);
    THexFindAction *actHexFind;
    THexFindNextAction *actHexFindNext;
    THexReplaceAction *actHexReplace;
};
