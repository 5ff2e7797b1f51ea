/*
 * Checks DetectContentFormat and IsImageFormat against short byte headers. A data table pairs each
 * prefix with the format it should give and whether that format counts as an image, and one test
 * runs both functions on every row. A second test passes a QIODevice instead and expects the
 * format to be found from the start of the device, with the device position left at zero. The rows
 * also include near-misses that must give Unknown: a RIFF header of another kind, text that starts
 * like a bitmap, truncated signatures and a leading blank.
 */
#include "gui/UContentFormat.h"

#include <QBuffer>
#include <QtTest>

class ContentFormatTest : public QObject {
    Q_OBJECT
private slots:
    void detectsFromTheHeader_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("image");
        // The format goes into an int column, so detectsFromTheHeader casts the detected value to
        // int before comparing.
        const auto row = [](const char *name, QByteArray head, TContentFormat f, bool image) {
            QTest::newRow(name) << head << int(f) << image;
        };
        // Headers that hold zero bytes pass an explicit length, because a plain C string would end
        // at the first zero.
        row("png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), TContentFormat::Png, true);
        row("jpeg", QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10), TContentFormat::Jpeg, true);
        row("gif87", "GIF87a\x01\0", TContentFormat::Gif, true);
        row("gif89", "GIF89a", TContentFormat::Gif, true);
        row("bmp", QByteArray("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), TContentFormat::Bmp, true);
        // Two matching letters alone must not make a bitmap, so more of the header than its first
        // bytes has to agree.
        row("text starting BM", "BMW cars are fast", TContentFormat::Unknown, false);
        row("tiff le", QByteArray("II*\0\x08\0\0\0", 8), TContentFormat::Tiff, true);
        row("tiff be", QByteArray("MM\0*\0\0\0\x08", 8), TContentFormat::Tiff, true);
        row("webp", QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16), TContentFormat::WebP, true);
        row("riff wave", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), TContentFormat::Unknown, false);
        row("jp2", QByteArray("\0\0\0\x0cjP  \r\n\x87\n\0\0\0\x14", 16), TContentFormat::Jp2, true);
        row("j2k", QByteArray("\xff\x4f\xff\x51\0\x29", 6), TContentFormat::J2k, true);
        row("pdf", "%PDF-1.7\n", TContentFormat::Pdf, false);
        row("rtf", "{\\rtf1\\ansi", TContentFormat::Rtf, false);
        row("rtf with a blank first", " {\\rtf1", TContentFormat::Unknown, false);
        // Empty and cut-short inputs are expected to give Unknown and not to count as an image.
        row("empty", QByteArray(), TContentFormat::Unknown, false);
        row("truncated png", "\x89PN", TContentFormat::Unknown, false);
        row("truncated jp2", QByteArray("\0\0\0\x0cjP", 6), TContentFormat::Unknown, false);
        row("xml", "<?xml version=\"1.0\"?>", TContentFormat::Unknown, false);
        row("icon", QByteArray("\0\0\1\0\1\0\x20\x20\0\0\1\0\x20\0\0\0", 16), TContentFormat::Ico, true);
        // These two rows share their first four bytes with the icon row yet expect Unknown, so
        // icon detection must check further into the header.
        row("zeros then one", QByteArray("\0\0\1\0\0\0\0\0\0\0", 10), TContentFormat::Unknown, false);
        row("icon entry not reserved", QByteArray("\0\0\1\0\1\0\x20\x20\0\x07", 10), TContentFormat::Unknown, false);
    }

    void detectsFromTheHeader()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, format);
        QFETCH(bool, image);
        // DetectContentFormat is called twice: once for the format, and once to feed
        // IsImageFormat.
        QCOMPARE(int(DetectContentFormat(head)), format);
        QCOMPARE(IsImageFormat(DetectContentFormat(head)), image);
    }

    void peeksOnlyTheFirstBytesOfADevice()
    {
        QByteArray big("%PDF-1.4\n");
        // A megabyte of filler follows the PDF header, while only the first bytes are needed to
        // name the format.
        big.append(QByteArray(1 << 20, 'x'));
        QBuffer buffer(&big);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        buffer.seek(0);
        QCOMPARE(DetectContentFormat(&buffer), TContentFormat::Pdf);
        // Detection must leave the position at zero, so a reader used afterwards still starts at
        // the first byte.
        QCOMPARE(buffer.pos(), 0);
        // A null device is expected to give Unknown.
        QCOMPARE(DetectContentFormat(static_cast<QIODevice *>(nullptr)), TContentFormat::Unknown);
        // A bitmap is told by its header size at byte 14: a device gives enough bytes for it.
        QByteArray bmp("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18);
        // The 64 extra zero bytes make the device hold well over the header, so the check at byte
        // 14 has data to read.
        bmp.append(QByteArray(64, '\0'));
        QBuffer bitmap(&bmp);
        QVERIFY(bitmap.open(QIODevice::ReadOnly));
        QCOMPARE(DetectContentFormat(&bitmap), TContentFormat::Bmp);
    }
};

QTEST_MAIN(ContentFormatTest)
#include "contentformat_test.moc"
