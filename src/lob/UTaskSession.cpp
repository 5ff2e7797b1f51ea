#include "lob/UTaskSession.h"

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

void TTaskSession::AddToMruList(const QString &fileName)
{
    // Absolute, so the entry still opens from another working folder.
    m_mruList->SetActive(true);
    m_mruList->AddString(AbsolutePath(fileName));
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
