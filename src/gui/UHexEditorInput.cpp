// The hex editor's keyboard and mouse: caret moves, typing in either pane,
// and deleting.
#include "gui/UHexEditor.h"
#include "platform/UHexDigit.h"

#include <QKeyEvent>
#include <QScrollBar>

// Keyboard and mouse -------------------------------------------------------------

void THexEditor::moveCaret(qint64 offset, bool extend)
{
    // Clamps to [0, DataSize], so the arrow, page and Home/End keys can pass any offset and land
    // at the first byte or the append position.
    offset = qBound<qint64>(0, offset, DataSize());
    if (extend) {
        // The first extending move anchors at the old caret. An anchor on the append position is
        // pulled back to the last byte, because the selection covers whole bytes; with no data it
        // stays 0.
        if (m_anchor < 0)
            m_anchor = qMin(m_caret, qMax<qint64>(0, DataSize() - 1));
        // An extended selection never ends on the append position. With 12 bytes, Shift+End asks
        // for 12 and gets 11.
        if (offset == DataSize() && offset > 0)
            offset = DataSize() - 1;
    } else {
        m_anchor = -1;
    }
    m_caret = offset;
    // After any caret move, the next hex digit starts a new byte.
    m_nibble = 0;
    ensureCaretVisible();
    emit selectionChanged();
}

bool THexEditor::typeBytes(const QByteArray &bytes)
{
    if (!canEdit() || bytes.isEmpty())
        return false;
    // In insert mode the bytes replace the selection, or are inserted at the caret when nothing is
    // selected.
    if (m_insertMode) {
        ReplaceSelection(bytes);
        return true;
    }
    // Overwrite: the length only grows at the end, and never when it is fixed.
    qint64 at = m_caret;
    // count is how many existing bytes are overwritten. With the caret at 10 of 12 bytes and 4
    // bytes typed, count is 2, so the Replace grows the data by 2. With a fixed length the text is
    // cut to 2 instead. At the append position count is 0, so nothing is typed.
    qint64 count = qMin<qint64>(bytes.size(), DataSize() - at);
    QByteArray put = bytes;
    if (!m_allowInsert)
        put.truncate(count);
    if (put.isEmpty())
        return false;
    m_anchor = -1;
    m_buffer.Replace(at, count, put);
    edited(at + put.size());
    return true;
}

bool THexEditor::typeHexDigit(int digit)
{
    if (!canEdit())
        return false;
    const qint64 at = m_caret;
    // shift 4 writes the high half. The first digit goes to the high half unless nibbles are
    // swapped. For digit 0xA on byte 0x37 with no swap, the result is 0xA7; with swap, 0x3A.
    const int shift = (m_nibble == 0) != m_swapNibbles ? 4 : 0;
    const auto withNibble = [&](unsigned char b) {
        return static_cast<char>(shift ? (b & 0x0F) | (digit << 4) : (b & 0xF0) | digit);
    };
    if (m_nibble == 0) {
        if (m_insertMode) {
            // Insert mode makes a new byte holding the digit, with 0 in the other half. The byte
            // replaces the selection, or is inserted at the caret.
            m_buffer.Replace(SelCount() ? SelFirst() : at, SelCount(), QByteArray(1, withNibble(0)));
            const qint64 pos = SelCount() ? SelFirst() : at;
            m_anchor = -1;
            edited(pos);
        } else {
            // At the append position a fixed-length editor has no byte to overwrite, so the digit
            // is dropped.
            if (at >= DataSize() && !m_allowInsert)
                return false;
            const unsigned char old = at < DataSize() ? static_cast<unsigned char>(m_buffer.Read(at, 1).at(0)) : 0;
            m_anchor = -1;
            // Overwrites the byte in place. At the append position the count is 0, so this appends
            // a byte whose other half is 0.
            m_buffer.Replace(at, at < DataSize() ? 1 : 0, QByteArray(1, withNibble(old)));
            edited(at);
        }
        // The caret stays on this byte; the next digit fills its other half.
        m_nibble = 1;
    } else {
        if (at >= DataSize()) { // the byte went away (undo): start a new one
            m_nibble = 0;
            return typeHexDigit(digit);
        }
        const unsigned char old = static_cast<unsigned char>(m_buffer.Read(at, 1).at(0));
        m_buffer.Replace(at, 1, QByteArray(1, withNibble(old)));
        // The byte is complete, so edited gets the next offset.
        edited(at + 1);
    }
    viewport()->update();
    return true;
}

bool THexEditor::deleteKey(bool backspace)
{
    if (!canEdit())
        return false;
    // Returning true consumes the key even though overwrite mode removes nothing; Delete does
    // nothing at all here.
    if (!m_insertMode) { // overwrite keeps the length: Backspace only moves back
        if (backspace)
            moveCaret(m_caret - 1, false);
        return true;
    }
    // A selection is removed before any single byte, for both keys.
    if (SelCount() > 0) {
        DeleteSelection();
    } else if (backspace && m_caret > 0) {
        m_buffer.Remove(m_caret - 1, 1);
        edited(m_caret - 1);
    } else if (!backspace && m_caret < DataSize()) {
        // At the append position there is no byte after the caret, so Delete does nothing.
        m_buffer.Remove(m_caret, 1);
        edited(m_caret);
    }
    return true;
}

void THexEditor::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // A page is one screen of rows, in bytes: 10 visible rows move the caret 160 bytes.
    const qint64 page = qint64(VisibleRows()) * BytesPerRow;
    if (event->matches(QKeySequence::Undo)) {
        if (canEdit())
            Undo();
    } else if (event->matches(QKeySequence::Redo)) {
        if (canEdit())
            Redo();
    } else if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::Cut)) {
        // Cut shrinks the data, so it runs only in insert mode.
        if (canEdit() && m_insertMode) {
            Copy();
            DeleteSelection();
        }
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        // Selects every byte from the last down to 0. With no data, nothing happens.
        if (DataSize() > 0) {
            SetSelStart(DataSize() - 1);
            SetSelEnd(0);
        }
    } else {
        switch (event->key()) {
        case Qt::Key_Left: moveCaret(m_caret - 1, shift); break;
        case Qt::Key_Right: moveCaret(m_caret + 1, shift); break;
        case Qt::Key_Up: moveCaret(m_caret - BytesPerRow, shift); break;
        case Qt::Key_Down: moveCaret(m_caret + BytesPerRow, shift); break;
        case Qt::Key_PageUp: moveCaret(m_caret - page, shift); break;
        case Qt::Key_PageDown: moveCaret(m_caret + page, shift); break;
        // Home goes to the row start: caret 37 goes to 32. Ctrl+Home goes to 0.
        case Qt::Key_Home: moveCaret(ctrl ? 0 : m_caret - m_caret % BytesPerRow, shift); break;
        case Qt::Key_End:
            // End goes to the row's last column: caret 37 goes to 47, which moveCaret clamps on a
            // short final row. Ctrl+End goes to the append position.
            moveCaret(ctrl ? DataSize() : m_caret - m_caret % BytesPerRow + BytesPerRow - 1, shift);
            break;
        case Qt::Key_Tab: SetCaretInCharPane(true); break;
        case Qt::Key_Backtab: SetCaretInCharPane(false); break;
        case Qt::Key_Insert:
            if (m_allowInsert)
                SetInsertMode(!m_insertMode);
            viewport()->update();
            break;
        case Qt::Key_Backspace: deleteKey(true); break;
        case Qt::Key_Delete: deleteKey(false); break;
        default: {
            const QString text = event->text();
            // Shortcuts and control characters go to the base class rather than being typed.
            if (text.isEmpty() || ctrl || !text.at(0).isPrint()) {
                QAbstractScrollArea::keyPressEvent(event);
                return;
            }
            if (m_charPane) {
                typeBytes(text.toLocal8Bit());
            } else {
                // Only a hex digit is typed in the hex pane; any other printable key is ignored
                // but still accepted.
                const int digit = HexDigitValue(text.at(0).toLatin1());
                if (digit >= 0)
                    typeHexDigit(digit);
            }
        }
        }
    }
    event->accept();
}

bool THexEditor::event(QEvent *event)
{
    // Tab goes from the hex pane to the character pane, Shift+Tab back; from
    // there on they move the focus as usual, so the editor is no keyboard trap.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only the Tab that switches panes is taken here. Returning true keeps the base class from
        // moving the focus.
        if ((key->key() == Qt::Key_Tab && !m_charPane) || (key->key() == Qt::Key_Backtab && m_charPane)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

qint64 THexEditor::hitTest(const QPoint &pos, bool *charPane) const
{
    const int x = pos.x() + horizontalScrollBar()->value();
    // The first viewport row is the ruler, so y is shifted down one row. A click on the ruler maps
    // to the top row: with rows 16 high, y 40 gives row TopRow + 1.
    const qint64 row = TopRow() + qMax(0, pos.y() / m_rowHeight - 1);
    int column;
    // The character pane begins at its separator line. Each hex cell is three characters wide: two
    // digits and a space.
    if (x >= charX(0) - gap()) {
        *charPane = true;
        column = (x - charX(0)) / m_charWidth;
    } else {
        *charPane = false;
        column = (x - hexX(0)) / (3 * m_charWidth);
    }
    column = qBound(0, column, BytesPerRow - 1);
    // Columns outside a pane are clamped to 0..15. Points past the data give the append position.
    return qMin(row * BytesPerRow + column, DataSize());
}

void THexEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    bool charPane = false;
    const qint64 at = hitTest(event->position().toPoint(), &charPane);
    // A click chooses the pane. A drag (below) keeps the pane and only extends the selection.
    m_charPane = charPane;
    moveCaret(at, event->modifiers() & Qt::ShiftModifier);
}

void THexEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    bool charPane = false;
    moveCaret(hitTest(event->position().toPoint(), &charPane), true);
}

void THexEditor::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}
