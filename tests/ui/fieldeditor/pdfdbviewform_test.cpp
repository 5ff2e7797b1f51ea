// The PDF view in the field editor on a live SQLite large object: a PDF
// made by QPdfWriter opens on PDF from its temporary file, which exists
// while the view is bound and is gone after; a link planted under the
// temporary file's name is never written through.
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "gui/UScreenshot.h"
#include "platform/dac/UniConnection.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UPdfDBViewForm.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTabWidget>
#include <QTimer>

// Test slots share one fixture and run in declaration order: initTestCase stores a three-page PDF
// as row 1 and binds all rows. Only the last slot adds rows and narrows the binding to one of
// them.
class PdfDBViewFormTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;

    // Builds a PDF in memory by painting "Page 1", "Page 2" and so on through QPdfWriter into a
    // QBuffer over the returned byte array.
    static QByteArray MakePdf(int pages)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // The writer and painter live in this inner block because the bytes hold a finished
            // PDF only once both are destroyed.
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            for (int p = 0; p < pages; ++p) {
                // The writer starts on page one, so a page is added only before the second and
                // later pages; MakePdf(3) calls newPage twice.
                if (p > 0)
                    writer.newPage();
                painter.drawText(200, 200, QStringLiteral("Page %1").arg(p + 1));
            }
        }
        return bytes;
    }

private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("pdfview"), QStringLiteral("p.db"));
        // The PDF goes in as an SQLite blob literal: toHex gives two hex digits per byte, so the
        // stored value matches the generated bytes exactly.
        m_f.conn->ExecSQL(
            QStringLiteral("insert into t (id, b) values (1, x'%1')").arg(QString::fromLatin1(MakePdf(3).toHex())));
        m_f.bind(QStringLiteral("select id, b from t"));
    }
    void cleanupTestCase() { m_f.window.reset(); }

    void opensFromATempFileThatLivesWhileBound()
    {
        ScriptedPrompts prompts;
        const QString temp = TPdfDBViewForm::TempFilePath();
        // Start with neither the file nor its folder, so a later exists() is true only if the view
        // made them.
        QFile::remove(temp);
        QDir().rmpath(QFileInfo(temp).absolutePath()); // the view creates the folder itself
        FieldEditorOn editor(m_f);
        QString tab;
        bool existed = false;
        int pages = 0;
        // Values are captured inside the callback and checked after it returns, which is after the
        // editor has closed and the temporary file should be gone.
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            tab = w->pgcData->tabText(w->pgcData->currentIndex());
            existed = QFile::exists(temp);
            // If the active form is not the PDF view, the cast gives null, pages stays 0 and the
            // comparison below fails.
            if (auto *view = qobject_cast<TPdfDBViewForm *>(editor.Selector()->GetActiveForm()))
                pages = view->Document()->pageCount();
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty()) {
                QTest::qWait(500); // pages are rendered in the background
                SaveScreenshot(w, folder + QStringLiteral("/field-editor-pdf.png"));
            }
        });
        QCOMPARE(tab, QStringLiteral("PDF"));
        QVERIFY(existed);
        QCOMPARE(pages, 3);
        QVERIFY(!QFile::exists(temp));
    }

    void aPlantedLinkIsNotFollowed()
    {
        ScriptedPrompts prompts;
        const QString temp = TPdfDBViewForm::TempFilePath();
        // mkpath also succeeds when the folder is left over from the slot before.
        QVERIFY(QDir().mkpath(QFileInfo(temp).absolutePath()));
        const QString victim = QDir(m_f.dir).filePath(QStringLiteral("victim.txt"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep");
        v.close();
        QFile::remove(temp);
        // Plants a symbolic link under the temporary file's name pointing at victim.txt; writing
        // through it would replace "keep" with PDF bytes.
        QVERIFY(QFile::link(victim, temp));
        FieldEditorOn editor(m_f);
        bool plainFile = false;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *) {
            // The view must have replaced the link with its own file: not a link, and larger than
            // the four bytes of "keep".
            plainFile = !QFileInfo(temp).isSymLink() && QFileInfo(temp).size() > 100;
        });
        QVERIFY(plainFile);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("keep"));
    }

    // A value the PDF view cannot show leaves it blank and says why; a
    // whole document has no notice.
    void aDocumentThatCannotBeShownSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");
        const QByteArray pdf = MakePdf(3);
        // A third of the PDF keeps its %PDF start but loses the rest, so it fails as damaged
        // rather than as not a PDF.
        QTest::newRow("truncated") << pdf.left(pdf.size() / 3) << "Cannot show this PDF: it is damaged or incomplete.";
        QTest::newRow("not a PDF") << QByteArray("plain words") << "Not a PDF document: it does not start with %PDF.";
        QTest::newRow("whole") << pdf << QString();
    }
    void aDocumentThatCannotBeShownSaysWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        // The static counter persists across data rows, so they insert ids 101, 102 and 103, never
        // clashing with row 1 or with each other.
        static int id = 100;
        ++id;
        m_f.conn->ExecSQL(
            QStringLiteral("insert into t (id, b) values (%1, x'%2')").arg(id).arg(QString::fromLatin1(bytes.toHex())));
        // Binding to just the new row makes it the record the editor opens on.
        m_f.bind(QStringLiteral("select id, b from t where id = %1").arg(id));
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        QString said;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            // Selects the PDF tab explicitly so the check does not depend on which view the
            // selector picks for bad bytes.
            w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(ViewClass::Pdf));
            auto *view = qobject_cast<TPdfDBViewForm *>(editor.Selector()->GetActiveForm());
            QVERIFY(view);
            // A hidden notice counts as no notice, matching the empty string of the "whole" row.
            said = view->Notice()->isHidden() ? QString() : view->Notice()->text();
        });
        QCOMPARE(said, notice);
    }
};

QV_UI_TEST_MAIN(PdfDBViewFormTest)
#include "pdfdbviewform_test.moc"
