/*
 * Emulates a registry on an INI store through QSettings. Key paths become nested groups and value
 * names become INI keys, both escaped by escapeName. Lookups go through resolve for keys and
 * valueKey for values, matching the exact spelling first and otherwise a case-only match. Marker
 * entries stand for empty keys and for the unnamed value. Changes set m_dirty, and Flush writes
 * them to the file, keeps the file owner-only and turns a failed sync into ERegistryException.
 */
#include "platform/URegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtGlobal>

namespace {

// Marks a key that exists without values: the INI store keeps no empty groups.
const QString kKeyMarker = QStringLiteral("%k");
// The unnamed (default) value of a key.
const QString kDefaultValue = QStringLiteral("%d");

// Stored names keep "/" and "\" out of the INI grouping; "%" is escaped so the
// two markers above can never be produced from a real name.
QString escapeName(const QString &name)
{
    // For example, "a/b%c" is stored as "a%2Fb%25c". Any "%" that escaping produces is followed by
    // hex digits, so the "%k" and "%d" markers can never be produced from a real name.
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            out += QStringLiteral("%2F");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString unescapeName(const QString &stored)
{
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // Only a "%" followed by two hex digits is decoded. Any other "%" is copied through as it
        // is, which is how the markers come back unchanged.
        if (stored.at(i) == QLatin1Char('%') && i + 2 < stored.size()) {
            const QString hex = stored.mid(i + 1, 2);
            bool ok = false;
            const int code = hex.toInt(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += stored.at(i);
    }
    return out;
}

QString joinGroup(const QString &group, const QString &child)
{
    return group.isEmpty() ? child : group + QLatin1Char('/') + child;
}

QStringList childGroupsOf(QSettings &s, const QString &group)
{
    if (!group.isEmpty())
        s.beginGroup(group);
    QStringList list = s.childGroups();
    if (!group.isEmpty())
        s.endGroup();
    return list;
}

QStringList childKeysOf(QSettings &s, const QString &group)
{
    if (!group.isEmpty())
        s.beginGroup(group);
    QStringList list = s.childKeys();
    if (!group.isEmpty())
        s.endGroup();
    return list;
}

// The same spelling first, then (unless exact) one that differs by case only.
QString findChild(const QStringList &stored, const QString &name, bool exact = false)
{
    // The returned string is the stored (escaped) spelling, ready to be joined into a group path.
    // An empty result means no match.
    for (const QString &s : stored)
        if (unescapeName(s) == name)
            return s;
    if (exact)
        return QString();
    for (const QString &s : stored)
        if (unescapeName(s).compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return QString();
}

// QSettings only says that the sync failed. The file is replaced through a new
// one beside it, so making such a file of the same size says why when it can.
QString syncFailureReason(const QString &file)
{
    const QFileInfo info(file);
    if (info.isDir())
        return QStringLiteral("it is a folder");
    QFile f(file);
    // Opening in Append mode checks that the file can be written without changing its bytes.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append))
        return f.errorString();
    QTemporaryFile probe(info.absolutePath() + QStringLiteral("/registry.XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    // The probe is the file's size plus 4096 bytes, so a full disk or a read-only folder shows up
    // here as the reason.
    const QByteArray bytes(qsizetype(info.size()) + 4096, ' ');
    if (probe.write(bytes) != bytes.size() || !probe.flush())
        return probe.errorString();
    return QStringLiteral("the file could not be replaced");
}

} // namespace

QString TRegistry::StoreFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Kelvaron/registry.ini");
}

TRegistry::TRegistry() : m_settings(std::make_unique<QSettings>(StoreFileName(), QSettings::IniFormat)) {}

TRegistry::~TRegistry()
{
    // Writers flush themselves and hear of a failure; what is left here (keys
    // a read created on the way) can only be logged.
    if (m_dirty) {
        // Flush can throw. An exception leaving a destructor would end the program, so the error
        // is caught and only logged.
        try {
            Flush();
        } catch (const ERegistryException &e) {
            qWarning("%s", qPrintable(e.message()));
        }
    }
}

QString TRegistry::resolve(const QString &key, bool create, bool *ok, bool exactLastName) const
{
    // A leading backslash resolves from the root. Any other path resolves from the open key's
    // stored group.
    QString group = key.startsWith(QLatin1Char('\\')) ? QString() : m_group;
    QStringList created;
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const QString existing =
            findChild(childGroupsOf(*m_settings, group), part, exactLastName && i == parts.size() - 1);
        if (!existing.isEmpty()) {
            group = joinGroup(group, existing);
        } else if (create) {
            // A missing part is created with the caller's spelling, escaped. Every later part is
            // then missing too and is created the same way.
            group = joinGroup(group, escapeName(part));
            created.append(group);
        } else {
            *ok = false;
            return QString();
        }
    }
    if (!created.isEmpty()) {
        // Each new group gets an empty marker value, because the INI store drops groups that hold
        // no values. For example, creating "Software\Foo" sets "Software/Foo/%k".
        for (const QString &g : created)
            m_settings->setValue(joinGroup(g, kKeyMarker), QString());
        // resolve is const but records the new markers as a pending change, so they reach the file
        // on the next flush or at destruction.
        const_cast<TRegistry *>(this)->m_dirty = true;
    }
    *ok = true;
    return group;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate, bool exactLastName)
{
    bool ok = false;
    QString group;
    try {
        group = resolve(key, canCreate, &ok, exactLastName);
    } catch (const ERegistryException &) {
        return false;
    }
    if (!ok)
        return false;
    m_group = group;
    QStringList shown;
    for (const QString &g : m_group.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        shown.append(unescapeName(g));
    // The display path is rebuilt from the stored groups, so it shows the spelling the keys were
    // created with, not the caller's.
    m_path = shown.join(QLatin1Char('\\'));
    return true;
}

QString TRegistry::CurrentPath() const
{
    return m_path;
}

bool TRegistry::KeyExists(const QString &key) const
{
    bool ok = false;
    resolve(key, false, &ok);
    return ok;
}

bool TRegistry::DeleteKey(const QString &key)
{
    bool ok = false;
    const QString group = resolve(key, false, &ok);
    // An empty group is the root, and the root is never removed.
    if (!ok || group.isEmpty())
        return false;
    m_settings->remove(group);
    m_dirty = true;
    return true;
}

bool TRegistry::HasSubKeys() const
{
    return !childGroupsOf(*m_settings, m_group).isEmpty();
}

void TRegistry::GetKeyNames(QStringList &names) const
{
    names.clear();
    for (const QString &g : childGroupsOf(*m_settings, m_group))
        names.append(unescapeName(g));
}

void TRegistry::GetValueNames(QStringList &names) const
{
    names.clear();
    for (const QString &k : childKeysOf(*m_settings, m_group)) {
        if (k == kKeyMarker)
            continue;
        names.append(k == kDefaultValue ? QString() : unescapeName(k));
    }
}

QString TRegistry::valueKey(const QString &name) const
{
    if (name.isEmpty())
        return childKeysOf(*m_settings, m_group).contains(kDefaultValue) ? joinGroup(m_group, kDefaultValue)
                                                                         : QString();
    // The markers are taken out before matching, so a real value named "%k" (stored as "%25k")
    // cannot match the key marker.
    QStringList keys = childKeysOf(*m_settings, m_group);
    keys.removeAll(kKeyMarker);
    keys.removeAll(kDefaultValue);
    const QString stored = findChild(keys, name);
    return stored.isEmpty() ? QString() : joinGroup(m_group, stored);
}

bool TRegistry::ValueExists(const QString &name) const
{
    return !valueKey(name).isEmpty();
}

bool TRegistry::DeleteValue(const QString &name)
{
    const QString k = valueKey(name);
    if (k.isEmpty())
        return false;
    m_settings->remove(k);
    m_dirty = true;
    return true;
}

QString TRegistry::ReadString(const QString &name) const
{
    const QString k = valueKey(name);
    return k.isEmpty() ? QString() : m_settings->value(k).toString();
}

int TRegistry::ReadInteger(const QString &name) const
{
    const QString k = valueKey(name);
    bool ok = false;
    // A missing value leaves ok false and raises the same error as text that is not a number.
    // Spaces around the number are allowed.
    const int value = k.isEmpty() ? 0 : m_settings->value(k).toString().trimmed().toInt(&ok);
    if (!ok)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value;
}

bool TRegistry::ReadBool(const QString &name) const
{
    return ReadInteger(name) != 0;
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    QString k = valueKey(name);
    // An existing value, matched by case, keeps its stored spelling. A new name is escaped, and an
    // empty name goes to the default-value marker.
    if (k.isEmpty())
        k = joinGroup(m_group, name.isEmpty() ? kDefaultValue : escapeName(name));
    m_settings->setValue(k, value);
    m_dirty = true;
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    WriteString(name, QString::number(value));
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::CloseKey()
{
    m_group.clear();
    m_path.clear();
    if (m_dirty)
        Flush();
}

void TRegistry::Flush()
{
    // The flag is cleared before anything can throw, so a failed flush is not tried again by the
    // destructor.
    m_dirty = false;
    const QString file = m_settings->fileName();
    const QFileInfo info(file);
    const auto unable = [&file](const QString &reason) {
        return ERegistryException(
            QStringLiteral("Unable to write to %1: %2").arg(QDir::toNativeSeparators(file), reason));
    };
    if (!info.exists()) {
        // Create the store owner-only before anything is written into it.
        if (!QDir().mkpath(info.absolutePath()))
            throw unable(
                QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(info.absolutePath())));
        QFile f(file);
        // NewOnly with owner-only permissions creates the file before QSettings writes into it, so
        // no other user can read it at any point.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            f.close();
        else if (!QFileInfo::exists(file)) // another writer may have made it meanwhile
            throw unable(f.errorString());
    }
    m_settings->sync();
    QSettings::Status status = m_settings->status();
    if (status == QSettings::FormatError) {
        // A line the store cannot read (a hand edit) leaves this status even
        // when the write went through. A second sync writes what is still
        // pending and tells whether that fails.
        QSettings check(file, QSettings::IniFormat);
        check.sync();
        status = check.status();
    }
    if (status != QSettings::NoError)
        throw unable(syncFailureReason(file));
    // The sync replaces the file with a new one, so the permissions are set again after every
    // flush.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
