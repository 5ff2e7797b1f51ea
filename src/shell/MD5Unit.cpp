/*
 * Computes MD5 digests through a three-call sequence. MD5Init sets the chaining state. MD5Update
 * feeds bytes through a 64-byte buffer and runs MD5Transform on each full block. MD5Final appends
 * the padding and the bit length and writes the digest. The context carries the state, the running
 * bit count (from which the buffer fill level is derived) and the partial block between calls; the
 * string helpers turn text into bytes, hash them in one go and render hexadecimal.
 */
#include "shell/MD5Unit.h"

#include <cstring>

namespace {
constexpr std::uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int S[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                       14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                       4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

inline std::uint32_t rotl(std::uint32_t x, int c)
{
    // S holds amounts from 4 to 23, so neither shift reaches 32.
    return (x << c) | (x >> (32 - c));
}
}

void MD5Init(TMD5Context &context)
{
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.bitCount = 0;
    std::memset(context.buffer, 0, sizeof context.buffer);
}

void MD5Transform(std::uint32_t state[4], const quint8 block[64])
{
    std::uint32_t m[16];
    // Message words are little-endian: block[0] is the lowest byte of m[0].
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8
            | std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Each of the four 16-step stages uses its own mixing function and its own order g of message
    // words.
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // Rotates the registers: the old d becomes a, and only b takes the newly mixed value.
        const std::uint32_t tmp = d;
        d = c;
        c = b;
        b = b + rotl(a + f + K[i] + m[g], S[i]);
        a = tmp;
    }
    // Adding the block's result to the incoming state chains successive blocks together.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Update(TMD5Context &context, const void *data, std::size_t length)
{
    const quint8 *p = static_cast<const quint8 *>(data);
    // The fill level is derived before bitCount grows, so it counts only bytes already buffered.
    std::size_t used = std::size_t((context.bitCount / 8) % 64);
    context.bitCount += std::uint64_t(length) * 8;
    while (length > 0) {
        const std::size_t take = std::min<std::size_t>(64 - used, length);
        std::memcpy(context.buffer + used, p, take);
        used += take;
        p += take;
        length -= take;
        // A full buffer is hashed at once and then refilled from its start.
        if (used == 64) {
            MD5Transform(context.state, context.buffer);
            used = 0;
        }
    }
}

void MD5Final(TMD5Context &context, TMD5Digest &digest)
{
    // The length is captured first, because feeding the padding through MD5Update increases
    // bitCount.
    const std::uint64_t bits = context.bitCount;
    // Only pad[0] is 0x80 and the rest are zero. The longest padding is 64 bytes (at used 56),
    // which fits in 72.
    quint8 pad[72] = {0x80};
    const std::size_t used = std::size_t((bits / 8) % 64);
    // Pads until 56 bytes of a block are filled, leaving room for the 8-byte length. For example,
    // used 60 needs 60 bytes, reaching 120 = 64 + 56.
    const std::size_t padLen = used < 56 ? 56 - used : 120 - used;
    MD5Update(context, pad, padLen);
    quint8 len[8];
    for (int i = 0; i < 8; ++i)
        len[i] = quint8(bits >> (8 * i));
    MD5Update(context, len, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = quint8(context.state[i] >> (8 * j));
    // Wipes the context, so MD5Init must run again before it is reused.
    std::memset(&context, 0, sizeof context);
}

TMD5Digest MD5Bytes(const QByteArray &data)
{
    TMD5Context ctx;
    MD5Init(ctx);
    MD5Update(ctx, data.constData(), std::size_t(data.size()));
    TMD5Digest digest;
    MD5Final(ctx, digest);
    return digest;
}

TMD5Digest MD5StringDigest(const QString &text)
{
    QByteArray utf16;
    utf16.reserve(text.size() * 2);
    for (QChar c : text) {
        // Appends each character as its low byte, then its high byte.
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    // Only as many bytes as the text has characters: the stored key depends on it.
    return MD5Bytes(utf16.left(text.size()));
}

QString MD5DigestToHex(const TMD5Digest &digest)
{
    // This table is lower-case; MD5String upper-cases the result afterwards.
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(32);
    for (quint8 b : digest) {
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 15]);
    }
    return out;
}

QString MD5String(const QString &text)
{
    return MD5DigestToHex(MD5StringDigest(text)).toUpper();
}
