#pragma once
// What the bytes of a field mean: the field types, reading a value from its
// bytes and writing one into them. Shared by the files of DbfTable.
#include "platform/dbf/DbfTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

namespace dbf::detail {

bool isVfpVersion(quint8 v);
bool isFoxProVersion(quint8 v);
bool isMemoType(char type, quint8 version);
bool isBinaryMemoType(char type);
bool looksBinary(const QByteArray &bytes);
bool holdsControl(const QString &text);
QString valueText(const QVariant &v);
// The shortest plain numeral (no exponent) that reads back as d.
QByteArray shortestNumeral(double d);
bool isTextValue(const QVariant &v);
bool parseDate(const QString &text, QDate *date, QTime *time);

QVariant numberValue(const QByteArray &raw);
QVariant currencyValue(qint64 units);
QVariant dateValue(const QByteArray &raw);
QVariant logicalValue(char c);
bool binaryFieldValue(const char *p, const FieldDef &f, bool visualFoxPro, QVariant *value);

// Writes one value into its field of a record; a value the field cannot hold
// raises an error naming the column and the file.
struct FieldWriter {
    const FieldDef &f;
    char *p;
    const QVariant &v;
    bool null;
    const QString &path;

    QString fileName() const;
    [[noreturn]] void fail(const QString &message) const;
    [[noreturn]] void notA(const QString &what) const;
    void blank() const;
    void put(const QByteArray &bytes) const;
    void putNumber(double d, qlonglong n, bool isInt) const;
    static bool fixedDecimals(const QByteArray &numeral, int decimals, QByteArray *out);
    void putText(const QByteArray &text) const;
    void characters(const QByteArray &bytes) const;
    void number() const;
    void date() const;
    void logical() const;
    void integer() const;
    void binaryNumber(bool isDouble) const;
    void dateTime() const;
};

}
