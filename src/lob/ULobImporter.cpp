#include "lob/ULobImporter.h"
#include "lob/ULobImporterParts.h"

#include "db/UDBDictionary.h"
#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBUtil.h"
#include "db/UMysqlStrictMode.h"
#include "db/UTaskTableName.h"
#include "lob/UDateFormatParser.h"
#include "lob/UFolderScanner.h"
#include "lob/ULobDirectStatement.h"
#include "lob/ULobImportSession.h"
#include "platform/Exceptions.h"
#include "platform/URttiUtil.h"
#include "platform/UText.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/UniQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <new>
#include <set>
#include <unordered_map>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace lobimport;

namespace {

// Parameter names of the statements. Fixed plain names: column names with
// blanks or other odd characters would not survive as ":name" markers.
const QString kNameParam = QStringLiteral("qv_name");
const QString kLobParam = QStringLiteral("qv_lob");
const QString kFolderParam = QStringLiteral("qv_folder");

// The room a statement's own bytes take beside its values.
constexpr qint64 kStatementRoom = 1024;

const QString kTruncation = QStringLiteral("CLI0109E  String data right truncation. SQLSTATE=22001");

// The bytes text takes as UTF-8, the form the servers receive it in.
qint64 Utf8Size(const QString &text)
{
    qint64 bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

QString NotRegular(const QString &path)
{
    return QStringLiteral("\"%1\" is not a regular file.").arg(QDir::toNativeSeparators(path));
}

// The bare std::bad_alloc says neither which file nor how large.
QString OutOfMemory(const QString &path)
{
    return QStringLiteral("The file \"%1\" (%2 bytes) does not fit in the memory the program can take; it is not "
                          "stored.")
        .arg(QDir::toNativeSeparators(path))
        .arg(QFileInfo(path).size());
}

QString ChangedWhileRead(const QString &path)
{
    return QStringLiteral("The file \"%1\" changed while it was read (is it still being written?); it is not stored.")
        .arg(QDir::toNativeSeparators(path));
}

// The whole content of a regular file into bytes (whose room is reused),
// anything else refused. Opening a pipe or a device would wait for a writer
// that never comes. checkSize sees the file's size before a byte is read.
void ReadRegularFile(const QString &path, QByteArray &bytes, const std::function<void(qint64)> &checkSize)
{
#ifdef Q_OS_UNIX
    // One open, one status and the reads: the file's type comes from the open
    // file (a pipe opens at once without waiting), not from a look-up first.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, qt_error_string(errno)));
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    auto readFailed = [&path] {
        return EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, qt_error_string(errno)));
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw readFailed();
    if (!S_ISREG(st.st_mode))
        throw EInOutError(NotRegular(path));
    checkSize(qint64(st.st_size));
    bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // The size the status gave is read. A size of 0 may hide content
            // (files the system makes up as they are read): one byte more tells.
            if (st.st_size > 0)
                break;
            char probe;
            const ssize_t n = ::read(fd, &probe, 1);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw readFailed();
            }
            bytes.append(probe);
            ++got;
            bytes.resize(got + 64 * 1024);
            continue;
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw readFailed();
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    // A file still being written gives a cut copy: it fails rather than be stored so.
    struct stat after {};
    if (::fstat(fd, &after) != 0)
        throw readFailed();
    if (after.st_size != st.st_size
        || (st.st_size > 0
            && (after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec)))
        throw EInOutError(ChangedWhileRead(path));
#else
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        throw EInOutError(NotRegular(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    checkSize(file.size());
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
#endif
}

}

TLobImporter::TLobImporter(TUniConnection *connection) : TLobConverter(connection) {}

TLobImporter::~TLobImporter() = default;

QString TLobImporter::QuoteName(const QString &name) const
{
    return m_helper->QuoteIdentifier(name);
}

QString TLobImporter::QualifiedTableName() const
{
    return m_qualifiedTable;
}

bool TLobImporter::HasFolderColumn() const
{
    return !m_importSession->FolderField.isEmpty()
        && !SameColumn(m_importSession->FolderField, m_importSession->NameField);
}

bool TLobImporter::SameColumn(const QString &a, const QString &b) const
{
    if (a == b)
        return true;
    const QString qa = QuoteName(a), qb = QuoteName(b);
    if (qa == qb)
        return true;
    if (qa.compare(qb, Qt::CaseInsensitive) != 0)
        return false;
    if (Connection()->Kind().NameCase() == TNameCase::Ignored)
        return true;
    // A quoted name keeps its case; the server folds a bare one.
    return TDBHelper::IsPlainIdentifier(qa) && TDBHelper::IsPlainIdentifier(qb);
}

void TLobImporter::CheckColumnRoles() const
{
    const TLobImportSession &task = *m_importSession;
    if (SameColumn(task.LobField, task.NameField))
        throw Exception(QStringLiteral("The LOB column \"%1\" and the name column \"%2\" are one column: each file "
                                       "would be stored over the name that finds its row. Name two columns.")
                            .arg(task.LobField, task.NameField));
    if (!task.FolderField.isEmpty() && SameColumn(task.FolderField, task.LobField))
        throw Exception(QStringLiteral("The folder column \"%1\" and the LOB column \"%2\" are one column: the "
                                       "folder's path would be stored instead of the file. Name another folder column, "
                                       "or none.")
                            .arg(task.FolderField, task.LobField));
}

void TLobImporter::CheckSettings() const
{
    if (!m_importSession)
        throw Exception(QStringLiteral("No import task is set."));
    const TLobImportSession &task = *m_importSession;
    if (task.Table.trimmed().isEmpty())
        throw Exception(QStringLiteral("No table is set for the import."));
    if (task.LobField.trimmed().isEmpty())
        throw Exception(QStringLiteral("No LOB column is set for the import."));
    if (task.NameField.trimmed().isEmpty())
        throw Exception(QStringLiteral("No name column is set for the import."));
    if (task.LoadFolder.trimmed().isEmpty() || task.LoadFolder == TTaskSession::SelectADirectory)
        throw Exception(QStringLiteral("No folder is set for the import."));
    const QFileInfo folder(task.LoadFolder);
    if (!folder.exists())
        throw EInOutError(
            QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(task.LoadFolder)));
    if (!folder.isDir())
        throw EInOutError(QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(task.LoadFolder)));
    if (const QString error = TFolderScanner::ListError(task.LoadFolder); !error.isEmpty())
        throw EInOutError(QStringLiteral("The folder \"%1\" cannot be read: %2")
                              .arg(QDir::toNativeSeparators(task.LoadFolder), error));
}

void TLobImporter::Init()
{
    m_committedRows = 0;
    m_batchRows.clear();
    m_lostFiles.clear();
    m_lostFirst = m_lostLast = -1;
    m_lostUnsure = false;
    SetSession(m_importSession);
    SaveRecentSession();
    CheckSettings();
    SetRecordIndex(0);
    m_scanner = std::make_unique<TFolderScanner>();
    if (!m_helper) {
        m_ownHelper.reset(TRttiUtil::CreateObjectAs<TDBHelper>(
            GetAdapterClassName(Connection()->ProviderName(), QStringLiteral("DBHelper"))));
        m_helper = m_ownHelper.get();
    }
    m_dateParser = std::make_unique<TDateFormatParser>();
    {
        const std::unique_ptr<TDBDictionary> catalog(TDBObjectFactory::CreateDBDictionary(Connection()));
        m_qualifiedTable = TaskTableName::Qualified(*catalog, m_importSession->Schema, m_importSession->Table);
    }
    CheckColumnRoles();
    ReadFieldTypes();
    MakeMysqlStrict();
    ReadTableTransactions();
    ReadValueLimit();
}

void TLobImporter::ReadValueLimit()
{
    const TValueLimit limit = Connection()->Kind().ValueLimit(*Connection());
    m_valueLimit = limit.Bytes;
    m_valueLimitText = limit.Text;
    m_limitPerValue = limit.PerValue;
}

void TLobImporter::RefuseTooLarge(const QString &path, qint64 size, qint64 sent) const
{
    const QString bytes = sent < 0 || sent == size
        ? QStringLiteral("%1 bytes").arg(size)
        : QStringLiteral("%1 bytes, %2 bytes as UTF-8 text").arg(size).arg(sent);
    throw EInOutError(QStringLiteral("The file \"%1\" (%2) is too large to be stored in one statement: %3; "
                                     "it is not stored.")
                          .arg(QDir::toNativeSeparators(path), bytes, m_valueLimitText.arg(m_valueLimit)));
}

void TLobImporter::CheckFileSize(const QString &path, qint64 size, qint64 otherBytes) const
{
    // The least the file can give before it is read: into a text column a
    // UTF-16 file goes as UTF-8 (as little as half its bytes), or per value
    // as UTF-16 (at least 2 bytes for 3 of UTF-8).
    const bool text = IsTextBlobFieldType(m_lobFieldType);
    const qint64 least = !text ? size : m_limitPerValue ? size / 3 * 2 : size / 2;
    if (m_valueLimit <= 0 || (m_limitPerValue ? least : least + otherBytes + kStatementRoom) <= m_valueLimit)
        return;
    RefuseTooLarge(path, size);
}

void TLobImporter::CheckSentSize(const QString &path, qint64 size, qint64 sent, qint64 otherBytes) const
{
    if (m_limitPerValue || m_valueLimit <= 0 || sent + otherBytes + kStatementRoom <= m_valueLimit)
        return;
    RefuseTooLarge(path, size, sent);
}

void TLobImporter::CheckBoundSize(const QString &path, qint64 size, const TUniParam &lob, qint64 otherBytes) const
{
    if (m_valueLimit <= 0)
        return;
    const QVariant &v = lob.Value();
    const bool text = v.typeId() == QMetaType::QString;
    if (!m_limitPerValue) {
        CheckSentSize(path, size, text ? Utf8Size(v.toString()) : size, otherBytes);
        return;
    }
    const qint64 bound = text ? 2 * qint64(v.toString().size()) : size;
    if (bound <= m_valueLimit)
        return;
    RefuseTooLarge(path, size);
}

void TLobImporter::ReadTableTransactions()
{
    m_batchesInTransaction =
        Connection()->Kind().BatchesInTransaction(*Connection(), m_importSession->Schema, m_importSession->Table);
}

void TLobImporter::MakeMysqlStrict()
{
    m_strictMode = std::make_unique<TMysqlStrictMode>(Connection());
}

void TLobImporter::RestoreSqlMode()
{
    m_strictMode.reset();
}

void TLobImporter::ReadFieldTypes()
{
    TUniQuery &q = Query();
    q.Close();
    // The folder column too: a driver that checks a statement only when it
    // first runs (ODBC) would fail every file alone for a missing one.
    q.SetSQL(QStringLiteral("select ") + QuoteName(m_importSession->LobField) + u','
             + QuoteName(m_importSession->NameField)
             + (HasFolderColumn() ? u',' + QuoteName(m_importSession->FolderField) : QString())
             + QStringLiteral(" from ") + QualifiedTableName() + QStringLiteral(" where 1=0"));
    q.Open();
    m_lobFieldType = q.Fields()[0].DataType();
    m_nameFieldType = q.Fields()[1].DataType();
    q.Close();
    m_dateFormat.clear();
}

void TLobImporter::BeforeConvert()
{
    PrepareSQL();
    ScanFiles();
    PrepareNameChecks();
    StartBatch();
    TLobConverter::BeforeConvert();
}

QString TLobImporter::BuildSQL(bool update, const QString &nameParam, const QString &lobParam,
                               const QString &folderParam) const
{
    const TLobImportSession &task = *m_importSession;
    if (update) {
        QString sql = QStringLiteral("update ") + QualifiedTableName() + QStringLiteral(" set ")
            + QuoteName(task.LobField) + QStringLiteral(" = ") + lobParam;
        if (HasFolderColumn())
            sql += u',' + QuoteName(task.FolderField) + QStringLiteral(" = ") + folderParam;
        return sql + QStringLiteral(" where ") + QuoteName(task.NameField) + QStringLiteral(" = ") + nameParam;
    }
    QString columns = QuoteName(task.NameField) + u',' + QuoteName(task.LobField);
    QString values = nameParam + u',' + lobParam;
    if (HasFolderColumn()) {
        columns += u',' + QuoteName(task.FolderField);
        values += u',' + folderParam;
    }
    return QStringLiteral("insert into ") + QualifiedTableName() + QStringLiteral(" (") + columns + u')'
        + QStringLiteral(" values (") + values + u')';
}

QString TLobImporter::BuildInsertSQL() const
{
    return BuildSQL(false, u':' + kNameParam, u':' + kLobParam, u':' + kFolderParam);
}

QString TLobImporter::BuildUpdateSQL() const
{
    return BuildSQL(true, u':' + kNameParam, u':' + kLobParam, u':' + kFolderParam);
}

void TLobImporter::PrepareSQL()
{
    const bool update = m_importSession->ImportType != 0;
    Query().SetSQL(update ? BuildUpdateSQL() : BuildInsertSQL());
    m_direct.reset();
    if (IsLobParamType(m_lobFieldType))
        m_direct = TLobDirectStatement::Create(Connection());
    if (m_direct) {
        m_direct->Prepare(
            BuildSQL(update, m_direct->Placeholder(1), m_direct->Placeholder(2), m_direct->Placeholder(3)),
            HasFolderColumn() ? 3 : 2);
        return;
    }
    // Once per run; each file only rebinds. A wrong column fails here, once.
    Query().Prepare();
}

void TLobImporter::ScanFiles()
{
    const TLobImportSession &task = *m_importSession;
    QString ext = task.Ext;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    m_scanner->Clear();
    m_scanner->SetFolder(task.LoadFolder);
    m_scanner->SetMask(ext.isEmpty() ? QStringLiteral("*.*") : QStringLiteral("*.") + ext);
    m_scanner->SetIncludeSubFolders(task.IncludeSubFolder);
    m_scanner->Scan();
}

void TLobImporter::CountTotal()
{
    Status().TotalCount = m_scanner->FileCount();
}

bool TLobImporter::HasNext()
{
    return RecordIndex() < m_scanner->FileCount();
}

void TLobImporter::Next()
{
    SetRecordIndex(RecordIndex() + 1);
}

void TLobImporter::ConvertOneRecord()
{
    ImportRecord(RecordIndex(), false);
    if (m_queued)
        TakeQueuedOutcomes(false);
    CommitBatchWhenDue();
}

QString TLobImporter::ItemText(const QString &path, const QString &message) const
{
    QString itemText = QDir::toNativeSeparators(path);
    if (message.contains(kTruncation))
        itemText += QStringLiteral("\r\nThe LOB file size is big then LOB Max Column Size.\r\n");
    return itemText;
}

void TLobImporter::ImportRecord(int index, bool late)
{
    const QString path = m_scanner->FileAt(index);
    TUniConnection *conn = Connection();
    const bool savepoint = m_useSavepoints && !m_queued;
    try {
        if (savepoint) {
            // The previous row's savepoint is released together with taking
            // this row's: one round trip instead of two.
            if (m_savepointOpen)
                conn->ExecSQL(QStringLiteral("RELEASE SAVEPOINT ") + kRowSavepoint + QStringLiteral("; SAVEPOINT ")
                              + kRowSavepoint);
            else
                conn->Savepoint(kRowSavepoint);
            m_savepointOpen = true;
        }
        try {
            ImportFile(path, index);
        } catch (const std::exception &e) {
            if (IsRunFatal(e)) // a broken queue included
                throw;
            RaiseIfConnectionBroken(e);
            if (savepoint)
                conn->RollbackToSavepoint(kRowSavepoint);
            throw;
        }
        if (!m_queued && m_ownTransaction)
            m_batchRows.push_back(index);
    } catch (const std::exception &e) {
        if (IsRunFatal(e))
            throw; // not this file's fault: the loop stops and says what is stored
        RaiseIfConnectionBroken(e);
        const QString message = dynamic_cast<const std::bad_alloc *>(&e) ? OutOfMemory(path) : MessageOf(e);
        if (late) {
            LateError(index, message);
            return;
        }
        ++Status().ErrorCount;
        HandleError(ItemText(path, message), message);
    }
}

void TLobImporter::LateError(int index, const QString &message)
{
    // The record's progress already counted it as processed.
    ++Status().ErrorCount;
    if (Status().ProcessedCount > 0)
        --Status().ProcessedCount;
    HandleError(ItemText(m_scanner->FileAt(index), message), message);
}

void TLobImporter::TakeQueuedOutcomes(bool drain)
{
    const bool insert = m_importSession->ImportType == 0;
    // Rows taken back with a failing neighbour, sent again lowest first, one
    // at a time: a row that fails meanwhile is reported before those after it.
    std::set<int> resend;
    for (;;) {
        if (drain && resend.empty())
            m_direct->Flush();
        for (const TLobDirectStatement::Outcome &o : m_direct->TakeOutcomes()) {
            switch (o.kind) {
            case TLobDirectStatement::Outcome::Stored:
                // A driver that stores nothing without an error must not count as success.
                if (insert && o.rows == 0) {
                    std::erase(m_batchRows, o.tag);
                    LateError(o.tag, QStringLiteral("The row was not inserted."));
                }
                break;
            case TLobDirectStatement::Outcome::Failed:
                std::erase(m_batchRows, o.tag);
                LateError(o.tag, o.message);
                break;
            case TLobDirectStatement::Outcome::Resend:
                std::erase(m_batchRows, o.tag);
                resend.insert(o.tag);
                break;
            }
        }
        if (resend.empty()) {
            if (drain && !m_direct->InFlight().empty())
                continue;
            return;
        }
        const int index = *resend.begin();
        resend.erase(resend.begin());
        ImportRecord(index, true); // read again and sent again
    }
}

QStringList TLobImporter::UncommittedFiles() const
{
    if (!m_scanner || !m_lostFiles.isEmpty()) // after a failed commit
        return m_lostFiles;
    std::vector<int> rows = m_batchRows;
    std::sort(rows.begin(), rows.end()); // resent rows went to the end
    QStringList files;
    for (int index : rows)
        files << QDir::toNativeSeparators(m_scanner->FileAt(index));
    return files;
}

void TLobImporter::TextLobValue(TLobDirectStatement::Param &param) const
{
    // As the data-access layer reads a file into a text column: UTF-16 when
    // it starts with that byte-order mark, else UTF-8 as it stands (a UTF-8
    // byte-order mark included). Bytes that are no text: SQLite keeps them
    // as they are, other servers refuse them.
    QByteArray &bytes = param.value;
    const TColumnText kind =
        ColumnTextOf(bytes, QStringLiteral("file"), QStringLiteral(" and cannot be stored in a text column"));
    if (kind == TColumnText::Utf16) {
        bytes = DecodeColumnText(bytes, kind).toUtf8();
        param.kind = TLobDirectStatement::Param::Text;
        return;
    }
    if (kind == TColumnText::Utf8 && !bytes.contains('\0')) {
        param.kind = TLobDirectStatement::Param::Text;
        return;
    }
    if (!Connection()->Kind().TextColumnTakesRawBytes())
        throw EDatabaseError(
            QStringLiteral("The file is not valid UTF-8 or UTF-16 text and cannot be stored in a text column"));
}

void TLobImporter::ImportFileDirect(const QString &path, int index)
{
    const QVariant name = NameValue(path);
    CheckName(index, name);
    RememberName(index, name);
    TLobDirectStatement::Param nameParam, lobParam, folderParam;
    switch (name.typeId()) {
    case QMetaType::LongLong:
        nameParam.kind = TLobDirectStatement::Param::Integer;
        nameParam.number = name.toLongLong();
        break;
    case QMetaType::QDateTime: nameParam.value = DateNameText(name.toDateTime(), m_nameFieldType).toLatin1(); break;
    default: nameParam.value = name.toString().toUtf8(); break;
    }
    if (HasFolderColumn())
        folderParam.value = QDir::toNativeSeparators(QFileInfo(path).path()).toUtf8();
    // Into the previous file's buffer: a fresh one for every file costs a
    // page fault per 4 KB, as much as the reading itself.
    lobParam.value = std::move(m_fileBuffer);
    const qint64 otherBytes = nameParam.value.size() + folderParam.value.size();
    qint64 fileSize = 0;
    ReadRegularFile(path, lobParam.value, [&](qint64 size) {
        fileSize = size;
        CheckFileSize(path, size, otherBytes);
    });
    lobParam.kind = TLobDirectStatement::Param::Blob;
    if (IsTextBlobFieldType(m_lobFieldType))
        TextLobValue(lobParam);
    // The bytes that go, a UTF-16 file's text as UTF-8.
    CheckSentSize(path, fileSize, lobParam.value.size(), otherBytes);
    QList<TLobDirectStatement::Param> params;
    params.reserve(3);
    params.append(std::move(nameParam));
    params.append(std::move(lobParam)); // one copy of the file is enough
    if (HasFolderColumn())
        params.append(std::move(folderParam));
    int rows = 0;
    if (m_queued)
        m_direct->Send(params, index); // the statement keeps no reference to the values
    else
        rows = m_direct->Execute(params);
    m_fileBuffer = std::move(params[1].value);
    if (m_queued) {
        if (m_ownTransaction)
            m_batchRows.push_back(index);
        return;
    }
    if (m_importSession->ImportType == 0 && rows == 0)
        throw EDatabaseError(QStringLiteral("The row was not inserted."));
}

void TLobImporter::ImportFile(const QString &path, int index)
{
    if (const QString reason = m_scanner->UnreadableReason(path); !reason.isEmpty())
        throw EInOutError(reason);
    if (m_direct) {
        ImportFileDirect(path, index);
        return;
    }
    // Opening a pipe or a device would wait for a writer that never comes.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw EInOutError(NotRegular(path));
    const QVariant name = NameValue(path);
    CheckName(index, name);
    RememberName(index, name);
    const QString folder = HasFolderColumn() ? QDir::toNativeSeparators(info.path()) : QString();
    const qint64 otherBytes = NameKey(name).toUtf8().size() + folder.toUtf8().size();
    CheckFileSize(path, info.size(), otherBytes);
    BindName(Query().ParamByName(kNameParam), name);
    if (HasFolderColumn())
        Query().ParamByName(kFolderParam).SetAsString(folder);
    TUniParam &lob = Query().ParamByName(kLobParam);
    lob.SetParamType(ptInput);
    lob.LoadFromFile(path, m_lobFieldType);
    CheckBoundSize(path, info.size(), lob, otherBytes);
    Query().Execute();
    lob.Clear(); // do not keep the file's bytes until the next file
    // A driver that stores nothing without an error must not count as success.
    if (m_importSession->ImportType == 0 && Query().RowsAffected() == 0)
        throw EDatabaseError(QStringLiteral("The row was not inserted."));
}
