// The Xml tab of the field editor on a deeply nested value, offscreen: time
// from choosing the tab until it is painted, expand-all (*) on the root and
// showing the deepest element the tree draws, against QXmlStreamReader
// reading the same bytes; memory above the baseline against the value size.
// Usage: qv_views_xml_bench [depth]
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "gui/UXmlModels.h"
#include "platform/dac/UniConnection.h"
#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewFormRegistry.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/fieldeditor/UXmlDBViewForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QXmlStreamReader>

#include <cstdio>
#include <malloc.h>

namespace {

// Resident and peak memory of the process, in KB.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return -1;
}

template <class F>
double millis(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDBViewForms();
    const int depth = argc > 1 ? atoi(argv[1]) : 100000;
    QByteArray xml;
    xml.reserve(qsizetype(depth) * 7);
    for (int i = 0; i < depth; ++i)
        xml += "<e>";
    for (int i = 0; i < depth; ++i)
        xml += "</e>";

    const double reference = millis([&] {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            std::fprintf(stderr, "reference: %s\n", qPrintable(reader.errorString()));
    });

    QTemporaryDir dir;
    TUniConnection c(QStringLiteral("SQLite"));
    c.SetDatabase(dir.filePath(QStringLiteral("x.db")));
    c.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
    c.Connect();
    c.ExecSQL(QStringLiteral("create table t (id integer primary key, b blob)"));
    c.ExecSQL(QStringLiteral("insert into t values (1, cast('%1' as blob))").arg(QString::fromLatin1(xml)));
    QWidget window;
    auto *ds = new TDataSet(&window);
    ds->SetConnection(&c);
    auto *source = new TDataSource(&window);
    source->SetDataSet(ds);
    ds->SetSQL(QStringLiteral("select id, b from t"));
    ds->Open();
    TTessaly editor(&window);
    editor.SetDataSource(source);
    editor.SetDataField(QStringLiteral("b"));

    struct TPass {
        double tab = 0, expand = 0, deepest = 0;
        long baseline = 0, peak = 0;
        int levels = 0;
    };
    // Twice: the first showing also pays for what any value's first showing
    // loads (the view itself, code pages, fonts); the second shows what the
    // value costs. Leaving the tab lets the view go of the value.
    TPass passes[2];
    QTimer::singleShot(0, [&] {
        auto *w = static_cast<TCommonFieldEditForm *>(editor.EditForm());
        const int home = w->pgcData->currentIndex();
        w->grab();
        for (TPass &p : passes) {
            w->pgcData->setCurrentIndex(home);
            w->repaint();   // painted into the window's own backing store, as on screen
            malloc_trim(0); // freed heap back to the system: the peak counts every new page
            p.baseline = statusKb("VmRSS:");
            if (QFile reset(QStringLiteral("/proc/self/clear_refs")); reset.open(QIODevice::WriteOnly))
                reset.write("5"); // the peak starts again from here
            p.tab = millis([&] {
                w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(ViewClass::Xml));
                w->repaint();
            });
            auto *view = qobject_cast<TXmlDBViewForm *>(editor.Selector()->GetActiveForm());
            QTreeView *tree = view->Tree();
            p.expand = millis([&] {
                tree->setFocus();
                tree->setCurrentIndex(tree->model()->index(0, 0));
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
                QApplication::sendEvent(tree, &press);
                w->repaint();
            });
            QModelIndex i = tree->model()->index(0, 0);
            for (p.levels = 1; tree->model()->rowCount(i) > 0; ++p.levels)
                i = tree->model()->index(0, 0, i);
            p.deepest = millis([&] {
                tree->setCurrentIndex(i);
                tree->scrollTo(i);
                w->repaint();
            });
            p.peak = statusKb("VmHWM:");
        }
        w->reject();
    });
    editor.Execute();

    const double valueKb = xml.size() / 1024.0;
    std::printf("XML nested %d deep (%.0f KB); reference QXmlStreamReader read: %.1f ms\n", depth, valueKb, reference);
    for (const TPass &p : passes) {
        std::printf("%s\n", &p == passes ? "first showing:" : "shown again:");
        std::printf("  Xml tab shown: %.0f ms (%.1f x reference)\n", p.tab, p.tab / reference);
        std::printf("  expand all (*) on the root, %d levels drawn: %.0f ms (%.1f x reference)\n", p.levels, p.expand,
                    p.expand / reference);
        std::printf("  deepest drawn element selected, its source shown: %.0f ms (%.1f x reference)\n", p.deepest,
                    p.deepest / reference);
        std::printf("  memory above baseline: %ld KB peak (%.1f x value size; baseline %ld KB)\n", p.peak - p.baseline,
                    (p.peak - p.baseline) / valueKb, p.baseline);
    }
    return 0;
}
