#pragma once
// A read-only hex display of a byte array: offset, 16 bytes in hex and as
// characters per row. Only the rows in view are painted, so a value of any
// size shows at once.
#include <QAbstractScrollArea>
#include <QByteArray>

class THexViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit THexViewer(QWidget *parent = nullptr);

    static constexpr int BytesPerRow = 16;

    QByteArray Data() const { return m_data; }
    void SetData(const QByteArray &data);
    void Clear() { SetData(QByteArray()); }
    // The text of one row as painted ("00000010  41 42 ...  AB...").
    QString RowText(qint64 row) const;
    qint64 RowCount() const { return (m_data.size() + BytesPerRow - 1) / BytesPerRow; }
    // Rows painted by the last paint (first and count), for checks.
    qint64 LastPaintedFirst() const { return m_paintedFirst; }
    int LastPaintedCount() const { return m_paintedCount; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollBar();
    int rowHeight() const;

    QByteArray m_data;
    qint64 m_paintedFirst = 0;
    int m_paintedCount = 0;
};
