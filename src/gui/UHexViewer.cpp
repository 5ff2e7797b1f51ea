/*
 * A read-only hex dump that scrolls by whole rows. RowText formats a row as one string: an 8-digit
 * offset, the hex bytes and their characters. paintEvent draws that string for each row from the
 * scroll position down to the viewport's end. The vertical range comes from RowCount and the rows
 * that fit; the horizontal range comes from the first row's text width. SetData returns to the
 * top. m_paintedFirst and m_paintedCount record what the last paint drew.
 */
#include "gui/UHexViewer.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

THexViewer::THexViewer(QWidget *parent) : QAbstractScrollArea(parent)
{
    // A fixed-pitch font keeps the columns of every row aligned.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    viewport()->setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    updateScrollBar();
}

void THexViewer::SetData(const QByteArray &data)
{
    m_data = data;
    verticalScrollBar()->setValue(0);
    updateScrollBar();
    viewport()->update();
}

int THexViewer::rowHeight() const
{
    return fontMetrics().height();
}

void THexViewer::updateScrollBar()
{
    // qMax guards against a zero row height, and at least one row counts as visible.
    const int visible = qMax(1, viewport()->height() / qMax(1, rowHeight()));
    // Scroll positions are rows; a scroll bar holds up to INT_MAX of them.
    const qint64 max = qMax<qint64>(0, RowCount() - visible);
    verticalScrollBar()->setRange(0, int(qMin<qint64>(max, INT_MAX)));
    verticalScrollBar()->setPageStep(visible);
    // An empty view has no row text, so 78 zeros stand in for the width.
    const int width = fontMetrics().horizontalAdvance(RowText(0).isEmpty() ? QString(78, u'0') : RowText(0));
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

QString THexViewer::RowText(qint64 row) const
{
    const qint64 start = row * BytesPerRow;
    // Empty for a negative row or one past the data.
    if (row < 0 || start >= m_data.size())
        return QString();
    // The last row may be short: with 20 bytes, row 1 holds 4.
    const int count = int(qMin<qint64>(BytesPerRow, m_data.size() - start));
    QString text = QStringLiteral("%1 ").arg(start, 8, 16, QLatin1Char('0')).toUpper();
    QString chars;
    for (int i = 0; i < BytesPerRow; ++i) {
        if (i < count) {
            const auto b = uchar(m_data.at(start + i));
            text += QStringLiteral(" %1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            chars += b >= 0x20 && b < 0x7f ? QChar(b) : QChar(u'.');
        } else {
            // Three spaces per missing byte keep a short row's characters under the full rows'.
            text += QStringLiteral("   ");
        }
    }
    return text + QStringLiteral("  ") + chars;
}

void THexViewer::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    const int h = rowHeight();
    const qint64 first = verticalScrollBar()->value();
    // One extra row covers a partly visible row at the bottom.
    const int rows = viewport()->height() / qMax(1, h) + 1;
    // A 4-pixel left margin, moved by the horizontal scroll.
    const int x = 4 - horizontalScrollBar()->value();
    m_paintedFirst = first;
    m_paintedCount = 0;
    for (int i = 0; i < rows && first + i < RowCount(); ++i) {
        painter.drawText(x, i * h + fontMetrics().ascent(), RowText(first + i));
        ++m_paintedCount;
    }
}
