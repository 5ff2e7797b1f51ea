/*
 * Turns a file's name into the value that keys its row, and keeps an update run from sending two
 * files to one row. NameText cuts the name from the path, NameValue reads it as a number, a date
 * or text (the first date read fixes the run's format), and BindName hands that value to a
 * statement parameter. PrepareNameChecks runs before the files and decides which checks are
 * needed. CheckName then raises a file's error before its statement runs, and RememberName records
 * the name once the file has passed. Names are found through their hashes, and the full key is
 * compared again.
 */
#include "lob/ULobImporter.h"
#include "lob/ULobImporterParts.h"

#include "db/UDBHelper.h"
#include "db/UDBUtil.h"
#include "db/UMysqlStrictMode.h"
#include "lob/UDateFormatParser.h"
#include "lob/UFolderScanner.h"
#include "lob/ULobImportSession.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"

#include <QDir>

#include <unordered_map>

namespace lobimport {

// Only qint64 is ever read from a name, so decimal and float types get whole numbers here.
bool IsNumericNameType(TFieldType type)
{
    // Wider than IsNumericFieldType: every type whose value a file name's digits can give.
    switch (type) {
    case ftFMTBcd:
    case ftLongWord:
    case ftByte:
    case ftExtended:
    case ftSingle: return true;
    default: return IsNumericFieldType(type);
    }
}

bool IsDateFieldType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime;
}

// Milliseconds are written only when nonzero: a time of 12:30:05.250 gives "12:30:05.250", while
// 12:30:05.000 gives "12:30:05". Equal values therefore give equal key text.
QString DateNameText(const QDateTime &dt, TFieldType type)
{
    const bool ms = dt.time().msec() != 0;
    return type == ftDate ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
        : type == ftTime
        ? dt.time().toString(ms ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"))
        : dt.toString(ms ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

}

using namespace lobimport;

QString TLobImporter::NameText(const QString &path) const
{
    // When there is no "/", lastIndexOf gives -1 and mid(0) keeps the whole path.
    QString name = path.mid(path.lastIndexOf(u'/') + 1); // the scan's paths use "/"
    // Cuts at the first dot, not the last: "a.b.txt" gives "a". For number columns the extension
    // is always dropped, whatever IncludeNameExt says.
    if (name.contains(u'.') && (IsNumericNameType(m_nameFieldType) || !m_importSession->IncludeNameExt))
        name = name.left(name.indexOf(u'.'));
    return name;
}

QString TLobImporter::NameKey(const QVariant &name) const
{
    switch (name.typeId()) {
    case QMetaType::LongLong: return QString::number(name.toLongLong());
    case QMetaType::QDateTime: return DateNameText(name.toDateTime(), m_nameFieldType);
    default: return name.toString();
    }
}

QString TLobImporter::LooseNameKey(const QString &text)
{
    QString loose;
    // NFKD splits an accented letter into its base letter and combining marks, and the marks are
    // dropped. With case folding and trailing spaces cut, "Café " gives "cafe".
    for (const QChar c : text.normalized(QString::NormalizationForm_KD))
        if (c.category() != QChar::Mark_NonSpacing)
            loose += c;
    loose = loose.toCaseFolded();
    while (loose.endsWith(u' '))
        loose.chop(1);
    return loose;
}

void TLobImporter::BindName(TUniParam &param, const QVariant &name) const
{
    switch (name.typeId()) {
    case QMetaType::LongLong:
        // As a number: some ODBC drivers silently drop a row whose number column gets text.
        param.SetAsLargeInt(name.toLongLong());
        break;
    case QMetaType::QDateTime:
        param.SetAsDateTime(name.toDateTime());
        // The parameter takes the name column's own type (date, time or datetime) after the value
        // is set.
        param.SetDataType(m_nameFieldType);
        break;
    default: param.SetAsString(name.toString()); break;
    }
}

qint64 TLobImporter::CountRowsNamed(const QList<QVariant> &names)
{
    const QString column = QuoteName(m_importSession->NameField);
    // The names are joined with AND. With two names, the count is of rows that the column takes as
    // equal to both of them, using the parameters qv_name0 and qv_name1.
    QString sql = QStringLiteral("select count(*) from ") + QualifiedTableName() + QStringLiteral(" where ");
    for (qsizetype i = 0; i < names.size(); ++i)
        sql += (i ? QStringLiteral(" and ") : QString()) + column + QStringLiteral(" = :qv_name") + QString::number(i);
    TUniQuery q(Connection());
    q.SetSQL(sql);
    for (qsizetype i = 0; i < names.size(); ++i)
        BindName(q.ParamByName(QStringLiteral("qv_name") + QString::number(i)), names.at(i));
    q.Open();
    // An empty result reads as zero rows.
    const qint64 rows = q.Eof() ? 0 : q.Fields()[0].AsLargeInt();
    q.Close();
    return rows;
}

void TLobImporter::PrepareNameChecks()
{
    m_usedNames.clear();
    m_usedLooseNames.clear();
    // Any ImportType other than 0 turns the checks on; with 0, every later name call returns at
    // once.
    m_checkNames = m_importSession->ImportType != 0;
    m_checkRowsPerName = m_checkLooseNames = false;
    if (!m_checkNames)
        return;
    // Whether any name is held by more than one row; when none is, no file
    // needs its rows counted. NULL matches no name.
    TUniConnection *conn = Connection();
    const QString column = QuoteName(m_importSession->NameField);
    const bool savepoint = conn->Kind().FailedStatementSpoilsTransaction() && TransactionOpen();
    try {
        if (savepoint) // a failed statement would spoil the caller's transaction
            conn->Savepoint(kRowSavepoint);
        TUniQuery q(conn);
        q.SetSQL(QStringLiteral("select count(*) from (select ") + column + QStringLiteral(" from ")
                 + QualifiedTableName() + QStringLiteral(" where ") + column + QStringLiteral(" is not null group by ")
                 + column + QStringLiteral(" having count(*) > 1) qv_twice"));
        q.Open();
        m_checkRowsPerName = !q.Eof() && q.Fields()[0].AsLargeInt() > 0;
        q.Close();
        if (savepoint)
            conn->ReleaseSavepoint(kRowSavepoint);
    } catch (const std::exception &e) {
        // Only run-fatal errors end the run. On any other error, m_checkRowsPerName stays false
        // and the savepoint is rolled back.
        if (IsRunFatal(e))
            throw;
        // A column type the database cannot group (large text on some
        // servers) cannot be compared in the update either.
        if (savepoint)
            conn->RollbackToSavepoint(kRowSavepoint);
    }
    // Numbers and dates have no case, accent or blank variants to compare.
    if (IsNumericNameType(m_nameFieldType) || IsDateFieldType(m_nameFieldType))
        return;
    // Text names that differ only in case, accents or trailing blanks may
    // select one row, as the column compares them: those are asked of the
    // database, which the queue of rows in flight would not allow.
    std::unordered_map<size_t, size_t> exactOfLoose;
    // The map stores, for each loose hash, the exact hash of the first name seen with it. For
    // example, "Report" and "report" share a loose key but differ exactly, so the flag is set and
    // the loop stops. Two files with the very same name leave it unset.
    for (int i = 0; i < m_scanner->FileCount() && !m_checkLooseNames; ++i) {
        const QString text = NameText(m_scanner->FileAt(i));
        const auto [it, added] = exactOfLoose.emplace(qHash(LooseNameKey(text)), qHash(text));
        m_checkLooseNames = !added && it->second != qHash(text);
    }
}

void TLobImporter::CheckName(int index, const QVariant &name)
{
    if (!m_checkNames)
        return;
    const QString key = NameKey(name);
    const size_t hash = qHash(key);
    // The earlier file's key is rebuilt from its name, so a hash collision never counts as a
    // match. The file's own index is skipped, so a row sent again does not fail against itself.
    for (auto it = m_usedNames.constFind(hash); it != m_usedNames.cend() && it.key() == hash; ++it) {
        const QString earlier = m_scanner->FileAt(*it);
        if (*it != index && NameKey(NameValue(earlier)) == key)
            throw EDatabaseError(QStringLiteral("The name \"%1\" was already used by the file \"%2\" earlier in this "
                                                "run: both would update the same row, so this file is not stored.")
                                     .arg(key, QDir::toNativeSeparators(earlier)));
    }
    if (m_checkLooseNames && name.typeId() == QMetaType::QString) {
        const QString loose = LooseNameKey(key);
        const size_t looseHash = qHash(loose);
        for (auto it = m_usedLooseNames.constFind(looseHash); it != m_usedLooseNames.cend() && it.key() == looseHash;
             ++it) {
            const QString earlier = m_scanner->FileAt(*it);
            const QString other = NameText(earlier);
            // Skips the file itself, names that are exactly equal (the loop above handles those),
            // and loose-hash collisions.
            if (*it == index || other == key || LooseNameKey(other) != loose)
                continue;
            // The database decides whether the two names compare as equal: a row that matches both
            // means they select the same row.
            if (CountRowsNamed({name, QVariant(other)}) > 0)
                throw EDatabaseError(
                    QStringLiteral("The name \"%1\" selects the same row as the name \"%2\" of the file \"%3\" "
                                   "earlier in this run (the column takes them as equal): both would update it, so "
                                   "this file is not stored.")
                        .arg(key, other, QDir::toNativeSeparators(earlier)));
        }
    }
    if (m_checkRowsPerName) {
        const qint64 rows = CountRowsNamed({name});
        // Zero rows (an update that changes nothing) and one row both pass.
        if (rows > 1)
            throw EDatabaseError(QStringLiteral("The name \"%1\" selects %2 rows: a file updates one row, so none of "
                                                "them is changed.")
                                     .arg(key)
                                     .arg(rows));
    }
}

void TLobImporter::RememberName(int index, const QVariant &name)
{
    if (!m_checkNames)
        return;
    const QString key = NameKey(name);
    // A row sent again keeps its single entry.
    if (m_usedNames.contains(qHash(key), index)) // a row sent again
        return;
    m_usedNames.insert(qHash(key), index);
    if (m_checkLooseNames && name.typeId() == QMetaType::QString)
        m_usedLooseNames.insert(qHash(LooseNameKey(key)), index);
}

QVariant TLobImporter::NameValue(const QString &path)
{
    const TLobImportSession &task = *m_importSession;
    const bool numeric = IsNumericNameType(m_nameFieldType);
    QString name = NameText(path);
    if (numeric) {
        // Underscores are dropped before the base-10 read: "1_000.bin" becomes "1_000", then 1000.
        name.remove(u'_');
        bool ok = false;
        const qint64 number = name.toLongLong(&ok, 10);
        if (!ok)
            throw EConvertError(u'"' + name + QStringLiteral("\" can not insert to field \"") + task.NameField + u'"');
        return number;
    }
    if (!IsDateFieldType(m_nameFieldType))
        return name;
    const QString file = QDir::toNativeSeparators(path);
    QString mask = m_dateFormat;
    // With no format set, each name is detected on its own until one parses; that name's format is
    // then stored below for the rest of the run.
    const bool detected = mask.isEmpty();
    if (detected) {
        mask = m_dateParser->Detect(name);
        if (mask == TDateFormatDetector::CannotDetect)
            throw EConvertError(
                QStringLiteral("The file name \"%1\" is not a date in a known format (file \"%2\").").arg(name, file));
    }
    QDateTime value;
    try {
        value = m_dateParser->Parse(name, mask);
    } catch (const EConvertError &e) {
        // Whether the name has the run's layout at all is asked only here:
        // a name that parses fits, and matching it twice costs every file.
        if (!detected && !m_dateParser->Fits(name, mask))
            throw EConvertError(
                QStringLiteral("The file name \"%1\" does not fit the date format \"%2\" of this run (file \"%3\").")
                    .arg(name, mask, file));
        // Any other parse failure carries the parser's own message.
        throw EConvertError(
            QStringLiteral("The file name \"%1\" is not a valid date in the format \"%2\" (file \"%3\"): %4")
                .arg(name, mask, file, e.message()));
    }
    // The first name read as a date fixes the format of the run.
    m_dateFormat = mask;
    return value;
}
