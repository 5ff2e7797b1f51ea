// Generated walks of a user over the SQL window's grid: keys, clicks on
// cells and headers, the navigator, and typed values that do or do not
// convert, with boxes that give the focus back at once or only a while later
// (no window manager). After every step the table, read from a separate
// connection, holds only what the user's posts stored whole: a changed or
// new row is the row as it stood with every value typed into it since it was
// last stored, none of them refused. A step shows one box at most, and a
// refused value stays in view in its editor.
#include "support/Property.h"
#include "support/SqlGridUser.h"
#include "support/UiTestMain.h"

#include <QApplication>
#include <QHeaderView>
#include <array>
#include <climits>
#include <optional>
#include <ostream>

namespace gridwalk {

enum class Act { Key, Type, Click, DoubleClick, RowHeader, ColumnHeader, Nav };

struct Step {
    Act act = Act::Key;
    int a = 0; // which key, row, column, button; for Type: whether the value converts
    int b = 0; // column; for Type: the number in the value
};

struct KeyPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *name;
};

const KeyPress kKeys[] = {
    {Qt::Key_Tab, Qt::NoModifier, "Tab"},           {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
    {Qt::Key_Return, Qt::NoModifier, "Return"},     {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
    {Qt::Key_Escape, Qt::NoModifier, "Escape"},     {Qt::Key_Up, Qt::NoModifier, "Up"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},         {Qt::Key_Left, Qt::NoModifier, "Left"},
    {Qt::Key_Right, Qt::NoModifier, "Right"},       {Qt::Key_PageUp, Qt::NoModifier, "PgUp"},
    {Qt::Key_PageDown, Qt::NoModifier, "PgDn"},     {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"},
    {Qt::Key_End, Qt::ControlModifier, "Ctrl+End"}, {Qt::Key_F2, Qt::NoModifier, "F2"},
};
constexpr int kKeyCount = int(std::size(kKeys));

const char *const kButtons[] = {"nbFirst",  "nbPrior", "nbNext", "nbLast",   "nbInsert",
                                "nbDelete", "nbEdit",  "nbPost", "nbCancel", "nbRefresh"};
constexpr int kButtonCount = int(std::size(kButtons));

// Values typed into a column: an integer column gets one that does not
// convert half of the time; a new row's key comes from a few numbers,
// so that two new rows may ask for the same one.
QString typedText(int column, bool converts, int n)
{
    switch (column) {
    case 0: return converts ? QString::number(100 + n % 4) : QStringLiteral("x");
    case 2: return converts ? QString::number(n) : (n % 2 ? QStringLiteral("abc") : QStringLiteral("1x"));
    default: return QStringLiteral("v%1").arg(n);
    }
}

std::string describe(const Step &s)
{
    switch (s.act) {
    case Act::Key: return kKeys[s.a % kKeyCount].name;
    case Act::Type:
        return "type " + std::string(s.a ? "a value" : "a value that does not convert") + " #" + std::to_string(s.b);
    case Act::Click: return "click cell " + std::to_string(s.a) + "," + std::to_string(s.b);
    case Act::DoubleClick: return "double-click cell " + std::to_string(s.a) + "," + std::to_string(s.b);
    case Act::RowHeader: return "click row header " + std::to_string(s.a);
    case Act::ColumnHeader: return "click column header " + std::to_string(s.b);
    case Act::Nav: return kButtons[s.a % kButtonCount];
    }
    return "?";
}

void showValue(const Step &s, std::ostream &os)
{
    os << describe(s);
}

rc::Gen<Step> stepGen()
{
    using namespace rc;
    return gen::map(gen::tuple(gen::weightedElement<Act>({{6, Act::Key},
                                                          {5, Act::Type},
                                                          {2, Act::Click},
                                                          {1, Act::DoubleClick},
                                                          {1, Act::RowHeader},
                                                          {1, Act::ColumnHeader},
                                                          {2, Act::Nav}}),
                               gen::inRange(0, 60), gen::inRange(0, 4)),
                    [](const std::tuple<Act, int, int> &t) {
                        auto [act, a, b] = t;
                        if (act == Act::Type)
                            return Step{act, a % 2 != 0, a};
                        return Step{act, a, b};
                    });
}

// A row's name, qty and note as the table holds them (a null QString: NULL).
using Row = std::array<QString, 3>;
struct Typed {
    QString text;
    bool converts;
};
// The values typed into a row since it was last stored, by column.
using Meant = QMap<int, Typed>;
constexpr int kNewRow = INT_MIN;

class Walk {
public:
    Walk(ScriptedPrompts &prompts, SqlFormFixture &f, const QString &table) : m_prompts(prompts), f(f), t(table) {}

    // The table's ten rows, the query run again and the grid on row 1.
    void reset(TBoxClose close)
    {
        m_close = close;
        modalBoxes(m_prompts, f, {}, close);
        f.form->DropChanges();
        f.exec(QStringLiteral("delete from %1").arg(t));
        showTenRows(f, t);
        f.form->activateWindow();
        if (!QTest::qWaitFor([this] { return f.form->isActiveWindow(); }, 2000))
            qWarning("the SQL window is not active");
        f.grid()->setFocus();
        u.click(0, 1);
        m_expected = read();
        m_meant.clear();
        m_session = {};
        m_prompts->Calls.clear();
        m_prompts->Unexpected.clear();
    }

    // What the walks did, for the report.
    struct Counts {
        int steps = 0, typed = 0, refusedTyped = 0, boxes = 0, stored = 0;
    } counts;

    // Runs the step; what is wrong afterwards, empty when nothing is.
    QString run(const Step &s)
    {
        const qsizetype boxes = m_prompts->Calls.size();
        ++counts.steps;
        act(s);
        if (m_close == TBoxClose::ActivatedLater && !QTest::qWaitFor([this] { return f.form->isActiveWindow(); }, 2000))
            return QStringLiteral("the window was not active again after a box");
        u.settle();
        m_prompts->Unexpected.clear(); // boxes are counted, and a question answered Cancel
        counts.boxes += int(m_prompts->Calls.size() - boxes);
        if (m_prompts->Calls.size() > boxes + 1) {
            QStringList texts;
            for (qsizetype i = boxes; i < m_prompts->Calls.size(); ++i)
                texts << m_prompts->Calls.at(i).text;
            return QStringLiteral("%1 boxes: %2").arg(texts.size()).arg(texts.join(QStringLiteral(" | ")));
        }
        if (!u.together())
            return QStringLiteral("the grid is on row %1, the record on row %2")
                .arg(f.grid()->currentIndex().row())
                .arg(f.ds()->CurrentRow());
        if (QString wrong = compareTable(); !wrong.isEmpty())
            return wrong;
        keepPendingRowOnly();
        return refusedInView();
    }

private:
    struct Cell {
        int row = -1, column = -1;
    };

    void act(const Step &s)
    {
        const int rows = f.form->GridModel->rowCount();
        const int row = rows > 0 ? s.a % rows : 0;
        switch (s.act) {
        case Act::Key: {
            const KeyPress &k = kKeys[s.a % kKeyCount];
            if (k.key == Qt::Key_Escape)
                escapeInEditor();
            u.key(k.key, k.modifiers);
            break;
        }
        case Act::Type: type(s); break;
        case Act::Click:
            f.grid()->scrollTo(f.cell(row, s.b));
            u.click(row, s.b);
            break;
        case Act::DoubleClick:
            f.grid()->scrollTo(f.cell(row, s.b));
            u.doubleClick(row, s.b);
            break;
        case Act::RowHeader: {
            f.grid()->scrollTo(f.cell(row, 0));
            QHeaderView *header = f.grid()->verticalHeader();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->width() / 2, header->sectionViewportPosition(row) + 4));
            u.settle();
            break;
        }
        case Act::ColumnHeader: {
            QHeaderView *header = f.grid()->horizontalHeader();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(s.b) + 6, header->height() / 2));
            u.settle();
            break;
        }
        case Act::Nav: u.nav(kButtons[s.a % kButtonCount]); break;
        }
    }

    // The open cell editor's cell.
    Cell editorCell(QWidget *editor) const
    {
        for (int r = 0; r < f.form->GridModel->rowCount(); ++r)
            for (int c = 0; c < f.form->GridModel->columnCount(); ++c)
                if (f.grid()->indexWidget(f.cell(r, c)) == editor)
                    return {r, c};
        return {};
    }
    // The row a grid row stands for: its key, or the new row.
    int rowKey(int row) const
    {
        if (f.ds()->State() == TDataSetState::dsInsert && row == f.ds()->CurrentRow())
            return kNewRow;
        return f.cell(row, 0).data().toInt();
    }

    // Typing into the open editor, or into one F2 opens on the current cell;
    // a key of a stored row is not typed.
    void type(const Step &s)
    {
        if (!u.editor() && QApplication::focusWidget() == f.grid()) {
            const QModelIndex current = f.grid()->currentIndex();
            if (current.column() == 0 && rowKey(current.row()) != kNewRow)
                return;
            u.key(Qt::Key_F2);
        }
        QLineEdit *editor = u.editor();
        if (!editor || QApplication::focusWidget() != editor)
            return;
        const Cell cell = editorCell(editor);
        if (cell.row < 0)
            return;
        const int key = rowKey(cell.row);
        if (cell.column == 0 && key != kNewRow)
            return;
        if (m_session.editor != editor) {
            m_session.editor = editor;
            m_session.key = key;
            m_session.column = cell.column;
            m_session.before = m_meant.value(key).contains(cell.column)
                ? std::optional<Typed>(m_meant.value(key).value(cell.column))
                : std::nullopt;
        }
        const QString text = typedText(cell.column, s.a, s.b);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(text);
        const bool converts = cell.column == 1 || cell.column == 3 || bool(s.a);
        m_meant[key][cell.column] = {text, converts};
        ++counts.typed;
        counts.refusedTyped += converts ? 0 : 1;
    }

    // Escape in an editor typed into drops what was typed there.
    void escapeInEditor()
    {
        QLineEdit *editor = u.editor();
        if (!editor || QApplication::focusWidget() != editor || m_session.editor != editor)
            return;
        if (m_session.before)
            m_meant[m_session.key][m_session.column] = *m_session.before;
        else
            m_meant[m_session.key].remove(m_session.column);
        m_session.editor = nullptr;
    }

    QMap<int, Row> read() const
    {
        QSqlQuery q(f.check->db);
        if (!q.exec(QStringLiteral("select id, name, qty, note from %1").arg(t)))
            qFatal("%s", qPrintable(q.lastError().text()));
        QMap<int, Row> rows;
        while (q.next()) {
            Row r;
            for (int i = 0; i < 3; ++i)
                r[i] = q.isNull(i + 1) ? QString() : q.value(i + 1).toString();
            rows.insert(q.value(0).toInt(), r);
        }
        return rows;
    }

    static QString show(int id, const Row &r)
    {
        QStringList values{QString::number(id)};
        for (const QString &v : r)
            values << (v.isNull() ? QStringLiteral("NULL") : v);
        return values.join(u':');
    }

    // The row a post may store: the row as it was with what was typed into it.
    QString stored(int id, const Row &base, const QMap<int, Row> &now, int key)
    {
        const Meant typed = m_meant.value(key);
        Row want = base;
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
            if (!it->converts)
                return QStringLiteral("%1 stored while \"%2\" typed into column %3 was refused")
                    .arg(show(id, now.value(id)), it->text)
                    .arg(it.key());
            if (it.key() > 0)
                want[it.key() - 1] = it->text;
        }
        if (key == kNewRow && typed.contains(0) && typed.value(0).text.toInt() != id)
            return QStringLiteral("a new row stored as %1, its key typed as %2")
                .arg(show(id, now.value(id)), typed[0].text);
        if (key != kNewRow && typed.isEmpty())
            return QStringLiteral("%1 became %2, nothing typed").arg(show(id, base), show(id, now.value(id)));
        if (now.value(id) != want)
            return QStringLiteral("%1 stored, %2 typed").arg(show(id, now.value(id)), show(id, want));
        m_meant.remove(key);
        return {};
    }

    QString compareTable()
    {
        const QMap<int, Row> now = read();
        if (now == m_expected)
            return {};
        QList<int> changed, added;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (!m_expected.contains(it.key()))
                added << it.key();
            else if (m_expected.value(it.key()) != *it)
                changed << it.key();
        }
        for (auto it = m_expected.cbegin(); it != m_expected.cend(); ++it)
            if (!now.contains(it.key()))
                return QStringLiteral("row %1 went").arg(show(it.key(), *it));
        if (changed.size() + added.size() > 1)
            return QStringLiteral("%1 rows stored by one step").arg(changed.size() + added.size());
        const QString wrong = added.isEmpty() ? stored(changed[0], m_expected.value(changed[0]), now, changed[0])
                                              : stored(added[0], Row{}, now, kNewRow);
        ++counts.stored;
        m_expected = now;
        return wrong;
    }

    // Only the row in edit or insert, and the one whose editor is still
    // open, hold typed values; a posted or cancelled one holds none.
    void keepPendingRowOnly()
    {
        const TDataSetState state = f.ds()->State();
        const bool pending = state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
        const int key = pending ? rowKey(f.ds()->CurrentRow()) : 0;
        const bool typing = m_session.editor && m_session.editor == u.editor();
        for (auto it = m_meant.begin(); it != m_meant.end();) {
            const bool kept = (pending && it.key() == key) || (typing && it.key() == m_session.key);
            it = kept ? std::next(it) : m_meant.erase(it);
        }
    }

    // A value that was refused and not dropped is in the open editor.
    QString refusedInView() const
    {
        for (const Meant &typed : m_meant)
            for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
                if (it->converts)
                    continue;
                QLineEdit *editor = u.editor();
                if (!editor || editor->text() != it->text)
                    return QStringLiteral("\"%1\" typed into column %2 is no longer in view (editor: %3)")
                        .arg(it->text)
                        .arg(it.key())
                        .arg(editor ? editor->text() : QStringLiteral("none"));
            }
        return {};
    }

    struct Session {
        QPointer<QWidget> editor;
        int key = 0;
        int column = -1;
        std::optional<Typed> before; // the column's typed value when the editor opened
    };

    ScriptedPrompts &m_prompts;
    SqlFormFixture &f;
    QString t;
    GridUser u{f};
    TBoxClose m_close = TBoxClose::FocusBack;
    QMap<int, Row> m_expected;
    QMap<int, Meant> m_meant;
    Session m_session;
};

} // namespace gridwalk

inline void showValue(TBoxClose close, std::ostream &os)
{
    os << (close == TBoxClose::FocusBack ? "boxes give the focus back at once" : "the window is active again later");
}

class SqlGridWalkTest : public QObject {
    Q_OBJECT

private slots:
    void generatedWalksStoreNoPartOfARowWithARefusedValue_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<double>("seconds");
        QTest::newRow("SQLite") << "SQLite" << 5.0;
        QTest::newRow("PostgreSQL") << "PostgreSQL" << 4.0;
    }
    void generatedWalksStoreNoPartOfARowWithARefusedValue()
    {
        using namespace gridwalk;
        QFETCH(QString, backend);
        QFETCH(double, seconds);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = createPkTable(f, QStringLiteral("gridwalk"));
        Walk walk(prompts, f, t);
        const auto run = testenv::runProperty(
            "SqlGridWalk." + backend.toStdString(), seconds,
            [&] {
                const auto close = *rc::gen::element(TBoxClose::FocusBack, TBoxClose::ActivatedLater);
                const auto count = *rc::gen::inRange(4, 30);
                const auto steps = *rc::gen::container<std::vector<Step>>(count, stepGen());
                walk.reset(close);
                for (size_t i = 0; i < steps.size(); ++i) {
                    const QString wrong = walk.run(steps[i]);
                    if (!wrong.isEmpty())
                        RC_FAIL("after step " + std::to_string(i + 1) + " (" + describe(steps[i])
                                + "): " + wrong.toStdString());
                }
            },
            3);
        f.form->DropChanges();
        prompts->Unexpected.clear();
        qInfo("%s; %d steps, %d values typed (%d that do not convert), %d boxes, %d rows stored", run.report.c_str(),
              walk.counts.steps, walk.counts.typed, walk.counts.refusedTyped, walk.counts.boxes, walk.counts.stored);
        QVERIFY2(run.ok, run.report.c_str());
    }
};

QV_UI_TEST_MAIN(SqlGridWalkTest)
#include "sqlgridwalk_test.moc"
