/*
 * Carries out Find, Find Next and Replace on a QPlainTextEdit. TTextSearchActions adds three
 * actions to the owner widget and makes the Find and Replace dialogs on first use. Each dialog
 * only emits signals; the actions object answers them by reading the dialog's fields and calling
 * FindNext, ReplaceOne or ReplaceAll. When a TShownPart says the memo shows a value with inserted
 * breaks or only its start, FindNext searches the joined value with FindText and maps the match
 * back to document positions. TPastMatcher runs FindText over text that arrives in pieces, keeping
 * only the tail that may still start a match.
 */
#include "gui/UTextSearch.h"

#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A match is a whole word when the characters on both sides, where there are any, are not letters
// or digits. For "cat" at 4 in "the cat." the space before and the period after both pass; in "the
// cats" the following 's' fails. end may equal text.size(), and that counts as a boundary.
bool IsWholeWord(QStringView text, qsizetype at, qsizetype length)
{
    const qsizetype end = at + length;
    return (at == 0 || !text[at - 1].isLetterOrNumber()) && (end >= text.size() || !text[end].isLetterOrNumber());
}

// Sets the Qt object name and returns the same pointer, so a widget is built, named and stored in
// one expression.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Puts the label in column 0 and the named edit in column 1 of the given row. setBuddy lets the
// label's & mnemonic, as in "Fi&nd what:", move focus to the edit.
QLineEdit *labelledEdit(const QString &caption, const char *name, QWidget *parent, QGridLayout *grid, int row)
{
    auto *label = new QLabel(caption, parent);
    auto *edit = named(new QLineEdit(parent), name);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// Reads only the two check boxes. Direction is added by the caller: the Replace dialog has none,
// and its searches always go down.
QTextDocument::FindFlags flagsOf(QCheckBox *wholeWord, QCheckBox *matchCase)
{
    QTextDocument::FindFlags flags;
    if (wholeWord->isChecked())
        flags |= QTextDocument::FindWholeWords;
    if (matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    return flags;
}

// hint holds the tool tip and the status tip, split at the first '|'. "Find|Finds the specified
// text" gives the tool tip "Find" and the status tip "Finds the specified text". Without a '|',
// indexOf gives -1; left(-1) and mid(0) both return the whole string, so both tips get the whole
// hint.
QAction *searchAction(const QString &caption, const QString &name, const QString &hint, const QKeySequence &key,
                      QWidget *owner)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(name);
    const int bar = int(hint.indexOf(QLatin1Char('|')));
    action->setToolTip(hint.left(bar));
    action->setStatusTip(hint.mid(bar + 1));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setProperty("category", QStringLiteral("Search"));
    // The shortcut only works on an action added to a widget. Being owner's child, the action is
    // also deleted with it.
    owner->addAction(action);
    return action;
}

} // namespace

// Steps from occurrence to occurrence with indexOf or lastIndexOf and returns the first one that
// passes the whole-word check, so a rejected occurrence does not hide a later one. Downward, a
// negative from is taken as 0, and each retry starts one past the last hit, so overlapping matches
// are tried: "aa" in "aaa" is tried at 0, then 1. Upward, each step looks for a start at or before
// i - 1, strictly before the previous one; from 0 or less gives -1 at once.
qsizetype FindText(QStringView text, qsizetype from, const QString &needle, QTextDocument::FindFlags flags)
{
    // An empty needle would match at every position, so it is reported as no match.
    if (needle.isEmpty())
        return -1;
    const Qt::CaseSensitivity cs =
        (flags & QTextDocument::FindCaseSensitively) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool up = flags & QTextDocument::FindBackward;
    const auto next = [&](qsizetype i) {
        if (up)
            return i <= 0 ? qsizetype(-1) : text.lastIndexOf(needle, i - 1, cs);
        return text.indexOf(needle, i, cs);
    };
    // Worked case with whole words: "cat" in "concat cat" from 0. indexOf gives 3, which fails
    // because 'n' stands before it. The retry from 4 gives 7, which passes, so the result is 7.
    for (qsizetype i = next(up ? from : qMax<qsizetype>(0, from)); i >= 0; i = next(up ? i : i + 1))
        if (!(flags & QTextDocument::FindWholeWords) || IsWholeWord(text, i, needle.size()))
            return i;
    return -1;
}

// Backward is dropped because pieces arrive in order and Feed always scans its buffer forward from
// the start.
TPastMatcher::TPastMatcher(const QString &needle, QTextDocument::FindFlags flags, qsizetype after)
    : m_needle(needle), m_flags(flags & ~QTextDocument::FindBackward), m_after(after)
{
}

// Appends the piece and looks for a decided match whose end, in whole-text positions, lies past
// m_after. It then trims the buffer to its last n + 1 characters and moves m_bufferAt on by what
// was dropped. Example: m_bufferAt 8, a match at buffer index 0 with n 2 ends at 10; that is not
// past an m_after of 10, but the same match at index 1 ends at 11 and is.
bool TPastMatcher::Feed(QStringView piece, bool last)
{
    const qsizetype from = m_buffer.size();
    m_buffer += piece;
    // As QTextDocument::find reads the text: a non-breaking space is a blank.
    for (qsizetype i = from; i < m_buffer.size(); ++i)
        if (m_buffer.at(i) == QChar::Nbsp)
            m_buffer[i] = u' ';
    const qsizetype n = m_needle.size();
    if (n == 0)
        return false;
    // A match whose next character has not come yet is decided with the next piece.
    const qsizetype decided = last ? m_buffer.size() : m_buffer.size() - n;
    // Take needle "ab" and a buffer "xab" with more pieces to come. decided is 1, so the match at
    // 1 is not taken yet. A following letter could still make it fail the whole-word check; the
    // next Feed decides it.
    for (qsizetype i = FindText(m_buffer, 0, m_needle, m_flags); i >= 0 && i < decided;
         i = FindText(m_buffer, i + 1, m_needle, m_flags))
        if (m_bufferAt + i + n > m_after)
            return true;
    // Kept: where an undecided match may start, and the character before it.
    const qsizetype keep = qMin(m_buffer.size(), n + 1);
    m_bufferAt += m_buffer.size() - keep;
    m_buffer = m_buffer.right(keep);
    return false;
}

// The edit, the two check boxes and the Up/Down group go on the left, and the buttons are stacked
// on the right. Find Next is the default button, so Enter in the edit presses it. The dialog
// itself only emits findNext; reading its fields and searching is done by whatever is connected to
// that signal.
TTextFindDialog::TTextFindDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgFindText"));
    setWindowTitle(QStringLiteral("Find"));
    auto *grid = new QGridLayout;
    edtFindWhat = labelledEdit(QStringLiteral("Fi&nd what:"), "edtFindWhat", this, grid, 0);
    chkWholeWord = named(new QCheckBox(QStringLiteral("Match &whole word only"), this), "chkWholeWord");
    chkMatchCase = named(new QCheckBox(QStringLiteral("Match &case"), this), "chkMatchCase");
    auto *direction = named(new QGroupBox(QStringLiteral("Direction"), this), "grpDirection");
    rbUp = named(new QRadioButton(QStringLiteral("&Up"), direction), "rbUp");
    rbDown = named(new QRadioButton(QStringLiteral("&Down"), direction), "rbDown");
    // Down is checked from the start, so the first search goes forward. Both radio buttons share
    // the group box as parent, which makes them exclusive.
    rbDown->setChecked(true);
    auto *dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(rbUp);
    dirLayout->addWidget(rbDown);
    btnFindNext = named(new QPushButton(QStringLiteral("&Find Next"), this), "btnFindNext");
    btnFindNext->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    auto *checks = new QVBoxLayout;
    checks->addWidget(chkWholeWord);
    checks->addWidget(chkMatchCase);
    grid->addLayout(checks, 1, 0, 1, 2);
    grid->addWidget(direction, 2, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    // Find Next is enabled only while there is text to find. The lambda is run once here, because
    // textChanged does not fire for the edit's initial empty text.
    const auto enable = [this] { btnFindNext->setEnabled(!edtFindWhat->text().isEmpty()); };
    enable();
    connect(edtFindWhat, &QLineEdit::textChanged, this, enable);
    connect(btnFindNext, &QPushButton::clicked, this, &TTextFindDialog::findNext);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Built like the Find dialog but without a direction group. The three action buttons all depend on
// the find text only; the replacement may be left empty.
TTextReplaceDialog::TTextReplaceDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgReplaceText"));
    setWindowTitle(QStringLiteral("Replace"));
    auto *grid = new QGridLayout;
    edtFindWhat = labelledEdit(QStringLiteral("Fi&nd what:"), "edtFindWhat", this, grid, 0);
    edtReplaceWith = labelledEdit(QStringLiteral("Re&place with:"), "edtReplaceWith", this, grid, 1);
    chkWholeWord = named(new QCheckBox(QStringLiteral("Match &whole word only"), this), "chkWholeWord");
    chkMatchCase = named(new QCheckBox(QStringLiteral("Match &case"), this), "chkMatchCase");
    grid->addWidget(chkWholeWord, 2, 0, 1, 2);
    grid->addWidget(chkMatchCase, 3, 0, 1, 2);
    btnFindNext = named(new QPushButton(QStringLiteral("&Find Next"), this), "btnFindNext");
    btnFindNext->setDefault(true);
    btnReplace = named(new QPushButton(QStringLiteral("&Replace"), this), "btnReplace");
    btnReplaceAll = named(new QPushButton(QStringLiteral("Replace &All"), this), "btnReplaceAll");
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnFindNext, btnReplace, btnReplaceAll, btnCancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    const auto enable = [this] {
        const bool any = !edtFindWhat->text().isEmpty();
        for (QPushButton *b : {btnFindNext, btnReplace, btnReplaceAll})
            b->setEnabled(any);
    };
    enable();
    connect(edtFindWhat, &QLineEdit::textChanged, this, enable);
    connect(btnFindNext, &QPushButton::clicked, this, &TTextReplaceDialog::findNext);
    connect(btnReplace, &QPushButton::clicked, this, &TTextReplaceDialog::replace);
    connect(btnReplaceAll, &QPushButton::clicked, this, &TTextReplaceDialog::replaceAll);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// owner is the QObject parent of this object and of the three actions, so all of them go with it.
// Replace is given an empty key sequence and so has no shortcut.
TTextSearchActions::TTextSearchActions(QPlainTextEdit *memo, QWidget *owner)
    : QObject(owner), m_memo(memo), m_owner(owner)
{
    SearchFind1 =
        searchAction(QStringLiteral("&Find..."), QStringLiteral("SearchFind1"),
                     QStringLiteral("Find|Finds the specified text"), QKeySequence(Qt::CTRL | Qt::Key_F), owner);
    SearchFindNext1 = searchAction(QStringLiteral("Find &Next"), QStringLiteral("SearchFindNext1"),
                                   QStringLiteral("Find Next|Repeats the last find"), QKeySequence(Qt::Key_F3), owner);
    SearchReplace1 =
        searchAction(QStringLiteral("&Replace"), QStringLiteral("SearchReplace1"),
                     QStringLiteral("Replace|Replaces specific text with different text"), QKeySequence(), owner);
    GuardedConnect(SearchFind1, &QAction::triggered, this, [this] { find(); });
    GuardedConnect(SearchFindNext1, &QAction::triggered, this, [this] { findNextAgain(); });
    GuardedConnect(SearchReplace1, &QAction::triggered, this, [this] { replaceDialog(); });
}

// The dialog is made once and kept in m_find, so its findNext is connected only once however often
// this is called. Each Find Next click stores the text and the flags, including Backward when Up
// is checked, so F3 later repeats exactly that search.
TTextFindDialog *TTextSearchActions::FindDialog()
{
    if (!m_find) {
        m_find = new TTextFindDialog(m_owner);
        GuardedConnect(m_find, &TTextFindDialog::findNext, this, [this] {
            QTextDocument::FindFlags flags = flagsOf(m_find->chkWholeWord, m_find->chkMatchCase);
            if (m_find->rbUp->isChecked())
                flags |= QTextDocument::FindBackward;
            m_lastText = m_find->edtFindWhat->text();
            m_lastFlags = flags;
            FindNext(m_lastText, flags);
        });
    }
    return m_find;
}

// The flags lambda reads the check boxes at click time, so changes made between clicks count.
// Searches from this dialog never carry Backward and do not update m_lastText, so F3 repeats only
// the last search made from the Find dialog.
TTextReplaceDialog *TTextSearchActions::ReplaceDialog()
{
    if (!m_replace) {
        m_replace = new TTextReplaceDialog(m_owner);
        const auto flags = [this] { return flagsOf(m_replace->chkWholeWord, m_replace->chkMatchCase); };
        GuardedConnect(m_replace, &TTextReplaceDialog::findNext, this,
                       [this, flags] { FindNext(m_replace->edtFindWhat->text(), flags()); });
        GuardedConnect(m_replace, &TTextReplaceDialog::replace, this, [this, flags] {
            ReplaceOne(m_replace->edtFindWhat->text(), m_replace->edtReplaceWith->text(), flags());
        });
        GuardedConnect(m_replace, &TTextReplaceDialog::replaceAll, this, [this, flags] {
            ReplaceAll(m_replace->edtFindWhat->text(), m_replace->edtReplaceWith->text(), flags());
        });
    }
    return m_replace;
}

// The find text is filled in from the selection only when the selection lies within one line.
// selectedText marks a line break as U+2029 (ParagraphSeparator), which a one-line edit cannot
// show. followWindow runs before show, so closing the memo's window also closes this dialog.
void TTextSearchActions::find()
{
    TTextFindDialog *dialog = FindDialog();
    followWindow();
    const QString selected = m_memo->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        dialog->edtFindWhat->setText(selected);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->edtFindWhat->setFocus();
}

void TTextSearchActions::findNextAgain()
{
    if (m_lastText.isEmpty()) // nothing searched yet: ask what to search for
        find();
    else
        FindNext(m_lastText, m_lastFlags);
}

// Unlike find, the selection is not copied into the Replace dialog.
void TTextSearchActions::replaceDialog()
{
    TTextReplaceDialog *dialog = ReplaceDialog();
    followWindow();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->edtFindWhat->setFocus();
}

// Installing the same filter again on one object does not make Qt call it twice. Windows the memo
// has left keep the filter, but eventFilter only acts for the memo's current window.
void TTextSearchActions::followWindow()
{
    // Installed again on each show: the memo may have moved to another window.
    m_memo->window()->installEventFilter(this);
}

// Only a Hide of the memo's current window that the application itself caused rejects the dialogs;
// every other event passes through untouched. reject hides the dialogs but keeps them, so the next
// find reuses them.
bool TTextSearchActions::eventFilter(QObject *watched, QEvent *event)
{
    // Closed, not minimised (a minimised window's hide comes from the system).
    if (event->type() == QEvent::Hide && !event->spontaneous() && watched == m_memo->window())
        for (QDialog *dialog : {static_cast<QDialog *>(m_find), static_cast<QDialog *>(m_replace)})
            if (dialog && dialog->isVisible())
                dialog->reject();
    return QObject::eventFilter(watched, event);
}

void TTextSearchActions::notFound(const QString &text)
{
    // The application's title, not Qt's display name (the executable's name).
    Prompt()->Message(m_memo, TPromptKind::Information, QStringLiteral("Quorvane"),
                      QStringLiteral("Text not found: \"%1\"").arg(text));
}

// Both ReplaceOne and ReplaceAll check this before changing anything, so each attempt on a
// read-only memo shows the message once.
bool TTextSearchActions::readOnly()
{
    if (!m_memo->isReadOnly())
        return false;
    // The dialog stays open on a value shown read-only: say why nothing happens.
    Prompt()->Message(m_memo, TPromptKind::Error, QStringLiteral("Quorvane"),
                      QStringLiteral("The text is read-only here: nothing can be replaced."));
    return true;
}

void TTextSearchActions::foundPastShown()
{
    Prompt()->Message(m_memo, TPromptKind::Information, QStringLiteral("Quorvane"),
                      QStringLiteral("Found past the part shown here: the Hex view shows the whole value."));
}

// Cuts each inserted break out of the raw document text, noting in joins where each cut stood in
// the joined value. It then searches that value and maps the match back. Example: breaks at 5 and
// 11 in "abcde\nfghij\nklm" give the value "abcdefghijklm" and joins 5, 10. "ef" is found at 4 and
// ends at 6. start is 4 + 0, since no join is at or below 4; end is 6 + 1, since one join lies
// below 6, giving 7 and spanning the break.
bool TTextSearchActions::findShown(const QString &text, qsizetype at, QTextDocument::FindFlags flags, qsizetype *start,
                                   qsizetype *end) const
{
    // The shown text without the breaks the view inserted: the value's own characters.
    const QString raw = m_memo->document()->toRawText();
    const QList<qsizetype> &breaks = m_shown.insertedBreaks;
    QString value;
    value.reserve(raw.size());
    QList<qsizetype> joins; // where each break stood, in the joined text
    qsizetype copied = 0;
    // Breaks that lie behind the copy point or past the text are skipped, so copied never moves
    // backward.
    for (const qsizetype b : breaks) {
        if (b < copied || b >= raw.size())
            continue;
        value += QStringView(raw).mid(copied, b - copied);
        joins << value.size();
        copied = b + 1;
    }
    value += QStringView(raw).mid(copied);
    value.replace(QChar::Nbsp, u' '); // as QTextDocument::find reads it
    // Counts the breaks standing before docAt, which turns a document position into a value
    // position; lower_bound needs breaks in ascending order. A cursor at 12 after the breaks 5 and
    // 11 becomes value position 10.
    const auto before = [&](qsizetype docAt) {
        return qsizetype(std::lower_bound(breaks.begin(), breaks.end(), docAt) - breaks.begin());
    };
    const qsizetype found = FindText(value, at - before(at), text, flags);
    if (found < 0)
        return false;
    // A match starting where a break stood starts after it; one ending there ends before it.
    *start = found + (std::upper_bound(joins.begin(), joins.end(), found) - joins.begin());
    const qsizetype last = found + text.size();
    *end = last + (std::lower_bound(joins.begin(), joins.end(), last) - joins.begin());
    return true;
}

// Uses the break-aware search whenever the memo shows a changed view of its value, and
// QTextDocument::find otherwise. Searching down from selectionEnd and up from selectionStart keeps
// the current match from being found again.
bool TTextSearchActions::FindNext(const QString &text, QTextDocument::FindFlags flags)
{
    if (text.isEmpty())
        return false;
    if (!m_shown.insertedBreaks.isEmpty() || m_shown.foundPast) {
        const QTextCursor cursor = m_memo->textCursor();
        const bool up = flags & QTextDocument::FindBackward;
        qsizetype start = 0;
        qsizetype end = 0;
        if (findShown(text, up ? cursor.selectionStart() : cursor.selectionEnd(), flags, &start, &end)) {
            QTextCursor found(m_memo->document());
            found.setPosition(int(start));
            found.setPosition(int(end), QTextCursor::KeepAnchor);
            m_memo->setTextCursor(found);
            m_memo->ensureCursorVisible();
            return true;
        }
        // Only a downward search asks foundPast, since an upward one never reaches text after the
        // shown part.
        if (!up && m_shown.foundPast && m_shown.foundPast(text, flags))
            foundPastShown();
        else
            notFound(text);
        return false;
    }
    QTextCursor from = m_memo->textCursor();
    if (!(flags & QTextDocument::FindBackward))
        from.setPosition(from.selectionEnd());
    else
        from.setPosition(from.selectionStart());
    const QTextCursor found = m_memo->document()->find(text, from, flags);
    if (found.isNull()) {
        notFound(text);
        return false;
    }
    m_memo->setTextCursor(found);
    m_memo->ensureCursorVisible();
    return true;
}

// Replaces only when the selection equals the text under the case rule in the flags. Otherwise it
// just finds, so a first click selects a match and the next click replaces it.
void TTextSearchActions::ReplaceOne(const QString &text, const QString &with, QTextDocument::FindFlags flags)
{
    if (text.isEmpty() || readOnly())
        return;
    QTextCursor cursor = m_memo->textCursor();
    const Qt::CaseSensitivity cs =
        (flags & QTextDocument::FindCaseSensitively) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (cursor.hasSelection() && cursor.selectedText().compare(text, cs) == 0) {
        cursor.insertText(with);
        // After insertText the cursor stands after the new text with nothing selected. FindNext
        // therefore continues from there and does not find a match inside the replacement.
        m_memo->setTextCursor(cursor);
    }
    FindNext(text, flags);
}

// Always searches from the document start, downward, whatever the dialog's direction. Each find
// continues from the cursor just replaced, which stands after the new text. A replacement that
// holds the search text, such as "a" with "aa", is therefore not matched again, and the loop ends.
// The search works on the document as shown and does not use m_shown.
int TTextSearchActions::ReplaceAll(const QString &text, const QString &with, QTextDocument::FindFlags flags)
{
    if (text.isEmpty() || readOnly())
        return 0;
    flags &= ~QTextDocument::FindBackward;
    QTextDocument *doc = m_memo->document();
    QTextCursor edit(doc);
    // The edit cursor only brackets the changes; the found cursors do the inserting in the same
    // document, so every change falls within the block.
    edit.beginEditBlock(); // one undo step
    int count = 0;
    for (QTextCursor found = doc->find(text, 0, flags); !found.isNull(); found = doc->find(text, found, flags)) {
        found.insertText(with); // the cursor now stands after the replacement
        ++count;
    }
    edit.endEditBlock();
    if (count == 0)
        notFound(text);
    return count;
}
