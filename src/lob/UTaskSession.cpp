#include "lob/UTaskSession.h"

#include "platform/Exceptions.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"
#include "shell/ULog.h"

#include <QFile>
#include <QFileInfo>

TTaskSession::TTaskSession() : m_mruList(std::make_unique<TMruList>()) {}

TTaskSession::~TTaskSession() = default;

QString TTaskSession::AbsolutePath(const QString &fileName)
{
    return fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
}

QString TTaskSession::OneLine(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

int TTaskSession::ReadNumber(const TIniFile &ini, const QString &fileName, const QString &section, const QString &key,
                             int defaultValue)
{
    const QString text = ini.ReadString(section, key, QString()).trimmed();
    if (text.isEmpty())
        return defaultValue;
    // The same forms the INI layer reads: decimal, "0x" or "$" hexadecimal.
    bool ok = false;
    int value = 0;
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X'))
        value = int(text.mid(2).toUInt(&ok, 16));
    else if (text.size() > 1 && text.startsWith(u'$'))
        value = int(text.mid(1).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    if (!ok)
        throw Exception(QStringLiteral("The value \"%1\" of %2 in [%3] of \"%4\" is not a whole number.")
                            .arg(text, key, section, fileName));
    return value;
}

bool TTaskSession::ReadYesNo(const TIniFile &ini, const QString &fileName, const QString &section, const QString &key,
                             bool defaultValue)
{
    return ReadNumber(ini, fileName, section, key, defaultValue ? 1 : 0) != 0;
}

void TTaskSession::AddToMruList(const QString &fileName)
{
    // Absolute, so the entry still opens from another working folder.
    m_mruList->SetActive(true);
    try {
        m_mruList->AddString(AbsolutePath(fileName));
    } catch (const ERegistryException &e) {
        // The recent-task list is a convenience: the task still loads and
        // saves, and the failure goes to the error log.
        TLog::GlobalLogger()->LogError(e.message());
    }
}

void TTaskSession::SaveToFile(const QString &fileName)
{
    m_fileName = fileName;
    const QString path = AbsolutePath(fileName);
    if (QFileInfo::exists(path)) {
        const QString backup = path + QStringLiteral(".bak");
        QFile::remove(backup);
        QFile::copy(path, backup); // a failed backup does not stop the save
    }
    AddToMruList(fileName);
}

void TTaskSession::LoadFromFile(const QString &fileName)
{
    m_fileName = fileName;
    AddToMruList(fileName);
}

bool TTaskSession::IsChanged() const
{
    if (m_fileName.isEmpty())
        return true;
    std::unique_ptr<TTaskSession> saved = NewSession();
    saved->LoadFromFile(m_fileName);
    return !saved->SameAs(*this);
}

QString TTaskSession::GetDisplayName() const
{
    return m_fileName.isEmpty() ? GetDescription() : m_fileName;
}
