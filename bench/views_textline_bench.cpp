// Typing into the Text view's editor on a value of one long line (base64
// text, no wrap, the view at its designed size, offscreen): the time of one
// keystroke, laid out and painted, at the line's start and at its end, for
// several line lengths. Reference from the same run: the same number of
// characters in lines of 100. The Text view edits lines up to the length at
// which a keystroke stays under about 50 ms; longer ones it shows broken.
//
// qv_views_textline_bench [length...]
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "data/UFieldDataLink.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "ui/fieldeditor/UMemoDBViewForm.h"
#include "ui/fieldeditor/UShownText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

QString Base64Line(qsizetype length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    quint32 x = 11;
    for (char &c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return QString::fromLatin1(bytes.toBase64().left(length));
}

// Lines of 100 characters with the same count of characters.
QString ShortLines(qsizetype length)
{
    const QString line = Base64Line(length);
    QString text;
    for (qsizetype i = 0; i < line.size(); i += 100)
        text += line.mid(i, 100) + u'\n';
    text.chop(1);
    return text;
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// One typed letter, laid out and painted, with the caret where move puts
// it: the medians of 15, as processor time of this thread (what a machine
// that runs nothing else would take) and as time on the clock.
struct Keystroke {
    double cpu;
    double wall;
};

Keystroke KeystrokeMs(QPlainTextEdit *edit, QTextCursor::MoveOperation move)
{
    edit->moveCursor(move);
    QApplication::processEvents();
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        const double cpuStart = ThreadCpuMs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(edit, &release);
        QApplication::processEvents(); // the update the key asked for: the paint
        cpu.push_back(ThreadCpuMs() - cpuStart);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

struct Typing {
    Keystroke start;
    Keystroke end;
    double cpu() const { return qMax(start.cpu, end.cpu); }
    double wall() const { return qMax(start.wall, end.wall); }
};

Typing TypeInto(QPlainTextEdit *edit, const QString &text)
{
    edit->setPlainText(text);
    edit->document()->setModified(false);
    QApplication::processEvents();
    return {KeystrokeMs(edit, QTextCursor::Start), KeystrokeMs(edit, QTextCursor::End)};
}

// A one-line value of the given length bound to the view as the field
// editor binds it: whether the view lets it be edited.
bool EditableInTheView(qsizetype length, const QString &dir)
{
    const QString db = QDir(dir).filePath(QStringLiteral("line.db"));
    QFile::remove(db);
    TUniConnection conn(QStringLiteral("SQLite"));
    conn.SetDatabase(db);
    conn.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
    conn.Connect();
    conn.ExecSQL(QStringLiteral("create table t (id integer primary key, b blob)"));
    TUniQuery ins(&conn);
    ins.SetSQL(QStringLiteral("insert into t (id, b) values (1, :b)"));
    ins.ParamByName(QStringLiteral("b")).SetAsBlob(Base64Line(length).toLatin1());
    ins.ExecSQL();
    TDataSet ds;
    ds.SetConnection(&conn);
    TDataSource source;
    source.SetDataSet(&ds);
    ds.SetSQL(QStringLiteral("select id, b from t"));
    ds.Open();
    TFieldDataLink link;
    link.SetDataSource(&source);
    link.SetFieldName(QStringLiteral("b"));
    TMemoDBViewForm view;
    view.BindField(&link);
    const bool editable = !view.DBMemo->isReadOnly();
    view.UnbindField();
    return editable;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QList<qsizetype> lengths;
    for (const QString &a : app.arguments().mid(1))
        lengths << a.toLongLong();
    if (lengths.isEmpty())
        lengths = {5000, 20000, 50000, 100000, 200000, 500000};

    // The Text view's own editor, in a window of the field editor's size.
    QWidget window;
    window.resize(688, 426);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new TMemoDBViewForm;
    layout->addWidget(view);
    window.show();
    QPlainTextEdit *edit = view->DBMemo;
    edit->setReadOnly(false);
    QApplication::processEvents();
    TypeInto(edit, Base64Line(1000)); // warms fonts and caches

    std::printf("Text view, one keystroke laid out and painted, the slower of the line's start and end (medians of "
                "15; processor ms, clock ms in brackets); the view edits lines up to %lld characters\n",
                static_cast<long long>(kTextViewLineChars));
    for (const qsizetype length : lengths) {
        const Typing line = TypeInto(edit, Base64Line(length));
        const Typing lines = TypeInto(edit, ShortLines(length));
        std::printf("%7lld characters: one line %6.1f ms (%6.1f); in lines of 100 %5.2f ms (%5.2f); ratio %5.1f; %s\n",
                    static_cast<long long>(length), line.cpu(), line.wall(), lines.cpu(), lines.wall(),
                    line.cpu() / qMax(0.01, lines.cpu()),
                    EditableInTheView(length, dir.path()) ? "editable in the view"
                                                          : "shown broken, read-only in the view");
        std::fflush(stdout);
    }
    return 0;
}
