// The Image view in the field editor on live SQLite large objects: a PNG
// opens on Image with zoom steps of 20, Save re-encodes by the extension,
// a JPEG 2000 value (made by opj_compress) opens as well.
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "data/UFieldDataLink.h"
#include "gui/UScreenshot.h"
#include "platform/dac/UniConnection.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UImageDBViewForm.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

// Tests the field editor's Image view against a SQLite table t of ids and blob values. Each test
// moves the bound data set to one row, opens the editor and inspects the active view form inside
// whileEditorOpen. initTestCase fills row 1 with a PNG, row 2 with JPEG 2000 from the opj_compress
// tool and rows 3 onward with the choice cases, then binds the ordered query the tests count
// records against. Decoded pictures are checked pixel for pixel against Sample, and
// ScriptedPrompts answers the expected prompts in order and records each call.
class ImageDBViewFormTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;

    // Reference picture: 60 x 40 blue with one yellow row at y = 20. Encoders must round-trip it
    // exactly, and results are converted to RGB32 before comparing because decoders may return
    // other formats.
    static QImage Sample()
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(qRgb(30, 120, 200));
        for (int x = 0; x < 60; ++x)
            image.setPixel(x, 20, qRgb(255, 255, 0));
        return image;
    }
    // Inserts the bytes as an SQLite hex blob literal, so the bytes "BM" become x'424d'.
    void store(int id, const QByteArray &bytes)
    {
        TDataSet ds;
        ds.SetConnection(m_f.conn.get());
        m_f.conn->ExecSQL(
            QStringLiteral("insert into t (id, b) values (%1, x'%2')").arg(id).arg(QString::fromLatin1(bytes.toHex())));
    }

    // Encodes Sample in memory with the named Qt image format. It returns an empty array when
    // writing fails, for example when the format has no writer, and viewChoice_data rejects empty
    // values.
    static QByteArray encoded(const char *format)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(100); // WebP: lossless
        return writer.write(Sample()) ? bytes : QByteArray();
    }
    // Name and bytes of each value the view choice is tried on; an image's name starts "image".
    static const QList<QPair<QString, QByteArray>> &choiceCases()
    {
        // Built once on first use, so initTestCase (which stores row 3 + i) and viewChoice_data
        // (which expects it there) see the same order. The non-image cases begin with bytes a
        // picture could begin with, so a view picked by leading bytes alone would fail them.
        static const QList<QPair<QString, QByteArray>> cases = [] {
            QByteArray bmp = encoded("BMP");
            return QList<QPair<QString, QByteArray>>{
                {"image webp", encoded("WEBP")},
                {"image tiff", encoded("TIFF")},
                {"image icon", encoded("ICO")},
                {"image bmp", bmp},
                {"text starting BM", "BMW cars are fast, and this is no bitmap at all."},
                {"BM and a short header", QByteArray("BM\x10\0\0\0\0\0\0\0\x1a\0\0\0\x05\0", 16) + "tail"},
                {"zeros then one", QByteArray("\0\0\1\0\0\0", 6) + QByteArray(40, '\x11')},
                {"riff wave", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(40, '\0')},
            };
        }();
        return cases;
    }

private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("imageview"), QStringLiteral("i.db"));
        // Row 1: Sample as PNG, read by aPngOpensOnImageZoomsAndSavesAsBmp.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Sample().save(&buffer, "PNG");
        store(1, png);
        // opj_compress reads the PPM copy and writes the JPEG 2000 file; "-n 3" sets its
        // resolution count.
        const QString ppm = QDir(m_f.dir).filePath(QStringLiteral("in.ppm"));
        const QString jp2 = QDir(m_f.dir).filePath(QStringLiteral("out.jp2"));
        QVERIFY(Sample().save(ppm, "PPM"));
        // QProcess::execute returns -2 when the program cannot start and -1 when it crashes, so
        // the tool must be on PATH for any test to run.
        QCOMPARE(QProcess::execute(
                     QStringLiteral("opj_compress"),
                     {QStringLiteral("-i"), ppm, QStringLiteral("-o"), jp2, QStringLiteral("-n"), QStringLiteral("3")}),
                 0);
        QFile file(jp2);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Row 2: the JPEG 2000 bytes, read by aJpeg2000ValueOpensOnImage.
        store(2, file.readAll());
        // Rows 3 on: the view choice's cases, in the order of viewChoice_data.
        for (int i = 0; i < choiceCases().size(); ++i)
            store(3 + i, choiceCases()[i].second);
        // Ordered by id, record n holds id n for the first rows, and record 3 + i holds choice
        // case i.
        m_f.bind(QStringLiteral("select id, b from t order by id"));
    }
    // The window goes before the fixture's connection and data set are torn down.
    void cleanupTestCase() { m_f.window.reset(); }

    void aPngOpensOnImageZoomsAndSavesAsBmp()
    {
        // Prompts are consumed in order: the save-file dialog is answered with the bmp path, then
        // the "saved" information message.
        ScriptedPrompts prompts;
        m_f.ds->SetRecNo(1);
        FieldEditorOn editor(m_f);
        const QString bmp = QDir(m_f.dir).filePath(QStringLiteral("saved picture.bmp"));
        prompts->ExpectText(TPromptKind::SaveFile, bmp);
        prompts->Expect(TPromptKind::Information);
        QString tab;
        QList<int> zooms;
        QSize shown;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            tab = w->pgcData->tabText(w->pgcData->currentIndex());
            auto *view = qobject_cast<TImageDBViewForm *>(editor.Selector()->GetActiveForm());
            QVERIFY(view);
            // Zoom steps traced: 100 at open, 120 after one zoom-in, 20 after zooming out from 20
            // (it stays there), 100 after normal size.
            zooms << view->Zoom();
            view->btnZoomIn->trigger();
            zooms << view->Zoom();
            // Measured at 120 %: 60 x 40 scales to 72 x 48.
            shown = view->findChild<QLabel *>(QStringLiteral("DBImage"))->size();
            view->SetZoom(20);
            view->btnZoomOut->trigger();
            zooms << view->Zoom();
            view->btnNormalSize->trigger();
            zooms << view->Zoom();
            // A screenshot is taken only when QV_SCREENSHOT_DIR is set.
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty())
                SaveScreenshot(w, folder + QStringLiteral("/field-editor-image.png"));
            view->SaveFieldToFile();
        });
        QCOMPARE(tab, QStringLiteral("Image"));
        QCOMPARE(zooms, (QList<int>{100, 120, 20, 100}));
        QCOMPARE(shown, QSize(72, 48));
        QCOMPARE(prompts->Last().text, QStringLiteral("File ") + bmp + QStringLiteral(" saved."));
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QFile saved(bmp);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The ".bmp" extension picks the encoder, checked by the two magic bytes before decoding
        // the file back to Sample.
        QVERIFY(saved.peek(2) == "BM");
        QCOMPARE(QImage(bmp).convertToFormat(QImage::Format_RGB32), Sample());
        // Every scripted prompt must have been used.
        QCOMPARE(prompts->Pending(), 0);
    }

    // The tab a value opens on and the picture it shows agree: the Image tab only for a picture it decodes.
    void viewChoice_data()
    {
        QTest::addColumn<int>("recNo");
        QTest::addColumn<bool>("image");
        for (int i = 0; i < choiceCases().size(); ++i) {
            QVERIFY(!choiceCases()[i].second.isEmpty());
            // The row's recNo matches the id initTestCase stored the case under, and the image
            // flag comes from the case name's "image" prefix.
            QTest::newRow(qPrintable(choiceCases()[i].first)) << 3 + i << choiceCases()[i].first.startsWith("image");
        }
    }
    void viewChoice()
    {
        QFETCH(int, recNo);
        QFETCH(bool, image);
        ScriptedPrompts prompts;
        m_f.ds->SetRecNo(recNo);
        FieldEditorOn editor(m_f);
        QString tab;
        QImage shown;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            tab = w->pgcData->tabText(w->pgcData->currentIndex());
            if (auto *view = qobject_cast<TImageDBViewForm *>(editor.Selector()->GetActiveForm()))
                shown = view->Image();
        });
        // A value that is not a decodable picture opens on the Hex tab.
        QCOMPARE(tab, image ? QStringLiteral("Image") : QStringLiteral("Hex"));
        if (image)
            QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), Sample());
    }

    // A value with a picture's header whose body is damaged: Save says why nothing is saved.
    void savingAPictureThatDoesNotDecodeSaysSo()
    {
        // The first 40 bytes keep the PNG signature and header, and 60 bytes of 0x5a replace the
        // rest of the body.
        QByteArray broken = encoded("PNG").left(40) + QByteArray(60, '\x5a');
        store(99, broken);
        // With one row bound, record 1 is id 99. The guard restores the ordered query on any exit,
        // including a failed check that returns early.
        m_f.bind(QStringLiteral("select id, b from t where id = 99"));
        const auto rebind = qScopeGuard([this] { m_f.bind(QStringLiteral("select id, b from t order by id")); });
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Warning);
        m_f.ds->SetRecNo(1);
        FieldEditorOn editor(m_f);
        QString tab;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            tab = w->pgcData->tabText(w->pgcData->currentIndex());
            if (auto *view = qobject_cast<TImageDBViewForm *>(editor.Selector()->GetActiveForm()))
                view->SaveFieldToFile();
        });
        QCOMPARE(tab, QStringLiteral("Image"));
        // Guards Last(), which needs at least one recorded call.
        QVERIFY(!prompts->Calls.isEmpty());
        QCOMPARE(prompts->Last().text, QStringLiteral("The picture could not be decoded; there is nothing to save."));
        QCOMPARE(prompts->Last().title, QStringLiteral("Save"));
    }

    void aJpeg2000ValueOpensOnImage()
    {
        ScriptedPrompts prompts;
        m_f.ds->SetRecNo(2);
        FieldEditorOn editor(m_f);
        QImage image;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *) {
            if (auto *view = qobject_cast<TImageDBViewForm *>(editor.Selector()->GetActiveForm()))
                image = view->Image();
        });
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), Sample());
    }

    // A picture that cannot be decoded leaves the view empty and says why.
    void aPictureThatCannotBeShownSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");
        // A grey PNG of 40000 x 40000 pixels (1.6 GB decoded): over the decoder's allocation limit.
        const QByteArray png =
            QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200009c4000009c400800000000746751d9"
                                "0000000c49444154789c6360a03d00000064000186643c350000000049454e44ae426082");
        QTest::newRow("over the allocation limit")
            << png << "Too large to show (40000 x 40000 pixels). The Hex view shows its bytes.";
        QTest::newRow("not a picture") << QByteArray("plain words, no picture")
                                       << "Cannot show this picture: Unsupported image format.";
    }
    void aPictureThatCannotBeShownSaysWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        // Ids 101, 102 and so on, one per data row, stay clear of rows 1 to 99 and of each other.
        static int id = 100;
        store(++id, bytes);
        // Rebinding to the single new row makes it the current record without SetRecNo.
        m_f.bind(QStringLiteral("select id, b from t where id = %1").arg(id));
        ScriptedPrompts prompts;
        FieldEditorOn editor(m_f);
        QString said;
        bool empty = false;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            // The Image tab is chosen by hand, since these values need not open on it.
            w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(ViewClass::Image));
            auto *view = qobject_cast<TImageDBViewForm *>(editor.Selector()->GetActiveForm());
            QVERIFY(view);
            // Notice text counts only while the notice is shown, so a hidden notice compares as an
            // empty string.
            said = view->Notice()->isHidden() ? QString() : view->Notice()->text();
            empty = view->Image().isNull();
        });
        QVERIFY(empty);
        QCOMPARE(said, notice);
    }
};

// Expands to the test runner entry point for this class; the moc include supplies the Q_OBJECT
// code.
QV_UI_TEST_MAIN(ImageDBViewFormTest)
#include "imagedbviewform_test.moc"
