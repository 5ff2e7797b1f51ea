#include "gui/UHexEditor.h"

#include "gui/UPromptService.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>

namespace {

const QColor kChangedText(128, 0, 0);
const QColor kChangedBack(255, 255, 168);
const QColor kOffsetBack(192, 220, 192); // money green
const QColor kOddColumn(Qt::blue);
const QColor kEvenColumn(0, 0, 128); // navy
const QColor kCaretFrame(0, 0, 128);
const QColor kCaretFrameUnfocused(Qt::cyan);
const char *const kByteMime = "application/octet-stream";

int hexValue(QChar c)
{
    const char ch = c.toLatin1();
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

unsigned char swapped(unsigned char b)
{
    return static_cast<unsigned char>((b << 4) | (b >> 4));
}

QChar shownChar(unsigned char b)
{
    return (b >= 0x20 && b < 0x7F) ? QChar(b) : QLatin1Char('.');
}

// What a screen reader reads of the editor: the character pane as text, one
// character a byte, a line a row; the caret and the selection as offsets.
// No request hands out more than kMaxText characters, so a 100 MB value is
// never copied whole into one string.
class THexEditorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    static constexpr qint64 kMaxText = 1 << 20;

    explicit THexEditorAccessible(THexEditor *editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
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
        if (e->DataSize() <= kMaxText)
            return e->CharText(0, e->DataSize());
        return e->CharText(e->TopRow() * THexEditor::BytesPerRow, qint64(e->VisibleRows()) * THexEditor::BytesPerRow);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const THexEditor *e = editor();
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
        const qint64 first = qBound(qint64(0), qint64(qMin(startOffset, endOffset)), e->DataSize());
        const qint64 end = qBound(qint64(0), qint64(qMax(startOffset, endOffset)), e->DataSize());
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
        const qint64 first = qMax(0, startOffset);
        return editor()->CharText(first, qMin<qint64>(qint64(endOffset) - first, kMaxText));
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        qint64 first, end;
        if (!unitAt(offset, boundary, &first, &end) || first == 0)
            return none(startOffset, endOffset);
        unitAt(first - 1, boundary, &first, &end);
        return unitText(first, end, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        qint64 first, end;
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
        if (cell.isEmpty())
            return QRect();
        return QRect(editor()->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = editor()->viewport()->mapFromGlobal(point);
        if (!editor()->viewport()->rect().contains(local))
            return -1;
        return clampInt(editor()->OffsetAt(local));
    }
    void scrollToSubstring(int startIndex, int /*endIndex*/) override { editor()->ShowOffset(startIndex); }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    THexEditor *editor() const { return static_cast<THexEditor *>(widget()); }
    static int clampInt(qint64 value) { return int(qBound(qint64(INT_MIN), value, qint64(INT_MAX))); }
    static QString none(int *startOffset, int *endOffset)
    {
        *startOffset = *endOffset = -1;
        return QString();
    }
    QString unitText(qint64 first, qint64 end, int *startOffset, int *endOffset) const
    {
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
    if (!QAccessible::isActive()) // no screen reader listens
        return;
    QAccessibleTextCursorEvent caret(this, int(qMin<qint64>(m_caret, INT_MAX)));
    QAccessible::updateAccessibility(&caret);
    const qint64 first = SelFirst(), end = SelCount() ? SelFirst() + SelCount() : SelFirst();
    QAccessibleTextSelectionEvent selection(this, int(qMin<qint64>(first, INT_MAX)), int(qMin<qint64>(end, INT_MAX)));
    QAccessible::updateAccessibility(&selection);
}

QString THexEditor::CharText(qint64 offset, qint64 count) const
{
    const QByteArray bytes = m_buffer.Read(offset, count);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes)
        *out++ = shownChar(static_cast<unsigned char>(b));
    return text;
}

QRect THexEditor::CharCellRect(qint64 offset) const
{
    const qint64 row = offset / BytesPerRow;
    if (offset < 0 || offset > DataSize() || row < TopRow() || row > TopRow() + VisibleRows())
        return QRect();
    return QRect(charX(int(offset % BytesPerRow)) - horizontalScrollBar()->value(),
                 m_rowHeight * int(row - TopRow() + 1), m_charWidth, m_rowHeight);
}

qint64 THexEditor::OffsetAt(const QPoint &viewportPos) const
{
    bool charPane = false;
    return hitTest(viewportPos, &charPane);
}

void THexEditor::ShowOffset(qint64 offset)
{
    const qint64 row = qBound<qint64>(0, offset, DataSize()) / BytesPerRow;
    if (row < TopRow() || row >= TopRow() + VisibleRows())
        verticalScrollBar()->setValue(int(qMin<qint64>(row, INT_MAX)));
}

void THexEditor::SetData(const QByteArray &data)
{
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
    m_insertMode = insert && m_allowInsert;
    m_nibble = 0;
}

void THexEditor::SetAllowInsertMode(bool allow)
{
    m_allowInsert = allow;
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
    return m_anchor < 0 ? 0 : qAbs(m_anchor - m_caret) + 1;
}

qint64 THexEditor::SelFirst() const
{
    return m_anchor < 0 ? m_caret : qMin(m_anchor, m_caret);
}

void THexEditor::SetSelStart(qint64 offset)
{
    offset = qBound<qint64>(0, offset, qMax<qint64>(0, DataSize() - 1));
    m_caret = offset;
    m_anchor = DataSize() > 0 ? offset : -1;
    m_nibble = 0;
    ensureCaretVisible();
    emit selectionChanged();
}

void THexEditor::SetSelEnd(qint64 offset)
{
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
    return ignoreCase ? data.toLower() : data;
}

qint64 THexEditor::Find(const QByteArray &pattern, bool ignoreCase, qint64 last, qint64 first) const
{
    return m_buffer.Find(pattern, ignoreCase, first, last);
}

void THexEditor::ReplaceSelection(const QByteArray &bytes)
{
    if (SelCount() == 0 && bytes.isEmpty())
        return;
    const qint64 at = SelFirst();
    m_buffer.Replace(at, SelCount(), bytes);
    m_anchor = -1;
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
    edited(0);
}

void THexEditor::Undo()
{
    if (!m_buffer.CanUndo())
        return;
    m_buffer.Undo();
    m_anchor = -1;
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
    mime->setText(m_charPane ? QString::fromLocal8Bit(bytes) : QString::fromLatin1(bytes.toHex(' ').toUpper()));
    QApplication::clipboard()->setMimeData(mime);
}

void THexEditor::Paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !canEdit())
        return;
    QByteArray bytes;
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
        static const QRegularExpression hexPairs(QStringLiteral("^\\s*([0-9A-Fa-f]{2})+(\\s+([0-9A-Fa-f]{2})+)*\\s*$"));
        if (!hexPairs.match(text).hasMatch()) {
            Prompt()->Message(this, TPromptKind::Warning, QStringLiteral("Paste"),
                              QStringLiteral("The clipboard text is not pairs of hex digits (such as \"48 65 0A\"), so "
                                             "it is not pasted here; the character pane (Tab) takes it as text."));
            return;
        }
        bytes = QByteArray::fromHex(text.toLatin1());
    }
    typeBytes(bytes);
}

void THexEditor::edited(qint64 caret)
{
    m_caret = qBound<qint64>(0, caret, DataSize());
    m_nibble = 0;
    updateScrollBars();
    ensureCaretVisible();
    viewport()->update();
    emit contentChanged();
    emit selectionChanged();
    if (m_lastModified != m_buffer.IsModified())
        emit modifiedChanged(m_lastModified = m_buffer.IsModified());
}

// Layout ---------------------------------------------------------------------

void THexEditor::updateMetrics()
{
    const QFontMetrics fm(font());
    m_charWidth = fm.horizontalAdvance(QLatin1Char('0'));
    m_rowHeight = fm.height();
    m_offsetDigits = 8;
    for (qint64 size = DataSize(); size > 0xFFFFFFFFLL; size >>= 4)
        ++m_offsetDigits;
    updateScrollBars();
}

// Half a character between a pane and its separator line, so the three
// panes fit the field editor's designed width at the designed font.
int THexEditor::gap() const
{
    return qMax(2, m_charWidth / 2);
}

int THexEditor::offsetPaneWidth() const
{
    return (m_offsetDigits + 2) * m_charWidth + 2 * gap(); // "0x" and the digits
}

int THexEditor::hexX(int column) const
{
    return offsetPaneWidth() + gap() + column * 3 * m_charWidth;
}

int THexEditor::charX(int column) const
{
    // The hex pane ends after the last byte's two digits.
    return hexX(BytesPerRow - 1) + 2 * m_charWidth + 2 * gap() + column * m_charWidth;
}

int THexEditor::contentWidth() const
{
    return charX(BytesPerRow) + gap();
}

QString THexEditor::offsetText(qint64 offset) const
{
    return QStringLiteral("0x")
        + QString::number(offset, 16).toUpper().rightJustified(m_offsetDigits, QLatin1Char('0'));
}

int THexEditor::VisibleRows() const
{
    return qMax(1, (viewport()->height() - m_rowHeight) / m_rowHeight);
}

qint64 THexEditor::TopRow() const
{
    return verticalScrollBar()->value();
}

QSize THexEditor::sizeHint() const
{
    // The three panes in full, beside the vertical scroll bar.
    const int frame = 2 * frameWidth();
    return QSize(contentWidth() + verticalScrollBar()->sizeHint().width() + frame, 17 * m_rowHeight + frame);
}

void THexEditor::updateScrollBars()
{
    const qint64 rows = DataSize() / BytesPerRow + 1; // the last row holds the append position
    const qint64 maxTop = qMax<qint64>(0, rows - VisibleRows());
    verticalScrollBar()->setRange(0, int(qMin<qint64>(maxTop, INT_MAX)));
    verticalScrollBar()->setPageStep(VisibleRows());
    const int width = contentWidth();
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexEditor::ensureCaretVisible()
{
    const qint64 row = m_caret / BytesPerRow;
    if (row < TopRow())
        verticalScrollBar()->setValue(int(row));
    else if (row >= TopRow() + VisibleRows())
        verticalScrollBar()->setValue(int(row - VisibleRows() + 1));
    viewport()->update();
}

void THexEditor::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void THexEditor::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateMetrics();
    QAbstractScrollArea::changeEvent(event);
}

// Painting -------------------------------------------------------------------

void THexEditor::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.setFont(font());
    p.translate(-horizontalScrollBar()->value(), 0);
    const QPalette &pal = palette();
    const int cw = m_charWidth, rh = m_rowHeight;
    const int ascent = QFontMetrics(font()).ascent();
    const int offsetWidth = offsetPaneWidth();
    const int totalWidth = contentWidth();

    // Ruler and offset column.
    p.fillRect(0, 0, offsetWidth, viewport()->height(), kOffsetBack);
    p.fillRect(offsetWidth, 0, totalWidth - offsetWidth, rh, pal.button());
    p.setPen(pal.buttonText().color());
    for (int c = 0; c < BytesPerRow; ++c) {
        p.drawText(hexX(c), ascent, QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0')));
        p.drawText(charX(c), ascent, QString::number(c, 16).toUpper());
    }
    p.setPen(pal.button().color().darker(120));
    const int charLine = charX(0) - gap();
    p.drawLine(offsetWidth, 0, offsetWidth, viewport()->height());
    p.drawLine(charLine, 0, charLine, viewport()->height());

    const qint64 top = TopRow();
    const int rows = VisibleRows() + 1;
    const QByteArray bytes = m_buffer.Read(top * BytesPerRow, qint64(rows) * BytesPerRow);
    const qint64 selFirst = SelFirst(), selLast = SelFirst() + SelCount() - 1;
    int painted = 0;
    for (int r = 0; r < rows; ++r) {
        const qint64 rowOffset = (top + r) * BytesPerRow;
        if (rowOffset > DataSize())
            break;
        ++painted;
        const int y = rh * (r + 1);
        const bool caretRow = m_caret / BytesPerRow == top + r;
        if (caretRow)
            p.fillRect(0, y, offsetWidth, rh, pal.mid());
        p.setPen(Qt::black);
        p.drawText(gap(), y + ascent, offsetText(rowOffset));
        for (int c = 0; c < BytesPerRow; ++c) {
            const qint64 at = rowOffset + c;
            const int index = r * BytesPerRow + c;
            if (index >= bytes.size())
                break;
            unsigned char b = static_cast<unsigned char>(bytes.at(index));
            const bool selected = at >= selFirst && at <= selLast && SelCount() > 0;
            const bool changed = m_buffer.IsChanged(at);
            QColor text = (c % 2) ? kOddColumn : kEvenColumn;
            const QRect hexCell(hexX(c), y, 2 * cw, rh), charCell(charX(c), y, cw, rh);
            if (selected) {
                p.fillRect(hexCell.adjusted(0, 0, c + 1 < BytesPerRow ? cw : 0, 0), pal.highlight());
                p.fillRect(charCell, pal.highlight());
                text = pal.highlightedText().color();
            } else if (changed) {
                p.fillRect(hexCell, kChangedBack);
                p.fillRect(charCell, kChangedBack);
                text = kChangedText;
            }
            p.setPen(text);
            const unsigned char shown = m_swapNibbles ? swapped(b) : b;
            p.drawText(hexCell.x(), y + ascent,
                       QString::number(shown, 16).toUpper().rightJustified(2, QLatin1Char('0')));
            p.drawText(charCell.x(), y + ascent, QString(shownChar(b)));
        }
        if (caretRow) {
            const int c = int(m_caret % BytesPerRow);
            const QRect hexCaret(hexX(c) + (m_charPane ? 0 : m_nibble * cw), y, m_charPane ? 2 * cw : cw, rh);
            const QRect charCaret(charX(c), y, cw, rh);
            const QColor frame = hasFocus() ? kCaretFrame : kCaretFrameUnfocused;
            p.setPen(frame);
            const QRect active = m_charPane ? charCaret : hexCaret;
            const QRect other = m_charPane ? hexCaret : charCaret;
            p.drawRect(other.adjusted(0, 0, -1, -1));
            if (m_insertMode)
                p.fillRect(active.x(), active.y(), 2, rh, frame);
            else
                p.drawRect(active.adjusted(0, 0, -1, -1));
        }
    }
    m_lastPaintedRows = painted;
}

// Keyboard and mouse -------------------------------------------------------------

void THexEditor::moveCaret(qint64 offset, bool extend)
{
    offset = qBound<qint64>(0, offset, DataSize());
    if (extend) {
        if (m_anchor < 0)
            m_anchor = qMin(m_caret, qMax<qint64>(0, DataSize() - 1));
        if (offset == DataSize() && offset > 0)
            offset = DataSize() - 1;
    } else {
        m_anchor = -1;
    }
    m_caret = offset;
    m_nibble = 0;
    ensureCaretVisible();
    emit selectionChanged();
}

bool THexEditor::typeBytes(const QByteArray &bytes)
{
    if (!canEdit() || bytes.isEmpty())
        return false;
    if (m_insertMode) {
        ReplaceSelection(bytes);
        return true;
    }
    // Overwrite: the length only grows at the end, and never when it is fixed.
    qint64 at = m_caret;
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
    const int shift = (m_nibble == 0) != m_swapNibbles ? 4 : 0;
    const auto withNibble = [&](unsigned char b) {
        return static_cast<char>(shift ? (b & 0x0F) | (digit << 4) : (b & 0xF0) | digit);
    };
    if (m_nibble == 0) {
        if (m_insertMode) {
            m_buffer.Replace(SelCount() ? SelFirst() : at, SelCount(), QByteArray(1, withNibble(0)));
            const qint64 pos = SelCount() ? SelFirst() : at;
            m_anchor = -1;
            edited(pos);
        } else {
            if (at >= DataSize() && !m_allowInsert)
                return false;
            const unsigned char old = at < DataSize() ? static_cast<unsigned char>(m_buffer.Read(at, 1).at(0)) : 0;
            m_anchor = -1;
            m_buffer.Replace(at, at < DataSize() ? 1 : 0, QByteArray(1, withNibble(old)));
            edited(at);
        }
        m_nibble = 1;
    } else {
        if (at >= DataSize()) { // the byte went away (undo): start a new one
            m_nibble = 0;
            return typeHexDigit(digit);
        }
        const unsigned char old = static_cast<unsigned char>(m_buffer.Read(at, 1).at(0));
        m_buffer.Replace(at, 1, QByteArray(1, withNibble(old)));
        edited(at + 1);
    }
    viewport()->update();
    return true;
}

bool THexEditor::deleteKey(bool backspace)
{
    if (!canEdit())
        return false;
    if (!m_insertMode) { // overwrite keeps the length: Backspace only moves back
        if (backspace)
            moveCaret(m_caret - 1, false);
        return true;
    }
    if (SelCount() > 0) {
        DeleteSelection();
    } else if (backspace && m_caret > 0) {
        m_buffer.Remove(m_caret - 1, 1);
        edited(m_caret - 1);
    } else if (!backspace && m_caret < DataSize()) {
        m_buffer.Remove(m_caret, 1);
        edited(m_caret);
    }
    return true;
}

void THexEditor::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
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
        if (canEdit() && m_insertMode) {
            Copy();
            DeleteSelection();
        }
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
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
        case Qt::Key_Home: moveCaret(ctrl ? 0 : m_caret - m_caret % BytesPerRow, shift); break;
        case Qt::Key_End:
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
            if (text.isEmpty() || ctrl || !text.at(0).isPrint()) {
                QAbstractScrollArea::keyPressEvent(event);
                return;
            }
            if (m_charPane) {
                typeBytes(text.toLocal8Bit());
            } else {
                const int digit = hexValue(text.at(0));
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
    const qint64 row = TopRow() + qMax(0, pos.y() / m_rowHeight - 1);
    int column;
    if (x >= charX(0) - gap()) {
        *charPane = true;
        column = (x - charX(0)) / m_charWidth;
    } else {
        *charPane = false;
        column = (x - hexX(0)) / (3 * m_charWidth);
    }
    column = qBound(0, column, BytesPerRow - 1);
    return qMin(row * BytesPerRow + column, DataSize());
}

void THexEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    bool charPane = false;
    const qint64 at = hitTest(event->position().toPoint(), &charPane);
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
