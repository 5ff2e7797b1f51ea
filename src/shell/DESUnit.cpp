/*
 * Implements DES on single 8-byte blocks and wraps it as text encryption in ECB mode.
 * DesMakeSubkeys turns an 8-byte key into 16 round subkeys of 48 bits, and DesCryptBlock runs the
 * 16 Feistel rounds with them, in order to encipher or reversed to decipher. The text functions
 * take each character's low byte and pad with zero characters to whole blocks. Each block is
 * enciphered independently under the same subkeys. Deciphering strips trailing zero characters,
 * which is why a plaintext ending in one is refused. The hex pair wraps this as a storable form of
 * two upper-case digits per byte.
 */
#include "shell/DESUnit.h"
#include "platform/Exceptions.h"

namespace {
// Tables of FIPS 46-3; bit 1 is the most significant bit of the input.
constexpr quint8 IP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
                           14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
                           27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
constexpr quint8 FP[64] = {40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
                           62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
                           51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};
constexpr quint8 E[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                          12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                          22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr quint8 P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                          2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr quint8 PC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                            35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                            46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr quint8 PC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                            26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                            51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr quint8 SHIFTS[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr quint8 SBOX[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8, 14, 6,  11, 3,  4, 9, 7, 2,  13, 12, 0, 5, 10, 3,  13, 4,  7, 15, 2,  8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0,  14, 7, 11, 10, 4,  13, 1, 5, 8, 12, 6,  9,  3, 2, 15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0, 8, 13, 3,  12, 9, 7, 5, 10, 6, 1, 13, 0,  11, 7, 4, 9, 1,  10, 14, 3, 5, 12, 2,  15, 8, 6,
     1, 4,  11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5,  9, 2, 6,  11, 13, 8, 1, 4, 10, 7,  9,  5, 0, 15, 14, 2,  3, 12},
    {13, 2, 8, 4, 6,  15, 11, 1, 10, 9,  3,  14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7,  4,  12, 5, 6, 11, 0, 14, 9, 2, 7,
     11, 4, 1, 9, 12, 14, 2,  0, 6,  10, 13, 15, 3, 5, 8,  2, 1, 14, 7,  4, 10, 8, 13, 15, 12, 9, 0, 3,  5, 6,  11}};

// Picks bits of an inBits-wide value by 1-based positions counted from its most significant bit.
std::uint64_t permute(std::uint64_t in, int inBits, const quint8 *table, int outBits)
{
    std::uint64_t out = 0;
    for (int i = 0; i < outBits; ++i)
        out = (out << 1) | ((in >> (inBits - table[i])) & 1u);
    return out;
}

// The round function expands the 32-bit half to 48 bits and mixes it with the subkey. It then
// reduces the result back to 32 bits through eight 6-to-4-bit box lookups and permutes it by P.
std::uint32_t feistel(std::uint32_t r, std::uint64_t subkey)
{
    const std::uint64_t x = permute(r, 32, E, 48) ^ subkey;
    std::uint32_t s = 0;
    for (int box = 0; box < 8; ++box) {
        // Box 0 takes the top six bits of the 48-bit value (shift 42), and box 7 takes the lowest
        // six (shift 0).
        const int six = int((x >> (42 - 6 * box)) & 0x3F);
        // The row comes from the outer two bits and the column from the middle four. For example,
        // six = 0b100101 (37) gives row 3 and column (37 >> 1) & 15 = 2.
        const int row = ((six & 0x20) >> 4) | (six & 1);
        const int col = (six >> 1) & 0xF;
        // Each box yields four bits appended below the earlier ones, so after eight boxes s holds
        // all 32 bits.
        s = (s << 4) | SBOX[box][row * 16 + col];
    }
    return std::uint32_t(permute(s, 32, P, 32));
}

// Reads big-endian: b[0] becomes the top byte, matching permute's counting from the most
// significant bit.
std::uint64_t load64(const quint8 b[8])
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | b[i];
    return v;
}

// Uses the low byte of each of the first eight characters. A shorter key text is filled with zero
// bytes, and characters past the eighth are ignored.
void keyBytes(const QString &keyText, quint8 key[8])
{
    for (int i = 0; i < 8; ++i)
        key[i] = i < keyText.size() ? quint8(keyText.at(i).unicode() & 0xFF) : 0;
}
}

TDesSubkeys DesMakeSubkeys(const quint8 key[8])
{
    // PC1 selects 56 of the 64 key bits; the top 28 form C and the low 28 form D.
    const std::uint64_t cd = permute(load64(key), 64, PC1, 56);
    std::uint32_t c = std::uint32_t(cd >> 28) & 0x0FFFFFFF;
    std::uint32_t d = std::uint32_t(cd) & 0x0FFFFFFF;
    TDesSubkeys subkeys{};
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < SHIFTS[round]; ++s) {
            // This is a left rotation within 28 bits: bit 27 re-enters at bit 0, and the mask
            // drops what was shifted above bit 27.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        // Each subkey is taken after its round's rotations, so round 0's subkey already reflects
        // one shift.
        subkeys[round] = permute((std::uint64_t(c) << 28) | d, 56, PC2, 48);
    }
    return subkeys;
}

void DesCryptBlock(const TDesSubkeys &subkeys, int mode, const quint8 in[8], quint8 out[8])
{
    const std::uint64_t ip = permute(load64(in), 64, IP, 64);
    std::uint32_t l = std::uint32_t(ip >> 32), r = std::uint32_t(ip);
    for (int round = 0; round < 16; ++round) {
        // Mode 0 uses the subkeys in order, and any other mode value uses them reversed, which
        // inverts the cipher.
        const std::uint64_t k = subkeys[mode == 0 ? round : 15 - round];
        const std::uint32_t next = l ^ feistel(r, k);
        l = r;
        r = next;
    }
    // R is placed above L before the final permutation, undoing the swap made by the last round.
    const std::uint64_t result = permute((std::uint64_t(r) << 32) | l, 64, FP, 64);
    for (int i = 0; i < 8; ++i)
        out[i] = quint8(result >> (56 - 8 * i));
}

QString DesEncryptText(const QString &text, const QString &keyText)
{
    // A trailing zero character would be stripped together with the padding on deciphering, so it
    // is refused here.
    if (!text.isEmpty() && text.back().unicode() == 0)
        throw Exception(QStringLiteral("Error: the last char is NULL char."));
    quint8 key[8];
    keyBytes(keyText, key);
    const TDesSubkeys subkeys = DesMakeSubkeys(key);
    QString padded = text;
    // Example: a 10-character text gets six zero characters and becomes two blocks. An empty text
    // stays empty and gives empty output.
    while (padded.size() % 8 != 0)
        padded.append(QChar(0));
    QString out;
    out.reserve(padded.size());
    for (qsizetype b = 0; b < padded.size(); b += 8) {
        quint8 in[8], enc[8];
        for (int i = 0; i < 8; ++i)
            in[i] = quint8(padded.at(b + i).unicode() & 0xFF);
        DesCryptBlock(subkeys, 0, in, enc);
        for (quint8 c : enc)
            out.append(QChar(c));
    }
    return out;
}

QString DesDecryptText(const QString &text, const QString &keyText)
{
    quint8 key[8];
    keyBytes(keyText, key);
    const TDesSubkeys subkeys = DesMakeSubkeys(key);
    QString out;
    // Integer division drops a final partial block.
    const qsizetype blocks = text.size() / 8;
    out.reserve(blocks * 8);
    for (qsizetype b = 0; b < blocks; ++b) {
        quint8 in[8], dec[8];
        for (int i = 0; i < 8; ++i)
            in[i] = quint8(text.at(b * 8 + i).unicode() & 0xFF);
        DesCryptBlock(subkeys, 1, in, dec);
        for (quint8 c : dec)
            out.append(QChar(c));
    }
    // Removes the zero padding, and also any zero characters that ended the original plaintext.
    while (!out.isEmpty() && out.back().unicode() == 0)
        out.chop(1);
    return out;
}

QString DesEncryptToHex(const QString &text, const QString &keyText)
{
    const QString enc = DesEncryptText(text, keyText);
    QString hex;
    hex.reserve(enc.size() * 2);
    for (QChar c : enc)
        hex += QString::asprintf("%02X", c.unicode());
    return hex;
}

// Accumulates base 16 left to right; for example, "4F" gives 4*16 + 15 = 79. An empty text gives
// 0.
int HexCharValue(const QString &hexText)
{
    int value = 0;
    for (QChar c : hexText) {
        int digit;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            digit = c.unicode() - 'a' + 10;
        else
            throw Exception(QStringLiteral("Error: not a Hex String"));
        value = value * 16 + digit;
    }
    return value;
}

QString DesDecryptFromHex(const QString &hexText, const QString &keyText)
{
    QString bytes;
    // For an odd-length text, the division leaves the last digit unread.
    const qsizetype pairs = hexText.size() / 2;
    bytes.reserve(pairs);
    for (qsizetype i = 0; i < pairs; ++i)
        bytes.append(QChar(HexCharValue(hexText.mid(i * 2, 2))));
    return DesDecryptText(bytes, keyText);
}
