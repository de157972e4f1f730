// Tables in the text control: keys, selections, deleting, pasting and undo
// inside a table, and what the control reports about positions and text
// there. Each row of the key table starts from the same 2 x 2 table with a
// paragraph before and after it, once on its own and once in a table's cell
// (with a paragraph before and after it in that cell).
#include "model/replaceall.h"
#include "model/textdocument.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextTable>
#include <QtTest>

class tst_Tables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys_data();
    void keys();
    void selectionAcrossCellsIsWholeCells_data() { bothTables(); }
    void selectionAcrossCellsIsWholeCells();
    void deletingCellsKeepsTheTable_data() { bothTables(); }
    void deletingCellsKeepsTheTable();
    void plainTextPasteGoesIntoTheCell_data() { bothTables(); }
    void plainTextPasteGoesIntoTheCell();
    void copiedCellsPasteAsATable_data() { bothTables(); }
    void copiedCellsPasteAsATable();
    void positionsCountCellBoundsAsLineBreaks_data();
    void positionsCountCellBoundsAsLineBreaks();
    void replaceAllKeepsTheTable_data() { bothTables(); }
    void replaceAllKeepsTheTable();
    void plainTextSave_data();
    void plainTextSave();
    void rowsOfOtherWidths();

private:
    /// The column "nested": the 2 x 2 table on its own, or in a cell.
    static void bothTables();
};

namespace {

const QByteArray kTable = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard vor\par)"
                          R"(\trowd\cellx2000\cellx4000\pard\intbl a1\cell b1\cell\row)"
                          R"(\trowd\cellx2000\cellx4000\pard\intbl a2\cell b2\cell\row\pard nach\par})";

/// The same table in the second cell of a table, after a paragraph of that
/// cell and before another.
const QByteArray kNested = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard vor\par)"
                           R"(\trowd\cellx2000\cellx6000\pard\intbl au\'dfen\cell\pard\intbl oben\par)"
                           R"(\pard\intbl\itap2 a1\nestcell b1\nestcell{\*\nesttableprops\trowd\cellx1500\cellx3000\nestrow})"
                           R"({\nonesttables\par}\pard\intbl\itap2 a2\nestcell b2\nestcell)"
                           R"({\*\nesttableprops\trowd\cellx1500\cellx3000\nestrow}{\nonesttables\par})"
                           R"(\pard\intbl\itap1 innen\cell\row\pard nach\par})";

/// The first table of the document.
QTextTable *outerTable(RichEdit &edit)
{
    for (QTextFrame *f : edit.document()->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            return t;
    return nullptr;
}

/// The table the tests act on: the first table in the first table's cells,
/// else the first table.
QTextTable *tableOf(RichEdit &edit)
{
    QTextTable *outer = outerTable(edit);
    if (!outer)
        return nullptr;
    for (QTextFrame *f : outer->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            return t;
    return outer;
}

/// The table as "a1 ¦ b1 / a2 ¦ b2", a cell's paragraphs apart by '|'.
QString cells(RichEdit &edit)
{
    QTextTable *t = tableOf(edit);
    if (!t)
        return QStringLiteral("(no table)");
    QStringList rows;
    for (int r = 0; r < t->rows(); ++r) {
        QStringList row;
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            QTextCursor sel = cell.firstCursorPosition();
            sel.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            row << sel.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('|'));
        }
        rows << row.join(QStringLiteral(" \u00a6 "));
    }
    return rows.join(QStringLiteral(" / "));
}

/// "r,c" of the cell the caret is in, or "-" outside the table ("outer"
/// in the table around it).
QString caretCell(RichEdit &edit)
{
    QTextTable *t = edit.textCursor().currentTable();
    if (!t)
        return QStringLiteral("-");
    if (t != tableOf(edit))
        return QStringLiteral("outer");
    const QTextTableCell cell = t->cellAt(edit.textCursor());
    return QStringLiteral("%1,%2").arg(cell.row()).arg(cell.column());
}

void loadRtf(RichEdit &edit, const QByteArray &rtf, QTemporaryDir &dir)
{
    QFile f(dir.filePath(QStringLiteral("tabelle.rtf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(rtf);
    f.close();
    edit.LoadFile(f.fileName());
    QVERIFY(tableOf(edit));
}

void loadTable(RichEdit &edit, bool nested = false)
{
    QTemporaryDir dir;
    loadRtf(edit, nested ? kNested : kTable, dir);
}

void caretAtStartOf(RichEdit &edit, int row, int column)
{
    edit.setTextCursor(tableOf(edit)->cellAt(row, column).firstCursorPosition());
}

/// Keys as "Tab", "Shift+Tab", "Backspace", "Right", "Ctrl+Z", or text.
void press(RichEdit &edit, const QString &keys)
{
    for (const QString &k : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QKeySequence seq(k);
        if (k.size() > 1 && !seq.isEmpty() && seq[0].key() != Qt::Key_unknown) {
            QTest::keyClick(&edit, seq[0].key(), seq[0].keyboardModifiers());
        } else {
            QTest::keyClicks(&edit, k);
        }
    }
}

} // namespace

void tst_Tables::bothTables()
{
    QTest::addColumn<bool>("nested");
    QTest::newRow("table") << false;
    QTest::newRow("table in a cell") << true;
}

void tst_Tables::keys_data()
{
    QTest::addColumn<bool>("nested");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("caret");

    // Each key acts on the innermost table at the caret.
    const auto add = [](const char *name, int row, int column, const QString &keys, const QString &cells,
                        const QString &caret) {
        QTest::newRow(name) << false << row << column << keys << cells << caret;
        QTest::addRow("%s (table in a cell)", name) << true << row << column << keys << cells << caret;
    };
    const QString unchanged = QString::fromUtf8("a1 ¦ b1 / a2 ¦ b2");
    add("typing in a cell", 0, 1, "x", QString::fromUtf8("a1 ¦ xb1 / a2 ¦ b2"), "0,1");
    add("Tab to the next cell", 0, 0, "Tab", unchanged, "0,1");
    add("Tab to the next row", 0, 1, "Tab", unchanged, "1,0");
    add("Shift+Tab back", 1, 0, "Shift+Tab", unchanged, "0,1");
    add("Shift+Tab in the first cell stays", 0, 0, "Shift+Tab", unchanged, "0,0");
    add("Tab in the last cell adds a row", 1, 1, "Tab neu", QString::fromUtf8("a1 ¦ b1 / a2 ¦ b2 / neu ¦ "), "2,0");
    add("Backspace at a cell's start merges nothing", 1, 0, "Backspace", unchanged, "1,0");
    add("Delete at a cell's end merges nothing", 0, 0, "End Delete", unchanged, "0,0");
    add("Backspace at a cell's start after typing", 0, 1, "Backspace Backspace", unchanged, "0,1");
    add("Enter in a cell: a paragraph of the cell", 0, 0, "End Return z", QString::fromUtf8("a1|z ¦ b1 / a2 ¦ b2"), "0,0");
    add("arrows cross cell bounds", 0, 0, "End Right x", QString::fromUtf8("a1 ¦ xb1 / a2 ¦ b2"), "0,1");
    add("arrows back across cell bounds", 1, 0, "Left x", QString::fromUtf8("a1 ¦ b1x / a2 ¦ b2"), "0,1");
    add("undo of a row Tab added", 1, 1, "Tab Ctrl+Z", unchanged, "1,1");
}

void tst_Tables::keys()
{
    QFETCH(bool, nested);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(QString, cells);
    QFETCH(QString, caret);
    RichEdit edit;
    loadTable(edit, nested);
    caretAtStartOf(edit, row, column);
    press(edit, keys);
    QCOMPARE(::cells(edit), cells);
    QCOMPARE(caretCell(edit), caret);
    // The text around the table stays as it was, in the cell around it too.
    QVERIFY(edit.GetText().startsWith(QStringLiteral("vor\r\n")));
    QVERIFY(edit.GetText().endsWith(QStringLiteral("\r\nnach")));
    if (nested) {
        QVERIFY(edit.GetText().contains(QStringLiteral("\r\noben\r\na1")));
        QVERIFY(edit.GetText().contains(QStringLiteral("\r\ninnen\r\nnach")));
        QCOMPARE(outerTable(edit)->rows(), 1);
    }
}

void tst_Tables::selectionAcrossCellsIsWholeCells()
{
    QFETCH(bool, nested);
    RichEdit edit;
    loadTable(edit, nested);
    const QString text = edit.GetText();
    const int a1 = int(text.indexOf(QStringLiteral("a1")));
    const int b1 = int(text.indexOf(QStringLiteral("b1")));
    const int b2 = int(text.indexOf(QStringLiteral("b2")));
    // From inside "b1" to inside "b2": the column, from its first cell's
    // start to its last cell's end.
    edit.SetSelection(b1 + 1, b2 + 1 - (b1 + 1));
    QCOMPARE(edit.SelectionStart(), b1);
    QCOMPARE(edit.SelectedText(), QStringLiteral("b1\r\na2\r\nb2"));
    QCOMPARE(edit.SelectionLength(), int(edit.SelectedText().size()));
    // From "b1" into "a2": the rectangle of all four cells.
    edit.SetSelection(b1 + 1, b2 - 3 - (b1 + 1));
    QCOMPARE(edit.SelectionStart(), a1);
    QCOMPARE(edit.SelectedText(), QStringLiteral("a1\r\nb1\r\na2\r\nb2"));
}

void tst_Tables::deletingCellsKeepsTheTable()
{
    QFETCH(bool, nested);
    RichEdit edit;
    loadTable(edit, nested);
    QTextCursor c = tableOf(edit)->cellAt(0, 1).firstCursorPosition();
    c.setPosition(tableOf(edit)->cellAt(1, 1).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(cells(edit), QString::fromUtf8("a1 ¦  / a2 ¦ "));
    edit.Undo();
    QCOMPARE(cells(edit), QString::fromUtf8("a1 ¦ b1 / a2 ¦ b2"));
    // The whole text selected and deleted: the table goes with it.
    edit.SelectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(edit.GetText(), QString());
    edit.Undo();
    QCOMPARE(cells(edit), QString::fromUtf8("a1 ¦ b1 / a2 ¦ b2"));
}

void tst_Tables::plainTextPasteGoesIntoTheCell()
{
    QFETCH(bool, nested);
    RichEdit edit;
    loadTable(edit, nested);
    caretAtStartOf(edit, 1, 0);
    auto *mime = new QMimeData;
    mime->setText(QStringLiteral("x\ny"));
    QApplication::clipboard()->setMimeData(mime);
    edit.paste();
    QCOMPARE(cells(edit), QString::fromUtf8("a1 ¦ b1 / x|ya2 ¦ b2"));
    QCOMPARE(tableOf(edit)->rows(), 2);
}

void tst_Tables::copiedCellsPasteAsATable()
{
    QFETCH(bool, nested);
    RichEdit edit;
    loadTable(edit, nested);
    QTextCursor c(edit.document());
    c.setPosition(0);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    edit.copy();
    RichEdit other;
    other.paste();
    QCOMPARE(cells(other), QString::fromUtf8("a1 ¦ b1 / a2 ¦ b2"));
    QCOMPARE(other.GetText(), edit.GetText());
    // A table in a cell stays in that cell.
    QCOMPARE(tableOf(other) != outerTable(other), nested);
    if (nested)
        QCOMPARE(outerTable(other)->cellAt(tableOf(other)->firstPosition()).column(), 1);
}

void tst_Tables::positionsCountCellBoundsAsLineBreaks_data()
{
    QTest::addColumn<bool>("nested");
    QTest::addColumn<QString>("text");
    QTest::newRow("table") << false << QStringLiteral("vor\r\na1\r\nb1\r\na2\r\nb2\r\nnach");
    QTest::newRow("table in a cell") << true
                                     << QString::fromUtf8("vor\r\naußen\r\noben\r\na1\r\nb1\r\na2\r\nb2\r\ninnen\r\nnach");
}

void tst_Tables::positionsCountCellBoundsAsLineBreaks()
{
    QFETCH(bool, nested);
    QFETCH(QString, text);
    RichEdit edit;
    loadTable(edit, nested);
    // Every cell bound counts as CR LF, as a paragraph break does.
    QCOMPARE(edit.GetText(), text);
    QCOMPARE(edit.TextLength(), int(edit.GetText().size()));
    const int a2 = int(edit.GetText().indexOf(QStringLiteral("a2")));
    edit.SetSelection(a2, 2);
    QCOMPARE(edit.SelectedText(), QStringLiteral("a2"));
    QCOMPARE(caretCell(edit), QStringLiteral("1,0"));
}

void tst_Tables::replaceAllKeepsTheTable()
{
    QFETCH(bool, nested);
    RichEdit edit;
    loadTable(edit, nested);
    edit.SetSelection(0, 0);
    const ReplaceAllResult result = ReplaceAll(*edit.model(), edit.textCursor(), QStringLiteral("1"), QStringLiteral("X"), TFindOptions());
    QCOMPARE(result.replaced, 2);
    QCOMPARE(cells(edit), QString::fromUtf8("aX ¦ bX / a2 ¦ b2"));
    // A find text with a line break does not match across a cell bound.
    edit.SetSelection(0, 0);
    QCOMPARE(ReplaceAll(*edit.model(), edit.textCursor(), QStringLiteral("aX\r\nbX"), QStringLiteral("-"), TFindOptions()).replaced, 0);
    QCOMPARE(cells(edit), QString::fromUtf8("aX ¦ bX / a2 ¦ b2"));
    // Nor from a table in a cell into the cell around it, nor over the whole
    // table from the cell's paragraph before it to the one after it.
    for (const QString &find : {QStringLiteral("b2\r\ninnen"), QStringLiteral("oben\r\naX\r\nbX\r\na2\r\nb2\r\ninnen"),
                                QStringLiteral("b2\r\nnach")}) {
        edit.SetSelection(0, 0);
        QCOMPARE(ReplaceAll(*edit.model(), edit.textCursor(), find, QStringLiteral("-"), TFindOptions()).replaced, 0);
    }
    QCOMPARE(cells(edit), QString::fromUtf8("aX ¦ bX / a2 ¦ b2"));
    QVERIFY(edit.GetText().endsWith(nested ? QStringLiteral("b2\r\ninnen\r\nnach") : QStringLiteral("b2\r\nnach")));
}

void tst_Tables::plainTextSave_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("table") << kTable << QByteArray("vor\r\na1\tb1\r\na2\tb2\r\nnach");
    // A table in a cell is that cell's text: its paragraphs joined by
    // blanks, as the cell's own are.
    QTest::newRow("table in a cell") << kNested << QByteArray("vor\r\nau\xdf" "en\toben a1 b1 a2 b2 innen\r\nnach");
    QTest::newRow("table at a cell's start")
        << QByteArray(R"({\rtf1\trowd\cellx2000\cellx4000\pard\intbl\itap2 x\nestcell y\nestcell)"
                      R"({\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par})"
                      R"(\pard\intbl\itap1\cell z\cell\row})")
        << QByteArray("x y \tz");
}

void tst_Tables::plainTextSave()
{
    // Saved as plain text, a table's cells are apart by tabs and its rows
    // are lines.
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    RichEdit edit;
    loadRtf(edit, rtf, dir);
    edit.model()->setPlainText(true);
    QCOMPARE(edit.model()->serialize(), text);
}

QTEST_MAIN(tst_Tables)
#include "tst_tables.moc"

void tst_Tables::rowsOfOtherWidths()
{
    // A title over both columns, a row of two cells, and a row that starts
    // at the second column: one table of two columns.
    const QByteArray rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}})"
                           R"(\trowd\cellx4000\pard\intbl Titel\cell\row)"
                           R"(\trowd\cellx2000\cellx4000\pard\intbl a\cell b\cell\row)"
                           R"(\trowd\trleft2000\cellx4000\pard\intbl rechts\cell\row\pard nach\par})";
    QTemporaryDir dir;
    RichEdit edit;
    loadRtf(edit, rtf, dir);
    QTextTable *table = tableOf(edit);
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(table->cellAt(0, 0).columnSpan(), 2);
    // Tab goes from the title to the next row: it is one cell.
    caretAtStartOf(edit, 0, 0);
    press(edit, QStringLiteral("Tab"));
    QCOMPARE(caretCell(edit), QStringLiteral("1,0"));
    // Tab and Shift+Tab pass the empty place before the third row's cell.
    caretAtStartOf(edit, 1, 1);
    press(edit, QStringLiteral("Tab"));
    QCOMPARE(caretCell(edit), QStringLiteral("2,1"));
    press(edit, QStringLiteral("Shift+Tab"));
    QCOMPARE(caretCell(edit), QStringLiteral("1,1"));
    // Saved untouched, the rows come back as they were.
    const QString saved = dir.filePath(QStringLiteral("gespeichert.rtf"));
    edit.SaveFile(saved);
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    QVERIFY2(bytes.contains("\\trowd\\trleft2000\\cellx4000\r\n\\pard\\intbl rechts\\cell"), bytes.constData());
    QCOMPARE(bytes.count("\\cell\r\n"), 4);
    // Text typed into the empty place before the third row's cell is kept:
    // that row is then written with a cell there.
    caretAtStartOf(edit, 2, 0);
    press(edit, QStringLiteral("links"));
    edit.SaveFile(saved);
    RichEdit again;
    again.LoadFile(saved);
    // (A cell over two columns is listed under each.)
    QCOMPARE(::cells(again), QString::fromUtf8("Titel ¦ Titel / a ¦ b / links ¦ rechts"));
    QCOMPARE(tableOf(again)->cellAt(0, 0).columnSpan(), 2);
}
