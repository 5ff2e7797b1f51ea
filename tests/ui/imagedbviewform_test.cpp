// The Image view in the field editor on live SQLite large objects: a PNG
// opens on Image with zoom steps of 20, Save re-encodes by the extension,
// a JPEG 2000 value (made by opj_compress) opens as well.
#include "platform/dac/UniConnection.h"
#include "platform/gui/UScreenshot.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/UCommonFieldEditForm.h"
#include "ui/UDBViewFormSelector.h"
#include "ui/UImageDBViewForm.h"
#include "ui/UTessaly.h"
#include "ui/data/UDataSet.h"
#include "ui/data/UDataSource.h"
#include "ui/data/UFieldDataLink.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>

// Tests the Image page of the field editor against two rows that `initTestCase` stores: id 1 holds
// a PNG and id 2 holds a JPEG 2000 file, both encoded from the same `Sample()` picture. Each test
// selects its row by record number before it opens the editor.
class ImageDBViewFormTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;

    // Builds a 60×40 RGB32 picture in one solid colour, with row 20 painted yellow. Both tests
    // compare decoded pixels exactly against a fresh call, so every encoding that is checked must
    // reproduce these pixels without loss.
    static QImage Sample()
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(qRgb(30, 120, 200));
        // Paints only row y = 20, which gives the image a feature that a wrong orientation or row
        // order would move.
        for (int x = 0; x < 60; ++x)
            image.setPixel(x, 20, qRgb(255, 255, 0));
        return image;
    }
    void store(int id, const QByteArray &bytes)
    {
        TDataSet ds;
        ds.SetConnection(m_f.conn.get());
        // Writes the bytes as an SQLite blob literal, two hex digits per byte (a 3-byte value
        // becomes x'……' with six digits). The id must not already exist, because this is a plain
        // insert.
        m_f.conn->ExecSQL(QStringLiteral("insert into t (id, b) values (%1, x'%2')").arg(id).arg(QString::fromLatin1(bytes.toHex())));
    }

private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("imageview"), QStringLiteral("i.db"));
        // Encodes the PNG into memory through a `QBuffer`, so no file is involved for row 1.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Sample().save(&buffer, "PNG");
        store(1, png);
        // The JPEG 2000 row is made by an external step: the sample is saved as a PPM file,
        // converted by `opj_compress`, and the output file is read back.
        const QString ppm = QDir(m_f.dir).filePath(QStringLiteral("in.ppm"));
        const QString jp2 = QDir(m_f.dir).filePath(QStringLiteral("out.jp2"));
        QVERIFY(Sample().save(ppm, "PPM"));
        // `QProcess::execute` returns -2 when the program cannot be started and -1 when it
        // crashes. Any result other than 0, including a missing `opj_compress`, fails the whole
        // test case here.
        QCOMPARE(QProcess::execute(QStringLiteral("opj_compress"), {QStringLiteral("-i"), ppm, QStringLiteral("-o"), jp2,
                                                                   QStringLiteral("-n"), QStringLiteral("3")}), 0);
        QFile file(jp2);
        QVERIFY(file.open(QIODevice::ReadOnly));
        store(2, file.readAll());
        // The query orders by id, so record 1 is the PNG row and record 2 is the JPEG 2000 row;
        // the tests rely on that in `SetRecNo`.
        m_f.bind(QStringLiteral("select id, b from t order by id"));
    }
    void cleanupTestCase() { m_f.window.reset(); }

    // Covers four things on the PNG row: the editor opens on the Image tab, the zoom buttons step
    // as expected, the label is sized by the zoom, and Save writes a file whose format follows its
    // extension.
    void aPngOpensOnImageZoomsAndSavesAsBmp()
    {
        ScriptedPrompts prompts;
        m_f.ds->SetRecNo(1);
        FieldEditorOn editor(m_f);
        // The target name contains a blank and ends in .bmp; the checks below expect a BMP file
        // and no PNG, so the extension decides the encoder.
        const QString bmp = QDir(m_f.dir).filePath(QStringLiteral("saved picture.bmp"));
        // The scripted prompts answer the save dialog with that path, then take the one
        // information message that reports the save.
        prompts->ExpectText(TPromptKind::SaveFile, bmp);
        prompts->Expect(TPromptKind::Information);
        QString tab;
        QList<int> zooms;
        QSize shown;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            tab = w->pgcData->tabText(w->pgcData->currentIndex());
            auto *view = qobject_cast<TImageDBViewForm *>(editor.Selector()->GetActiveForm());
            QVERIFY(view);
            // Trace of the zoom steps: 100 at open, 120 after Zoom In, 20 after `SetZoom(20)`
            // followed by Zoom Out (it stays at 20), and 100 after Normal Size. The list compared
            // below is exactly {100, 120, 20, 100}.
            zooms << view->Zoom();
            view->btnZoomIn->trigger();
            zooms << view->Zoom();
            // The size is read while the zoom is 120, so the expected 72×48 is the 60×40 sample
            // times 1.2.
            shown = view->findChild<QLabel *>(QStringLiteral("DBImage"))->size();
            view->SetZoom(20);
            view->btnZoomOut->trigger();
            zooms << view->Zoom();
            view->btnNormalSize->trigger();
            zooms << view->Zoom();
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty())
                SaveScreenshot(w, folder + QStringLiteral("/field-editor-image.png"));
            // Runs inside the editor, so the save dialog and the "saved" message are answered by
            // the scripted prompts queued above.
            view->SaveFieldToFile();
        });
        QCOMPARE(tab, QStringLiteral("Image"));
        QCOMPARE(zooms, (QList<int>{100, 120, 20, 100}));
        QCOMPARE(shown, QSize(72, 48));
        QCOMPARE(prompts->Last().text, QStringLiteral("File ") + bmp + QStringLiteral(" saved."));
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QFile saved(bmp);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // "BM" is the two-byte signature at the start of every BMP file.
        QVERIFY(saved.peek(2) == "BM");
        // BMP keeps every pixel, so after conversion to RGB32 the file must equal the sample
        // exactly.
        QCOMPARE(QImage(bmp).convertToFormat(QImage::Format_RGB32), Sample());
        QCOMPARE(prompts->Pending(), 0);
    }

    // Only succeeds when the build can decode JPEG 2000 and the stored file decodes to the exact
    // sample pixels.
    void aJpeg2000ValueOpensOnImage()
    {
        ScriptedPrompts prompts;
        m_f.ds->SetRecNo(2);
        FieldEditorOn editor(m_f);
        QImage image;
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *) {
            // If the active view is not the Image view, `image` stays null and the comparison
            // below fails, instead of the test crashing.
            if (auto *view = qobject_cast<TImageDBViewForm *>(editor.Selector()->GetActiveForm()))
                image = view->Image();
        });
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), Sample());
    }
};

QV_UI_TEST_MAIN(ImageDBViewFormTest)
#include "imagedbviewform_test.moc"
