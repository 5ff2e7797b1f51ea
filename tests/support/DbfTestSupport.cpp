#include "support/DbfTestSupport.h"

#include "platform/Exceptions.h"

#include <QProcess>
#include <QStringDecoder>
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
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds[i];
        int rc;
        if (!v.isValid())
            rc = sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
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
    return rows.isEmpty() || rows[0].isEmpty() ? QVariant() : rows[0][0];
}

QByteArray python(const QString &code, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + args);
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

}
