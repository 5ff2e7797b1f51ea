#pragma once
// The MD5 message digest (RFC 1321).
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

using TMD5Digest = std::array<quint8, 16>;

struct TMD5Context {
    std::uint32_t state[4];
    std::uint64_t bitCount;
    quint8 buffer[64];
};

void MD5Init(TMD5Context &context);
void MD5Update(TMD5Context &context, const void *data, std::size_t length);
void MD5Final(TMD5Context &context, TMD5Digest &digest);
void MD5Transform(std::uint32_t state[4], const quint8 block[64]);

TMD5Digest MD5Bytes(const QByteArray &data);
// Digest of the first N bytes of the text's UTF-16 little-endian code units,
// N being the text's length in characters (so "abc" hashes "a", 0, "b").
TMD5Digest MD5StringDigest(const QString &text);
// 32 lower-case hexadecimal digits.
QString MD5DigestToHex(const TMD5Digest &digest);
// MD5DigestToHex of MD5StringDigest, upper-case.
QString MD5String(const QString &text);
