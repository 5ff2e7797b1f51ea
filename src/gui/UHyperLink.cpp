/*
 * TClickableLabel emits clicked on a left-button release inside it or on Space, Return or Enter;
 * THyperLink connects that signal to a handler that opens URL with the desktop and then shows the
 * label in the visited colour.
 */
#include "gui/UHyperLink.h"

#include "gui/UPromptService.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

const QColor THyperLink::LinkColor(0, 0, 255);
const QColor THyperLink::VisitedColor(0x80, 0, 0x80);

TClickableLabel::TClickableLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reachable by Tab, and Space or Enter acts as a click.
    setFocusPolicy(Qt::StrongFocus);
}

void TClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the label and released outside it is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TClickableLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key is consumed here and is not passed on to QLabel.
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

THyperLink::THyperLink(QWidget *parent) : TClickableLabel(parent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    SetFontColor(LinkColor);
    connect(this, &TClickableLabel::clicked, this, &THyperLink::HyperLinkClick);
}

void THyperLink::SetFontColor(const QColor &color)
{
    QPalette p = palette();
    // QLabel paints its text in the WindowText role, so this is the colour the user sees.
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QColor THyperLink::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void THyperLink::HyperLinkClick()
{
    // With no URL set, a click does nothing and the colour stays.
    if (URL.isEmpty())
        return;
    OpenURL(URL);
    SetFontColor(VisitedColor);
}

bool THyperLink::OpenURL(const QString &url)
{
    // fromUserInput turns a bare host name into an http URL and a local path into a file URL.
    if (QDesktopServices::openUrl(QUrl::fromUserInput(url)))
        return true;
    Prompt()->Message(window(), TPromptKind::Error, QStringLiteral("Quorvane"),
                      QStringLiteral("Can not open \"%1\".").arg(url));
    return false;
}
