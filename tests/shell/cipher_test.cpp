/*
 * Checks the MD5, DES and password-cipher routines against published vectors, Qt's MD5 and the
 * openssl tool. MD5 is tested over split updates and on how MD5String hashes a QString. DES is
 * tested one block at a time in both directions. The password cipher is checked against openssl
 * DES-ECB with zero padding under a key taken from the MD5 key text. Further tests cover framing
 * limits, error messages and the refusal of characters above U+00FF.
 */
#include "platform/Exceptions.h"
#include "shell/DESUnit.h"
#include "shell/MD5Unit.h"
#include "shell/UCryptUtil.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

QString md5Hex(const QByteArray &data)
{
    return MD5DigestToHex(MD5Bytes(data));
}

// Both hex strings must decode to exactly 8 bytes, because the key and the block are read through
// raw pointers. Mode 0 encrypts and mode 1 decrypts, and the block comes back as upper-case hex.
QString desHex(const char *keyHex, const char *blockHex, int mode)
{
    const QByteArray key = hexBytes(keyHex), in = hexBytes(blockHex);
    quint8 out[8];
    DesCryptBlock(DesMakeSubkeys(reinterpret_cast<const quint8 *>(key.constData())), mode,
                  reinterpret_cast<const quint8 *>(in.constData()), out);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), 8).toHex().toUpper());
}

// Feeds input to openssl on stdin and returns its stdout. A non-zero exit fails the test, with
// openssl's stderr shown.
QByteArray runOpenssl(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    p.write(input);
    // Closing the write channel gives openssl end of input; without it openssl would wait and
    // waitForFinished(-1) would never return.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}
}

TEST(MD5, Rfc1321TestSuite)
{
    struct Case {
        QByteArray in;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(md5Hex(c.in), QString::fromLatin1(c.digest)) << c.in.toStdString();

    // Any split of the input into updates gives the same digest, across block edges too.
    QByteArray data;
    // The byte values wrap around through char, giving 1000 varied bytes that span several 64-byte
    // MD5 blocks.
    for (int i = 0; i < 1000; ++i)
        data.append(char(i * 7));
    const QString whole = md5Hex(data);
    EXPECT_EQ(whole, QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
    // The steps straddle the 64-byte block size and the 56-byte padding limit, where split updates
    // most easily go wrong.
    for (int step : {1, 55, 56, 63, 64, 65, 333}) {
        TMD5Context ctx;
        MD5Init(ctx);
        // The last update is shorter when the step does not divide 1000; for step 333 the sizes
        // are 333, 333, 333 and 1.
        for (qsizetype at = 0; at < data.size(); at += step)
            MD5Update(ctx, data.constData() + at, std::size_t(qMin<qsizetype>(step, data.size() - at)));
        TMD5Digest d;
        MD5Final(ctx, d);
        EXPECT_EQ(MD5DigestToHex(d), whole) << step;
    }
}

TEST(MD5, StringDigestHashesOnlyAsManyBytesAsCharacters)
{
    // "abc" hashes the first three bytes of its UTF-16 form: a, 0, b.
    EXPECT_EQ(MD5String(QStringLiteral("abc")),
              QString::fromLatin1(
                  QCryptographicHash::hash(QByteArray("a\0b", 3), QCryptographicHash::Md5).toHex().toUpper()));
    // MD5String of "80716" takes its first five UTF-16 bytes ('8', 0, '0', 0, '7'), and that
    // digest is what PasswordKeyText returns.
    EXPECT_EQ(MD5String(QStringLiteral("80716")), QStringLiteral("18E930DE5C716DC364427B341AF87FCB"));
    EXPECT_EQ(PasswordKeyText(), QStringLiteral("18E930DE5C716DC364427B341AF87FCB"));
    // An empty string hashes zero bytes, giving the upper-case digest of empty input.
    EXPECT_EQ(MD5String(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST(DES, PublishedVectors)
{
    struct Case {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        // Known-answer tests of the validation suite (variable plaintext, variable key).
        {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
        // Parity bits are ignored: the same key with every low bit flipped.
        {"123557789ABDDEF0", "0123456789ABCDEF", "85E813540F0AB405"},
    };
    for (const Case &c : cases) {
        // Each vector is checked both ways: mode 0 turns the plain block into the cipher block,
        // and mode 1 turns it back.
        EXPECT_EQ(desHex(c.key, c.plain, 0), QString::fromLatin1(c.cipher)) << c.key << " " << c.plain;
        EXPECT_EQ(desHex(c.key, c.cipher, 1), QString::fromLatin1(c.plain)) << c.key << " " << c.cipher;
    }
}

TEST(PasswordCipher, StoredFormMatchesAnIndependentComputation)
{
    // Key: the first 8 characters of MD5 over "8",0,"0",0,"7", taken as bytes.
    const QByteArray digest = runOpenssl({QStringLiteral("md5"), QStringLiteral("-r")},
                                         QByteArray("8\0"
                                                    "0\0"
                                                    "7",
                                                    5));
    // "md5 -r" prints the hex digest before the file name, so the first 32 characters are the
    // digest alone.
    const QByteArray keyText = digest.left(32).toUpper();
    ASSERT_EQ(keyText, QByteArray("18E930DE5C716DC364427B341AF87FCB"));
    // The key is the first 8 characters of the upper-case digest text, used as ASCII bytes and
    // given to openssl as hex.
    const QString keyHex = QString::fromLatin1(keyText.left(8).toHex());

    const QString passwords[] = {QStringLiteral("secret"),
                                 QStringLiteral("12345678"),
                                 QStringLiteral("123456789"),
                                 QStringLiteral("p\u00e4ss w\u00f6rd!"),
                                 QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                                 QStringLiteral("quorvane"),
                                 QString(40, QLatin1Char('x'))};
    for (const QString &pw : passwords) {
        // Each character becomes one byte, and the data is zero-padded to whole 8-byte blocks:
        // "secret" becomes 8 bytes, "123456789" becomes 16.
        QByteArray plain = pw.toLatin1();
        while (plain.size() % 8)
            plain.append('\0');
        const QByteArray expected =
            runOpenssl({QStringLiteral("enc"), QStringLiteral("-des-ecb"), QStringLiteral("-K"), keyHex,
                        QStringLiteral("-nopad"), QStringLiteral("-provider"), QStringLiteral("legacy"),
                        QStringLiteral("-provider"), QStringLiteral("default")},
                       plain)
                .toHex()
                .toUpper();
        const QString stored = EncryptPassword(pw);
        EXPECT_EQ(stored, QString::fromLatin1(expected)) << pw.toStdString();
        // Decryption removes the zero padding, yet the embedded NUL in "a\0b" still comes back.
        EXPECT_EQ(DecryptPassword(stored), pw);
        // Lower-case hex decrypts the same as the stored upper-case form.
        EXPECT_EQ(DecryptPassword(stored.toLower()), pw);
    }
}

TEST(PasswordCipher, FramingEdges)
{
    EXPECT_EQ(EncryptPassword(QString()), QString());
    EXPECT_EQ(DecryptPassword(QString()), QString());
    // Eight characters fill exactly one block (16 hex digits); a ninth needs a second block (32
    // digits).
    EXPECT_EQ(EncryptPassword(QStringLiteral("12345678")).size(), 16);
    EXPECT_EQ(EncryptPassword(QStringLiteral("123456789")).size(), 32);
    const QRegularExpression hexOnly(QStringLiteral("^[0-9A-F]*$"));
    // Strings of 0xFF characters followed by digits, at lengths across block edges, must still
    // encrypt to upper-case hex only.
    for (int n = 1; n < 20; ++n) {
        const QString stored = EncryptPassword(QString(n, QChar(0xFF)) + QString::number(n));
        EXPECT_TRUE(hexOnly.match(stored).hasMatch()) << stored.toStdString();
    }

    // A trailing odd digit is ignored; a short last block is ignored.
    const QString two = EncryptPassword(QStringLiteral("abcdefgh12345678"));
    // 17 digits: the trailing odd digit is dropped, leaving one whole block.
    EXPECT_EQ(DecryptPassword(two.left(16) + QLatin1Char('F')), QStringLiteral("abcdefgh"));
    // 24 digits hold one and a half blocks; the half block is ignored, so only the first 8
    // characters come back.
    EXPECT_EQ(DecryptPassword(two.left(24)), QStringLiteral("abcdefgh"));

    try {
        // Padding uses zero bytes, so a trailing NUL could not be told apart from padding; such a
        // password is refused.
        EncryptPassword(QStringLiteral("abc") + QChar(0));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error: the last char is NULL char."));
    }
    try {
        // 'G' is not a hex digit, so decryption stops with this message instead of returning text.
        DecryptPassword(QStringLiteral("00GG112233445566"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error: not a Hex String"));
    }
    // An empty string gives 0, and the digits are read case-insensitively ("fF" is 255).
    EXPECT_EQ(HexCharValue(QString()), 0);
    EXPECT_EQ(HexCharValue(QStringLiteral("fF")), 255);
}

TEST(PasswordCipher, WideCharactersAreRefusedWhenStored)
{
    // The raw cipher keeps only the low byte (U+4E2D becomes U+002D) ...
    const QString key = PasswordKeyText();
    // Encrypting keeps only the low byte of each character, so U+4E2D comes back as '-'.
    EXPECT_EQ(DesDecryptFromHex(DesEncryptToHex(QStringLiteral("pw\u4e2d"), key), key), QStringLiteral("pw-"));
    // ... so a password that would not come back is refused with a clear message.
    try {
        EncryptPassword(QStringLiteral("pw\u4e2d"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        // The message names the U+00FF limit but contains none of the password's text.
        EXPECT_TRUE(e.message().contains(QStringLiteral("U+00FF"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("pw"))); // no password text in messages
    }
    // Latin-1 characters stay exactly as they were.
    EXPECT_EQ(DecryptPassword(EncryptPassword(QStringLiteral("\u00ff\u00e9\u00a3"))),
              QStringLiteral("\u00ff\u00e9\u00a3"));
}
