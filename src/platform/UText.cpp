#include "platform/UText.h"

#include "platform/Exceptions.h"

#include <QStringDecoder>
#include <QStringEncoder>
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

std::optional<TByteOrderMark> ByteOrderMarkOf(QByteArrayView bytes)
{
    const std::optional<QStringConverter::Encoding> enc = QStringConverter::encodingForData(bytes);
    if (!enc)
        return std::nullopt;
    const qsizetype size = *enc == QStringConverter::Utf8                          ? 3
        : (*enc == QStringConverter::Utf32LE || *enc == QStringConverter::Utf32BE) ? 4
                                                                                   : 2;
    return TByteOrderMark{*enc, size};
}

QString DecodeAfterMark(QByteArrayView bytes, const TByteOrderMark &mark, bool *valid)
{
    const QByteArrayView body = bytes.sliced(mark.size);
    QStringDecoder dec(mark.encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = dec.decode(body);
    if (valid) {
        QStringEncoder back(mark.encoding, QStringEncoder::Flag::Stateless);
        *valid = !dec.hasError() && text.isValidUtf16() && QByteArray(back(text)) == body;
    }
    return text;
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

namespace {

// Length of the valid UTF-8 character at bytes[i] (2 to 4), or 0.
int utf8CharLength(QByteArrayView bytes, qsizetype i)
{
    const uchar lead = uchar(bytes[i]);
    int length = 0;
    uchar low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    const uchar second = uchar(bytes[i + 1]);
    if (second < low || second > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if ((uchar(bytes[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

bool isRawByteUnit(QStringView text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    return u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

} // namespace

QString ScriptTextOf(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype plain = 0; // start of the run of valid text not copied yet
    qsizetype i = 0;
    const auto flush = [&](qsizetype end) {
        // A mark is text here like any other character (fromUtf8 would drop one at a run's start).
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        if (end > plain)
            text += decoder.decode(bytes.sliced(plain, end - plain));
    };
    while (i < bytes.size()) {
        if (uchar(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (const int length = utf8CharLength(bytes, i)) {
            i += length;
            continue;
        }
        flush(i);
        text += QChar(char16_t(0xDC00 + uchar(bytes[i])));
        plain = ++i;
    }
    flush(i);
    return text;
}

QByteArray ScriptBytesOf(QStringView text)
{
    if (FirstRawScriptByte(text) < 0)
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isRawByteUnit(text, i))
            continue;
        bytes += text.sliced(plain, i - plain).toUtf8();
        bytes += char(text.at(i).unicode() - 0xDC00);
        plain = i + 1;
    }
    bytes += text.sliced(plain).toUtf8();
    return bytes;
}

qsizetype FirstRawScriptByte(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).isLowSurrogate() && isRawByteUnit(text, i))
            return i;
    return -1;
}

qsizetype WholeUtf8Prefix(QByteArrayView bytes)
{
    // Back from the end to the last lead byte; keep it only when its character is whole.
    qsizetype i = bytes.size();
    for (int back = 0; back < 4 && i > 0; ++back) {
        const uchar b = uchar(bytes[i - 1]);
        if (b < 0x80)
            return bytes.size();
        if ((b & 0xC0) != 0x80) {
            const qsizetype lead = i - 1;
            const int want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            return lead + want > bytes.size() ? lead : bytes.size();
        }
        --i;
    }
    return bytes.size();
}
