// Generated documents and element sources, typed into the Xml view's source
// pane of a live SQLite value, Ctrl+Return, Escape and Yes: the value stored
// is always one that an independent reader (expat, through python3) takes as
// well-formed; the source is applied exactly when expat takes the document
// with it, and every byte outside the edited element stays as it was.
#include "gui/UXmlEditor.h"
#include "gui/UXmlModels.h"
#include "support/FieldViewFixture.h"
#include "support/Property.h"
#include "support/UScriptedPromptService.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UXmlDBViewForm.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTreeView>

#include <string>
#include <vector>

namespace {

// One python3 for the whole run: a length line and the bytes in, "OK" or the
// parser's message out.
const char *const ExpatChecker = R"(import sys, xml.parsers.expat
while True:
    head = sys.stdin.buffer.readline()
    if not head:
        break
    data = sys.stdin.buffer.read(int(head))
    parser = xml.parsers.expat.ParserCreate()
    try:
        parser.Parse(data, True)
        sys.stdout.write("OK\n")
    except xml.parsers.expat.ExpatError as e:
        sys.stdout.write("ERR %s\n" % e)
    sys.stdout.flush()
)";

struct TCase {
    QByteArray Prefix; // the document up to the edited element
    QByteArray Suffix; // and after it
    QString Source;    // typed in its place
    QByteArray Original() const { return Prefix + "<t>x</t>" + Suffix; }
};

template <class T>
T Pick(const std::vector<T> &from)
{
    return *rc::gen::elementOf(from);
}

QByteArray Pieces(const std::vector<const char *> &from, int most)
{
    QByteArray out;
    for (int i = *rc::gen::inRange(0, most + 1); i > 0; --i)
        out += Pick(from);
    return out;
}

// A well-formed document whose parts the editor writes back as they were
// read: quotes, references, blanks (inside tags too), empty elements with
// end tags, CDATA, comments and PIs.
TCase GenerateCase()
{
    const bool dtd = *rc::gen::arbitrary<bool>();
    const std::vector<const char *> blanks{"", "\n", "\r\n", "\n\n", " \t"};
    TCase c;
    c.Prefix += Pick<const char *>(
        {"", "<?xml version=\"1.0\"?>", "<?xml version='1.0' encoding='UTF-8'?>", "<?xml  version = \"1.0\"\n ?>"});
    c.Prefix += Pick(blanks);
    if (dtd) {
        c.Prefix += Pick<const char *>(
            {"<!DOCTYPE r [<!ENTITY co \"C&amp;o\">]>", "<!DOCTYPE r [\n<!ENTITY co 'C'>\n<!ENTITY e2 \"x\">\n]>",
             "<!DOCTYPE\tr [<!-- it's <e> --><!ENTITY co 'C>'><!ENTITY e2 \"x\"><!ENTITY e3 '<e a=\"1\"/>'>]>"});
        c.Prefix += Pick(blanks);
    }
    c.Prefix += Pieces({"<!--p-->", "<?pp d?>", "\n", "<?pp\n d ?>"}, 2);
    c.Prefix += "<r";
    std::vector<const char *> attributes{" a=\"1\"", " b='2'", " c=\"x'y\"", "\n d = 'x\"y'", "  e=\"&amp;&#65;\""};
    std::vector<const char *> content{"<e>text</e>",
                                      "<e k='v'/>",
                                      "<!--c-->",
                                      "<?pi data?>",
                                      "<![CDATA[<raw>&]]>",
                                      "t &amp; &#x41; ",
                                      "\n  ",
                                      "<e a=\"1\" b='&lt;'>w</e>",
                                      "<u></u>",
                                      "<u ></u\n>",
                                      "<e  k='v' />",
                                      "<e\n a=\"1\"\tb = '2'\r\n>w</e >",
                                      "<?pi   data ?>",
                                      "<?pi?>",
                                      "<?pi\t?>"};
    if (dtd) {
        attributes.push_back(" f='&co;'");
        content.push_back("<e>&co;</e>");
    }
    for (const char *a : attributes)
        if (*rc::gen::inRange(0, 3) == 0)
            c.Prefix += a;
    c.Prefix += Pick<const char *>({">", " >", "\r\n>"});
    c.Prefix += Pieces(content, 3);
    c.Suffix += Pieces(content, 3);
    c.Suffix += Pick<const char *>({"</r>", "</r\n>"});
    c.Suffix += Pick(blanks);

    // The source: an element t holding markup of every kind, some of it
    // not well-formed anywhere or not in this document.
    std::vector<const char *> inside{"y",
                                     "&amp;",
                                     "&#65;",
                                     "&#x1F600;",
                                     "<![CDATA[a<b&]]>",
                                     "<!--k-->",
                                     "<?q z?>",
                                     "<u/>",
                                     "<u a='1' b=\"2\">w</u>",
                                     "<u></u >",
                                     "<u\ta = '1'\n/>",
                                     "<?q\n z ?>",
                                     "'\"",
                                     ">",
                                     "&co;",
                                     "&",
                                     "<",
                                     "]]>",
                                     "&#0;",
                                     "&#xD800;",
                                     "&nope;",
                                     "<!--a--b-->",
                                     "<?xml x?>",
                                     "<u>",
                                     "</u>",
                                     "&#xFFFE;",
                                     "&e2;"};
    const std::vector<const char *> tagged{" a=\"1\"",   " b='x\"y'",    " c=\"&co;\"",  " d=\"x<y\"",
                                           " f=\"a&b\"", " g='1' g='2'", " h=\"&#10;\"", "\n i = 'z' "};
    QByteArray source = "<t";
    for (int i = *rc::gen::inRange(0, 3); i > 0; --i)
        source += Pick(tagged);
    source += ">y"; // never the element as it was
    for (int i = *rc::gen::inRange(0, 5); i > 0; --i)
        source += Pick(inside);
    source += Pick<const char *>({"</t>", "</t>", "</t>", "</x>", ""});
    c.Source = QString::fromUtf8(source);
    return c;
}

} // namespace

class XmlSourceGeneratedTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;
    QProcess m_expat;

    // Empty when expat takes the bytes as one well-formed document.
    QString expatFault(const QByteArray &xml)
    {
        m_expat.write(QByteArray::number(xml.size()) + '\n' + xml);
        while (!m_expat.canReadLine())
            if (!m_expat.waitForReadyRead(10000))
                return QStringLiteral("no answer from python3");
        const QString answer = QString::fromUtf8(m_expat.readLine()).trimmed();
        return answer == QLatin1String("OK") ? QString() : answer;
    }

    QByteArray stored() { return m_f.stored(QStringLiteral("select b from t where id = 1")).toByteArray(); }

    // The source typed over element t's, Ctrl+Return, Escape; the prompts as the user answers them.
    void typeSource(const QString &source)
    {
        FieldEditorOn editor(m_f);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            w->activateWindow(); // the focus, and with it Ctrl+Return, go only to an active window
            QVERIFY(QTest::qWaitForWindowActive(w));
            w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(ViewClass::Xml));
            auto *view = qobject_cast<TXmlDBViewForm *>(editor.Selector()->GetActiveForm());
            QVERIFY(view);
            TXmlEditor *xml = view->XmlEditor();
            const pugi::xml_node t = xml->Doc().RootElement().child("t");
            QVERIFY(t);
            view->Tree()->setCurrentIndex(xml->TreeModel()->IndexOf(t));
            QPlainTextEdit *pane = view->Source();
            pane->setFocus(Qt::MouseFocusReason);
            pane->selectAll();
            pane->insertPlainText(source);
            QTest::keyClick(pane, Qt::Key_Return, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_Escape);
        });
    }

private slots:
    void initTestCase()
    {
        m_expat.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(ExpatChecker)});
        QVERIFY(m_expat.waitForStarted());
        m_f.create(QStringLiteral("xmlsourcegen"), QStringLiteral("x.db"));
        m_f.conn->ExecSQL(QStringLiteral("insert into t (id, b) values (1, null)"));
        m_f.bind();
    }
    void cleanupTestCase()
    {
        m_expat.closeWriteChannel();
        m_expat.waitForFinished();
        m_f.window.reset();
    }

    void typedSourceIsStoredOnlyWellFormedAndTouchesNothingElse()
    {
        const auto run = testenv::runProperty("XmlSourceGenerated", 8, [this] {
            const TCase c = GenerateCase();
            const QByteArray original = c.Original();
            RC_ASSERT(expatFault(original).isEmpty());
            m_f.conn->ExecSQL(
                QStringLiteral("update t set b = X'%1' where id = 1").arg(QString::fromLatin1(original.toHex())));
            m_f.ds->Close();
            m_f.ds->SetSQL(QStringLiteral("select id, b from t"));
            m_f.ds->Open();
            const QString together = expatFault(c.Prefix + c.Source.toUtf8() + c.Suffix);
            const bool wellFormed = together.isEmpty();
            TScopedScriptedPrompts prompts;
            if (wellFormed) {
                prompts->ExpectQuestion(QMessageBox::Yes); // "Save Changes?"
            } else {
                prompts->Expect(TPromptKind::Warning); // Ctrl+Return; closing says no more
            }
            typeSource(c.Source);
            RC_ASSERT(!QTest::currentTestFailed());
            const QByteArray now = stored();
            RC_LOG() << "document: " << original.toStdString() << "\nsource: " << c.Source.toStdString()
                     << "\nexpat on the document with it: " << together.toStdString()
                     << "\nstored: " << now.toStdString()
                     << "\nprompts: " << prompts->Unexpected.join(QStringLiteral(" | ")).toStdString() << '\n';
            RC_ASSERT(prompts->Unexpected.isEmpty());
            RC_ASSERT(prompts->Pending() == 0);
            RC_ASSERT(expatFault(now).isEmpty());
            if (!wellFormed) {
                RC_ASSERT(now == original);
                return;
            }
            RC_ASSERT(now != original);
            RC_ASSERT(now.startsWith(c.Prefix + "<t"));
            RC_ASSERT(now.endsWith(c.Suffix));
            // The element as typed, its tags' blanks too.
            RC_ASSERT(now == c.Prefix + c.Source.toUtf8() + c.Suffix);
        });
        if (!run.ok)
            QFAIL(run.report.c_str());
        qInfo("%s", run.report.c_str());
    }
};

QV_UI_TEST_MAIN(XmlSourceGeneratedTest)
#include "xmlsourcetyping_test.moc"
