#include "gui/UTextInputGuard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// The editors built on Qt's text control, whose paste crashes on an empty clipboard.
bool IsTextControl(const QObject *object)
{
    return qobject_cast<const QPlainTextEdit *>(object) || qobject_cast<const QTextEdit *>(object);
}

// Ctrl+Shift+Insert pastes the selection on X11; the other paste keys the clipboard.
QClipboard::Mode PasteMode(const QKeyEvent *key)
{
    if (key->key() == Qt::Key_Insert && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)
        && QGuiApplication::clipboard()->supportsSelection())
        return QClipboard::Selection;
    return QClipboard::Clipboard;
}

// Takes typed text: line edits, text edits, spin boxes, editable combo boxes
// and item views (which start a cell editor on typing) say so by taking
// input-method text; the hex editor takes typed characters without it.
bool TakesText(const QWidget *widget)
{
    return widget->testAttribute(Qt::WA_InputMethodEnabled) || widget->inherits("THexEditor");
}

bool FilterKey(QWidget *widget, const QKeyEvent *key)
{
    if (IsAltTyping(key) && TakesText(widget))
        return true;
    // A line edit's paste of nothing would still delete its selection.
    return key->matches(QKeySequence::Paste) && (IsTextControl(widget) || TakesText(widget))
        && !ClipboardHasData(PasteMode(key));
}

// A middle click pastes the selection into a text control's viewport.
bool FilterMiddleClick(QWidget *widget, const QMouseEvent *mouse)
{
    if (mouse->button() != Qt::MiddleButton)
        return false;
    auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget && IsTextControl(area)
        && QGuiApplication::clipboard()->supportsSelection() && !ClipboardHasData(QClipboard::Selection);
}

} // namespace

bool ClipboardHasData(QClipboard::Mode mode)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    return data && !data->formats().isEmpty();
}

bool IsAltTyping(const QKeyEvent *event)
{
#ifdef Q_OS_MACOS
    // Option+letter is how accents and signs are typed there.
    Q_UNUSED(event);
    return false;
#else
    const Qt::KeyboardModifiers m = event->modifiers();
    if (!(m & Qt::AltModifier) || (m & (Qt::ControlModifier | Qt::MetaModifier | Qt::GroupSwitchModifier)))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
#endif
}

bool TTextInputGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: return FilterKey(widget, static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonRelease: return FilterMiddleClick(widget, static_cast<QMouseEvent *>(event));
    default: return false;
    }
}

void InstallTextInputGuard()
{
    static QPointer<TTextInputGuard> installed;
    if (installed || !qApp)
        return;
    installed = new TTextInputGuard(qApp);
    qApp->installEventFilter(installed);
}
