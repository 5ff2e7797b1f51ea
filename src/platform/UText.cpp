#include "platform/UText.h"

#include "platform/Exceptions.h"

#include <QStringDecoder>
#include <QVarLengthArray>

// In slices through one small buffer: decoding a whole file at once would
// hold it a second time, twice its size, only to be thrown away. Slices end
// before a character's first byte, so a valid text never splits inside a
// character, and an invalid one fails in the slice that holds the fault.
bool IsValidUtf8Text(QByteArrayView bytes)
{
    constexpr qsizetype kSlice = 64 * 1024;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QVarLengthArray<QChar> buffer(decoder.requiredSpace(qMin(kSlice, bytes.size())));
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = qMin(at + kSlice, bytes.size());
        // Back over up to three continuation bytes (10xxxxxx) to a character's start.
        for (int back = 0; end < bytes.size() && back < 3 && (uchar(bytes[end]) & 0xC0) == 0x80; ++back)
            --end;
        (void)decoder.appendToBuffer(buffer.data(), bytes.sliced(at, end - at));
        if (decoder.hasError())
            return false;
        at = end;
    }
    return true;
}

bool IsValidUtf16(QByteArrayView body, bool littleEndian)
{
    if (body.size() % 2 != 0)
        return false;
    bool wantLow = false;
    for (qsizetype i = 0; i < body.size(); i += 2) {
        const uchar a = uchar(body[i]), b = uchar(body[i + 1]);
        const char16_t unit = littleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (wantLow != low)
            return false;
        wantLow = high;
    }
    return !wantLow;
}

namespace {
bool IsUtf16LE(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xFE");
}
}

TColumnText ColumnTextOf(QByteArrayView bytes, const QString &subject, const QString &tail)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        if (!IsValidUtf16(bytes.sliced(2), IsUtf16LE(bytes)))
            throw EDatabaseError(QStringLiteral("The %1 begins with a UTF-16 byte-order mark but is not valid UTF-16 "
                                                "text (odd byte count or broken surrogate pair); it is not valid "
                                                "UTF-8 or UTF-16 text%2")
                                     .arg(subject, tail));
        return TColumnText::Utf16;
    }
    return IsValidUtf8Text(bytes) ? TColumnText::Utf8 : TColumnText::None;
}

QString DecodeColumnText(QByteArrayView bytes, TColumnText kind)
{
    QString text;
    if (kind == TColumnText::Utf16) {
        // The mark is sliced off: a U+FEFF or U+FFFE after it is a letter.
        QStringDecoder decoder(IsUtf16LE(bytes) ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        text = decoder.decode(bytes.sliced(2));
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        text = decoder.decode(bytes);
    }
    return text.isNull() ? QStringLiteral("") : text;
}
