#include "platform/dbf/DbfModule.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>
#include <cmath>
#include <sqlite3.h>

namespace dbf {

namespace {

QMutex g_mutex;

const char *const kMatchedColumn = "dbf_record_as_matched";
QHash<sqlite3 *, ConnectionState *> g_states;

struct VTab {
    sqlite3_vtab base;
    std::unique_ptr<DbfTable> table;
    ConnectionState *state = nullptr;
    QString name;
};

void forget(VTab *v)
{
    if (v->state->tables.value(v->name) == v->table.get())
        v->state->tables.remove(v->name);
    delete v;
}

struct Cursor {
    sqlite3_vtab_cursor base;
    quint32 recno = 0; // current record
    quint32 last = 0;  // last record of this scan
    QByteArray buf;    // records bufFirst .. bufFirst + bufCount - 1
    quint32 bufFirst = 0;
    int bufCount = 0;
    bool eof = true;
    int matchColumn = -1; // scan only records whose character field holds matchBytes
    QByteArray matchBytes;
    bool byCandidates = false; // only these records (the table's index of that column), in order
    std::vector<quint32> candidates;
    size_t candidate = 0;
};

VTab *vtabOf(sqlite3_vtab *v)
{
    return reinterpret_cast<VTab *>(v);
}
Cursor *cursorOf(sqlite3_vtab_cursor *c)
{
    return reinterpret_cast<Cursor *>(c);
}

void setError(sqlite3_vtab *v, const QString &message)
{
    sqlite3_free(v->zErrMsg);
    v->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
}

char *mprintf(const QString &message)
{
    return sqlite3_mprintf("%s", message.toUtf8().constData());
}

// SQLite's text as it is: QString::fromUtf8 would drop a leading byte-order
// mark, a letter of the value (char(65279) || 'abc').
QString textOf(sqlite3_value *value)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(value));
    const QByteArrayView bytes(p, sqlite3_value_bytes(value));
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

QString unquoteArg(const char *arg)
{
    QString s = QString::fromUtf8(arg).trimmed();
    if (s.size() >= 2 && (s.front() == QLatin1Char('\'') || s.front() == QLatin1Char('"')) && s.back() == s.front()) {
        const QChar q = s.front();
        s = s.mid(1, s.size() - 2);
        s.replace(QString(2, q), QString(q));
    }
    return s;
}

int connect(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out, char **err)
{
    auto *state = static_cast<ConnectionState *>(aux);
    if (argc < 4) {
        *err = mprintf(QStringLiteral("The dbf module needs the path of a .dbf file"));
        return SQLITE_ERROR;
    }
    QString path = unquoteArg(argv[3]);
    if (QDir::isRelativePath(path) && !state->folder.isEmpty())
        path = QDir(state->folder).filePath(path);
    std::unique_ptr<DbfTable> table;
    try {
        table = DbfTable::open(path);
    } catch (const Exception &e) {
        *err = mprintf(e.message());
        return SQLITE_ERROR;
    }
    table->setValueLimit(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1));
    QStringList cols;
    QSet<QString> names;
    for (int i = 0; i < table->columnCount(); ++i) {
        cols << quoteIdent(table->column(i).name) + QLatin1Char(' ') + table->declaredType(i);
        names.insert(table->column(i).name.toLower());
    }
    if (cols.isEmpty()) {
        *err = mprintf(QStringLiteral("%1 has no columns").arg(QDir::toNativeSeparators(path)));
        return SQLITE_ERROR;
    }
    // The record's bytes as a statement read them, a hidden column after the
    // fields: SQLite hands them to the UPDATE of that row with its new values.
    QString matched = QString::fromLatin1(kMatchedColumn);
    while (names.contains(matched.toLower()))
        matched += QLatin1Char('_');
    cols << quoteIdent(matched) + QStringLiteral(" BLOB HIDDEN");
    const QByteArray ddl =
        (QStringLiteral("CREATE TABLE x(") + cols.join(QLatin1Char(',')) + QLatin1Char(')')).toUtf8();
    const bool wasInternal = state->internal;
    state->internal = true;
    const int rc = sqlite3_declare_vtab(db, ddl.constData());
    state->internal = wasInternal;
    if (rc != SQLITE_OK) {
        *err = mprintf(QStringLiteral("Cannot present %1 as a table: %2")
                           .arg(QDir::toNativeSeparators(path), QString::fromUtf8(sqlite3_errmsg(db))));
        return rc;
    }
    auto *v = new VTab();
    memset(&v->base, 0, sizeof(v->base));
    v->table = std::move(table);
    v->state = state;
    v->name = QString::fromUtf8(argv[2]).toLower();
    state->tables.insert(v->name, v->table.get());
    *out = &v->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab *v)
{
    forget(vtabOf(v));
    return SQLITE_OK;
}

int destroy(sqlite3_vtab *v)
{
    // DROP TABLE: the table is its files. Deleted at once, which a ROLLBACK
    // of the transaction cannot undo: a write of the transaction.
    try {
        vtabOf(v)->table->removeFiles();
        vtabOf(v)->state->writtenInTransaction = true;
    } catch (const Exception &e) {
        setError(v, e.message());
        return SQLITE_ERROR;
    }
    forget(vtabOf(v));
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab *v, sqlite3_index_info *info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &c = info->aConstraint[i];
        if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->idxNum = 1;
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }
    const DbfTable &t = *vtabOf(v)->table;
    const double rows = std::max<quint32>(t.recordCount(), 1);
    // Equality on a character column: the scan skips other records by their
    // bytes (SQLite still checks every row it gets).
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ || c.iColumn < 0 || c.iColumn >= t.columnCount())
            continue;
        if (t.column(c.iColumn).type != 'C' || sqlite3_stricmp(sqlite3_vtab_collation(info, i), "BINARY") != 0)
            continue;
        info->idxNum = 2;
        info->idxStr = sqlite3_mprintf("%d", c.iColumn);
        info->needToFreeIdxStr = 1;
        info->aConstraintUsage[i].argvIndex = 1;
        info->aConstraintUsage[i].omit = 0;
        info->estimatedCost = rows * 2;
        info->estimatedRows = 10;
        return SQLITE_OK;
    }
    info->idxNum = 0;
    info->estimatedCost = rows * 10;
    info->estimatedRows = sqlite3_int64(rows);
    return SQLITE_OK;
}

int openCursor(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    auto *c = new Cursor();
    memset(&c->base, 0, sizeof(c->base));
    *out = &c->base;
    return SQLITE_OK;
}

int closeCursor(sqlite3_vtab_cursor *c)
{
    delete cursorOf(c);
    return SQLITE_OK;
}

// Moves to the first live record at or after c->recno.
void seekLive(VTab *v, Cursor *c)
{
    const int recLen = v->table->recordLength();
    const int chunk = std::max(1, (256 * 1024) / recLen);
    while (c->recno <= c->last) {
        if (c->recno < c->bufFirst || c->recno >= c->bufFirst + quint32(c->bufCount)) {
            c->bufFirst = c->recno;
            c->bufCount =
                v->table->readRecords(c->recno, int(std::min<quint32>(quint32(chunk), c->last - c->recno + 1)), c->buf);
            if (c->bufCount <= 0)
                break;
        }
        const char *rec = c->buf.constData() + qsizetype(c->recno - c->bufFirst) * recLen;
        if (!DbfTable::isDeleted(rec)
            && (c->matchColumn < 0 || v->table->holdsText(rec, c->matchColumn, c->matchBytes))) {
            c->eof = false;
            return;
        }
        ++c->recno;
    }
    c->eof = true;
}

// Moves to the first live candidate at or after c->candidate that holds the text.
void seekCandidate(VTab *v, Cursor *c)
{
    for (; c->candidate < c->candidates.size() && c->candidates[c->candidate] <= c->last; ++c->candidate) {
        const quint32 recno = c->candidates[c->candidate];
        c->bufFirst = recno;
        c->bufCount = v->table->readRecords(recno, 1, c->buf);
        if (c->bufCount != 1)
            continue;
        const char *rec = c->buf.constData();
        if (!DbfTable::isDeleted(rec) && v->table->holdsText(rec, c->matchColumn, c->matchBytes)) {
            c->recno = recno;
            c->eof = false;
            return;
        }
    }
    c->bufCount = 0;
    c->eof = true;
}

void filterRows(VTab *v, Cursor *c, int idxNum, const char *idxStr, int argc, sqlite3_value **argv);

// The record number a rowid equals: SQLite compares 2 and 2.0 (and '2')
// as the same number; 2.5 is none.
bool recordNumber(sqlite3_value *value, sqlite3_int64 *recno)
{
    switch (sqlite3_value_numeric_type(value)) {
    case SQLITE_INTEGER: *recno = sqlite3_value_int64(value); return true;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(value);
        if (!(d >= 1 && d <= 4294967295.0) || d != std::floor(d))
            return false;
        *recno = sqlite3_int64(d);
        return true;
    }
    default: return false;
    }
}

int filter(sqlite3_vtab_cursor *cur, int idxNum, const char *idxStr, int argc, sqlite3_value **argv)
{
    // A failed read (a lock another run holds too long) is the statement's error.
    try {
        filterRows(vtabOf(cur->pVtab), cursorOf(cur), idxNum, idxStr, argc, argv);
    } catch (const Exception &e) {
        cursorOf(cur)->eof = true;
        setError(cur->pVtab, e.message());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

void filterRows(VTab *v, Cursor *c, int idxNum, const char *idxStr, int argc, sqlite3_value **argv)
{
    c->bufCount = 0;
    c->bufFirst = 0;
    c->matchColumn = -1;
    c->byCandidates = false;
    if (idxNum == 2 && argc == 1 && idxStr && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const int col = atoi(idxStr);
        const QString text = textOf(argv[0]);
        if (col >= 0 && col < v->table->columnCount() && v->table->storedText(col, text, &c->matchBytes))
            c->matchColumn = col;
    }
    // A memo read stops at the largest value SQLite could hand on.
    v->table->setValueLimit(sqlite3_limit(v->state->db, SQLITE_LIMIT_LENGTH, -1));
    const quint32 count = v->table->refresh();
    if (idxNum == 1 && argc == 1) {
        sqlite3_int64 want = 0;
        if (!recordNumber(argv[0], &want) || want < 1 || want > sqlite3_int64(count)) {
            c->eof = true;
            return;
        }
        c->recno = quint32(want);
        c->last = quint32(want);
    } else {
        c->recno = 1;
        c->last = count;
    }
    if (c->matchColumn >= 0 && idxNum == 2) {
        // An update by name looks its row up in the run's index, not by a scan.
        c->candidates = v->table->recordsHolding(c->matchColumn, c->matchBytes);
        c->candidate = 0;
        c->byCandidates = true;
        seekCandidate(v, c);
        return;
    }
    seekLive(v, c);
}

int next(sqlite3_vtab_cursor *cur)
{
    Cursor *c = cursorOf(cur);
    try {
        if (c->byCandidates) {
            ++c->candidate;
            seekCandidate(vtabOf(cur->pVtab), c);
        } else {
            ++c->recno;
            seekLive(vtabOf(cur->pVtab), c);
        }
    } catch (const Exception &e) {
        c->eof = true;
        setError(cur->pVtab, e.message());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor *cur)
{
    return cursorOf(cur)->eof ? 1 : 0;
}

void resultOf(sqlite3_context *ctx, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong: sqlite3_result_int64(ctx, value.toLongLong()); return;
    case QMetaType::Double: sqlite3_result_double(ctx, value.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        sqlite3_result_blob64(ctx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray t = value.toString().toUtf8();
        sqlite3_result_text64(ctx, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    }
}

QVariant variantOf(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_value_int64(value));
    case SQLITE_FLOAT: return sqlite3_value_double(value);
    case SQLITE_TEXT: return textOf(value);
    case SQLITE_BLOB: {
        const int n = sqlite3_value_bytes(value);
        const void *p = sqlite3_value_blob(value);
        return p ? QByteArray(static_cast<const char *>(p), n) : QByteArray("");
    }
    default: return QVariant();
    }
}

int column(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int i)
{
    Cursor *c = cursorOf(cur);
    VTab *v = vtabOf(cur->pVtab);
    const char *rec = c->buf.constData() + qsizetype(c->recno - c->bufFirst) * v->table->recordLength();
    if (i == v->table->columnCount()) {
        sqlite3_result_blob(ctx, rec, v->table->recordLength(), SQLITE_TRANSIENT);
        return SQLITE_OK;
    }
    // UPDATE leaves unchanged columns alone; no need to read their memos.
    if (sqlite3_vtab_nochange(ctx))
        return SQLITE_OK;
    try {
        resultOf(ctx, v->table->value(rec, i));
    } catch (const Exception &e) {
        const QByteArray m = e.message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *out)
{
    *out = cursorOf(cur)->recno;
    return SQLITE_OK;
}

// Whether two values are one as SQLite compares them (an integer and a real
// of the same number are; text and bytes never are).
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || a.isNull(), bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull && bNull;
    const auto isNumber = [](const QVariant &v) {
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
    };
    if (isNumber(a) && isNumber(b)) {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return a.toLongLong() == b.toLongLong();
        const QVariant &real = a.typeId() == QMetaType::Double ? a : b;
        const QVariant &other = a.typeId() == QMetaType::Double ? b : a;
        if (other.typeId() == QMetaType::Double)
            return real.toDouble() == other.toDouble();
        const double d = real.toDouble();
        return d == std::floor(d) && std::fabs(d) < 9.2e18 && qlonglong(d) == other.toLongLong();
    }
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    if (a.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return false;
}

// Whether column i of the record already holds the value (a memo that cannot
// be read holds none). A memo is read for it only up to a size: a large file
// updated by an import is not held twice more to find that it changed.
bool holdsValue(DbfTable &t, const QByteArray &rec, int i, const QVariant &value)
{
    const qsizetype compareLimit = 8 * 1024 * 1024;
    if (t.isMemoColumn(i)
        && (value.typeId() == QMetaType::QString ? value.toString().size() : value.toByteArray().size()) > compareLimit)
        return false;
    try {
        return sameValue(t.value(rec.constData(), i), value);
    } catch (const Exception &) {
        return false;
    }
}

int update(sqlite3_vtab *vt, int argc, sqlite3_value **argv, sqlite3_int64 *outRowid)
{
    VTab *v = vtabOf(vt);
    DbfTable &t = *v->table;
    try {
        // The whole row under one lock: its memos, its record, the header.
        const DbfTable::WriteScope write(t);
        v->state->writtenInTransaction = true;
        if (argc == 1) {
            const sqlite3_int64 recno = sqlite3_value_int64(argv[0]);
            t.refresh();
            t.deleteRecord(quint32(recno));
            return SQLITE_OK;
        }
        const int columns = argc - 2;
        // An insert: appending reads the header's record count itself.
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
                throw EDatabaseError(
                    QStringLiteral("The rowid of a DBF table is its record number, which cannot be chosen"));
            QByteArray rec = t.blankRecord();
            QList<QPair<int, QVariant>> values;
            for (int i = 0; i < columns && i < t.columnCount(); ++i) {
                const QVariant val = variantOf(argv[2 + i]);
                if (val.isValid())
                    values.append({i, val});
            }
            t.setValues(rec, values);
            *outRowid = t.appendRecord(rec);
            return SQLITE_OK;
        }
        const sqlite3_int64 oldId = sqlite3_value_int64(argv[0]);
        if (sqlite3_value_type(argv[1]) != SQLITE_NULL && sqlite3_value_int64(argv[1]) != oldId)
            throw EDatabaseError(
                QStringLiteral("The rowid of a DBF table is its record number, which cannot be changed"));
        QByteArray rec;
        t.refresh();
        if (!t.readRecord(quint32(oldId), rec))
            throw EDatabaseError(
                QStringLiteral("Record %1 of %2 does not exist").arg(oldId).arg(QDir::toNativeSeparators(t.path())));
        // The row the statement chose, read before this lock: another run may
        // have changed or deleted it since, and the new values were worked
        // out from what it held then.
        if (columns > t.columnCount() && sqlite3_value_type(argv[2 + t.columnCount()]) == SQLITE_BLOB) {
            const QByteArrayView matched(static_cast<const char *>(sqlite3_value_blob(argv[2 + t.columnCount()])),
                                         sqlite3_value_bytes(argv[2 + t.columnCount()]));
            if (DbfTable::isDeleted(rec.constData()) || matched != QByteArrayView(rec))
                throw EDatabaseError(
                    QStringLiteral("Record %1 of %2 was %3 by another run after this statement read it; it was not "
                                   "written")
                        .arg(oldId)
                        .arg(QDir::toNativeSeparators(t.path()),
                             DbfTable::isDeleted(rec.constData()) ? QStringLiteral("deleted")
                                                                  : QStringLiteral("changed")));
        }
        QList<QPair<int, QVariant>> values;
        bool memos = false;
        for (int i = 0; i < columns && i < t.columnCount(); ++i) {
            if (sqlite3_value_nochange(argv[2 + i]))
                continue;
            const QVariant value = variantOf(argv[2 + i]);
            // A value equal to the one the field holds keeps the field's bytes
            // (another program's -0.00 or Y stay as they are).
            if (holdsValue(t, rec, i, value))
                continue;
            values.append({i, value});
            memos = memos || t.isMemoColumn(i);
        }
        const QByteArray before = rec;
        t.setValues(rec, values);
        // A record that keeps its bytes is not written: the header's date stays.
        if (memos || rec != before)
            t.writeRecord(quint32(oldId), rec);
        return SQLITE_OK;
    } catch (const Exception &e) {
        setError(vt, e.message());
        // A full disk or an I/O error: no later row can be written either.
        return IsRunFatal(e) ? SQLITE_FULL : SQLITE_ERROR;
    }
}

sqlite3_module g_module = {
    /* iVersion */ 1,
    /* xCreate */ connect,
    /* xConnect */ connect,
    /* xBestIndex */ bestIndex,
    /* xDisconnect */ disconnect,
    /* xDestroy */ destroy,
    /* xOpen */ openCursor,
    /* xClose */ closeCursor,
    /* xFilter */ filter,
    /* xNext */ next,
    /* xEof */ eof,
    /* xColumn */ column,
    /* xRowid */ rowid,
    /* xUpdate */ update,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
#if SQLITE_VERSION_NUMBER >= 3044000
    /* xIntegrity */ nullptr,
#endif
};

void destroyState(void *p)
{
    auto *state = static_cast<ConnectionState *>(p);
    {
        QMutexLocker lock(&g_mutex);
        if (g_states.value(state->db) == state)
            g_states.remove(state->db);
    }
    delete state;
}

// Objects created in the in-memory schema would vanish with the connection:
// only the engine may create tables there (as views on the files).
int guard(void *p, int action, const char *a, const char *, const char *schema, const char *)
{
    auto *state = static_cast<ConnectionState *>(p);
    if (state->internal)
        return SQLITE_OK;
    if (state->dropProbe) {
        if (action == SQLITE_DROP_VTABLE && a && schema && qstrcmp(schema, "main") == 0)
            *state->dropProbe = QString::fromUtf8(a);
        return SQLITE_OK;
    }
    QString what;
    if (action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT) {
        const QString op = QString::fromUtf8(a ? a : "").toUpper();
        if ((op == QLatin1String("BEGIN") && sqlite3_get_autocommit(state->db))
            || (action == SQLITE_TRANSACTION && op == QLatin1String("COMMIT"))) {
            state->writtenInTransaction = false;
            return SQLITE_OK;
        }
        // The files were written at once; a rollback could not undo it.
        if (op == QLatin1String("ROLLBACK") && state->writtenInTransaction) {
            state->lastRefusal =
                QStringLiteral("ROLLBACK cannot undo changes to DBF tables: they are written to the files at once. "
                               "The changes stay; end the transaction with COMMIT");
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    }
    switch (action) {
    case SQLITE_CREATE_TABLE: what = QStringLiteral("CREATE TABLE"); break;
    case SQLITE_CREATE_INDEX: what = QStringLiteral("CREATE INDEX"); break;
    case SQLITE_CREATE_VIEW: what = QStringLiteral("CREATE VIEW"); break;
    case SQLITE_CREATE_TRIGGER: what = QStringLiteral("CREATE TRIGGER"); break;
    case SQLITE_CREATE_VTABLE: what = QStringLiteral("CREATE VIRTUAL TABLE"); break;
    case SQLITE_ALTER_TABLE: what = QStringLiteral("ALTER TABLE"); break;
    default: return SQLITE_OK;
    }
    state->lastRefusal = QStringLiteral("%1 %2 is not supported on DBF tables: it would not change the DBF files")
                             .arg(what, QString::fromUtf8(a ? a : ""));
    return SQLITE_DENY;
}

}

namespace {

void stateFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, sqlite3_int64(reinterpret_cast<quintptr>(sqlite3_user_data(ctx))));
}

// A map entry is only as good as its connection: a closed connection whose
// address a new one reuses must not lend the new one its state.
bool belongsTo(ConnectionState *state, sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    bool same = false;
    const bool wasInternal = state->internal;
    state->internal = true;
    if (sqlite3_prepare_v2(db, "SELECT dbf_engine_state()", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        same = quintptr(sqlite3_column_int64(st, 0)) == reinterpret_cast<quintptr>(state);
    sqlite3_finalize(st);
    state->internal = wasInternal;
    return same;
}

}

ConnectionState *stateOf(sqlite3 *db)
{
    ConnectionState *s = nullptr;
    {
        QMutexLocker lock(&g_mutex);
        s = g_states.value(db);
    }
    if (s && !belongsTo(s, db)) {
        // Left behind by a connection that closed without telling us.
        QMutexLocker lock(&g_mutex);
        if (g_states.value(db) == s)
            g_states.remove(db);
        return nullptr;
    }
    return s;
}

ConnectionState *registerModule(sqlite3 *db)
{
    if (ConnectionState *s = stateOf(db))
        return s;
    auto *state = new ConnectionState();
    state->db = db;
    {
        QMutexLocker lock(&g_mutex);
        g_states.insert(db, state);
    }
    // The module owns the state from here: it is freed when the connection closes.
    int rc = sqlite3_create_module_v2(db, "dbf", &g_module, state, destroyState);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "dbf_engine_state", 0, SQLITE_UTF8, state, stateFunction, nullptr, nullptr,
                                        nullptr);
    if (rc != SQLITE_OK)
        throw EDatabaseError(
            QStringLiteral("Cannot register the DBF module: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    sqlite3_set_authorizer(db, guard, state);
    return state;
}

QString quoteIdent(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

void execInternal(ConnectionState *state, const QString &sql)
{
    state->internal = true;
    char *err = nullptr;
    const int rc = sqlite3_exec(state->db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    state->internal = false;
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(state->db));
        sqlite3_free(err);
        throw EDatabaseError(message);
    }
}

}
