/*
 * Two form helpers: a named-child lookup that raises Exception instead of returning null, and a
 * combo box selection by item text.
 */
#include "gui/UUIUtil.h"
#include "platform/Exceptions.h"

#include <QComboBox>
#include <QObject>

QObject *FindRequiredComponent(QObject *owner, const QString &name)
{
    // A null owner or an empty name also raises.
    QObject *found = owner && !name.isEmpty() ? owner->findChild<QObject *>(name) : nullptr;
    if (!found)
        throw Exception(QStringLiteral("Can not find '%1' in '%2'").arg(name, owner ? owner->objectName() : QString()));
    return found;
}

void SelectComboItem(QComboBox *combo, const QString &text)
{
    if (!combo)
        return;
    const int index = combo->findText(text, Qt::MatchFixedString); // whole item, any letter case
    if (index >= 0)
        combo->setCurrentIndex(index);
}
