/*
 * Converts between Windows-1252 bytes and text through one 32-entry table for bytes 0x80..0x9F;
 * every other byte equals its code point. Decoding never fails, while encoding stops at the first
 * character that has no byte.
 */
#include "platform/UCp1252.h"

#include <QStringDecoder>

namespace {

// 0x80..0x9F; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined and stay C1 controls.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool encodeChar(char16_t c, char &byte)
{
    // ASCII and 0xA0..0xFF map to the byte of the same value.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = char(c);
        return true;
    }
    // Linear search of the table; the index found is the byte's offset from 0x80.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c) {
            byte = char(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

QString DecodeCp1252(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Only 0x80..0x9F go through the table, at index b - 0x80 (byte 0x85 reads entry 5).
        out.append(b >= 0x80 && b < 0xA0 ? QChar(kHigh[b - 0x80]) : QChar(b));
    }
    return out;
}

bool TryEncodeCp1252(QStringView text, QByteArray &out)
{
    // Cleared first so a reused buffer keeps nothing old; after a failure it holds the bytes
    // before the bad character.
    out.clear();
    out.reserve(text.size());
    for (QChar c : text) {
        char byte;
        if (!encodeChar(c.unicode(), byte))
            return false;
        out.append(byte);
    }
    return true;
}
