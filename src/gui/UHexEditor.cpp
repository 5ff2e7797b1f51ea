/*
 * Implements the hex editor widget over a THexBuffer. Caret and anchor offsets define the
 * selection. Edits go to the buffer and then through edited, which clamps the caret, refreshes
 * scrolling and emits the content and selection signals. modifiedChanged is emitted only when the
 * buffer's modified state flips. A registered accessibility factory exposes the character pane as
 * text, with every text request bounded by kMaxText. Copy and Paste carry raw bytes under a byte
 * MIME type; otherwise they fall back to text read as characters or as hex pairs, depending on the
 * pane.
 */
#include "gui/UHexEditor.h"

#include "gui/UPromptService.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>

namespace {

const char *const kByteMime = "application/octet-stream";

// What a screen reader reads of the editor: the character pane as text, one
// character a byte, a line a row; the caret and the selection as offsets.
// No request hands out more than kMaxText characters, so a 100 MB value is
// never copied whole into one string.
class THexEditorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // 1 << 20 characters, the most any single text request returns.
    static constexpr qint64 kMaxText = 1 << 20;

    explicit THexEditorAccessible(THexEditor *editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Makes Qt route text queries for the editor to this object.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Editable is derived from the editor's read-only state, so both flags always agree.
        s.readOnly = editor()->ReadOnlyView();
        s.editable = !s.readOnly;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // The value: the whole text of a short value, else the rows in view.
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        const THexEditor *e = editor();
        // A short value is given whole; a longer one from the first byte of the top row, for as
        // many whole rows as are visible.
        if (e->DataSize() <= kMaxText)
            return e->CharText(0, e->DataSize());
        return e->CharText(e->TopRow() * THexEditor::BytesPerRow, qint64(e->VisibleRows()) * THexEditor::BytesPerRow);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const THexEditor *e = editor();
        // There is only selection 0; with nothing selected it is reported as 0..0.
        if (selectionIndex != 0 || e->SelCount() == 0) {
            *startOffset = *endOffset = 0;
            return;
        }
        *startOffset = clampInt(e->SelFirst());
        *endOffset = clampInt(e->SelFirst() + e->SelCount());
    }
    int selectionCount() const override { return editor()->SelCount() > 0 ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            editor()->ClearSelection();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        THexEditor *e = editor();
        // Both ends are clamped to [0, DataSize] and may come in either order; (9, 5) gives first
        // 5 and end 9.
        const qint64 first = qBound(qint64(0), qint64(qMin(startOffset, endOffset)), e->DataSize());
        const qint64 end = qBound(qint64(0), qint64(qMax(startOffset, endOffset)), e->DataSize());
        // An empty range only moves the caret.
        if (end <= first) {
            e->SetCaretPosition(first);
            return;
        }
        e->SetSelStart(end - 1); // the caret on the last selected byte, as a match leaves it
        e->SetSelEnd(first);
    }
    int cursorPosition() const override { return clampInt(editor()->CaretPosition()); }
    void setCursorPosition(int position) override { editor()->SetCaretPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        // A negative start is read as 0, and the length is capped at kMaxText.
        const qint64 first = qMax(0, startOffset);
        return editor()->CharText(first, qMin<qint64>(qint64(endOffset) - first, kMaxText));
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        qint64 first, end;
        // Finds the unit holding offset, then the unit holding the byte before it; with
        // CharBoundary, offset 5 gives 4..5. Nothing lies before offset 0.
        if (!unitAt(offset, boundary, &first, &end) || first == 0)
            return none(startOffset, endOffset);
        unitAt(first - 1, boundary, &first, &end);
        return unitText(first, end, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        qint64 first, end;
        // The next unit is the one starting where the current one ends; nothing follows when the
        // current unit reaches the end of the data.
        if (!unitAt(offset, boundary, &first, &end) || end >= editor()->DataSize())
            return none(startOffset, endOffset);
        unitAt(end, boundary, &first, &end);
        return unitText(first, end, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        qint64 first, end;
        if (!unitAt(offset, boundary, &first, &end))
            return none(startOffset, endOffset);
        return unitText(first, end, startOffset, endOffset);
    }
    int characterCount() const override { return clampInt(editor()->DataSize()); }
    QRect characterRect(int offset) const override
    {
        const QRect cell = editor()->CharCellRect(offset);
        // An empty cell gives an empty rect; otherwise the cell is mapped to screen coordinates,
        // as the interface expects.
        if (cell.isEmpty())
            return QRect();
        return QRect(editor()->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = editor()->viewport()->mapFromGlobal(point);
        // A point outside the viewport gives -1.
        if (!editor()->viewport()->rect().contains(local))
            return -1;
        return clampInt(editor()->OffsetAt(local));
    }
    // Only the start is shown; endIndex is ignored.
    void scrollToSubstring(int startIndex, int /*endIndex*/) override { editor()->ShowOffset(startIndex); }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    THexEditor *editor() const { return static_cast<THexEditor *>(widget()); }
    // The interface uses int, so offsets past INT_MAX are reported as INT_MAX.
    static int clampInt(qint64 value) { return int(qBound(qint64(INT_MIN), value, qint64(INT_MAX))); }
    static QString none(int *startOffset, int *endOffset)
    {
        *startOffset = *endOffset = -1;
        return QString();
    }
    QString unitText(qint64 first, qint64 end, int *startOffset, int *endOffset) const
    {
        // Clipped to kMaxText, like every text request.
        end = qMin(end, first + kMaxText);
        *startOffset = clampInt(first);
        *endOffset = clampInt(end);
        return editor()->CharText(first, end - first);
    }
    // The unit holding offset: a character, else a row (a line has no other
    // meaning in bytes), or the whole text. False outside the text.
    bool unitAt(qint64 offset, QAccessible::TextBoundaryType boundary, qint64 *first, qint64 *end) const
    {
        const qint64 size = editor()->DataSize();
        if (offset < 0 || offset >= size)
            return false;
        switch (boundary) {
        case QAccessible::CharBoundary:
            *first = offset;
            *end = offset + 1;
            break;
        case QAccessible::NoBoundary:
            *first = 0;
            *end = size;
            break;
        // Every other boundary (word, sentence, line, paragraph) falls back to the row holding
        // offset, cut short at the end of the data.
        default:
            *first = offset - offset % THexEditor::BytesPerRow;
            *end = qMin(size, *first + THexEditor::BytesPerRow);
            break;
        }
        return true;
    }
};

QAccessibleInterface *hexEditorAccessible(const QString &className, QObject *object)
{
    // Any other class gets null, so Qt falls back to its own interfaces.
    if (className == QLatin1String("THexEditor") && object && object->isWidgetType())
        return new THexEditorAccessible(static_cast<THexEditor *>(object));
    return nullptr;
}

} // namespace

THexEditor::THexEditor(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Before anything asks for the editor's accessible interface (setting the
    // name does), so the first one made is the editor's own.
    static const bool accessible = (QAccessible::installFactory(hexEditorAccessible), true);
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("HexEditor"));
    setAccessibleName(QStringLiteral("Hex"));
    // The system fixed-width font keeps hex and character columns aligned.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // 14 px: offset, hex and character panes fit whole in the field editor's
    // designed width.
    font.setPixelSize(14);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    updateMetrics();
    connect(this, &THexEditor::selectionChanged, this, &THexEditor::notifyAccessibility);
}

void THexEditor::notifyAccessibility()
{
    // Skips building the events when nothing listens.
    if (!QAccessible::isActive()) // no screen reader listens
        return;
    QAccessibleTextCursorEvent caret(this, int(qMin<qint64>(m_caret, INT_MAX)));
    QAccessible::updateAccessibility(&caret);
    // An empty selection is sent as first == end at the caret.
    const qint64 first = SelFirst(), end = SelCount() ? SelFirst() + SelCount() : SelFirst();
    QAccessibleTextSelectionEvent selection(this, int(qMin<qint64>(first, INT_MAX)), int(qMin<qint64>(end, INT_MAX)));
    QAccessible::updateAccessibility(&selection);
}

void THexEditor::SetData(const QByteArray &data)
{
    // The buffer starts clean, so modifiedChanged(false) is sent only if the editor was last
    // reported modified.
    m_buffer.SetData(data);
    m_caret = 0;
    m_anchor = -1;
    m_nibble = 0;
    updateMetrics();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit contentChanged();
    emit selectionChanged();
    if (m_lastModified)
        emit modifiedChanged(m_lastModified = false);
}

void THexEditor::SetModified(bool modified)
{
    // MarkModified sets an unreachable clean state, so the editor stays modified through any undo
    // until it is marked clean again.
    if (modified)
        m_buffer.MarkModified();
    else
        m_buffer.SetClean();
    if (m_lastModified != m_buffer.IsModified())
        emit modifiedChanged(m_lastModified = m_buffer.IsModified());
}

void THexEditor::SetReadOnlyView(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    viewport()->update();
    emit readOnlyChanged(readOnly);
}

void THexEditor::SetInsertMode(bool insert)
{
    // Insert mode can only be on when allowed.
    m_insertMode = insert && m_allowInsert;
    m_nibble = 0;
}

void THexEditor::SetAllowInsertMode(bool allow)
{
    m_allowInsert = allow;
    // Disallowing also switches insert mode off.
    if (!allow)
        m_insertMode = false;
}

void THexEditor::SetSwapNibbles(bool swap)
{
    m_swapNibbles = swap;
    viewport()->update();
}

void THexEditor::SetCaretInCharPane(bool charPane)
{
    m_charPane = charPane;
    m_nibble = 0;
    viewport()->update();
}

void THexEditor::SetCaretPosition(qint64 offset)
{
    moveCaret(offset, false);
}

qint64 THexEditor::SelCount() const
{
    // anchor -1 means no selection; otherwise both ends are inclusive, so anchor 3 and caret 5
    // give 3.
    return m_anchor < 0 ? 0 : qAbs(m_anchor - m_caret) + 1;
}

qint64 THexEditor::SelFirst() const
{
    return m_anchor < 0 ? m_caret : qMin(m_anchor, m_caret);
}

void THexEditor::SetSelStart(qint64 offset)
{
    // Clamped to the last byte. Caret and anchor both move there, leaving a one-byte selection;
    // empty data leaves caret 0 and no selection.
    offset = qBound<qint64>(0, offset, qMax<qint64>(0, DataSize() - 1));
    m_caret = offset;
    m_anchor = DataSize() > 0 ? offset : -1;
    m_nibble = 0;
    ensureCaretVisible();
    emit selectionChanged();
}

void THexEditor::SetSelEnd(qint64 offset)
{
    // With empty data nothing can be selected. Only the anchor moves; the caret stays where
    // SetSelStart put it.
    if (DataSize() == 0)
        return;
    m_anchor = qBound<qint64>(0, offset, DataSize() - 1);
    viewport()->update();
    emit selectionChanged();
}

void THexEditor::ClearSelection()
{
    m_anchor = -1;
    viewport()->update();
    emit selectionChanged();
}

QByteArray THexEditor::SelectedBytes() const
{
    return SelCount() == 0 ? QByteArray() : m_buffer.Read(SelFirst(), SelCount());
}

QByteArray THexEditor::PrepareFindReplaceData(const QByteArray &data, bool ignoreCase, bool /*isText*/) const
{
    // isText is not used; ignoreCase lower-cases the whole pattern.
    return ignoreCase ? data.toLower() : data;
}

qint64 THexEditor::Find(const QByteArray &pattern, bool ignoreCase, qint64 last, qint64 first) const
{
    // Takes last before first and hands them to the buffer as first, last.
    return m_buffer.Find(pattern, ignoreCase, first, last);
}

void THexEditor::ReplaceSelection(const QByteArray &bytes)
{
    // With no selection, the bytes are inserted at the caret.
    if (SelCount() == 0 && bytes.isEmpty())
        return;
    const qint64 at = SelFirst();
    m_buffer.Replace(at, SelCount(), bytes);
    m_anchor = -1;
    // The caret lands just after the new bytes: replacing 4..6 with 2 bytes puts it at 6.
    edited(at + bytes.size());
}

void THexEditor::DeleteSelection()
{
    ReplaceSelection(QByteArray());
}

void THexEditor::ReplaceContent(const QByteArray &bytes)
{
    m_buffer.ReplaceContent(bytes);
    m_anchor = -1;
    // The caret returns to offset 0.
    edited(0);
}

void THexEditor::Undo()
{
    if (!m_buffer.CanUndo())
        return;
    m_buffer.Undo();
    m_anchor = -1;
    // The caret stays where it was, clamped to the restored size.
    edited(qMin(m_caret, DataSize()));
}

void THexEditor::Redo()
{
    if (!m_buffer.CanRedo())
        return;
    m_buffer.Redo();
    m_anchor = -1;
    edited(qMin(m_caret, DataSize()));
}

void THexEditor::Copy() const
{
    const QByteArray bytes = SelectedBytes();
    if (bytes.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setData(kByteMime, bytes);
    // Besides raw bytes, the clipboard gets text: the character pane decodes the bytes as local
    // 8-bit; the hex pane gives spaced upper-case pairs such as "48 65 0A". The clipboard takes
    // ownership of mime.
    mime->setText(m_charPane ? QString::fromLocal8Bit(bytes) : QString::fromLatin1(bytes.toHex(' ').toUpper()));
    QApplication::clipboard()->setMimeData(mime);
}

void THexEditor::Paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !canEdit())
        return;
    QByteArray bytes;
    // Raw bytes take precedence over any text; the character pane reads plain text as local 8-bit
    // bytes.
    if (mime->hasFormat(kByteMime)) {
        bytes = mime->data(kByteMime);
    } else if (m_charPane) {
        bytes = mime->text().toLocal8Bit();
    } else {
        // Only pairs of hex digits: other text would be read a digit here
        // and there ("Hello" as one byte 0E), changing the value unseen.
        const QString text = mime->text();
        if (text.trimmed().isEmpty())
            return;
        // Whitespace-separated runs of whole hex pairs: "48 65 0A" and "48650A" pass, while "486"
        // fails.
        static const QRegularExpression hexPairs(QStringLiteral("^\\s*([0-9A-Fa-f]{2})+(\\s+([0-9A-Fa-f]{2})+)*\\s*$"));
        if (!hexPairs.match(text).hasMatch()) {
            Prompt()->Message(this, TPromptKind::Warning, QStringLiteral("Paste"),
                              QStringLiteral("The clipboard text is not pairs of hex digits (such as \"48 65 0A\"), so "
                                             "it is not pasted here; the character pane (Tab) takes it as text."));
            return;
        }
        // fromHex skips the whitespace the pattern allowed.
        bytes = QByteArray::fromHex(text.toLatin1());
    }
    typeBytes(bytes);
}

void THexEditor::edited(qint64 caret)
{
    // The caret may equal DataSize, one past the last byte, which is where appended bytes go.
    m_caret = qBound<qint64>(0, caret, DataSize());
    m_nibble = 0;
    updateScrollBars();
    ensureCaretVisible();
    viewport()->update();
    emit contentChanged();
    emit selectionChanged();
    // Emitted only on a change, so undoing back to the clean state reports false once.
    if (m_lastModified != m_buffer.IsModified())
        emit modifiedChanged(m_lastModified = m_buffer.IsModified());
}
