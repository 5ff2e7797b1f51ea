/*
 * Shows line numbers in a child widget laid over a left viewport margin of a plain-text editor.
 * updateMargin sizes the margin from the block count. updateArea makes the strip follow scrolls
 * and repaints. resizeEvent keeps the strip matched to the contents rectangle, and the strip's
 * paint events call back into PaintLineNumbers.
 */
#include "gui/ULineNumberEditor.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

namespace {

// A bare widget that takes its width hint from the editor's margin width and hands all its
// painting back to the editor.
class TLineNumberArea : public QWidget {
public:
    explicit TLineNumberArea(TLineNumberEditor *editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return QSize(m_editor->LineNumberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->PaintLineNumbers(event); }

private:
    TLineNumberEditor *m_editor;
};

} // namespace

TLineNumberEditor::TLineNumberEditor(QWidget *parent) : TLimitedTextEdit(parent), m_area(new TLineNumberArea(this))
{
    m_area->setObjectName(QStringLiteral("lineNumbers"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &TLineNumberEditor::updateMargin);
    connect(this, &QPlainTextEdit::updateRequest, this, &TLineNumberEditor::updateArea);
    updateMargin();
}

void TLineNumberEditor::SetWordWrap(bool on)
{
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

int TLineNumberEditor::LineNumberAreaWidth() const
{
    int digits = 1;
    // Counts the decimal digits of the block count, never fewer than one: 1234 goes to 123, 12 and
    // 1, so digits ends at 4 and the margin holds four nines plus 8 pixels; short texts still get
    // room for two nines.
    for (int max = qMax(1, blockCount()); max >= 10; max /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(2, digits);
}

void TLineNumberEditor::updateMargin()
{
    setViewportMargins(LineNumberAreaWidth(), 0, 0, 0);
}

void TLineNumberEditor::updateArea(const QRect &rect, int dy)
{
    // A scroll moves the painted numbers by dy instead of repainting them; any other update
    // repaints only the band that changed.
    if (dy)
        m_area->scroll(0, dy);
    else
        m_area->update(0, rect.y(), m_area->width(), rect.height());
    // A request covering the whole viewport, as after a font change, may change the digit width,
    // so the margin is set again.
    if (rect.contains(viewport()->rect()))
        updateMargin();
}

void TLineNumberEditor::resizeEvent(QResizeEvent *event)
{
    // The base resize runs first so contentsRect is current; the strip then covers the left margin
    // at the full content height.
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    m_area->setGeometry(QRect(cr.left(), cr.top(), LineNumberAreaWidth(), cr.height()));
}

void TLineNumberEditor::PaintLineNumbers(QPaintEvent *event)
{
    QPainter painter(m_area);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    // Positions come from the document layout shifted by the scroll offset, so the first visible
    // block may start above the strip's top.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int lineHeight = fontMetrics().height();
    // Each block advances top by its layout height whether drawn or not, and the walk stops once a
    // block starts below the repainted rectangle.
    while (block.isValid() && top <= event->rect().bottom()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        // Only visible blocks overlapping the rectangle are drawn, numbered from 1 and
        // right-aligned 4 pixels short of the strip's edge.
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, m_area->width() - 4, lineHeight, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        block = block.next();
        top = bottom;
    }
}
