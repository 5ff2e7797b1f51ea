#pragma once
// Whether bytes are text, and how a file's bytes are kept in a text column.
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>

#include <optional>

// True when the bytes are valid UTF-8 throughout, whatever the locale.
bool IsValidUtf8Text(QByteArrayView bytes);
// The bytes after a UTF-16 byte-order mark: an even count with every
// surrogate paired (Qt's stateless decoder lets both faults pass).
bool IsValidUtf16(QByteArrayView body, bool littleEndian);

// A byte-order mark at the start of a file: the encoding it names and its length.
struct TByteOrderMark {
    QStringConverter::Encoding encoding;
    qsizetype size;
};
std::optional<TByteOrderMark> ByteOrderMarkOf(QByteArrayView bytes);
// The text after the mark (a U+FEFF after it is a letter); valid tells whether
// those bytes are text in that encoding: the decoder lets a cut-off last
// character or a lone surrogate pass, so encoding the text again must give
// them back.
QString DecodeAfterMark(QByteArrayView bytes, const TByteOrderMark &mark, bool *valid);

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

// A script's bytes as text without losing any: UTF-8 where they are UTF-8,
// and each byte that is not stands for itself as U+DC80..U+DCFF (a lone low
// surrogate, which UTF-8 text never holds), so ScriptBytesOf gives back the
// bytes exactly. A database's shell sends a script's bytes as they are.
QString ScriptTextOf(QByteArrayView bytes);
QByteArray ScriptBytesOf(QStringView text);
// Where text holds the first byte that is not UTF-8, or -1.
qsizetype FirstRawScriptByte(QStringView text);
// The length of bytes' head that holds only whole UTF-8 characters: what is
// cut off is at most the first bytes of one character (read the rest first).
qsizetype WholeUtf8Prefix(QByteArrayView bytes);
