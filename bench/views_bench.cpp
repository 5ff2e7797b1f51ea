// Field-view building blocks: reads a large RTF document and a large JPEG
// 2000 picture and prints their times against a baseline of the same
// content (plain text into QTextDocument, the same picture as PNG).
#include "platform/gui/UJpeg2000Handler.h"
#include "platform/gui/URtfReader.h"
#include "platform/gui/URtfWriter.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

namespace {

template <class F> double Millis(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

void RtfBench(int paragraphs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red200\\green0\\blue0;}\n";
    QString plain;
    for (int i = 0; i < paragraphs; ++i) {
        rtf += "\\pard\\qc Paragraph " + QByteArray::number(i) + " with {\\b bold}, {\\i italic}, {\\cf1 red} and caf\\'e9 \\u955?.\\par\n";
        plain += QStringLiteral("Paragraph %1 with bold, italic, red and caf\u00e9 \u03bb.\n").arg(i);
    }
    rtf += "}";
    QTextDocument doc;
    const double read = Millis([&] { ReadRtf(rtf, &doc); });
    QByteArray written;
    const double write = Millis([&] { written = WriteRtf(doc); });
    QTextDocument base;
    const double baseline = Millis([&] { base.setPlainText(plain); });
    std::printf("RTF %d paragraphs (%.1f MB): read %.0f ms, write %.0f ms; read / plain-text fill = %.1f, write / read = %.2f\n",
                paragraphs, rtf.size() / 1048576.0, read, write, read / baseline, write / read);
}

void Jpeg2000Bench(int side)
{
    QTemporaryDir dir;
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255));
    image.save(dir.filePath("in.ppm"), "PPM");
    QProcess::execute("opj_compress", {"-i", dir.filePath("in.ppm"), "-o", dir.filePath("out.jp2")});
    QFile f(dir.filePath("out.jp2"));
    if (!f.open(QIODevice::ReadOnly)) {
        std::printf("JPEG 2000: opj_compress (libopenjp2-tools) is needed\n");
        return;
    }
    const QByteArray jp2 = f.readAll();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QImage a, b;
    const double j = Millis([&] { a = QImage::fromData(jp2); });
    const double p = Millis([&] { b = QImage::fromData(png); });
    std::printf("JPEG 2000 %dx%d (%.1f MB): decode %.0f ms; / PNG decode of the same picture = %.1f%s\n", side, side,
                jp2.size() / 1048576.0, j, j / p, a.size() == b.size() ? "" : " (DECODE FAILED)");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterJpeg2000Handler();
    RtfBench(argc > 1 ? atoi(argv[1]) : 50000);
    Jpeg2000Bench(argc > 2 ? atoi(argv[2]) : 3000);
    return 0;
}
