// Binary files through every database kind of the machine and back, byte for
// byte: NUL bytes, every byte value, an empty file, a few megabytes, and names
// with blanks, quotes, brackets and non-ASCII letters.
#include "blackbox/Roundtrip.h"
#include "support/TestFiles.h"

using namespace blackbox;

TEST(BinaryRoundTrip, EveryDatabaseKindGivesTheSameBytes)
{
    const LimitedMariaDbUser my;
    const QMap<QString, QByteArray> samples = {
        {"nul.bin", QByteArray("\x00\x00\x01\x00", 4)},
        {"all bytes.bin", testenv::everyByte()},
        {"empty.bin", QByteArray()},
        {"big.bin", testenv::randomBytes(3 * 1024 * 1024 + 17, 5)},
        {QString::fromUtf8("Grüße 'q' [x].bin"), QByteArray("\x00\xff\xfe", 3)},
    };
    for (const Backend &b : backends(my)) {
        const QMap<QString, QByteArray> &want = samples;
        const QMap<QString, QByteArray> got = roundTrip(b, b.binaryType, want);
        EXPECT_EQ(got.keys(), want.keys()) << b.label;
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_TRUE(got.value(it.key()) == it.value())
                << b.label << " " << it.key().toStdString() << ": " << got.value(it.key()).size() << " of "
                << it.value().size() << " bytes";
    }
}
