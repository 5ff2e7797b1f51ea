/*
 * Tests the JPEG 2000 image handler through QImageReader, using input made in a temporary
 * directory. Compress saves a sample picture in a plain format and converts it to a jp2 file or a
 * j2k code stream. CompressRaw does the same from raw samples with any number of components, and
 * ReadFromBytes decodes bytes from memory and can return the reader's error text. initTestCase
 * registers the handler and fails when the tool is absent, so every later test can rely on both.
 * The tests cover lossless round trips, cut and scrambled input, header-only checks with
 * TJpeg2000Handler::HeaderProblem, random byte damage and bytes of other kinds.
 */
#include "gui/UJpeg2000Handler.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Pictures are made by opj_compress (libopenjp2-tools), not by our code.
class Jpeg2000HandlerTest : public QObject {
    Q_OBJECT
    QTemporaryDir Dir;

    // The picture is 37 by 21 with a different gradient in each channel, so a shifted row or
    // swapped channel shows in the pixel comparison. The largest values are x = 36 giving 216 and
    // y = 20 giving 240, both within a byte.
    static QImage Sample()
    {
        QImage image(37, 21, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 6, y * 12, 200));
        return image;
    }

    // Saves the picture in the given input format, then runs opj_compress on it with up to a
    // minute to finish. Any failure returns an empty array, which callers check with QVERIFY. The
    // old output is removed first, so a failed run cannot return a file left by an earlier call.
    QByteArray Compress(const QString &suffix, const QImage &picture = Sample(), const char *input = "ppm")
    {
        const QString in = Dir.filePath(QStringLiteral("in.") + QLatin1String(input));
        const QString out = Dir.filePath(QStringLiteral("out.") + suffix);
        QFile::remove(out);
        if (!picture.save(in, input))
            return {};
        QProcess p;
        p.start(QStringLiteral("opj_compress"),
                QStringList{QStringLiteral("-i"), in, QStringLiteral("-o"), out, QStringLiteral("-n"),
                            QStringLiteral("3")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Reads through QImageReader on a QBuffer, so the format is found by the registered handlers.
    // The error text is taken after read(), so it describes this read.
    static QImage ReadFromBytes(const QByteArray &bytes, QString *error = nullptr)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QImage image = reader.read();
        if (error)
            *error = reader.errorString();
        return image;
    }

    // A raw picture of the given components, made into a code stream by opj_compress.
    QByteArray CompressRaw(int width, int height, int components)
    {
        const QString in = Dir.filePath(QStringLiteral("in.raw"));
        const QString out = Dir.filePath(QStringLiteral("raw.j2k"));
        QFile::remove(out);
        QFile raw(in);
        if (!raw.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        // Each byte is i * 7 cut to 8 bits, giving a pattern that varies from sample to sample.
        // For example, i = 40 gives 280, which is stored as 24.
        QByteArray samples(qsizetype(width) * height * components, '\0');
        for (qsizetype i = 0; i < samples.size(); ++i)
            samples[i] = char(i * 7);
        raw.write(samples);
        raw.close();
        QProcess p;
        // -F describes the raw input layout from width, height and component count, for example
        // "32,32,5,8,u" for the five-component row.
        p.start(QStringLiteral("opj_compress"),
                {QStringLiteral("-i"), in, QStringLiteral("-o"), out, QStringLiteral("-n"), QStringLiteral("2"),
                 QStringLiteral("-F"), QStringLiteral("%1,%2,%3,8,u").arg(width).arg(height).arg(components)});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // Calling it twice checks that a repeated registration still leaves jp2 among the
        // supported formats.
        RegisterJpeg2000Handler();
        RegisterJpeg2000Handler();
        if (QStandardPaths::findExecutable(QStringLiteral("opj_compress")).isEmpty())
            QFAIL("opj_compress (libopenjp2-tools) is not installed");
        QVERIFY(QImageReader::supportedImageFormats().contains("jp2"));
    }

    void readsLosslessFilesFromBytes_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QByteArray>("input");
        QImage alpha = Sample().convertToFormat(QImage::Format_ARGB32);
        // Only row 3 gets varying alpha, from 0 at x = 0 up to 180 at x = 36, which is enough for
        // the picture to have an alpha channel whose values must survive.
        for (int x = 0; x < alpha.width(); ++x)
            alpha.setPixel(x, 3, qRgba(x, 0, 0, x * 5));
        QTest::newRow("jp2 file") << QStringLiteral("jp2") << Sample() << QByteArray("ppm");
        QTest::newRow("j2k code stream") << QStringLiteral("j2k") << Sample() << QByteArray("ppm");
        // The input format is chosen to carry the channels: pgm for a single grey channel and png
        // for alpha.
        QTest::newRow("grey") << QStringLiteral("jp2") << Sample().convertToFormat(QImage::Format_Grayscale8)
                              << QByteArray("pgm");
        QTest::newRow("with alpha") << QStringLiteral("jp2") << alpha << QByteArray("png");
    }

    void readsLosslessFilesFromBytes()
    {
        QFETCH(QString, suffix);
        QFETCH(QImage, picture);
        QFETCH(QByteArray, input);
        const QByteArray bytes = Compress(suffix, picture, input.constData());
        QVERIFY(!bytes.isEmpty());
        const QImage image = ReadFromBytes(bytes);
        QCOMPARE(image.size(), QSize(37, 21));
        // opj_compress is lossless by default: every pixel comes back.
        const QImage::Format format = picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        QCOMPARE(image.convertToFormat(format), picture.convertToFormat(format));
        // QImage::fromData has no format hint, so it checks that detection alone finds the
        // handler.
        QVERIFY(QImage::fromData(bytes).size() == QSize(37, 21));
    }

    void damagedInputFailsCleanly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray jp2 = Compress(QStringLiteral("jp2"));
        const QByteArray j2k = Compress(QStringLiteral("j2k"));
        QVERIFY(!jp2.isEmpty() && !j2k.isEmpty());
        QTest::newRow("signature only") << jp2.left(12);
        QTest::newRow("jp2 header cut") << jp2.left(60);
        QTest::newRow("jp2 cut in half") << jp2.left(jp2.size() / 2);
        QTest::newRow("j2k main header only") << j2k.left(30);
        QTest::newRow("j2k cut in half") << j2k.left(j2k.size() / 2);
        QByteArray garbage = jp2;
        // Every seventh byte from offset 40 on is changed, while the bytes before it stay as
        // written.
        for (int i = 40; i < garbage.size(); i += 7)
            garbage[i] = char(0xA5 ^ i);
        QTest::newRow("jp2 body scrambled") << garbage;
        QByteArray huge = j2k;
        // SIZ: width and height (bytes 8..15 after the marker) set to 0xFFFFFFF0
        for (int i = 8; i < 16; ++i)
            huge[i] = (i % 4 == 3) ? char(0xF0) : char(0xFF);
        QTest::newRow("j2k with a huge size") << huge;
        // A valid signature followed by 500 filler bytes.
        QTest::newRow("signature then garbage") << (jp2.left(12) + QByteArray(500, '\x7f'));
    }

    void damagedInputFailsCleanly()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        const QImage image = ReadFromBytes(bytes, &error);
        if (!image.isNull()) // a cut code stream may still decode its first layers
            QVERIFY(image.width() == 37 && image.height() == 21);
        else
            QVERIFY(!error.isEmpty());
    }

    // The header alone says whether a picture will be read: nothing is decoded for one that would be refused.
    void theHeaderDecidesBeforeDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        const QByteArray j2k = Compress(QStringLiteral("j2k"));
        // An empty problem means HeaderProblem returns an empty string and the full read succeeds.
        QTest::newRow("three components") << j2k << "";
        QTest::newRow("jp2 file") << Compress(QStringLiteral("jp2")) << "";
        QTest::newRow("one component") << CompressRaw(32, 32, 1) << "";
        QTest::newRow("five components") << CompressRaw(32, 32, 5)
                                         << "The picture has 5 components; 1 to 4 can be shown";
        QTest::newRow("nine components") << CompressRaw(16, 16, 9)
                                         << "The picture has 9 components; 1 to 4 can be shown";
        // 600 x 600 pixels against a limit of 1 MB (262,144 pixels of four bytes).
        QTest::newRow("more pixels than allowed")
            << CompressRaw(600, 600, 3) << "The picture has 360000 pixels, more than 262144";
        QTest::newRow("no JPEG 2000") << QByteArray("GIF89a....") << "Not a JPEG 2000 picture";
        QTest::newRow("header cut") << j2k.left(30) << "The JPEG 2000 header can not be read";
    }
    void theHeaderDecidesBeforeDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        QVERIFY(!bytes.isEmpty());
        // The allocation limit is shared by the whole process, so the scope guard restores it even
        // when a check returns early. Only the pixel-limit row lowers it, to 1.
        const int limit = QImageReader::allocationLimit();
        const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
        if (QByteArray(QTest::currentDataTag()) == "more pixels than allowed")
            QImageReader::setAllocationLimit(1);
        const QString found = TJpeg2000Handler::HeaderProblem(bytes);
        if (problem.isEmpty()) {
            QCOMPARE(found, QString());
            QVERIFY(!ReadFromBytes(bytes).isNull());
        } else {
            // startsWith lets the message carry more detail after the expected text, and the found
            // text is printed if it differs.
            QVERIFY2(found.startsWith(problem), qPrintable(found));
            // The reader must refuse every picture that the header check flags.
            QVERIFY(ReadFromBytes(bytes).isNull());
        }
    }

    void randomlyDamagedFilesNeverCrash()
    {
        const QByteArray jp2 = Compress(QStringLiteral("jp2"));
        QVERIFY(!jp2.isEmpty());
        // The fixed seed makes the same damage repeat on every run.
        QRandomGenerator random(15);
        for (int round = 0; round < 60; ++round) {
            QByteArray copy = jp2;
            for (int e = 0; e < 4; ++e)
                copy[12 + random.bounded(int(copy.size()) - 12)] = char(random.bounded(256));
            const QImage image = ReadFromBytes(copy);
            // Any image that does come back must have a non-empty size.
            QVERIFY(image.isNull() || !image.size().isEmpty());
        }
    }

    void otherBytesAreNotTakenForJpeg2000()
    {
        QBuffer buffer;
        buffer.setData(QByteArray("not a picture at all"));
        buffer.open(QIODevice::ReadOnly);
        // canRead is called directly on the buffer, apart from the reader's own format probing.
        QVERIFY(!TJpeg2000Handler::canRead(&buffer));
        QVERIFY(ReadFromBytes(QByteArray("not a picture")).isNull());
    }
};

QTEST_MAIN(Jpeg2000HandlerTest)
#include "jpeg2000handler_test.moc"
