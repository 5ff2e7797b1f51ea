/*
 * Keeps a most-recently-used list under the registry key m_subKey and holds no copy of it in
 * memory. Every operation opens its own TRegistry, rebuilds the letter order with readOrder, and
 * finishes any change by writing the letter values and "MRUList" and then calling Flush. An empty
 * m_subKey makes every operation do nothing, and a key that cannot be opened does the same.
 */
#include "platform/UMruList.h"
#include "platform/URegistry.h"

#include <algorithm>

namespace {
const QString kOrder = QStringLiteral("MRUList");

QString letterName(QChar letter)
{
    return QString(letter);
}

// The order letters that have a value behind them, most recent first.
QString readOrder(TRegistry &reg, int maxSize)
{
    const QString raw = reg.ReadString(kOrder);
    QString order;
    for (QChar c : raw) {
        const QChar l = c.toLower();
        // Letters are lowercased, and only the first max-size letters are kept, each once. With
        // maxSize 3, the raw order "CbAd" gives "cba" when all three have values; 'd' is dropped
        // as out of range.
        if (l < QLatin1Char('a') || l.unicode() >= 'a' + maxSize || order.contains(l))
            continue;
        if (reg.ValueExists(letterName(l)))
            order += l;
    }
    return order;
}
}

TMruList::TMruList(const QString &subKey, int maxSize) : m_subKey(subKey), m_maxSize(maxSize)
{
    SetMaxSize(maxSize);
}

void TMruList::SetMaxSize(int maxSize)
{
    // Only the letters 'a' to 'z' can name slots, so 40 becomes 26 and 0 becomes 1.
    m_maxSize = std::clamp(maxSize, 1, 26);
}

void TMruList::AddString(const QString &entry)
{
    if (entry.isEmpty() || m_subKey.isEmpty())
        return;
    TRegistry reg;
    if (!reg.OpenKey(m_subKey, true))
        return;
    QString order = readOrder(reg, m_maxSize);
    QChar slot;
    for (QChar l : order) {
        if (reg.ReadString(letterName(l)).compare(entry, Qt::CaseInsensitive) == 0) {
            slot = l;
            break;
        }
    }
    // A new entry takes the first free letter while the list has room, so order "bc" with max 3
    // gives 'a'. When the list is full, the least recent letter is reused and its old text
    // overwritten: "cab" reuses 'b'.
    if (slot.isNull()) {
        if (order.size() < m_maxSize) {
            for (int i = 0; i < m_maxSize; ++i) {
                const QChar l(char16_t(u'a' + i));
                if (!order.contains(l)) {
                    slot = l;
                    break;
                }
            }
        } else {
            slot = order.back();
        }
    }
    // A found entry also goes through this path, so its text is rewritten with the caller's
    // spelling. Moving the slot to the front turns "cab" into "bca".
    order.remove(slot);
    order.prepend(slot);
    reg.WriteString(letterName(slot), entry);
    reg.WriteString(kOrder, order);
    reg.Flush();
}

bool TMruList::DeleteString(const QString &entry)
{
    if (m_subKey.isEmpty())
        return false;
    TRegistry reg;
    if (!reg.OpenKey(m_subKey, true))
        return false;
    QString order = readOrder(reg, m_maxSize);
    for (QChar l : order) {
        if (reg.ReadString(letterName(l)).compare(entry, Qt::CaseInsensitive) == 0) {
            order.remove(l);
            reg.DeleteValue(letterName(l));
            reg.WriteString(kOrder, order);
            reg.Flush();
            return true;
        }
    }
    return false;
}

QStringList TMruList::Items() const
{
    QStringList items;
    if (m_subKey.isEmpty())
        return items;
    TRegistry reg;
    if (!reg.OpenKey(m_subKey, true))
        return items;
    for (QChar l : readOrder(reg, m_maxSize))
        items.append(reg.ReadString(letterName(l)));
    return items;
}

void TMruList::Clear()
{
    if (m_subKey.isEmpty())
        return;
    TRegistry reg;
    if (!reg.OpenKey(m_subKey, true))
        return;
    // Using 26 instead of m_maxSize also deletes letters left over from an earlier, larger max
    // size.
    for (QChar l : readOrder(reg, 26))
        reg.DeleteValue(letterName(l));
    reg.WriteString(kOrder, QString());
    reg.Flush();
}
