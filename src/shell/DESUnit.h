#pragma once
// The DES block cipher (FIPS 46-3) in electronic-codebook mode, with the
// program's text framing and hexadecimal stored form.
#include <QString>
#include <array>
#include <cstdint>

using TDesSubkeys = std::array<std::uint64_t, 16>;

TDesSubkeys DesMakeSubkeys(const quint8 key[8]);
// mode 0 enciphers, 1 deciphers one 8-byte block.
void DesCryptBlock(const TDesSubkeys &subkeys, int mode, const quint8 in[8], quint8 out[8]);

// Pads the text with zero characters to whole blocks and enciphers each
// character's low byte; one character (0..255) per output byte. Raises
// "Error: the last char is NULL char." for a text ending in a zero character.
QString DesEncryptText(const QString &text, const QString &keyText);
// Deciphers whole blocks (a shorter rest is ignored) and drops trailing zero characters.
QString DesDecryptText(const QString &text, const QString &keyText);
// DesEncryptText as upper-case hexadecimal, two digits per byte.
QString DesEncryptToHex(const QString &text, const QString &keyText);
// Pairs of hexadecimal digits (either case; a last single digit is ignored), then DesDecryptText.
QString DesDecryptFromHex(const QString &hexText, const QString &keyText);
// The value of a text of hexadecimal digits; raises "Error: not a Hex String".
int HexCharValue(const QString &hexText);
