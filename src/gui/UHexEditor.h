#pragma once
// The hex editor: an offset column, a hex pane and a character pane, 16 bytes
// a row, over a THexBuffer. Only the rows in view are read and painted, so a
// 100 MB value opens and scrolls at once. Caret and selection are byte
// offsets; the selection is inclusive (SelCount 0 means none). A screen
// reader gets the character pane as text, with the caret and the selection.
#include "gui/UHexBuffer.h"

#include <QAbstractScrollArea>

class THexEditor : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int BytesPerRow = 16;

    explicit THexEditor(QWidget *parent = nullptr);

    // Replaces the content; it then counts as unmodified.
    void SetData(const QByteArray &data);
    QByteArray Data() const { return m_buffer.Data(); }
    qint64 DataSize() const { return m_buffer.Size(); }
    const THexBuffer &Buffer() const { return m_buffer; }
    bool Modified() const { return m_buffer.IsModified(); }
    void SetModified(bool modified);

    bool ReadOnlyView() const { return m_readOnly; }
    void SetReadOnlyView(bool readOnly);
    bool InsertMode() const { return m_insertMode; }
    void SetInsertMode(bool insert);
    // False: the length never changes (overwrite only, Insert key ignored).
    bool AllowInsertMode() const { return m_allowInsert; }
    void SetAllowInsertMode(bool allow);
    bool SwapNibbles() const { return m_swapNibbles; }
    void SetSwapNibbles(bool swap);
    int BytesPerUnit() const { return m_bytesPerUnit; }
    void SetBytesPerUnit(int bytes) { m_bytesPerUnit = qMax(1, bytes); }

    // The caret's byte offset (0..DataSize; DataSize is the append position).
    qint64 CaretPosition() const { return m_caret; }
    void SetCaretPosition(qint64 offset);
    bool CaretInCharPane() const { return m_charPane; }
    void SetCaretInCharPane(bool charPane);
    qint64 SelStart() const { return m_caret; }
    qint64 SelEnd() const { return m_anchor < 0 ? m_caret : m_anchor; }
    qint64 SelCount() const;
    // Lowest selected offset (the caret when nothing is selected).
    qint64 SelFirst() const;
    // Moves the caret there and selects that byte alone.
    void SetSelStart(qint64 offset);
    // Extends the selection from the caret to offset.
    void SetSelEnd(qint64 offset);
    void ClearSelection();
    QByteArray SelectedBytes() const;

    // The byte pattern compared by Find: text entries as they stand (the
    // view's translation is as-is), ASCII lower-cased when case is ignored.
    QByteArray PrepareFindReplaceData(const QByteArray &data, bool ignoreCase, bool isText) const;
    qint64 Find(const QByteArray &pattern, bool ignoreCase, qint64 last, qint64 first) const;
    // Undoable edits of the selection.
    void ReplaceSelection(const QByteArray &bytes);
    void DeleteSelection();
    // Replaces the whole content as one undo step; the caret goes to 0.
    void ReplaceContent(const QByteArray &bytes);

    void Undo();
    void Redo();
    void Copy() const;
    void Paste();

    // The character pane's text of bytes [offset, offset + count), clipped to
    // the data: printable ASCII as it stands, every other byte as ".".
    QString CharText(qint64 offset, qint64 count) const;
    // The character pane's cell of a byte in viewport coordinates (empty when
    // the byte's row is out of view), and the byte at a viewport point.
    QRect CharCellRect(qint64 offset) const;
    qint64 OffsetAt(const QPoint &viewportPos) const;
    // Scrolls so that the byte's row is in view.
    void ShowOffset(qint64 offset);

    // Rows drawn by the last paint (tests bound the work of painting).
    QSize sizeHint() const override;
    int LastPaintedRows() const { return m_lastPaintedRows; }
    int RowHeight() const { return m_rowHeight; }
    int VisibleRows() const;
    qint64 TopRow() const;

signals:
    void contentChanged();
    void selectionChanged();
    void modifiedChanged(bool modified);
    void readOnlyChanged(bool readOnly);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void notifyAccessibility();
    void updateMetrics();
    void updateScrollBars();
    void ensureCaretVisible();
    void moveCaret(qint64 offset, bool extend);
    void edited(qint64 caret);
    bool typeHexDigit(int digit);
    bool typeBytes(const QByteArray &bytes);
    bool deleteKey(bool backspace);
    qint64 hitTest(const QPoint &pos, bool *charPane) const;
    int gap() const;
    int offsetPaneWidth() const;
    int hexX(int column) const;
    int charX(int column) const;
    int contentWidth() const;
    QString offsetText(qint64 offset) const;
    bool canEdit() const { return !m_readOnly; }

    THexBuffer m_buffer;
    bool m_readOnly = false;
    bool m_insertMode = true;
    bool m_allowInsert = true;
    bool m_swapNibbles = false;
    int m_bytesPerUnit = 1;
    qint64 m_caret = 0;
    qint64 m_anchor = -1; // the other end of the selection; -1: none
    int m_nibble = 0;     // 1: the low half of the caret byte is next
    bool m_charPane = false;
    bool m_lastModified = false;
    int m_charWidth = 8, m_rowHeight = 16, m_offsetDigits = 8;
    int m_lastPaintedRows = 0;
};
