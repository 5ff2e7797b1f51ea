// The Open With view in the field editor on a live SQLite large object: a
// chosen program gets the temporary file's path as its first argument (a
// folder with blanks included), the temp folder is kept in "tempfolder",
// Clear Temp File removes the file, a program that cannot start is named,
// and the file-type list comes from the MIME database.
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "platform/dac/UniConnection.h"
#include "shell/URegistryUtil.h"
#include "support/FieldViewFixture.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UExtDBViewForm.h"
#include "ui/fieldeditor/UTessaly.h"

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

// Drives the Open With page of the field editor on a SQLite table whose one row holds a five-byte
// blob, checking the page through its widgets and accessors. Each test opens an editor on the
// shared fixture with FieldEditorOn, switches to the Ext page through extPage, acts inside
// whileEditorOpen and copies results into locals that are checked once the editor has closed.
// Message boxes are scripted per test with ScriptedPrompts, and the tests that read the desktop's
// programs point the XDG directories at a temporary tree through ScopedEnv. The tests share state:
// the temp folder saved by the first test is what the second one reads back, so they rely on QTest
// running the slots in declaration order.
class ExtDBViewFormTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;

    // Picks the tab by the index the selector reports for the Ext view class, then returns the
    // selector's active form; qobject_cast gives null if that form is of another type, which the
    // first test checks.
    static TExtDBViewForm *extPage(TFieldEditor &editor, TCommonFieldEditForm *w)
    {
        w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(ViewClass::Ext));
        return qobject_cast<TExtDBViewForm *>(editor.Selector()->GetActiveForm());
    }

private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("extview"), QStringLiteral("e.db"));
        // The blob literal is five bytes including a zero and 0xff, so the field holds binary data
        // rather than text.
        m_f.conn->ExecSQL(QStringLiteral("insert into t (id, b) values (1, x'00016869ff')"));
        m_f.bind(QStringLiteral("select id, b from t"));
    }
    void cleanupTestCase() { m_f.window.reset(); }

    void aChosenProgramGetsTheTempFilesPath()
    {
        ScriptedPrompts prompts;
        // The folder name holds blanks, so the test can see whether the whole path reaches the
        // program as one argument.
        const QString folder = QDir(m_f.dir).filePath(QStringLiteral("temp with blanks"));
        const QString out = QDir(m_f.dir).filePath(QStringLiteral("argument.txt"));
        const QString script = QDir(m_f.dir).filePath(QStringLiteral("record args.sh"));
        QFile s(script);
        QVERIFY(s.open(QIODevice::WriteOnly));
        // The script records "$1|$#", the first argument and the argument count, into a .tmp file
        // and then moves it into place, so the output file only appears once it is complete; a
        // result of the temp path followed by "|1" means exactly one argument.
        s.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$1\" \"$#\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                    .arg(out)
                    .toUtf8());
        s.close();
        // The script is started by its own path, which also contains a blank, so the owner needs
        // execute permission.
        QVERIFY(s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        FieldEditorOn editor(m_f);
        QString tempFile, mode;
        bool existed = false, clearedAfter = false;
        // A failed QVERIFY inside the lambda only returns from the lambda, so the decisive checks
        // are made afterwards on the captured locals.
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TExtDBViewForm *view = extPage(editor, w);
            QVERIFY(view);
            // The final check that no prompt was shown also covers this click.
            view->btnExe->click(); // no program yet: nothing happens
            view->SetTempFolder(folder);
            view->SetProgram(script);
            mode = view->OpenMode();
            // With the ".bin" extension the temp file is named "temp.bin" inside the chosen
            // folder.
            view->edtExt->setText(QStringLiteral(".bin"));
            view->btnExe->click();
            tempFile = view->TempFile();
            existed = QFile::exists(tempFile);
            // The program runs on its own, so the test waits up to thirty seconds for the output
            // file.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 30000);
            // Clear is pressed only after the program has written its output, so the file it was
            // given existed while it ran.
            view->btnClear->click();
            clearedAfter = !QFile::exists(tempFile);
        });
        QCOMPARE(mode, QStringLiteral("select"));
        QCOMPARE(tempFile, QDir(folder).filePath(QStringLiteral("temp.bin")));
        QVERIFY(existed);
        QVERIFY(clearedAfter);
        QFile args(out);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()), tempFile + QStringLiteral("|1"));
        // The chosen temp folder is stored under this key as "tempfolder", which is where the next
        // test's editor finds it.
        QCOMPARE(ReadRegString(QStringLiteral("Software\\kelvaron\\tessaly"), QStringLiteral("tempfolder")), folder);
        QCOMPARE(prompts->Calls.size(), 0);
    }

    void aProgramThatCannotStartIsNamed()
    {
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        // The only prompt allowed is one error, and its text has to contain the program's path.
        prompts->Expect(TPromptKind::Error);
        QString folder;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TExtDBViewForm *view = extPage(editor, w);
            folder = view->TempFolder(); // the setting of the last view
            view->SetProgram(QStringLiteral("/nonexistent/viewer program"));
            // An empty extension gives the default name "temp.tmp".
            view->edtExt->clear();
            view->btnExe->click();
            // The temp file's path is set even though the program then fails to start.
            QCOMPARE(view->TempFile(), QDir(folder).filePath(QStringLiteral("temp.tmp")));
        });
        QCOMPARE(folder, QDir(m_f.dir).filePath(QStringLiteral("temp with blanks")));
        QVERIFY2(prompts->Last().text.contains(QStringLiteral("/nonexistent/viewer program")),
                 qPrintable(prompts->Last().text));
    }

    // Built by the first view asked to, then every new view starts with it.
    void theFileTypeListIsBuiltOnceAndShared()
    {
        ScriptedPrompts prompts;
        QStringList first, second;
        // Each flag starts at the opposite of its expected value, and the count at -1, so a lambda
        // that never runs fails every check.
        bool enabledBefore = false, enabledAfter = true, secondEnabled = true;
        int shownBefore = -1;
        {
            // The first editor lives in its own block and is destroyed before the second opens, so
            // the second can only get the list from shared state.
            FieldEditorOn editor(m_f);
            whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
                TExtDBViewForm *view = extPage(editor, w);
                // Before the first request the button is enabled and the list is empty.
                enabledBefore = view->btnGet->isEnabled();
                shownBefore = view->ListBox1->count();
                view->btnGet->click();
                // Once the list is built the button is disabled, and a later view shows it
                // disabled from the start.
                enabledAfter = view->btnGet->isEnabled();
                for (int i = 0; i < view->ListBox1->count(); ++i)
                    first << view->ListBox1->item(i)->text();
            });
        }
        FieldEditorOn editor(m_f);
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TExtDBViewForm *view = extPage(editor, w);
            secondEnabled = view->btnGet->isEnabled();
            for (int i = 0; i < view->ListBox1->count(); ++i)
                second << view->ListBox1->item(i)->text();
        });
        QVERIFY(enabledBefore);
        QCOMPARE(shownBefore, 0);
        QVERIFY(!enabledAfter);
        QVERIFY(first.contains(QStringLiteral("PDF document (.pdf)")));
        QCOMPARE(second, first);
        QVERIFY(!secondEnabled);
    }

    // A choice from the list shows the program the desktop starts for that type.
    void aListChoiceShowsTheDesktopsProgram_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("program"); // empty: the desktop names none
        // ".txt" is text/plain, which has a default in mimeapps.list.
        QTest::newRow("named default") << ".txt"
                                       << "qv-text-viewer --open %f";
        // ".c" has no entry of its own and reaches the text/plain default through its parent type.
        QTest::newRow("default of the parent type") << ".c"
                                                    << "qv-text-viewer --open %f";
        // ".png" has no default and is only listed for image/png in mimeinfo.cache.
        QTest::newRow("only able to open it") << ".png"
                                              << "qv-paint %U";
        // mimeapps.list adds the hidden entry for image/gif; it is skipped, which leaves the paint
        // program from the cache.
        QTest::newRow("hidden entry skipped") << ".gif"
                                              << "qv-paint %U";
        // Nothing is registered for ".pdf", so an empty program and an information prompt are
        // expected.
        QTest::newRow("none") << ".pdf"
                              << "";
    }
    void aListChoiceShowsTheDesktopsProgram()
    {
        QFETCH(QString, ext);
        QFETCH(QString, program);
        // Each row gets its own XDG tree, so the associations written here cannot leak between
        // rows.
        const QString root = testenv::makeTempDir("xdg");
        const auto write = [](const QString &file, const QByteArray &text) {
            QDir().mkpath(QFileInfo(file).path());
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write(root + "/config/mimeapps.list",
              "[Added Associations]\nimage/gif=qv-hidden.desktop;\n"
              "[Default Applications]\ntext/plain=qv-text-viewer.desktop;\n");
        write(root + "/data/applications/qv-text-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Text Viewer\nExec=qv-text-viewer --open %f\n");
        write(root + "/data/applications/qv-paint.desktop", "[Desktop Entry]\nName=Paint\nExec=qv-paint %U\n");
        write(root + "/data/applications/qv-hidden.desktop", "[Desktop Entry]\nName=Gone\nExec=gone %f\nHidden=true\n");
        write(root + "/data/applications/mimeinfo.cache",
              "[MIME Cache]\nimage/png=qv-paint.desktop;\nimage/gif=qv-hidden.desktop;qv-paint.desktop;\n");
        // The *_DIRS variables point at a folder that does not exist, so no system-wide
        // association can interfere, and XDG_CURRENT_DESKTOP is cleared so that no
        // desktop-specific mimeapps list is consulted.
        const QList<QPair<const char *, QString>> env = {{"XDG_CONFIG_HOME", root + "/config"},
                                                         {"XDG_CONFIG_DIRS", root + "/none"},
                                                         {"XDG_DATA_HOME", root + "/data"},
                                                         {"XDG_DATA_DIRS", root + "/none"},
                                                         {"XDG_CURRENT_DESKTOP", QString()}};
        // The variables are held for the rest of the test, so the editor opened below reads the
        // redirected tree.
        const testenv::ScopedEnv scoped(env);
        ScriptedPrompts prompts;
        if (program.isEmpty())
            prompts->Expect(TPromptKind::Information);
        FieldEditorOn editor(m_f);
        QString shown, mode, extShown;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TExtDBViewForm *view = extPage(editor, w);
            // The list may already have been built by an earlier test, in which case the button is
            // disabled and the shared list is used as it stands.
            if (view->btnGet->isEnabled())
                view->btnGet->click();
            // Matching on "(" plus the suffix at the end of the text, for example "(.c)", keeps
            // ".c" from matching an entry such as "(.abc)".
            const QList<QListWidgetItem *> found = view->ListBox1->findItems("(" + ext + ")", Qt::MatchEndsWith);
            QVERIFY(!found.isEmpty());
            view->ListBox1->setCurrentItem(found.first());
            // The signal is emitted directly instead of simulating mouse clicks; the next test
            // covers real clicks.
            emit view->ListBox1->itemDoubleClicked(found.first());
            shown = view->feProgram->text();
            mode = view->OpenMode();
            extShown = view->edtExt->text();
        });
        QCOMPARE(extShown, ext);
        QCOMPARE(shown, program);
        // A choice from the list always sets the mode to "system", even when no program is found.
        QCOMPARE(mode, QStringLiteral("system"));
        if (program.isEmpty())
            QCOMPARE(prompts->Last().text, "No program is set to open " + ext + " files (application/pdf).");
    }

    // A double click on an entry sets its whole suffix, two dots and all.
    void aDoubleClickedEntrySetsItsWholeSuffix_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("ext");
        QTest::newRow("one dot") << "PDF document (.pdf)"
                                 << ".pdf";
        QTest::newRow("compressed") << "AbiWord document (.abw.gz)"
                                    << ".abw.gz";
        QTest::newRow("numbered part") << "7-zip archive (.7z.001)"
                                       << ".7z.001";
        QTest::newRow("zipped") << "FictionBook document (zip-compressed) (.fb2.zip)"
                                << ".fb2.zip";
    }
    void aDoubleClickedEntrySetsItsWholeSuffix()
    {
        QFETCH(QString, entry);
        QFETCH(QString, ext);
        // Every XDG variable points at one empty folder, so no program is found for any entry and
        // each row ends with an information prompt.
        const QString root = testenv::makeTempDir("xdgnone");
        const QList<QPair<const char *, QString>> env = {
            {"XDG_CONFIG_HOME", root}, {"XDG_CONFIG_DIRS", root}, {"XDG_DATA_HOME", root}, {"XDG_DATA_DIRS", root}};
        const testenv::ScopedEnv scoped(env);
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Information); // no program on this desktop
        FieldEditorOn editor(m_f);
        QString extShown;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TExtDBViewForm *view = extPage(editor, w);
            QListWidget *list = view->ListBox1;
            // The list is replaced by two known entries so that the entry under test sits at index
            // 1.
            list->clear();
            list->addItems({QStringLiteral("Other (.x)"), entry});
            w->grab(); // laid out, so the entry has its place
            QListWidgetItem *item = list->item(1);
            const QPoint at = list->visualItemRect(item).center();
            // A single click first makes the entry current; the double click at the same point
            // then picks it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            extShown = view->edtExt->text();
        });
        QCOMPARE(extShown, ext);
        QVERIFY2(prompts->Last().text.startsWith("No program is set to open " + ext + " files ("),
                 qPrintable(prompts->Last().text));
    }

    // The typed extension ends the temporary file's name: it may not lead out of the temp folder.
    void anExtensionCannotLeaveTheTempFolder_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << ".bin" << false;
        // Extra dots stay inside the name, giving "temp..bin" in the temp folder.
        QTest::newRow("dots only") << "..bin" << false;
        // Refused extensions contain a slash, a backslash or a line break.
        QTest::newRow("up and out") << "/../../outside.bin" << true;
        QTest::newRow("into a folder") << ".d/x.bin" << true;
        QTest::newRow("backslash") << "\\..\\x.bin" << true;
        QTest::newRow("line break") << ".bin\nx" << true;
    }
    void anExtensionCannotLeaveTheTempFolder()
    {
        QFETCH(QString, ext);
        QFETCH(bool, refused);
        const QString root = testenv::makeTempDir("extout");
        const QString folder = root + "/a/b/temp";
        // Refused extensions must also leave no file anywhere under the root, including above the
        // temp folder.
        QVERIFY(QDir().mkpath(folder + "/temp")); // a folder named like the file: "temp/../.." leads out
        ScriptedPrompts prompts;
        if (refused)
            prompts->Expect(TPromptKind::Warning);
        FieldEditorOn editor(m_f);
        QString tempFile;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            TExtDBViewForm *view = extPage(editor, w);
            view->SetTempFolder(folder);
            view->SetProgram(QStringLiteral("/bin/true"));
            view->edtExt->setText(ext);
            view->btnExe->click();
            tempFile = view->TempFile();
        });
        QStringList everywhere;
        // Walks every file under the root, hidden ones included, to find anything the click wrote.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            everywhere << it.next();
        if (refused) {
            QVERIFY2(everywhere.isEmpty(), qPrintable(everywhere.join(' ')));
            QVERIFY2(prompts->Last().text.startsWith("The file extension \"" + ext + "\" can not hold"),
                     qPrintable(prompts->Last().text));
        } else {
            // An accepted extension writes exactly one file, "temp" plus the extension, in the
            // temp folder.
            QCOMPARE(everywhere, QStringList{folder + "/temp" + ext});
            QCOMPARE(tempFile, folder + "/temp" + ext);
        }
    }

    void theFileTypeListComesFromTheMimeDatabase()
    {
        const QStringList list = TExtDBViewForm::FileTypeList();
        QVERIFY(!list.isEmpty());
        QVERIFY(list.contains(QStringLiteral("PDF document (.pdf)")));
        // ExtractListExt takes the last parenthesised group only when it ends the text: no space
        // is needed before it ("Archive(.tar.gz)"), text without parentheses gives an empty
        // string, and so does a group followed by more words ("Odd (.x) name").
        QCOMPARE(TExtDBViewForm::ExtractListExt(QStringLiteral("PDF document (.pdf)")), QStringLiteral(".pdf"));
        QCOMPARE(TExtDBViewForm::ExtractListExt(QStringLiteral("no extension")), QString());
        QCOMPARE(TExtDBViewForm::ExtractListExt(QStringLiteral("Archive(.tar.gz)")), QStringLiteral(".tar.gz"));
        QCOMPARE(TExtDBViewForm::ExtractListExt(QStringLiteral("Odd (.x) name")), QString());
    }
};

QV_UI_TEST_MAIN(ExtDBViewFormTest)
#include "extdbviewform_test.moc"
