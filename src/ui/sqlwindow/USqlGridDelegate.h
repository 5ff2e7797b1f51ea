#pragma once
// Cells of the SQL window's result grid: a large-object cell shows a yellow
// picture button with its kind ("BLOB", "TEXT"...), a string or bytes cell a
// "..." button at its right that opens the cell's field editor.
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class TSqlGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TSqlGridDelegate(QObject *parent = nullptr);

    // The picture of a cell (-1: none, the cell shows its value).
    std::function<int(const QModelIndex &)> PictureIndex;
    // Whether a cell has a "..." button.
    std::function<bool(const QModelIndex &)> HasButton;

    // The word on a picture: "", "BLOB", "CLOB", "LONG", "LONG RAW", "TEXT".
    static QString PictureWord(int index);
    static QSize PictureSize() { return QSize(78, 18); }
    static QRect ButtonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // An editor left as it opened writes nothing: what it shows may be less
    // than the value (a time without its microseconds, a NULL as empty text).
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    // The in-place editor open now, nullptr when none is.
    QWidget *OpenEditor() const { return m_open; }

signals:
    void buttonClicked(const QModelIndex &index);

protected:
    // The view taking the focus from its editor (a key or click that moves
    // the current cell) does not hand the editor's text to the row here: the
    // move does, and stops when the text does not fit.
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void paintPicture(QPainter *painter, const QRect &cell, int picture) const;
    void commitAndCloseLater(QWidget *editor);

    mutable QPointer<QWidget> m_open;
    mutable bool m_committing = false;
};
