/*
 * A hidden label that wraps and can be selected and reached with Tab; Say sets its text and
 * screen-reader description together, and shows it only for non-empty text.
 */
#include "ui/fieldeditor/UViewNotice.h"

TViewNotice::TViewNotice(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lblNotice"));
    setAccessibleName(QStringLiteral("Notice"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::TabFocus);
    setMargin(4);
    setVisible(false);
}

void TViewNotice::Say(const QString &text)
{
    setText(text);
    setAccessibleDescription(text);
    setVisible(!text.isEmpty());
}
