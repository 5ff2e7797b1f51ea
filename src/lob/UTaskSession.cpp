#include "lob/UTaskSession.h"

#include "platform/Exceptions.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"
#include "platform/dac/UniSqlText.h"
#include "shell/ULog.h"
#include "shell/UMyIniFile.h"

#include <QFile>
#include <QFileInfo>

TTaskSession::TTaskSession() : m_mruList(std::make_unique<TMruList>()) {}

TTaskSession::~TTaskSession() = default;

QString TTaskSession::AbsolutePath(const QString &fileName)
{
    return fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
}

namespace {

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Where a "-- " comment that a line break ends starts (MySQL ends it at
// LF only, PostgreSQL at CR too), as a database reading the text with these
// rules sees it.
QList<qsizetype> LineCommentStarts(const QString &sql, const TSqlRules &rules)
{
    QList<qsizetype> starts;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype end = SqlSkipNonCode(sql, i, rules);
        if (end == i) {
            ++i;
            continue;
        }
        if (sql.at(i) == u'-') {
            qsizetype lineBreak = i;
            while (lineBreak < end && !IsLineBreak(sql.at(lineBreak)))
                ++lineBreak;
            if (lineBreak < sql.size() && IsLineBreak(sql.at(lineBreak)))
                starts << i;
        }
        i = end;
    }
    return starts;
}

}

QString TTaskSession::OneLine(const QString &text)
{
    // A "-- " comment would swallow the lines joined after it: it becomes a
    // block comment where both readings of the quotes agree that it is one.
    // The text's database is not known here: both MySQL's reading (backslash
    // escapes, "-- " with a blank) and PostgreSQL's ($$ bodies, nested
    // comments, "--" ended by CR) must see the comment.
    const QList<qsizetype> mysql = LineCommentStarts(text, TSqlRules::Of(TSqlDialect::MySQL));
    QString out;
    out.reserve(text.size() + 8);
    qsizetype from = 0;
    for (const qsizetype start : LineCommentStarts(text, TSqlRules::Of(TSqlDialect::PostgreSQL))) {
        if (start < from || !mysql.contains(start))
            continue;
        qsizetype end = start;
        while (!IsLineBreak(text.at(end)))
            ++end;
        out += text.mid(from, start - from) + QStringLiteral("/*");
        // Nothing inside may close it, nor open a nested one (PostgreSQL).
        out += text.mid(start + 2, end - start - 2)
                   .replace(QStringLiteral("*/"), QStringLiteral("* /"))
                   .replace(QStringLiteral("/*"), QStringLiteral("/ *"));
        out += QStringLiteral(" */");
        from = end;
    }
    out += text.mid(from);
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

void TTaskSession::CheckFits(const QString &section, const QString &key, qsizetype length)
{
    if (length > TMyIniFile::MaxValueLength)
        throw Exception(QStringLiteral("The %1 of [%2] is %3 characters long; a task file keeps %4 at most. "
                                       "The task was not saved.")
                            .arg(key, section)
                            .arg(length)
                            .arg(TMyIniFile::MaxValueLength));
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
