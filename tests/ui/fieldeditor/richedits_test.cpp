// Generated RTF documents in the Rich view on a live SQLite value: one edit
// written with Yes loses no text the view neither showed nor named. Each
// document is built from every kind of destination (known, unknown, starred),
// groups nested up to far past any fixed depth, text boxes, fields, tables
// and formatting; each text run in it is a token found nowhere else. After
// the edit every token is in the stored document, or the question asked
// before the write names the part of the document that held it.
#include "data/UDataSet.h"
#include "data/UFieldDataLink.h"
#include "gui/URtfReader.h"
#include "platform/dac/UniQuery.h"
#include "support/FieldViewFixture.h"
#include "support/Property.h"
#include "support/ScriptedPrompts.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/URichDBViewForm.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QTextDocument>
#include <QTextEdit>

namespace {

// A text run of the document and the name of the part that holds it; no name
// for a part the view shows.
struct TRun {
    QString token;
    QString part;
};

const QString kHeaders = QStringLiteral("headers and footers");
const QString kFootnotes = QStringLiteral("footnotes and endnotes");
const QString kFields = QStringLiteral("field codes, such as the targets of links");
const QString kComments = QStringLiteral("comments");
const QString kBookmarks = QStringLiteral("bookmarks");
const QString kLists = QStringLiteral("list numbers and bullets");
const QString kTextBoxes = QStringLiteral("text boxes");
const QString kOther = QStringLiteral("other text the view does not show");

// A number in [low, high), drawn at full size: every kind of part from the
// first case on.
int Pick(int low, int high)
{
    return *rc::gen::resize(100, rc::gen::inRange(low, high));
}

class TDocumentMaker {
public:
    QList<TRun> Runs;

    QByteArray Document()
    {
        return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
               "{\\colortbl;\\red200\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}{\\info{\\title Generated}}\n"
            + Items(QString(), 0) + "}";
    }

private:
    int m_next = 0;

    // A token no other token holds: "k", a number, "z".
    QByteArray Run(const QString &part)
    {
        const QByteArray token = "k" + QByteArray::number(++m_next) + "z";
        Runs.append({QString::fromLatin1(token), part});
        return token + ' ';
    }

    QByteArray Items(const QString &part, int level)
    {
        QByteArray out;
        const int count = Pick(1, level >= 2 ? 3 : 6);
        for (int i = 0; i < count; ++i)
            out += Item(part, level);
        return out;
    }

    // Inside a part the view does not show, what is nested keeps that part's name.
    QByteArray Inner(const QString &outer, const QString &part, int level)
    {
        return Items(outer.isEmpty() ? part : outer, level + 1);
    }

    QByteArray Item(const QString &part, int level)
    {
        const int kind = level > 4 ? 0 : Pick(0, 22);
        switch (kind) {
        case 0:
        case 1: return Run(part);
        case 2: return "{\\b " + Inner(part, QString(), level) + "}";
        case 3: return "{\\i\\ul\\cf1\\f1\\fs30 " + Inner(part, QString(), level) + "}";
        case 4: return Run(part) + "\\par\\pard\\qc ";
        case 5: {
            const int depth = Pick(1, 400);
            return QByteArray(depth, '{') + Inner(part, QString(), level) + QByteArray(depth, '}');
        }
        case 6: return "\\trowd\\cellx2000\\cellx4000 " + Run(part) + "\\cell " + Run(part) + "\\cell\\row ";
        case 7: {
            const QByteArray target = Run(part.isEmpty() ? kFields : part);
            return "{\\field{\\*\\fldinst HYPERLINK \"" + target.trimmed() + "\"}{\\fldrslt " + Run(part) + "}}";
        }
        case 8: return "{\\header " + Inner(part, kHeaders, level) + "}";
        case 9: return "{\\footerl\\pard " + Inner(part, kHeaders, level) + "}";
        case 10: return "{\\super\\chftn{\\footnote\\pard " + Inner(part, kFootnotes, level) + "}}";
        case 11: return "{\\*\\atnid AB}{\\*\\annotation{\\*\\atnauthor Someone}" + Inner(part, kComments, level) + "}";
        case 12: return "{\\*\\bkmkstart " + Run(part.isEmpty() ? kBookmarks : part).trimmed() + "}";
        case 13: return "{\\pntext\\pard " + Run(part.isEmpty() ? kLists : part) + "\\tab}";
        case 14:
            return "{\\shp{\\*\\shpinst\\shpleft0\\shptop0{\\sp{\\sn fillColor}{\\sv 255}}{\\shptxt\\pard "
                + Inner(part, kTextBoxes, level) + "\\par}}{\\shprslt{\\*\\do\\dobxcolumn{\\dptxbx{\\dptxbxtext "
                + Inner(part, kTextBoxes, level) + "}}}}}";
        case 15: return "{\\*\\zz" + QByteArray(1, char('a' + Pick(0, 26))) + " " + Inner(part, kOther, level) + "}";
        case 16: return "{\\xe{\\v " + Inner(part, kOther, level) + "}}";
        case 17: return "{\\*\\unknowndest{\\*\\nested " + Inner(part, kOther, level) + "}}";
        case 18: return "{\\pict\\wmetafile8\\picw10\\pich10 0102030405}";
        case 19: return "{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}}";
        case 20: return "caf\\'e9 \\u955? " + Run(part);
        case 21: return "\\plain\\b0 " + Run(part);
        default: { // the same text twice: the Unicode form apart for readers that take it
            const QByteArray run = Run(part);
            return "{\\upr{" + run + "}{\\*\\ud{" + run + "}}}";
        }
        }
    }
};

} // namespace

class RichEditGeneratedTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;

    void store(const QByteArray &rtf)
    {
        TUniQuery q(m_f.conn.get());
        q.SetSQL(QStringLiteral("update t set b = :b where id = 1"));
        q.ParamByName(QStringLiteral("b")).SetAsBlob(rtf);
        q.ExecSQL();
    }
    QByteArray stored() { return m_f.stored(QStringLiteral("select b from t where id = 1")).toByteArray(); }

    // The document opened in the view, one character typed at its end and
    // the edit written with Yes to every question; what was asked, if anything.
    QString editWithYes(const QByteArray &rtf)
    {
        store(rtf);
        m_f.bind(QStringLiteral("select id, b from t"));
        TFieldDataLink link;
        link.SetDataSource(m_f.source);
        link.SetFieldName(QStringLiteral("b"));
        TRichDBViewForm view(m_f.window.get());
        view.BindField(&link);
        TScopedScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::Yes);
        QTextEdit *edit = view.Editor();
        RC_ASSERT(!edit->isReadOnly());
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(QStringLiteral("X"));
        view.ApplyChanges();
        m_f.ds->Post();
        view.UnbindField();
        return prompts->Calls.isEmpty() ? QString() : prompts->Calls.constFirst().text;
    }

private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("richgenerated"), QStringLiteral("r.db"));
        m_f.conn->ExecSQL(QStringLiteral("insert into t (id, b) values (1, null)"));
    }
    void cleanupTestCase() { m_f.window.reset(); }

    void anEditWithYesLosesNoTextUnnamedGenerated()
    {
        const auto run = testenv::runProperty(
            "RichEditGeneratedTest", 8,
            [this] {
                TDocumentMaker maker;
                const QByteArray rtf = maker.Document();
                const QString asked = editWithYes(rtf);
                QTextDocument doc;
                RC_ASSERT(ReadRtf(stored(), &doc));
                const QString kept = doc.toPlainText();
                if (qEnvironmentVariableIsSet("RTFDEBUG"))
                    qInfo() << rtf.left(600) << "KEPT" << kept.left(300) << "ASKED" << asked << maker.Runs.size();
                RC_ASSERT(kept.endsWith(QStringLiteral("X")));
                for (const TRun &r : maker.Runs) {
                    const bool named = !r.part.isEmpty() && asked.contains(QStringLiteral("\n- ") + r.part + u'\n');
                    RC_LOG() << r.token.toStdString() << " in "
                             << (r.part.isEmpty() ? "the text" : r.part.toStdString()) << "\n";
                    RC_ASSERT(kept.contains(r.token) || named);
                }
            },
            10, 60);
        qInfo().noquote() << QString::fromStdString(run.report);
        QVERIFY2(run.ok, run.report.c_str());
    }
};

QV_UI_TEST_MAIN(RichEditGeneratedTest)
#include "richedits_test.moc"
