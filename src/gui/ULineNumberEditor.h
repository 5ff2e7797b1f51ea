#pragma once
// A plain-text editor with line numbers in a margin on its left and a word
// wrap switch; the SQL editors use it with the SQL highlighter.
#include "gui/ULimitedTextEdit.h"

class TLineNumberEditor : public TLimitedTextEdit {
    Q_OBJECT
public:
    explicit TLineNumberEditor(QWidget *parent = nullptr);

    bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    void SetWordWrap(bool on);
    int LineNumberAreaWidth() const;
    // Paints the numbers of the visible blocks only.
    void PaintLineNumbers(QPaintEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMargin();
    void updateArea(const QRect &rect, int dy);

    QWidget *m_area;
};
