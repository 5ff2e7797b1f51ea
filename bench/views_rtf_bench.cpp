// A large RTF value in the Rich view, bound to a live SQLite value the way
// the field editor binds it: the time until the view shows it (bound, laid
// out, painted), one typed character, and the time until the edit is stored
// (ApplyChanges, as Yes to "Save Changes?" runs it). Apart: the reader and
// the writer alone on a document no view shows. References from the same
// run: the same text put into a QTextEdit as plain text and as HTML
// (QTextDocument::setHtml), each shown and painted.
//
// qv_views_rtf_bench [case...]; a case is a count of paragraphs as a word
// processor writes them (60000 is about 4.4 MB, the default), or runs:N (N
// one-letter runs, bold and italic by turns, in one paragraph), pars:N (N
// short paragraphs) line:N (one paragraph of N characters) or
// word:N (one word of N characters).
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "data/UFieldDataLink.h"
#include "gui/URtfReader.h"
#include "gui/URtfWriter.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "ui/fieldeditor/URichDBViewForm.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>

namespace {

template <class F>
double Millis(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Sample {
    QByteArray rtf;
    QString plain;
    QString html;
};

QString Html(const QString &plain)
{
    return QStringLiteral("<html><body><p>") + plain.toHtmlEscaped().replace(u'\n', QStringLiteral("</p>\n<p>"))
        + QStringLiteral("</p></body></html>");
}

// The cases that cost the most per byte: the view's limits count them.
Sample Make(const QString &kind, int n)
{
    Sample s;
    s.rtf = "{\\rtf1\\ansi ";
    if (kind == QLatin1String("runs")) {
        for (int i = 0; i < n; ++i) {
            s.rtf += i % 2 ? "{\\b x} " : "{\\i y} ";
            s.plain += i % 2 ? QStringLiteral("x ") : QStringLiteral("y ");
        }
    } else if (kind == QLatin1String("pars")) {
        for (int i = 0; i < n; ++i) {
            s.rtf += "p\\par ";
            s.plain += QStringLiteral("p\n");
        }
    } else {
        const QByteArray words = kind == QLatin1String("word") ? "x" : "lorem ipsum dolor sit amet ";
        const QByteArray line = words.repeated(n / words.size() + 1).left(n);
        s.rtf += line;
        s.plain = QString::fromLatin1(line);
    }
    s.rtf += "}";
    s.html = Html(s.plain);
    return s;
}

// Paragraphs as a word processor writes them: each its own alignment, a few
// formatted runs, characters outside ASCII as \'hh and \uN.
Sample Make(int paragraphs)
{
    Sample s;
    s.rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red200\\green0\\blue0;}\n";
    s.html = QStringLiteral("<html><body>");
    for (int i = 0; i < paragraphs; ++i) {
        s.rtf += "\\pard\\qc Paragraph " + QByteArray::number(i)
            + " with {\\b bold}, {\\i italic}, {\\cf1 red} and caf\\'e9 \\u955?.\\par\n";
        s.plain += QStringLiteral("Paragraph %1 with bold, italic, red and caf\u00e9 \u03bb.\n").arg(i);
        s.html += QStringLiteral("<p align=\"center\">Paragraph %1 with <b>bold</b>, <i>italic</i>, "
                                 "<span style=\"color:#c80000\">red</span> and caf\u00e9 \u03bb.</p>\n")
                      .arg(i);
    }
    s.rtf += "}";
    s.html += QStringLiteral("</body></html>");
    return s;
}

void Key(QWidget *w, int key, Qt::KeyboardModifiers modifiers, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

// A QTextEdit in a window of the field editor's size, filled by fill,
// shown and painted.
double Shown(const std::function<void(QTextEdit *)> &fill)
{
    QWidget window;
    window.resize(688, 426);
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QTextEdit;
    layout->addWidget(edit);
    window.show();
    QApplication::processEvents();
    return Millis([&] {
        fill(edit);
        QApplication::processEvents();
        window.repaint();
    });
}

void Run(const QString &name, const QString &dir)
{
    const QString kind = name.section(u':', 0, 0);
    const int count = name.section(u':', -1).toInt();
    const Sample s = name.contains(u':') ? Make(kind, count) : Make(count);
    const double mb = s.rtf.size() / 1048576.0;
    const double plainMs = Shown([&](QTextEdit *e) { e->setPlainText(s.plain); });
    const double htmlMs = Shown([&](QTextEdit *e) { e->setHtml(s.html); });

    QTextDocument doc;
    const double readMs = Millis([&] { ReadRtf(s.rtf, &doc); });
    QByteArray written;
    const double writeMs = Millis([&] { written = WriteRtf(doc); });

    const QString db = QDir(dir).filePath(QStringLiteral("rtf%1.db").arg(QString(name).replace(u':', u'-')));
    {
        TUniConnection conn(QStringLiteral("SQLite"));
        conn.SetDatabase(db);
        conn.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        conn.Connect();
        conn.ExecSQL(QStringLiteral("create table t (id integer primary key, b blob)"));
        TUniQuery ins(&conn);
        ins.SetSQL(QStringLiteral("insert into t (id, b) values (1, :b)"));
        ins.ParamByName(QStringLiteral("b")).SetAsBlob(s.rtf);
        ins.ExecSQL();
    }
    TUniConnection conn(QStringLiteral("SQLite"));
    conn.SetDatabase(db);
    conn.Connect();
    QWidget window;
    window.resize(688, 426);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    TDataSet ds;
    ds.SetConnection(&conn);
    TDataSource source;
    source.SetDataSet(&ds);
    ds.SetSQL(QStringLiteral("select id, b from t"));
    ds.Open();
    TFieldDataLink link;
    link.SetDataSource(&source);
    link.SetFieldName(QStringLiteral("b"));
    link.AsBytes(); // read by the data set before the view is timed
    auto *view = new TRichDBViewForm;
    layout->addWidget(view);
    window.show();
    QApplication::processEvents();

    const double shownMs = Millis([&] {
        view->BindField(&link);
        QApplication::processEvents();
        window.repaint();
    });
    // The editor lays out the rest between events: the longest of them is how
    // long the window does not answer meanwhile.
    double pauseMs = 0;
    QElapsedTimer later;
    later.start();
    while (later.elapsed() < 3000) {
        pauseMs = qMax(pauseMs, Millis([] { QApplication::processEvents(); }));
        QThread::msleep(5);
    }
    QTextEdit *edit = view->Editor();
    const double typedMs = Millis([&] {
        edit->setFocus();
        Key(edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
        edit->viewport()->repaint();
    });
    const bool editable = !edit->isReadOnly();
    const double storedMs = Millis([&] {
        view->ApplyChanges();
        ds.Post();
        QApplication::processEvents();
        window.repaint();
    });
    const QByteArray stored = link.AsBytes();
    std::printf("%s (%.1f MB)\n", qPrintable(name.contains(u':') ? name : name + QStringLiteral(" paragraphs")), mb);
    std::printf("  references: plain text shown %.0f ms, HTML (setHtml) shown %.0f ms\n", plainMs, htmlMs);
    std::printf("  reader alone %.0f ms (%.2f x plain, %.2f x HTML), writer alone %.0f ms (%.2f x plain)\n", readMs,
                readMs / plainMs, readMs / htmlMs, writeMs, writeMs / plainMs);
    std::printf("  Rich view: shown in %.0f ms (%.2f x plain, %.2f x HTML), then the longest pause %.0f ms, a typed "
                "character %.0f ms, the edit stored in %.0f ms (%.2f x plain)%s%s%s\n",
                shownMs, shownMs / plainMs, shownMs / htmlMs, pauseMs, typedMs, storedMs, storedMs / plainMs,
                editable ? "" : "; read-only", view->Notice()->isHidden() ? "" : "; notice: ",
                view->Notice()->isHidden() ? "" : qPrintable(view->Notice()->text()));
    std::printf("  stored %s\n",
                stored == s.rtf ? "unchanged" : qPrintable(QStringLiteral("%1 bytes").arg(stored.size())));
    std::fflush(stdout);
    view->UnbindField();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList sizes = app.arguments().mid(1);
    if (sizes.isEmpty())
        sizes = {QStringLiteral("60000")};
    for (const QString &n : sizes)
        Run(n, dir.path());
    return 0;
}
