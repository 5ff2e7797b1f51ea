/*
 * Draws and edits the cells of the SQL result grid. paint and sizeHint ask the PictureIndex and
 * HasButton callbacks about each cell. A picture cell gets a rounded yellow box with its word; a
 * button cell gets its text narrowed beside a "..." push button, and editorEvent turns a
 * left-button release on that button into buttonClicked. setEditorData stores what the editor
 * first shows as a dynamic property, and setModelData writes nothing while the editor still holds
 * that value. m_open tracks the single open editor, so eventFilter and commitAndCloseLater can
 * tell whether a focus loss still concerns it.
 */
#include "ui/sqlwindow/USqlGridDelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>

namespace {
// The "..." button and the room between it and the cell's text.
constexpr int kButtonWidth = 20;
constexpr int kButtonGap = 4;
// This names the dynamic property on each editor that holds its value as first shown.
constexpr char kShownValue[] = "qvShownValue";

// What an editor holds, as its user property (text, date, number...).
QVariant editorValue(const QWidget *editor)
{
    const QMetaProperty p = editor->metaObject()->userProperty();
    // An editor without a user property gives an invalid value, and then setModelData always
    // writes.
    return p.isValid() ? p.read(editor) : QVariant();
}
} // namespace

TSqlGridDelegate::TSqlGridDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QString TSqlGridDelegate::PictureWord(int index)
{
    static const char *words[] = {"", "BLOB", "CLOB", "LONG", "LONG RAW", "TEXT"};
    // The bounds match the six words. Index 0 gives an empty word, which is drawn as a bare "...",
    // and any index outside 0 to 5 gives a null string.
    return index >= 0 && index < 6 ? QString::fromLatin1(words[index]) : QString();
}

QRect TSqlGridDelegate::ButtonRect(const QRect &cell)
{
    // The width is clamped so the button never starts left of a narrow cell. For example, a 100 ×
    // 22 cell at (0, 0) gives (80, 1, 19, 20), one pixel in from the top, bottom and right.
    const int width = qMin(kButtonWidth, cell.width());
    return QRect(cell.right() - width + 1, cell.top() + 1, width - 1, cell.height() - 2);
}

void TSqlGridDelegate::paintPicture(QPainter *painter, const QRect &cell, int picture) const
{
    QRect r(QPoint(0, 0), PictureSize());
    // The box is centred vertically, pinned 2 px from the left edge, then clipped to the cell
    // minus one pixel at the top and bottom.
    r.moveCenter(cell.center());
    r.moveLeft(cell.left() + 2);
    r = r.intersected(cell.adjusted(0, 1, 0, -1));
    // save and restore keep this pen, brush, font and render hint from affecting later painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QColor(160, 130, 0));
    painter->setBrush(QColor(255, 230, 90));
    // The half-pixel inset lands the 1 px antialiased outline on whole pixels.
    painter->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter->setPen(Qt::black);
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    const QString word = PictureWord(picture);
    painter->drawText(r, Qt::AlignCenter, word.isEmpty() ? QStringLiteral("...") : word + QStringLiteral(" ..."));
    painter->restore();
}

void TSqlGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int picture = PictureIndex ? PictureIndex(index) : -1;
    if (picture >= 0) {
        QStyleOptionViewItem opt = option;
        // initStyleOption fills the option from the index; clearing the text leaves only the item
        // background under the picture.
        initStyleOption(&opt, index);
        opt.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        paintPicture(painter, option.rect, picture);
        return;
    }
    if (!HasButton || !HasButton(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect button = ButtonRect(option.rect);
    QStyleOptionViewItem text = option;
    // The text stops 4 px before the button, so it is elided instead of running under the button.
    text.rect.setRight(button.left() - kButtonGap);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionButton b;
    b.rect = button;
    b.text = QStringLiteral("...");
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
}

QSize TSqlGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (PictureIndex && PictureIndex(index) >= 0)
        size = size.expandedTo(PictureSize() + QSize(6, 2));
    else if (HasButton && HasButton(index))
        size.rwidth() += kButtonWidth + kButtonGap;
    return size;
}

bool TSqlGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && HasButton && HasButton(index)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left release inside the button is consumed; everything else goes to the base
        // handling.
        if (mouse->button() == Qt::LeftButton && ButtonRect(option.rect).contains(mouse->position().toPoint())) {
            emit buttonClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget *TSqlGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    // A spin box keeps two decimals and no NaN or exponent: a floating-point
    // number is typed as text and shown with every digit it has.
    if (index.data(Qt::EditRole).typeId() == QMetaType::Double) {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        // The editor is remembered so eventFilter and destroyEditor can tell it apart from older
        // editors.
        m_open = edit;
    } else {
        m_open = QStyledItemDelegate::createEditor(parent, option, index);
    }
    return m_open;
}

void TSqlGridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // m_open is cleared only for the editor it names, so destroying an old editor does not forget
    // a newer one.
    if (editor == m_open)
        m_open = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool TSqlGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && editor == m_open && event->type() == QEvent::FocusOut && editor->parentWidget()
        && QApplication::focusWidget() == editor->parentWidget()->parentWidget()) {
        commitAndCloseLater(editor);
        // Returning false lets the editor still receive the focus loss, but skips the base filter,
        // which would commit and close at once.
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void TSqlGridDelegate::commitAndCloseLater(QWidget *editor)
{
    // Once the key or click is done: an editor no move closed and that did
    // not get the focus back goes as a focus loss closes it.
    QPointer<QWidget> later(editor);
    QMetaObject::invokeMethod(
        this,
        [this, later] {
            // Given back the focus (by a refused move), also in a window not
            // yet active again after a box: it stays open.
            if (!later || later != m_open || later->hasFocus() || later->window()->focusWidget() == later)
                return;
            if (m_committing) { // its box is up: after it
                commitAndCloseLater(later);
                return;
            }
            // Emitting commitData can itself close the editor, hence the second check before
            // closeEditor.
            emit commitData(later);
            if (later && later == m_open)
                emit closeEditor(later, QAbstractItemDelegate::NoHint);
        },
        Qt::QueuedConnection);
}

void TSqlGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (edit && value.typeId() == QMetaType::Double)
        edit->setText(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
    else
        QStyledItemDelegate::setEditorData(editor, index);
    // The value is stored after filling, so it holds exactly what the editor shows rather than the
    // model's value.
    editor->setProperty(kShownValue, editorValue(editor));
}

void TSqlGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QVariant shown = editor->property(kShownValue);
    // The editor is unchanged since it opened, so nothing is written.
    if (shown.isValid() && editorValue(editor) == shown)
        return;
    m_committing = true;
    // The guard resets the flag however this method exits, so a queued close is put off only while
    // the write is running.
    const auto done = qScopeGuard([this] { m_committing = false; });
    QStyledItemDelegate::setModelData(editor, model, index);
}
