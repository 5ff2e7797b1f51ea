/*
 * Gives tests an in-memory SQLite connection on which the DBF engine serves a folder's tables,
 * builders of DBF and memo files byte by byte, and a Python runner used as an independent check.
 * Conn::exec offers a statement to the engine first and otherwise falls back to query. query
 * prepares, binds, steps and converts each row, and finalizes the statement on every path.
 * tableFile and emptyMemo only return bytes and write nothing.
 */
#include "support/DbfTestSupport.h"

#include "platform/Exceptions.h"

#include <QProcess>
#include <QStringDecoder>
#include <QtEndian>
#include <gtest/gtest.h>

namespace dbftest {

Conn::Conn(const QString &folder, dbf::Format format)
{
    if (sqlite3_open(":memory:", &m_db) != SQLITE_OK)
        throw Exception(QStringLiteral("cannot open sqlite"));
    dbf::DbfEngine::attach(m_db, folder, format);
}

Conn::~Conn()
{
    sqlite3_close(m_db);
}

namespace {
void bindAll(sqlite3 *db, sqlite3_stmt *st, const QVariantList &binds)
{
    // SQLite numbers parameters from 1, hence i + 1. Int and LongLong go in as 64-bit integers and
    // Double as a double; any other valid type is bound as its toString text, so a bool becomes
    // "true" or "false".
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds[i];
        int rc;
        if (!v.isValid())
            rc = sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because b, like t below, dies
            // at the end of its branch.
            rc = sqlite3_bind_blob64(st, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(st, i + 1, v.toDouble());
        else {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text64(st, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK)
            throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
    }
}
}

void Conn::exec(const QString &sql, const QVariantList &binds)
{
    // The engine is only asked when there are no bound values; when it takes the statement,
    // nothing reaches SQLite.
    if (binds.isEmpty() && dbf::DbfEngine::executeSpecial(m_db, sql))
        return;
    query(sql, binds);
}

QList<QVariantList> Conn::query(const QString &sql, const QVariantList &binds)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        const QString m = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        throw EDatabaseError(m);
    }
    QList<QVariantList> rows;
    try {
        bindAll(m_db, st, binds);
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    int rc;
    // Each value is converted by its storage class in that row, so one column can give qlonglong
    // in one row and QString in another.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: row << qlonglong(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: row << sqlite3_column_double(st, c); break;
            case SQLITE_TEXT: {
                // As it is: QString::fromUtf8 would drop a leading byte-order mark.
                QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
                row << QString(utf8.decode(QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                          sqlite3_column_bytes(st, c))));
                break;
            }
            case SQLITE_BLOB: {
                const void *p = sqlite3_column_blob(st, c);
                row << QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st, c));
                break;
            }
            default: row << QVariant(); break;
            }
        }
        rows << row;
    }
    // A step error discards the rows gathered so far and throws EDatabaseError with SQLite's
    // message.
    if (rc != SQLITE_DONE) {
        const QString m = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        throw EDatabaseError(m);
    }
    sqlite3_finalize(st);
    return rows;
}

QVariant Conn::scalar(const QString &sql, const QVariantList &binds)
{
    const auto rows = query(sql, binds);
    // The first value of the first row, or an invalid QVariant when the query gives no rows or no
    // columns.
    return rows.isEmpty() || rows[0].isEmpty() ? QVariant() : rows[0][0];
}

QByteArray python(const QString &code, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + args);
    // After 120 seconds the test fails and empty bytes come back. A non-zero exit fails the test
    // too but still returns whatever was printed.
    if (!p.waitForFinished(120000)) {
        ADD_FAILURE() << "python did not finish";
        return QByteArray();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << "python failed: " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QJsonDocument pythonJson(const QString &code, const QStringList &args)
{
    QJsonParseError err;
    const QByteArray out = python(code, args);
    QJsonDocument doc = QJsonDocument::fromJson(out, &err);
    // A parse failure reports the first 500 bytes of the output and still returns the document,
    // which is null then.
    if (err.error != QJsonParseError::NoError)
        ADD_FAILURE() << "python output is not JSON: " << out.left(500).toStdString();
    return doc;
}

QString dbfreadDumpCode()
{
    return QStringLiteral(R"PY(
import sys, json, base64, datetime, decimal
import dbfread
def conv(v):
    if isinstance(v, bytes):
        return {"b64": base64.b64encode(bytes(v)).decode()}
    if isinstance(v, (datetime.date, datetime.datetime)):
        return v.isoformat()
    if isinstance(v, decimal.Decimal):
        return float(v)
    return v
def dump(path, encoding=None):
    t = dbfread.DBF(path, load=True, encoding=encoding)
    return {"fields": [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
            "records": [[conv(v) for v in r.values()] for r in t.records],
            "deleted": len(t.deleted)}
)PY");
}

// A table file as another program writes it: version, fields and records
// (the bytes after each record's deletion flag). dBase 7 (0x04 / 0x8C) gets
// 48-byte descriptors and its language driver name.
QByteArray tableFile(quint8 version, const QList<Field> &fields, const QList<QByteArray> &records,
                     quint8 languageDriver)
{
    // Example, version 0x03 with fields of length 10 and 5: descStart 32, headerLength 32 + 32*2 +
    // 1 = 97, recordLength 1 + 10 + 5 = 16. The 1 is the 0x0D terminator; Visual FoxPro versions
    // add 263 bytes after it.
    const bool dbase7 = version == 0x04 || version == 0x8C;
    const bool vfp = version == 0x30 || version == 0x31 || version == 0x32;
    const int descSize = dbase7 ? 48 : 32, descStart = dbase7 ? 68 : 32;
    const int headerLength = descStart + descSize * int(fields.size()) + 1 + (vfp ? 263 : 0);
    int recordLength = 1;
    for (const Field &f : fields)
        recordLength += f.length;
    QByteArray h(headerLength, '\0');
    h[0] = char(version);
    h[1] = char(124);
    h[2] = 1;
    h[3] = 2;
    // Record count at 4, header length at 8 and record length at 10, all little-endian; byte 29
    // holds the language driver.
    qToLittleEndian<quint32>(quint32(records.size()), h.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), h.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), h.data() + 10);
    h[29] = char(languageDriver);
    if (dbase7)
        memcpy(h.data() + 32, "DBWINUS0", 8);
    // Offsets start at 1 because byte 0 of each record is the deletion flag. Names are copied as
    // they are, so a name must end before the type byte (11 or 32), or the type overwrites its
    // tail.
    int offset = 1;
    for (int i = 0; i < fields.size(); ++i) {
        const Field &f = fields[i];
        char *d = h.data() + descStart + descSize * i;
        memcpy(d, f.name.constData(), size_t(f.name.size()));
        d[dbase7 ? 32 : 11] = f.type;
        d[dbase7 ? 33 : 16] = char(f.length);
        d[dbase7 ? 34 : 17] = char(f.decimals);
        if (vfp) {
            qToLittleEndian<quint32>(quint32(offset), d + 12);
            d[18] = char(f.flags);
            qToLittleEndian<qint32>(f.nextValue, d + 19);
            d[23] = char(f.step);
        }
        offset += f.length;
    }
    h[descStart + descSize * int(fields.size())] = 0x0D;
    QByteArray body;
    for (const QByteArray &r : records) {
        // Each record gets a space as its deletion flag, marking it not deleted, and with it must
        // fill recordLength exactly.
        EXPECT_EQ(r.size() + 1, recordLength);
        body += ' ' + r;
    }
    return h + body + '\x1A';
}

// An empty memo file: dBase (.dbt, 512-byte blocks) or FoxPro (.fpt, 64).
QByteArray emptyMemo(bool foxPro)
{
    // FoxPro values are big-endian: next free block 8 at 0 and block size 64 at 6, so 8 × 64 =
    // 512, the header's own size. dBase puts next block 1 at 0 and block size 512 at 20, the
    // header filling block 0.
    QByteArray m(512, '\0');
    if (foxPro) {
        qToBigEndian<quint32>(8, m.data());
        qToBigEndian<quint16>(64, m.data() + 6);
    } else {
        qToLittleEndian<quint32>(1, m.data());
        qToLittleEndian<quint16>(512, m.data() + 20);
    }
    return m;
}

}
