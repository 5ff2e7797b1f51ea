// Large values in the Text, JSON and Html views, each bound to a live SQLite
// value the way the field editor binds it: time until the view has shown the
// value (or its notice), the slowest later step (a click, Ctrl+End, caret
// blinks, the text read through the accessibility interface) and the peak
// memory above the baseline taken before the value was read. References from
// the same run: reading the same bytes from a file with QFile, and a 1 MB
// multi-line text put into a QTextDocument.
//
// qv_views_large_bench [case...]; cases: text50 text5 json30 html-nest100k
// html-nest30k html-table10m zeros100, or html-nest:<levels>,
// html-table:<rows>, html-text:<MB>, text:<MB>, json:<MB> to probe other sizes.
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "data/UFieldDataLink.h"
#include "gui/UHtmlReader.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "ui/fieldeditor/UHtmlDBViewForm.h"
#include "ui/fieldeditor/UJsonDBViewForm.h"
#include "ui/fieldeditor/UMemoDBViewForm.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

// Returns the number after key in /proc/self/status: for "VmRSS:   123456 kB" the text after the
// key, trimmed and cut at the first space, gives 123456. Gives 0 when the file cannot be opened or
// no line starts with key.
qint64 StatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Writing 5 to clear_refs makes Linux reset VmHWM to the current resident size, so the next VmHWM
// read is the peak since this call; if the file cannot be opened the old peak stays.
void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Press and release go synchronously through sendEvent, so the click is handled before this
// returns; the release carries no held buttons, as a real one does.
void Click(QWidget *w, QPoint at)
{
    const QPointF global = w->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void Key(QWidget *w, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &release);
}

template <class F>
double Millis(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// An empty view marks a name Make does not know; main skips such cases.
struct Case {
    QString name;
    QString view; // text, json or html
    QByteArray value;
};

// A fixed-seed linear congruential generator makes the same bytes on each run; (x >> 16) % 27
// gives 0..26, and 'a' + 26 is '{', turned into a space, so the value holds only a–z and spaces.
QByteArray Letters(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 7;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        const char c = char('a' + (x >> 16) % 27);
        data[i] = c == '{' ? ' ' : c;
    }
    return data;
}

// Objects are appended until the size is reached, so the result can pass size by up to one object;
// chop drops the trailing comma before the closing bracket.
QByteArray JsonArray(qsizetype size)
{
    QByteArray data;
    data.reserve(size + 64);
    data += '[';
    for (int i = 0; data.size() < size; ++i)
        data += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"item " + QByteArray::number(i) + "\",\"ok\":true},";
    data.chop(1);
    data += ']';
    return data;
}

// Builds levels nested elements around one word: 2 gives <div><div>deep</div></div>.
QByteArray NestedDivs(int levels)
{
    QByteArray data;
    for (int i = 0; i < levels; ++i)
        data += "<div>";
    data += "deep";
    for (int i = 0; i < levels; ++i)
        data += "</div>";
    return data;
}

QByteArray Table(int rows)
{
    QByteArray data = "<table>";
    for (int i = 0; i < rows; ++i)
        data += "<tr><td>" + QByteArray::number(i) + "</td><td>row " + QByteArray::number(i) + "</td><td>x</td></tr>\n";
    data += "</table>";
    return data;
}

// A name such as html-table:5000 splits into kind html-table and n 5000; fixed names are checked
// first. Casting n to qsizetype before << 20 keeps MB sizes from overflowing int: text:3000 is
// 3,145,728,000 bytes, above the int range.
Case Make(const QString &name)
{
    const QString kind = name.section(u':', 0, 0);
    const int n = name.section(u':', 1, 1).toInt();
    if (name == QLatin1String("text50"))
        return {name, QStringLiteral("text"), Letters(50 << 20)};
    if (name == QLatin1String("text5"))
        return {name, QStringLiteral("text"), Letters(5 << 20)};
    if (name == QLatin1String("zeros100"))
        return {name, QStringLiteral("text"), QByteArray(100 << 20, '\0')};
    if (name == QLatin1String("json30"))
        return {name, QStringLiteral("json"), JsonArray(30 << 20)};
    if (name == QLatin1String("html-nest100k"))
        return {name, QStringLiteral("html"), NestedDivs(100000)};
    if (name == QLatin1String("html-nest30k"))
        return {name, QStringLiteral("html"), NestedDivs(30000)};
    if (name == QLatin1String("html-table10m"))
        return {name, QStringLiteral("html"), Table(123016)};
    if (kind == QLatin1String("text"))
        return {name, QStringLiteral("text"), Letters(qsizetype(n) << 20)};
    if (kind == QLatin1String("json"))
        return {name, QStringLiteral("json"), JsonArray(qsizetype(n) << 20)};
    if (kind == QLatin1String("html-nest"))
        return {name, QStringLiteral("html"), NestedDivs(n)};
    if (kind == QLatin1String("html-text")) {
        QByteArray html;
        for (int i = 0; html.size() < (qsizetype(n) << 20); ++i)
            html += "<p>Paragraph " + QByteArray::number(i) + " with <b>some</b> words in it.</p>\n";
        return {name, QStringLiteral("html"), html};
    }
    if (kind == QLatin1String("html-table"))
        return {name, QStringLiteral("html"), Table(n)};
    return {};
}

void Run(const Case &c, const QString &dir, double fileMsPerMb)
{
    const QString db = QDir(dir).filePath(c.name + QStringLiteral(".db"));
    {
        TUniConnection conn(QStringLiteral("SQLite"));
        conn.SetDatabase(db);
        conn.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        conn.Connect();
        conn.ExecSQL(QStringLiteral("create table t (id integer primary key, b blob)"));
        TUniQuery ins(&conn);
        ins.SetSQL(QStringLiteral("insert into t (id, b) values (1, :b)"));
        ins.ParamByName(QStringLiteral("b")).SetAsBlob(c.value);
        ins.ExecSQL();
    }
    const double mb = c.value.size() / 1048576.0;

    TUniConnection conn(QStringLiteral("SQLite"));
    conn.SetDatabase(db);
    conn.Connect();
    QWidget window;
    window.resize(688, 426);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Data set, data source and field link form the chain through which the views read column b of
    // the one row.
    TDataSet ds;
    ds.SetConnection(&conn);
    TDataSource source;
    source.SetDataSet(&ds);
    ds.SetSQL(QStringLiteral("select id, b from t"));
    ds.Open();
    TFieldDataLink link;
    link.SetDataSource(&source);
    link.SetFieldName(QStringLiteral("b"));

    TDBViewForm *view = nullptr;
    QAbstractScrollArea *area = nullptr;
    TViewNotice *notice = nullptr;
    // Any view other than text or json gets the Html view; area takes the clicks and keys below
    // and notice is read when printing.
    if (c.view == QLatin1String("text")) {
        auto *v = new TMemoDBViewForm;
        area = v->DBMemo;
        notice = v->Notice();
        view = v;
    } else if (c.view == QLatin1String("json")) {
        auto *v = new TJsonDBViewForm;
        area = v->edtFileContent;
        notice = v->Notice();
        view = v;
    } else {
        auto *v = new THtmlDBViewForm;
        area = v->WebBrowser;
        notice = v->Notice();
        view = v;
    }
    // The layout makes the view a child of the window, which deletes it.
    layout->addWidget(view);
    window.show();
    QApplication::processEvents();

    // Twice: the first showing also pays for what any value's first showing
    // loads (code pages, fonts, styles); the second shows what the value costs.
    qint64 heldKb = 0; // the value as the data set keeps it
    // first is true on the first pass and false on the second.
    for (const bool first : {true, false}) {
        // The second pass unbinds so BindField shows the value again from nothing.
        if (!first)
            view->UnbindField();
        malloc_trim(0); // freed heap back to the system: the peak counts every new page
        // The baseline: the window up, the value not yet read. Reading it
        // through the data set (which keeps it for the views) is measured apart.
        const qint64 baselineKb = StatusKb("VmRSS:");
        ResetPeak();
        // Only the first pass reads the value; the data set keeps it, so the second pass's
        // baseline already includes it.
        if (first)
            link.AsBytes();
        // Peak while reading the value, over the resident size before it.
        const qint64 readKb = StatusKb("VmHWM:") - baselineKb;
        const qint64 viewBaselineKb = StatusKb("VmRSS:");
        // What stays resident after reading, added back on the second pass, whose baseline already
        // holds it.
        if (first)
            heldKb = viewBaselineKb - baselineKb;
        // Resets the peak so peakKb below covers the view's steps only.
        ResetPeak();

        // Until the view shows the value: bound, laid out and painted.
        const double shown = Millis([&] {
            view->BindField(&link);
            QApplication::processEvents();
            window.repaint();
        });
        std::vector<std::pair<const char *, double>> steps;
        steps.emplace_back("click", Millis([&] {
                               // Clicks at 200,60 in the viewport, inside the text for a window of
                               // 688 x 426.
                               Click(area->viewport(), QPoint(200, 60));
                               area->viewport()->repaint();
                           }));
        steps.emplace_back("Ctrl+End", Millis([&] {
                               Key(area, Qt::Key_End, Qt::ControlModifier);
                               area->viewport()->repaint();
                           }));
        steps.emplace_back("Ctrl+Home", Millis([&] {
                               Key(area, Qt::Key_Home, Qt::ControlModifier);
                               area->viewport()->repaint();
                           }));
        steps.emplace_back("caret blinks",
                           Millis([&] {
                               // The caret's rectangle repainted, as each blink does.
                               for (int i = 0; i < 4; ++i) {
                                   // Only the plain-text editor exposes cursorRect; the other
                                   // views just repaint their viewport.
                                   if (auto *edit = qobject_cast<QPlainTextEdit *>(area))
                                       edit->viewport()->update(edit->cursorRect());
                                   area->viewport()->repaint();
                               }
                           }) / 4);
        // Reads the whole text, 0 to characterCount, as a screen reader would; skipped when the
        // area has no accessible text interface.
        steps.emplace_back("text read by a screen reader", Millis([&] {
                               if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(area))
                                   if (QAccessibleTextInterface *text = a->textInterface())
                                       text->text(0, text->characterCount());
                           }));
        const qint64 peakKb = StatusKb("VmHWM:");
        double slowest = 0;
        const char *slowestName = "";
        // slowestName stays empty if every step took 0 ms.
        for (const auto &[name, ms] : steps)
            if (ms > slowest) {
                slowest = ms;
                slowestName = name;
            }
        // The value stays held by the data set: the view's peak is over that.
        const double peakMb = (first ? qMax(readKb, peakKb - baselineKb) : heldKb + peakKb - baselineKb) / 1024.0;
        // The view's own peak, over the resident size just before binding.
        const double viewMb = (peakKb - viewBaselineKb) / 1024.0;
        // The shown time is divided by the file-read time for the same size, floored at 1 ms: 5 MB
        // at 0.1 ms per MB uses 1.0 ms. qMax(0.001, mb) keeps an empty value from dividing by
        // zero.
        std::printf("%-16s %7.1f MB %s view: shown in %6.0f ms (%5.2f x QFile read), slowest later step %5.0f ms (%s), "
                    "peak +%5.0f MB = %.2f x value (reading it %.0f MB, the view %.0f MB)%s%s\n",
                    qPrintable(c.name + (first ? QString() : QStringLiteral(" again"))), mb, qPrintable(c.view), shown,
                    shown / qMax(1.0, fileMsPerMb * mb), slowest, slowestName, peakMb, peakMb / qMax(0.001, mb),
                    readKb / 1024.0, viewMb, notice && !notice->isHidden() ? "; notice: " : "",
                    notice && !notice->isHidden() ? qPrintable(notice->text()) : "");
        // Flushed so each line appears before the next, possibly long, case starts.
        std::fflush(stdout);
    }
    // Locals are destroyed in reverse order, so link goes before window and the view it owns;
    // unbinding first leaves the view no pointer to it.
    view->UnbindField();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Drops the program name; with no arguments the default cases run.
    QStringList cases = app.arguments().mid(1);
    if (cases.isEmpty())
        cases = {QStringLiteral("text5"),        QStringLiteral("text50"),       QStringLiteral("zeros100"),
                 QStringLiteral("json30"),       QStringLiteral("html-nest30k"), QStringLiteral("html-nest100k"),
                 QStringLiteral("html-table10m")};

    // References: 32 MB read back from a file; 1 MB of short lines into a document.
    const QByteArray sample = Letters(32 << 20);
    const QString file = dir.filePath(QStringLiteral("ref.bin"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(sample);
    }
    // Reads back the 32 MB just written; main divides by 32 for ms per MB, so 16 ms gives 0.5.
    const double fileMs = Millis([&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        f.readAll();
    });
    QString lines;
    // Appends lines until the QString holds at least 1,048,576 UTF-16 characters.
    for (int i = 0; lines.size() < (1 << 20); ++i)
        lines += QStringLiteral("line %1 of the reference text\n").arg(i);
    const double docMs = Millis([&] {
        QTextDocument doc;
        doc.setPlainText(lines);
    });
    std::printf("references: QFile read %.1f ms per MB; 1 MB of lines into a QTextDocument %.0f ms\n", fileMs / 32,
                docMs);
    for (const QString &name : cases) {
        const Case c = Make(name);
        if (c.view.isEmpty()) {
            std::printf("unknown case %s\n", qPrintable(name));
            continue;
        }
        // Each case gets the per-MB file time to scale its shown time against.
        Run(c, dir.path(), fileMs / 32);
    }
    return 0;
}
