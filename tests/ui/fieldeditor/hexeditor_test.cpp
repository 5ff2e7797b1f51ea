// The hex editor and its piece-table buffer: edits against a plain byte
// array, typing in both panes in insert and overwrite mode, undo back to
// unmodified, copy of a selection, and a 100 MB value that opens and scrolls
// to its end while only the rows in view are read and painted.
#include "gui/UHexEditor.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UHexDBViewForm.h"

#include <QAccessible>
#include <QClipboard>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Sends each character as its own key press through its Latin-1 code, so only characters that have
// one can be typed this way.
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(w, c.toLatin1());
}

// The search as defined: every pattern byte equal to the data byte, both
// ASCII lower-cased when case is ignored.
qint64 naiveFind(const QByteArray &data, const QByteArray &pattern, bool ignoreCase, qint64 from)
{
    // Folds only 'A' to 'Z' by adding 32; every other byte, including those at or above 0x80,
    // compares as it is.
    const auto fold = [ignoreCase](char c) { return ignoreCase && c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    // Tries each start from the given offset up to the last one where the whole pattern still
    // fits, so a pattern longer than the data, or a start too near the end, gives -1 without
    // comparing anything.
    for (qint64 at = from; at + pattern.size() <= data.size(); ++at) {
        qint64 i = 0;
        while (i < pattern.size() && fold(data[at + i]) == fold(pattern[i]))
            ++i;
        if (i == pattern.size())
            return at;
    }
    return -1;
}

} // namespace

// Each slot builds its own buffer or editor, so no edit, selection or modified flag carries over
// from one slot to the next.
class HexEditorTest : public QObject {
    Q_OBJECT
private slots:
    void bufferEditsMatchAPlainArray()
    {
        // Random inserts, removals and replacements (fixed seed), then undo all, then redo all.
        QRandomGenerator rng(14);
        // The plain array gets the same operation as the buffer at every step, so after each step
        // the two must hold the same bytes.
        QByteArray model("0123456789abcdefghijklmnopqrstuvwxyz");
        THexBuffer buffer;
        buffer.SetData(model);
        QList<QByteArray> history{model};
        for (int step = 0; step < 400; ++step) {
            // The position ranges up to and including the size, so some operations act at the end:
            // an append, or a removal of zero bytes.
            const qint64 at = rng.bounded(int(model.size()) + 1);
            // The count is at most five and never runs past the end: with 36 bytes and at = 34 it
            // is drawn from 0 to 2.
            const qint64 count = rng.bounded(qMin<int>(5, int(model.size() - at)) + 1);
            // Zero to three copies of one letter, so empty inserts and replacements that only
            // delete also occur; the letter cycles with the step so later edits differ from
            // earlier ones.
            const QByteArray bytes(rng.bounded(4), char('A' + step % 26));
            switch (rng.bounded(3)) {
            case 0:
                buffer.Insert(at, bytes);
                model.insert(at, bytes);
                break;
            case 1:
                buffer.Remove(at, count);
                model.remove(at, count);
                break;
            default:
                buffer.Replace(at, count, bytes);
                model.replace(at, count, bytes);
                break;
            }
            QCOMPARE(buffer.Size(), model.size());
            QCOMPARE(buffer.Data(), model);
            const qint64 from = rng.bounded(int(model.size()) + 1);
            // A seven-byte read from a random place, which near the end comes back shorter, must
            // equal the array's mid, which clips the same way.
            QCOMPARE(buffer.Read(from, 7), model.mid(from, 7));
            // Steps that leave the bytes as they were (an empty insert, a zero-count removal) add
            // no entry, so the first entry is the loaded content and the last the final one.
            if (history.constLast() != model)
                history << model;
        }
        QVERIFY(buffer.IsModified());
        // Undoing every step must land exactly on the loaded bytes, and that state counts as
        // unmodified again after 400 edits.
        while (buffer.CanUndo())
            buffer.Undo();
        QCOMPARE(buffer.Data(), history.constFirst());
        QVERIFY(!buffer.IsModified());
        // Redoing every undone step rebuilds the final content, and the modified flag comes back
        // with it.
        while (buffer.CanRedo())
            buffer.Redo();
        QCOMPARE(buffer.Data(), history.constLast());
        QVERIFY(buffer.IsModified());
    }

    void typingOnGrowsOnePiece()
    {
        THexBuffer buffer;
        buffer.SetData(QByteArray(1000, '.'));
        // Each insert goes right after the previous one, at 100, 101 and on, so the buffer can
        // grow the piece being typed into instead of adding a piece per byte.
        for (int i = 0; i < 500; ++i)
            buffer.Insert(100 + i, QByteArray(1, char('a' + i % 26)));
        QCOMPARE(buffer.PieceCount(), size_t(3)); // before, typed, after
        QCOMPARE(buffer.Size(), qint64(1500));
        // The letters cycle from 'a', so the first three typed bytes read "abc".
        QCOMPARE(buffer.Read(100, 3), QByteArray("abc"));
        // Each insert is its own undo step: 500 undos remove them all and clear the modified flag.
        for (int i = 0; i < 500; ++i)
            buffer.Undo();
        QCOMPARE(buffer.Data(), QByteArray(1000, '.'));
        QVERIFY(!buffer.IsModified());
    }

    void findHonoursRangeAndCase_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("expected");
        // Columns: the value, the pattern, whether case is ignored, the first offset a match may
        // start at, the last offset a match may cover, and the offset expected, -1 for none.
        QTest::newRow("plain") << QByteArray("xxABxxAB") << QByteArray("AB") << false << qint64(0) << qint64(7)
                               << qint64(2);
        QTest::newRow("from after first")
            << QByteArray("xxABxxAB") << QByteArray("AB") << false << qint64(3) << qint64(7) << qint64(6);
        // The second "AB" covers 6 and 7; with last = 6 it would end past the allowed range, so
        // nothing is found.
        QTest::newRow("must end by last")
            << QByteArray("xxABxxAB") << QByteArray("AB") << false << qint64(3) << qint64(6) << qint64(-1);
        QTest::newRow("case differs") << QByteArray("xxABxx") << QByteArray("ab") << false << qint64(0) << qint64(5)
                                      << qint64(-1);
        QTest::newRow("ignore case") << QByteArray("xxABxx") << QByteArray("ab") << true << qint64(0) << qint64(5)
                                     << qint64(2);
        QTest::newRow("non-letters fold to themselves")
            << QByteArray("\x01\x21\xC1\xE1") << QByteArray("\xE1") << true << qint64(0) << qint64(3) << qint64(3);
        QTest::newRow("pattern longer than data")
            << QByteArray("ab") << QByteArray("abc") << true << qint64(0) << qint64(1) << qint64(-1);
        // A start past the last allowed offset finds nothing.
        QTest::newRow("from past end") << QByteArray("ab") << QByteArray("b") << false << qint64(2) << qint64(1)
                                       << qint64(-1);
    }
    void findHonoursRangeAndCase()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, pattern);
        QFETCH(bool, ignoreCase);
        QFETCH(qint64, from);
        QFETCH(qint64, last);
        QFETCH(qint64, expected);
        THexBuffer buffer;
        buffer.SetData(data);
        // This first search runs over the single piece the value was loaded into.
        QCOMPARE(buffer.Find(pattern, ignoreCase, from, last), expected);
        // The same across pieces after an edit that changes nothing.
        buffer.Replace(1, 1, data.mid(1, 1));
        QCOMPARE(buffer.Find(pattern, ignoreCase, from, last), expected);
    }

    void ignoreCaseFoldsLettersOnly_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("pattern"); // as prepared: lower-cased
        QTest::addColumn<qint64>("expected");
        // Bytes that differ from a letter's other case by the same bit (0x20) stay apart.
        QTest::newRow("@ is no `") << QByteArray("`@") << QByteArray("@") << qint64(1);
        QTest::newRow("` is no @") << QByteArray("@`") << QByteArray("`") << qint64(1);
        QTest::newRow("[ is no {") << QByteArray("{[") << QByteArray("[") << qint64(1);
        QTest::newRow("{ is no [") << QByteArray("[{") << QByteArray("{") << qint64(1);
        // The first four bytes are the pattern's symbols with bit 0x20 set ('|' is 0x7C, '\'
        // 0x5C), so none may match and the match is at 4.
        QTest::newRow("\\ | ] } ^ ~ _ DEL") << QByteArray("|}~\x7F\\]^_") << QByteArray("\\]^_") << qint64(4);
        // The two control bytes are the digits with bit 0x20 cleared ('0' is 0x30, the first byte
        // 0x10), so they must not fold onto them.
        QTest::newRow("digit is no control byte") << QByteArray("\x10\x11"
                                                                "01")
                                                  << QByteArray("01") << qint64(2);
        QTest::newRow("Latin-1 letters are not folded") << QByteArray("\xC1\xE1") << QByteArray("\xE1") << qint64(1);
        QTest::newRow("Latin-1 upper finds itself") << QByteArray("\xE1\xC1") << QByteArray("\xC1") << qint64(1);
        // Only '`' bytes, none of which may match '@', so -1.
        QTest::newRow("only @ then no match") << QByteArray("`````") << QByteArray("@") << qint64(-1);
        // Both ends of the letter range fold: 'A' and 'Z' match 'a' and 'z'.
        QTest::newRow("A and Z ends") << QByteArray("xAZ") << QByteArray("az") << qint64(1);
        // At 0, "ABC`" fails on its last byte, so the match is "ABC@" at 4.
        QTest::newRow("mixed") << QByteArray("ABC`ABC@") << QByteArray("abc@") << qint64(4);
        QTest::newRow("letters either case") << QByteArray("..NeEdLe..") << QByteArray("needle") << qint64(2);
        QTest::newRow("upper pattern too") << QByteArray("..needle..") << QByteArray("NEEDLE") << qint64(2);
    }
    void ignoreCaseFoldsLettersOnly()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, pattern);
        QFETCH(qint64, expected);
        // FindIn searches a plain pointer and length from the given start, here with case ignored.
        QCOMPARE(THexBuffer::FindIn(data.constData(), data.size(), pattern, true, 0), expected);
        // The same at every alignment and inside a longer run of other bytes.
        for (int pad = 1; pad < 40; pad += 7) {
            const QByteArray padded = QByteArray(pad, '#') + data + QByteArray(pad, '#');
            QCOMPARE(THexBuffer::FindIn(padded.constData(), padded.size(), pattern, true, 0),
                     expected < 0 ? -1 : expected + pad);
        }
    }

    void findAtEveryPlaceAroundBlockEdges()
    {
        // A match starting, ending or lying across every 16-, 32- and 64-byte
        // edge of a 200-byte value, for short and long patterns, in both cases.
        for (const int n : {1, 2, 3, 15, 16, 17, 31, 33, 64, 70}) {
            // Uninitialized storage is enough since every byte is written next.
            QByteArray pattern(n, Qt::Uninitialized);
            for (int i = 0; i < n; ++i)
                pattern[i] = char('a' + (i * 7) % 26);
            for (qint64 at = 0; at + n <= 200; ++at) {
                QByteArray data(200, '.');
                // The match is stored upper-case, so ignoring case must fold it onto the
                // lower-case pattern; the near miss placed next copies the first n - 1 pattern
                // bytes to end two bytes before it, e.g. n = 3, at = 10: "ah" at 6 and 7, dots at
                // 8 and 9, the match at 10 to 12.
                data.replace(at, n, pattern.toUpper());
                // A near miss before it: all but the last byte.
                if (at >= n + 1 && n > 1)
                    data.replace(at - n - 1, n - 1, pattern.left(n - 1));
                for (const bool ignoreCase : {true, false}) {
                    // When case counts, the pattern is upper-cased to equal the stored match, and
                    // the lower-case near miss then differs in every byte.
                    const QByteArray wanted = ignoreCase ? pattern : pattern.toUpper();
                    // From 0 the near miss must be passed over; from at the match is found where
                    // it starts; from at + 1 nothing is left.
                    QCOMPARE(THexBuffer::FindIn(data.constData(), data.size(), wanted, ignoreCase, 0), at);
                    QCOMPARE(THexBuffer::FindIn(data.constData(), data.size(), wanted, ignoreCase, at), at);
                    QCOMPARE(THexBuffer::FindIn(data.constData(), data.size(), wanted, ignoreCase, at + 1), qint64(-1));
                    // Cut one byte short of the match's end: none.
                    QCOMPARE(THexBuffer::FindIn(data.constData(), at + n - 1, wanted, ignoreCase, 0), qint64(-1));
                }
            }
        }
    }

    void ignoreCaseAgreesWithTheDefinition()
    {
        // Random data over an alphabet full of near misses, random patterns
        // cut from it (so most are found) and random starts.
        QRandomGenerator rng(7);
        // Letters in both cases and symbol pairs that differ only in bit 0x20, so a fold that is
        // too wide yields wrong matches often.
        const QByteArray alphabet("aAbB@`[{zZ\xC1\xE1");
        for (int round = 0; round < 300; ++round) {
            QByteArray data(rng.bounded(1, 300), Qt::Uninitialized);
            for (char &c : data)
                c = alphabet[rng.bounded(int(alphabet.size()))];
            // The pattern length runs from 1 to the smaller of 20 and the data size, so it always
            // fits.
            const int n = rng.bounded(1, qMin<int>(20, int(data.size())) + 1);
            // The start is drawn so the cut lies inside the data; lower-casing gives the form the
            // pattern takes when case is ignored.
            QByteArray pattern = data.mid(rng.bounded(int(data.size()) - n + 1), n).toLower();
            // Every third round one pattern byte is swapped for a random alphabet byte, so some
            // patterns are not in the data at all.
            if (round % 3 == 0)
                pattern[rng.bounded(n)] = alphabet[rng.bounded(int(alphabet.size()))];
            // The start is below the size but may lie past the pattern's only occurrence, which
            // must then give -1 from both searches.
            const qint64 from = rng.bounded(int(data.size()));
            QCOMPARE(THexBuffer::FindIn(data.constData(), data.size(), pattern, true, from),
                     naiveFind(data, pattern, true, from));
        }
    }

    void typingInBothPanes_data()
    {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<bool>("charPane");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<qint64>("caret");
        // Columns: insert or overwrite mode, whether typing goes to the character pane, the keys
        // typed, the bytes expected from "xxxx" and the caret after.
        QTest::newRow("hex insert") << true << false << "4142" << QByteArray("ABxxxx") << qint64(2);
        QTest::newRow("hex overwrite") << false << false << "4142" << QByteArray("ABxx") << qint64(2);
        // One hex digit in overwrite mode sets the high half of the byte at the caret and leaves
        // the caret there: 'x' is 0x78, with high digit 4 it becomes 0x48, 'H'.
        QTest::newRow("hex half byte") << false << false << "4" << QByteArray("Hxxx") << qint64(0);
        // 'z' and 'g' are no hex digits, so nothing changes and the caret stays at 0.
        QTest::newRow("hex ignores other keys") << true << false << "zg" << QByteArray("xxxx") << qint64(0);
        QTest::newRow("char insert") << true << true << "Hi" << QByteArray("Hixxxx") << qint64(2);
        QTest::newRow("char overwrite") << false << true << "Hi" << QByteArray("Hixx") << qint64(2);
    }
    void typingInBothPanes()
    {
        QFETCH(bool, insert);
        QFETCH(bool, charPane);
        QFETCH(QString, keys);
        QFETCH(QByteArray, expected);
        QFETCH(qint64, caret);
        THexEditor editor;
        editor.SetData("xxxx");
        editor.SetInsertMode(insert);
        editor.SetCaretInCharPane(charPane);
        typeText(&editor, keys);
        QCOMPARE(editor.Data(), expected);
        QCOMPARE(editor.CaretPosition(), caret);
        // Any change of the bytes, a half byte included, sets the modified flag; ignored keys
        // leave it clear.
        QCOMPARE(editor.Modified(), expected != QByteArray("xxxx"));
    }

    void fixedLengthNeverChangesItsLength()
    {
        THexEditor editor;
        editor.SetData("\x01\x02\x03");
        // With insert mode disallowed the editor is in overwrite mode, and the Insert key cannot
        // switch it back.
        editor.SetAllowInsertMode(false);
        QVERIFY(!editor.InsertMode());
        QTest::keyClick(&editor, Qt::Key_Insert);
        QVERIFY(!editor.InsertMode());
        typeText(&editor, "aabbccdd"); // the fourth byte would go past the end
        // Eight digits make four bytes; the first three overwrite the value and the fourth is
        // dropped.
        QCOMPARE(editor.Data(), QByteArray("\xAA\xBB\xCC"));
        QTest::keyClick(&editor, Qt::Key_Home);
        // Delete, a selection to the end followed by Backspace, and four characters typed in the
        // character pane must none of them change the length.
        QTest::keyClick(&editor, Qt::Key_Delete);
        QTest::keyClick(&editor, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        editor.SetCaretInCharPane(true);
        typeText(&editor, "WXYZ");
        QCOMPARE(editor.DataSize(), qint64(3));
    }

    void deleteAndBackspaceInInsertMode()
    {
        THexEditor editor;
        editor.SetData("abcdef");
        // The caret is on 'c'.
        editor.SetCaretPosition(2);
        // Delete removes the byte at the caret; Backspace then removes the one before it, 'b',
        // leaving the caret on 'd' at 1.
        QTest::keyClick(&editor, Qt::Key_Delete);
        QCOMPARE(editor.Data(), QByteArray("abdef"));
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.Data(), QByteArray("adef"));
        // Two Shift+Right from 1 select three bytes, 1 to 3, because the selection includes the
        // byte the caret ends on; Delete then removes "def".
        QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(editor.SelCount(), qint64(3));
        QTest::keyClick(&editor, Qt::Key_Delete);
        QCOMPARE(editor.Data(), QByteArray("a"));
    }

    void undoGoesBackToUnmodified()
    {
        THexEditor editor;
        editor.SetData("abc");
        // The spy counts emissions of modifiedChanged from here on, after loading.
        QSignalSpy modified(&editor, &THexEditor::modifiedChanged);
        editor.SetCaretInCharPane(true);
        // Each character is inserted at the caret, as the redo result "Xabc" shows, and each is
        // its own undo step.
        typeText(&editor, "XY");
        QVERIFY(editor.Modified());
        // Only the change from unmodified to modified emits, not every keystroke.
        QCOMPARE(modified.size(), 1);
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        // One undo leaves "Xabc", still modified.
        QVERIFY(editor.Modified());
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.Data(), QByteArray("abc"));
        QVERIFY(!editor.Modified());
        // Getting back to the loaded bytes emits again, with false.
        QCOMPARE(modified.size(), 2);
        QCOMPARE(modified.last().at(0).toBool(), false);
        // Redo re-applies only the first insert.
        editor.Redo();
        QCOMPARE(editor.Data(), QByteArray("Xabc"));
        QVERIFY(editor.Modified());
        // Saved: the current content becomes the unmodified state.
        editor.SetModified(false);
        QVERIFY(!editor.Modified());
    }

    void emptiedEditorCountsAsModified()
    {
        THexEditor editor;
        editor.SetData("abc");
        // Ctrl+A selects all three bytes.
        QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(editor.SelCount(), qint64(3));
        QTest::keyClick(&editor, Qt::Key_Delete);
        QCOMPARE(editor.DataSize(), qint64(0));
        // An empty value differs from the loaded one, so the flag is set as for any other
        // deletion.
        QVERIFY(editor.Modified());
    }

    void readOnlyViewRefusesEdits()
    {
        THexEditor editor;
        editor.SetData("abc");
        // Read-only: hex digits, Delete and typing in the character pane all leave the bytes and
        // the flag as they were.
        editor.SetReadOnlyView(true);
        typeText(&editor, "41");
        QTest::keyClick(&editor, Qt::Key_Delete);
        editor.SetCaretInCharPane(true);
        typeText(&editor, "Q");
        QCOMPARE(editor.Data(), QByteArray("abc"));
        QVERIFY(!editor.Modified());
    }

    void copyOfASelection()
    {
        THexEditor editor;
        editor.SetData("\x01"
                       "ABC\xFF");
        // The caret is on 'A'; two Shift+Right select 'A' to 'C' inclusive.
        editor.SetCaretPosition(1);
        QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(editor.SelectedBytes(), QByteArray("ABC"));
        // Ctrl+C with the caret in the hex pane puts the raw bytes under the octet-stream type and
        // the hex pairs, separated by blanks, as text.
        QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier);
        const QMimeData *mime = QApplication::clipboard()->mimeData();
        QCOMPARE(mime->data("application/octet-stream"), QByteArray("ABC"));
        QCOMPARE(mime->text(), QStringLiteral("41 42 43"));
        editor.SetCaretInCharPane(true);
        // Copying from the character pane makes the clipboard text the characters themselves.
        editor.Copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ABC"));
        // Pasted at the end in insert mode.
        editor.SetCaretPosition(editor.DataSize());
        // With the caret at DataSize, the append position, pasting adds the bytes after the last
        // one.
        editor.Paste();
        QCOMPARE(editor.Data(),
                 QByteArray("\x01"
                            "ABC\xFF"
                            "ABC"));
    }

    void hugeValueOpensAndScrollsReadingOnlyVisibleRows()
    {
        // 100 MiB, 104,857,600 bytes, far more than any view shows.
        const qint64 size = 100LL * 1024 * 1024;
        QByteArray value(size, '\x5A');
        THexEditor editor;
        editor.resize(600, 300);
        editor.SetData(value);
        // Pointer equality shows the editor shares the QByteArray's storage rather than copying
        // it.
        QVERIFY(editor.Data().constData() == value.constData()); // loaded without a copy
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The bytes one paint may need: the visible rows plus one partly shown row; with 15
        // visible rows that is 16 rows.
        const qint64 perPaint = qint64(editor.VisibleRows() + 1) * THexEditor::BytesPerRow;
        // Buffer() gives a const reference, so a const_cast is needed to zero the count of bytes
        // read before the paints being measured.
        const_cast<THexBuffer &>(editor.Buffer()).ResetBytesRead();
        int paints = 0;
        for (int i = 0; i < 5; ++i) {
            // Each page-down is followed by a synchronous repaint, counted as one paint.
            QTest::keyClick(&editor, Qt::Key_PageDown);
            editor.viewport()->repaint();
            ++paints;
        }
        // Ctrl+End puts the caret on the append position, after the last byte.
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        editor.viewport()->repaint();
        // Six paints in all; the bound on bytes read allows each twice its page's share, far below
        // the 100 MiB a full read would take.
        ++paints;
        QCOMPARE(editor.CaretPosition(), size);
        QCOMPARE(editor.verticalScrollBar()->value(), editor.verticalScrollBar()->maximum());
        // The top row lies within the last page's worth of bytes, so the view has scrolled to the
        // end and not only the caret moved.
        QVERIFY(editor.TopRow() * THexEditor::BytesPerRow > size - perPaint);
        // At most the visible rows plus one partial row were painted.
        QVERIFY(editor.LastPaintedRows() <= editor.VisibleRows() + 1);
        // Painting read a few rows per frame, never the value.
        QVERIFY2(editor.Buffer().BytesRead() <= 2 * paints * perPaint,
                 qPrintable(QString::number(editor.Buffer().BytesRead())));
        // An edit near the end stays a few pieces, not a copy.
        editor.SetCaretInCharPane(true);
        // In the character pane, in insert mode, the key inserts 'Q' at the end, so the size grows
        // by one.
        QTest::keyClick(&editor, Qt::Key_Q);
        QCOMPARE(editor.DataSize(), size + 1);
        // The inserted byte at the old size counts as changed and the original last byte does not.
        QVERIFY(editor.Buffer().IsChanged(size));
        QVERIFY(!editor.Buffer().IsChanged(size - 1));
    }

    void screenReaderReadsTheCharacterPane()
    {
        THexEditor editor;
        editor.resize(600, 300);
        // The explicit length keeps the zero byte and what follows it; 14 bytes plus 40 'x' make
        // 54 characters.
        editor.SetData(QByteArray("Hello\0\x7F\xFFworld!", 14) + QByteArray(40, 'x'));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&editor);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Hex"));
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 54);
        // One character per byte: the zero byte and the two bytes at or above 0x7F are shown as
        // '.'.
        QCOMPARE(text->text(0, 14), QStringLiteral("Hello...world!"));
        // Text past the end is clipped: 50 to 100 yields the four characters 50 to 53.
        QCOMPARE(text->text(50, 100), QStringLiteral("xxxx")); // clipped to the data
        QVERIFY(iface->text(QAccessible::Value).startsWith(QStringLiteral("Hello...world!xx")));

        int start = -1, end = -1;
        // Offsets are byte offsets and ends are exclusive: the character at 3 spans 3 to 4.
        QCOMPARE(text->textAtOffset(3, QAccessible::CharBoundary, &start, &end), QStringLiteral("l"));
        QCOMPARE(qMakePair(start, end), qMakePair(3, 4));
        // Lines are 16 bytes: offset 17 is in the second line, 16 to 32.
        QCOMPARE(text->textAtOffset(17, QAccessible::LineBoundary, &start, &end), QString(16, u'x'));
        QCOMPARE(qMakePair(start, end), qMakePair(16, 32));
        QCOMPARE(text->textBeforeOffset(17, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("Hello...world!xx"));
        QCOMPARE(qMakePair(start, end), qMakePair(0, 16));
        // The line after the one holding 40 (32 to 48) is the last, partial one, 48 to 54.
        QCOMPARE(text->textAfterOffset(40, QAccessible::LineBoundary, &start, &end), QString(6, u'x'));
        QCOMPARE(qMakePair(start, end), qMakePair(48, 54));
        // 50 is on the last line, so there is no line after it and both ends come back -1.
        text->textAfterOffset(50, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(qMakePair(start, end), qMakePair(-1, -1));

        // Caret and selection both ways.
        editor.SetCaretPosition(7);
        QCOMPARE(text->cursorPosition(), 7);
        QCOMPARE(text->selectionCount(), 0);
        // A selection set backwards, from 9 down to 5, is reported forward with an exclusive end:
        // 5 to 10.
        editor.SetSelStart(9);
        editor.SetSelEnd(5);
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(qMakePair(start, end), qMakePair(5, 10));
        // setSelection takes an exclusive end: 2 to 4 selects bytes 2 and 3, "ll".
        text->setSelection(0, 2, 4);
        QCOMPARE(editor.SelectedBytes(), QByteArray("ll"));
        text->removeSelection(0);
        QCOMPARE(editor.SelCount(), qint64(0));
        text->setCursorPosition(12);
        QCOMPARE(editor.CaretPosition(), qint64(12));

        // The character's place on screen and back.
        const QRect cell = text->characterRect(18);
        QVERIFY(cell.isValid());
        QCOMPARE(text->offsetAtPoint(cell.center()), 18);

        QVERIFY(iface->state().editable && !iface->state().readOnly);
        // Switching to a read-only view flips both state bits.
        editor.SetReadOnlyView(true);
        QVERIFY(iface->state().readOnly && !iface->state().editable);
    }

    void screenReaderTextOfAHugeValueStaysBounded()
    {
        const qint64 size = 100LL * 1024 * 1024;
        THexEditor editor;
        editor.resize(600, 300);
        editor.SetData(QByteArray(size, 'q'));
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(&editor)->textInterface();
        // The count covers the whole value even though the text handed out is capped.
        QCOMPARE(text->characterCount(), int(size));
        const_cast<THexBuffer &>(editor.Buffer()).ResetBytesRead();
        // Asking for every character yields a non-empty prefix of at most 1 << 20, 1,048,576,
        // characters.
        const QString all = text->text(0, text->characterCount());
        QVERIFY(!all.isEmpty());
        QVERIFY(all.size() <= 1 << 20);
        int start = 0, end = 0;
        // With the request above and the Value text, no request reads more than 1 << 20 bytes, so
        // the bytes read stay under three times that.
        QVERIFY(text->textAtOffset(5, QAccessible::NoBoundary, &start, &end).size() <= 1 << 20);
        const QString value = QAccessible::queryAccessibleInterface(&editor)->text(QAccessible::Value);
        QVERIFY(!value.isEmpty());
        // The Value text is limited to what the viewport shows.
        QVERIFY(value.size() <= (editor.VisibleRows() + 1) * THexEditor::BytesPerRow);
        // The bytes read were those handed out, never the value.
        QVERIFY(editor.Buffer().BytesRead() <= 3 * (1 << 20));
        // The last byte is still reachable by its own offset.
        QCOMPARE(text->textAtOffset(int(size - 1), QAccessible::CharBoundary, &start, &end), QStringLiteral("q"));
    }

    void hexTabShowsThreePanesWholeAtTheDesignedSize()
    {
        ScriptedPrompts prompts;
        SqliteFieldFixture f;
        // A table whose row holds a 5000-byte zero blob, shown in the field editor.
        f.create(QStringLiteral("hexwidth"), QStringLiteral("w.db"));
        f.conn->ExecSQL(QStringLiteral("insert into t values (1, zeroblob(5000))"));
        f.bind(QStringLiteral("select * from t"));
        FieldEditorOn editor(f);
        QSize windowSize, viewportSize;
        int horizontalRange = -1;
        bool verticalBar = false;
        // The lambda runs while the editor is open; QVERIFY inside it only returns from the
        // lambda, so the sizes are copied out and compared once it closes.
        whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
            auto *view = qobject_cast<THexDBViewForm *>(editor.Selector()->GetActiveForm());
            QVERIFY(view);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            windowSize = w->size();
            THexEditor *hex = view->HexEditor();
            viewportSize = hex->viewport()->size();
            horizontalRange = hex->horizontalScrollBar()->maximum();
            verticalBar = hex->verticalScrollBar()->isVisible();
        });
        // The window size of the field editor with the hex page active.
        QCOMPARE(windowSize, QSize(688, 426));
        QVERIFY(verticalBar); // 5000 bytes need it, and the panes still fit beside it
        // A horizontal range of 0 means the panes fit the viewport width beside the vertical bar.
        QCOMPARE(horizontalRange, 0);
    }

    void paintsOnlyTheRowsInView()
    {
        THexEditor editor;
        // Ten rows plus 20 pixels, so one more row shows in part.
        editor.resize(600, 10 * editor.RowHeight() + 20);
        // 16,000 bytes, 1000 rows, far more than fit.
        editor.SetData(QByteArray(16 * 1000, 'a'));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.viewport()->repaint();
        // Every visible row is painted, and at most one partial row more.
        QVERIFY(editor.LastPaintedRows() >= editor.VisibleRows());
        QVERIFY(editor.LastPaintedRows() <= editor.VisibleRows() + 1);
        QVERIFY(editor.LastPaintedRows() < 20);
        // A short value paints its rows and the append row only.
        editor.SetData("abc");
        editor.viewport()->repaint();
        // Three bytes and the append position after them share one row.
        QCOMPARE(editor.LastPaintedRows(), 1);
    }

    void tabGoesToTheCharacterPaneThenOn()
    {
        QWidget window;
        auto *editor = new THexEditor(&window);
        auto *after = new QWidget(&window);
        after->setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        layout->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        editor->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The first Tab moves the caret into the character pane and keeps focus in the editor.
        QTest::keyClick(editor, Qt::Key_Tab);
        QVERIFY(editor->CaretInCharPane());
        QVERIFY(editor->hasFocus());
        // A second Tab leaves the editor for the next widget.
        QTest::keyClick(editor, Qt::Key_Tab);
        QVERIFY(after->hasFocus()); // no keyboard trap
        editor->setFocus();
        // Backtab returns the caret to the hex pane.
        QTest::keyClick(editor, Qt::Key_Backtab);
        QVERIFY(!editor->CaretInCharPane());
    }

    void loadingNewDataClearsModified()
    {
        THexEditor editor;
        editor.SetData("ab");
        QSignalSpy modified(&editor, &THexEditor::modifiedChanged);
        editor.SetCaretInCharPane(true);
        typeText(&editor, "x");
        // Loading new bytes clears the modified flag and emits the change, so the spy holds true
        // and then false.
        editor.SetData("cd");
        QVERIFY(!editor.Modified());
        QCOMPARE(modified.size(), 2);
        QCOMPARE(modified.last().at(0).toBool(), false);
        // A half-typed byte that undo took away starts a new byte.
        editor.SetCaretInCharPane(false);
        editor.SetCaretPosition(2);
        // At the append position of "cd", one digit appends a byte whose high half is 4, i.e.
        // 0x40.
        typeText(&editor, "4");
        // Undo removes the half-typed byte; the next digit must start a new byte, giving '@'
        // (0x40) again instead of completing the old one as 0x44, 'D'.
        editor.Undo();
        typeText(&editor, "4");
        QCOMPARE(editor.Data(), QByteArray("cd@"));
    }

    void mouseClickPlacesCaretInThePaneHit()
    {
        THexEditor editor;
        editor.resize(700, 300);
        editor.SetData(QByteArray(64, 'a'));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The height of one row in pixels.
        const int rh = editor.RowHeight();
        // Row 2 (after the ruler), far right: the character pane.
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {},
                          QPoint(editor.viewport()->width() - 5, rh * 2 + rh / 2));
        // The click's y, two and a half rows down, is the middle of the third row; below the ruler
        // row that is data row 1, bytes 16 to 31, and x near the right edge lies in the character
        // pane.
        QVERIFY(editor.CaretInCharPane());
        QCOMPARE(editor.CaretPosition() / 16, qint64(1));
    }
};

QV_UI_TEST_MAIN(HexEditorTest)
#include "hexeditor_test.moc"
