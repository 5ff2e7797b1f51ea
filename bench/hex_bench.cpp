// Hex editor benchmark: paint time per frame while scrolling from top to
// bottom of 1 MB, 10 MB and 100 MB values; a case-insensitive Find across
// 100 MB of random lower-case letters for a 16-letter word that stands in
// upper case in the last bytes, against QByteArrayMatcher finding the word as
// it stands (case-sensitive) in the same bytes, both timed in this run;
// Replace All with 10,000 and 100,000 matches in 1 MB and 10 MB. Prints times
// and the ratios.
#include "gui/UHexBuffer.h"
#include "gui/UHexEditor.h"

#include <QApplication>
#include <QByteArrayMatcher>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cstdio>

namespace {

QByteArray letters(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = char('a' + (x >> 16) % 26);
    }
    return data;
}

// Mean milliseconds per painted frame over `frames` positions from top to bottom.
double paintPerFrame(const QByteArray &data, int frames)
{
    THexEditor editor;
    editor.resize(900, 700);
    editor.SetData(data);
    editor.show();
    QApplication::processEvents();
    QScrollBar *bar = editor.verticalScrollBar();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i <= frames; ++i) {
        bar->setValue(int(qint64(bar->maximum()) * i / frames));
        editor.viewport()->repaint();
    }
    return double(t.nsecsElapsed()) / 1e6 / (frames + 1);
}

double replaceAllMs(qint64 size, qint64 matches, qint64 *count)
{
    QByteArray data(size, 'x');
    const qint64 step = size / matches;
    for (qint64 i = 0; i < matches; ++i)
        data[i * step] = 'Q';
    QElapsedTimer t;
    t.start();
    const QByteArray out = THexBuffer::ReplaceAllIn(data, "q", true, "RR", 0, count);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (out.size() != size + *count)
        std::fprintf(stderr, "wrong result size\n");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 MB = 1024 * 1024;

    double paint[3];
    const qint64 sizes[3] = {1 * MB, 10 * MB, 100 * MB};
    for (int i = 0; i < 3; ++i) {
        const QByteArray value(sizes[i], 'Z');
        paint[i] = 1e18;
        for (int run = 0; run < 3; ++run) // the best of three: the machine is shared
            paint[i] = qMin(paint[i], paintPerFrame(value, 400));
        std::printf("paint per frame, %3lld MB: %.3f ms\n", sizes[i] / MB, paint[i]);
    }
    std::printf("paint ratio 100 MB / 1 MB: %.2f\n", paint[2] / paint[0]);

    QByteArray data = letters(100 * MB);
    const QByteArray needle("needleinhaystack");
    data.replace(data.size() - needle.size(), needle.size(), needle.toUpper());
    QElapsedTimer t;
    double best = 1e18, bestPlain = 1e18;
    for (int run = 0; run < 5; ++run) { // the best of five each: the machine is shared
        t.start();
        const qint64 folded = THexBuffer::FindIn(data.constData(), data.size(), needle, true, 0);
        best = qMin(best, double(t.nsecsElapsed()) / 1e6);
        t.start();
        const qint64 plain = QByteArrayMatcher(needle.toUpper()).indexIn(data);
        bestPlain = qMin(bestPlain, double(t.nsecsElapsed()) / 1e6);
        if (folded != plain || folded < 0)
            std::fprintf(stderr, "find results differ: %lld %lld\n", folded, plain);
    }
    std::printf("find across 100 MB: ignore case %.1f ms, QByteArrayMatcher (case-sensitive, same bytes) %.1f ms, "
                "ratio %.2f\n",
                best, bestPlain, best / bestPlain);

    qint64 c1 = 0, c2 = 0;
    double r1 = 1e18, r2 = 1e18;
    for (int run = 0; run < 3; ++run) {
        r1 = qMin(r1, replaceAllMs(1 * MB, 10000, &c1));
        r2 = qMin(r2, replaceAllMs(10 * MB, 100000, &c2));
    }
    std::printf("replace all: %lld matches in 1 MB %.1f ms, %lld matches in 10 MB %.1f ms, ratio %.2f (linear: 10)\n",
                c1, r1, c2, r2, r2 / r1);
    return 0;
}
