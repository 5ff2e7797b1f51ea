// The hex editor's geometry and painting: where the panes and cells lie,
// and drawing only the rows in view.
#include "gui/UHexEditor.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

const QColor kChangedText(128, 0, 0);
const QColor kChangedBack(255, 255, 168);
const QColor kOffsetBack(192, 220, 192); // money green
const QColor kOddColumn(Qt::blue);
const QColor kEvenColumn(0, 0, 128); // navy
const QColor kCaretFrame(0, 0, 128);
const QColor kCaretFrameUnfocused(Qt::cyan);

// Swaps the halves: 0x3A gives 0xA3. The cast drops the bits shifted past 8.
unsigned char swapped(unsigned char b)
{
    return static_cast<unsigned char>((b << 4) | (b >> 4));
}

// Printable ASCII is 0x20..0x7E; every other byte shows as ".".
QChar shownChar(unsigned char b)
{
    return (b >= 0x20 && b < 0x7F) ? QChar(b) : QLatin1Char('.');
}

} // namespace

QString THexEditor::CharText(qint64 offset, qint64 count) const
{
    const QByteArray bytes = m_buffer.Read(offset, count);
    // Sized to the bytes actually read, and every slot is filled by the loop.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes)
        *out++ = shownChar(static_cast<unsigned char>(b));
    return text;
}

QRect THexEditor::CharCellRect(qint64 offset) const
{
    const qint64 row = offset / BytesPerRow;
    // Allows one row past VisibleRows, since painting draws that partial row too.
    if (offset < 0 || offset > DataSize() || row < TopRow() || row > TopRow() + VisibleRows())
        return QRect();
    // The y position adds one row for the ruler.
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
    // Scrolls the row to the top; the scroll bar's range stops it short near the end.
    const qint64 row = qBound<qint64>(0, offset, DataSize()) / BytesPerRow;
    if (row < TopRow() || row >= TopRow() + VisibleRows())
        verticalScrollBar()->setValue(int(qMin<qint64>(row, INT_MAX)));
}

// Layout ---------------------------------------------------------------------

void THexEditor::updateMetrics()
{
    const QFontMetrics fm(font());
    m_charWidth = fm.horizontalAdvance(QLatin1Char('0'));
    m_rowHeight = fm.height();
    m_offsetDigits = 8;
    // The offset column has 8 digits up to 0xFFFFFFFF bytes, plus one per further hex digit. Size
    // 0x100000000 gives 9.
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
    // With m_charWidth 8 and 8 digits, gap is 4 and the width is 88. hexX(0) is then 92, hexX(15)
    // is 452, charX(0) is 476 and contentWidth is 608.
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
    // Leaves out the ruler row and never returns less than 1.
    return qMax(1, (viewport()->height() - m_rowHeight) / m_rowHeight);
}

qint64 THexEditor::TopRow() const
{
    // Scroll bar values are row indices.
    return verticalScrollBar()->value();
}

QSize THexEditor::sizeHint() const
{
    // The three panes in full, beside the vertical scroll bar.
    const int frame = 2 * frameWidth();
    // 17 rows: the ruler plus 16 data rows.
    return QSize(contentWidth() + verticalScrollBar()->sizeHint().width() + frame, 17 * m_rowHeight + frame);
}

void THexEditor::updateScrollBars()
{
    // 32 bytes give 3 rows; the third is empty and holds only the append position.
    const qint64 rows = DataSize() / BytesPerRow + 1; // the last row holds the append position
    const qint64 maxTop = qMax<qint64>(0, rows - VisibleRows());
    // The range is clamped to int. Data past INT_MAX rows cannot be scrolled to.
    verticalScrollBar()->setRange(0, int(qMin<qint64>(maxTop, INT_MAX)));
    verticalScrollBar()->setPageStep(VisibleRows());
    const int width = contentWidth();
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexEditor::ensureCaretVisible()
{
    const qint64 row = m_caret / BytesPerRow;
    // Scrolls the least amount needed: the caret row becomes the top or the bottom row.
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
    // The content is laid out at fixed x positions and shifted by the horizontal scroll.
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
    // Reads only the rows in view plus one partial row, which is what keeps painting cheap for
    // large data.
    const QByteArray bytes = m_buffer.Read(top * BytesPerRow, qint64(rows) * BytesPerRow);
    const qint64 selFirst = SelFirst(), selLast = SelFirst() + SelCount() - 1;
    int painted = 0;
    for (int r = 0; r < rows; ++r) {
        const qint64 rowOffset = (top + r) * BytesPerRow;
        // A row starting exactly at DataSize is still drawn, with its offset and no bytes, so the
        // caret can show at the append position.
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
            // Stops on a short final row.
            if (index >= bytes.size())
                break;
            unsigned char b = static_cast<unsigned char>(bytes.at(index));
            const bool selected = at >= selFirst && at <= selLast && SelCount() > 0;
            const bool changed = m_buffer.IsChanged(at);
            QColor text = (c % 2) ? kOddColumn : kEvenColumn;
            const QRect hexCell(hexX(c), y, 2 * cw, rh), charCell(charX(c), y, cw, rh);
            if (selected) {
                // Widens the selected hex cell by the space after it, except in the last column,
                // so a selection reads as one band.
                p.fillRect(hexCell.adjusted(0, 0, c + 1 < BytesPerRow ? cw : 0, 0), pal.highlight());
                p.fillRect(charCell, pal.highlight());
                text = pal.highlightedText().color();
            } else if (changed) {
                p.fillRect(hexCell, kChangedBack);
                p.fillRect(charCell, kChangedBack);
                text = kChangedText;
            }
            p.setPen(text);
            // Swapping affects only the hex digits; the character pane shows the raw byte.
            const unsigned char shown = m_swapNibbles ? swapped(b) : b;
            p.drawText(hexCell.x(), y + ascent,
                       QString::number(shown, 16).toUpper().rightJustified(2, QLatin1Char('0')));
            p.drawText(charCell.x(), y + ascent, QString(shownChar(b)));
        }
        if (caretRow) {
            const int c = int(m_caret % BytesPerRow);
            // In the hex pane the caret is one digit wide, on the half typed next. While the
            // character pane is active, the hex caret frames both digits.
            const QRect hexCaret(hexX(c) + (m_charPane ? 0 : m_nibble * cw), y, m_charPane ? 2 * cw : cw, rh);
            const QRect charCaret(charX(c), y, cw, rh);
            const QColor frame = hasFocus() ? kCaretFrame : kCaretFrameUnfocused;
            p.setPen(frame);
            const QRect active = m_charPane ? charCaret : hexCaret;
            const QRect other = m_charPane ? hexCaret : charCaret;
            // The inactive pane's caret is a frame. The active one is a bar in insert mode and a
            // frame in overwrite mode.
            p.drawRect(other.adjusted(0, 0, -1, -1));
            if (m_insertMode)
                p.fillRect(active.x(), active.y(), 2, rh, frame);
            else
                p.drawRect(active.adjusted(0, 0, -1, -1));
        }
    }
    m_lastPaintedRows = painted;
}
