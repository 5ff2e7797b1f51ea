#pragma once
// Whether bytes are text, and how a file's bytes are kept in a text column.
#include <QByteArrayView>
#include <QString>

// True when the bytes are valid UTF-8 throughout, whatever the locale.
bool IsValidUtf8Text(QByteArrayView bytes);
// The bytes after a UTF-16 byte-order mark: an even count with every
// surrogate paired (Qt's stateless decoder lets both faults pass).
bool IsValidUtf16(QByteArrayView body, bool littleEndian);

enum class TColumnText {
    Utf8,  // valid UTF-8; a UTF-8 mark stays part of the text
    Utf16, // begins with a UTF-16 byte-order mark and is UTF-16 after it
    None,  // no text: kept as bytes where the column takes them
};
// How bytes go into a text column: UTF-16 when they carry its byte-order
// mark, else UTF-8 when valid. Bytes that claim UTF-16 and are not would be
// stored changed: EDatabaseError "The <subject> begins with a UTF-16
// byte-order mark but is not valid UTF-16 text ...<tail>".
TColumnText ColumnTextOf(QByteArrayView bytes, const QString &subject, const QString &tail = QString());
// The text of bytes ColumnTextOf took as Utf8 or Utf16; never null.
QString DecodeColumnText(QByteArrayView bytes, TColumnText kind);
