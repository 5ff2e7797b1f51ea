// Field-view building blocks: reads a large RTF document and a large JPEG
// 2000 picture and prints their times against a baseline of the same
// content (plain text into QTextDocument, the same picture as PNG).
#include "gui/UJpeg2000Handler.h"
#include "gui/URtfReader.h"
#include "gui/URtfWriter.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

namespace {

// Runs f once on a QElapsedTimer and returns milliseconds with fractions: 2,500,000 ns elapsed
// gives 2.5.
template <class F>
double Millis(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

void RtfBench(int paragraphs)
{
    // The header declares two fonts and a one-entry color table, so \cf1 in each paragraph picks
    // red 200,0,0; the group opened here is closed after the loop.
    QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red200\\green0\\blue0;}\n";
    QString plain;
    for (int i = 0; i < paragraphs; ++i) {
        rtf += "\\pard\\qc Paragraph " + QByteArray::number(i)
            + " with {\\b bold}, {\\i italic}, {\\cf1 red} and caf\\'e9 \\u955?.\\par\n";
        plain += QStringLiteral("Paragraph %1 with bold, italic, red and caf\u00e9 \u03bb.\n").arg(i);
    }
    rtf += "}";
    QTextDocument doc;
    const double read = Millis([&] { ReadRtf(rtf, &doc); });
    QByteArray written;
    const double write = Millis([&] { written = WriteRtf(doc); });
    QTextDocument base;
    const double baseline = Millis([&] { base.setPlainText(plain); });
    // Sizes are in mebibytes; a read / plain-text fill above 1 is how many times slower the reader
    // is than filling the same text unformatted.
    std::printf("RTF %d paragraphs (%.1f MB): read %.0f ms, write %.0f ms; read / plain-text fill = %.1f, write / read "
                "= %.2f\n",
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
    // execute waits for the encoder; when it is absent or fails, out.jp2 does not exist and the
    // open below reports it.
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

// A large picture: decoded once, then drawn scaled the way the Image view
// draws it; time to the first painted frame against the decode alone.
void LargeImageBench(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    // A fixed seed draws the same pixels on every run; noise barely compresses, so the PNG stays
    // near the raw size.
    QRandomGenerator random(15);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    // Drops the generated pixels so only the decoded copies are held while timing.
    image = QImage();
    QImage decoded;
    const double decode = Millis([&] { decoded = QImage::fromData(png); });
    QLabel label;
    label.setScaledContents(true);
    const double firstPaint = Millis([&] {
        // The first paint decodes the PNG again, so first paint / decode shows what scaling and
        // painting add to a decode.
        label.setPixmap(QPixmap::fromImage(QImage::fromData(png)));
        // Multiplying before dividing keeps integer precision: side 4100 gives 4100 * 120 / 100 /
        // 4 = 1230 pixels a side.
        label.resize(side * 120 / 100 / 4, side * 120 / 100 / 4);
        // grab renders the label into a pixmap, so the scaled paint happens inside the timed call.
        label.grab();
    });
    std::printf(
        "Image %dx%d PNG (%.1f MB): decode %.0f ms, first paint at zoom 120 %.0f ms; first paint / decode = %.2f\n",
        side, side, png.size() / 1048576.0, decode, firstPaint, firstPaint / decode);
}

// A long PDF: loaded from its file and its first page rendered, as the PDF
// view does; against a one-page document.
void PdfBench(int pages)
{
    QTemporaryDir dir;
    const auto make = [&](int count, const QString &name) {
        QPdfWriter writer(dir.filePath(name));
        QPainter painter(&writer);
        for (int p = 0; p < count; ++p) {
            // A new page only between pages, so count pages come out and not count + 1.
            if (p > 0)
                writer.newPage();
            for (int line = 0; line < 40; ++line)
                painter.drawText(200, 200 + line * 250,
                                 QStringLiteral("Page %1 line %2 of the benchmark document").arg(p).arg(line));
        }
        return dir.filePath(name);
    };
    const QString big = make(pages, QStringLiteral("big.pdf"));
    const QString one = make(1, QStringLiteral("one.pdf"));
    // Each timing loads a fresh QPdfDocument and renders page 0 at 800 x 1100, so nothing carries
    // over between the two files.
    const auto open = [](const QString &path) {
        return Millis([&] {
            QPdfDocument doc;
            doc.load(path);
            doc.render(0, QSize(800, 1100));
        });
    };
    const double o = open(one);
    const double b = open(big);
    std::printf("PDF %d pages (%.1f MB): load and first page %.0f ms; / one-page document = %.2f\n", pages,
                QFileInfo(big).size() / 1048576.0, b, b / o);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, since the platform is chosen then; offscreen needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(1024);
    RegisterJpeg2000Handler();
    // Optional positional arguments replace each bench's size in turn; a non-numeric one gives
    // atoi's 0.
    RtfBench(argc > 1 ? atoi(argv[1]) : 50000);
    Jpeg2000Bench(argc > 2 ? atoi(argv[2]) : 3000);
    LargeImageBench(argc > 3 ? atoi(argv[3]) : 4100);
    PdfBench(argc > 4 ? atoi(argv[4]) : 200);
    return 0;
}
