#include "lob/ULobExportedFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <cstring>

TExportedFiles::TKey TExportedFiles::KeyOf(const QString &path)
{
    // One spelling per file: "out//a.bin" and "out/./a.bin" are the same file.
    const QByteArray digest = QCryptographicHash::hash(QDir::cleanPath(path).toUtf8(), QCryptographicHash::Sha256);
    TKey key;
    std::memcpy(&key.high, digest.constData(), sizeof key.high);
    std::memcpy(&key.low, digest.constData() + sizeof key.high, sizeof key.low);
    return key;
}

int TExportedFiles::WriterOf(const QString &path) const
{
    const auto it = m_files.find(KeyOf(path));
    return it == m_files.end() ? 0 : it->second;
}

void TExportedFiles::Remember(const QString &path, int serial)
{
    m_files.emplace(KeyOf(path), serial);
}
