/*
 * Exercises the RichEdit text control through Qt Test. Each private slot builds its own control
 * and drives it through the public API, simulated keys and mouse clicks, or files in a shared
 * temporary directory, then compares the result. Positions are checked in the control's own
 * numbering, where each paragraph break counts as the two characters CR LF, against the underlying
 * QTextDocument, where one break is a single position. File-level helpers fill the control, catch
 * the Failure exceptions that loading, saving and printing throw, and locate characters on screen.
 * The printing tests share the one printer returned by RichEdit::currentPrinter: they switch it to
 * PDF output, clear its file name afterwards, and read the result back with poppler's pdfinfo and
 * pdftotext.
 */
#include "toolrequired.h"
#include "system/errors.h"
#include "widgets/richedit.h"
#include "model/docformat.h"
#include "widgets/dialogs.h"
#include "widgets/linkopener.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QMainWindow>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

/// Puts `text` (paragraphs separated by '\n') into the control as a fresh,
/// unmodified document with an empty undo history.
static void setText(RichEdit &edit, const QString &text)
{
    edit.setPlainText(text);
    edit.SetModified(false);
}

// Runs f and returns the message of a Failure it throws, or an empty string when it returns
// normally; any other exception passes through to the test.
static QString failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Failure &e) {
        return e.message();
    }
    return QString();
}

// Test object run by QTEST_MAIN. Each private slot is one test function, and a slot named x_data
// supplies the rows for slot x, which then runs once per row.
class tst_RichEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void caretMapping_data();
    void caretMapping();
    void selectionMapping_data();
    void selectionMapping();
    void wholeText();
    void paragraphLines_data();
    void paragraphLines();
    void wrappedLines();
    void wrappedLinesFollowEdits();

    void charFieldWrite_data();
    void charFieldWrite();
    void charFieldRead();
    void mixedSelectionFormat();
    void defaultFormat();
    void baseFont();
    void paraFieldWrite_data();
    void paraFieldWrite();
    void numberingRule_data();
    void numberingRule();
    void bulletStandsAtFirstIndent();

    void replaceSelectionNotUndoable();
    void appendLine_data();
    void appendLine();
    void signalsFollowLoadedDocument();
    void insertPlainText();
    void wordWrapToggleKeepsDocument();
    void selectionChangeSignal();
    void routedShortcuts();
    void keyAndMouseSignals();
    void formatRect();

    void ctrlClickOpensLink_data();
    void ctrlClickOpensLink();
    void typingAtAFieldsEndIsNotPartOfIt();

    void loadFailures_data();
    void loadFailures();
    void loadPlainFallback();
    void saveFailure();
    void saveAndLoadPlainText();
    void printToPdf();
    void printBreaksThePageWhereTheFileDoes();
    void printWithoutPrinter();

private:
    // Temporary directory for the file tests, created with the test object and removed with it;
    // initTestCase stops the run when it could not be made.
    QTemporaryDir m_tmp;
};

void tst_RichEdit::initTestCase()
{
    QVERIFY(m_tmp.isValid());
}

// ---------------------------------------------------------------- positions

void tst_RichEdit::caretMapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("read");

    const QString t = QStringLiteral("ab\n\ncd"); // "ab\r\n\r\ncd": 8 positions
    // Positions in the control are a=0, b=1, CR=2, LF=3, CR=4, LF=5, c=6, d=7 and end=8. A caret
    // set on an LF reads back at its CR, because the pair is one position in the document, and
    // values outside 0..8 are clamped.
    QTest::newRow("start") << t << 0 << 0;
    QTest::newRow("in first") << t << 1 << 1;
    QTest::newRow("on CR") << t << 2 << 2;
    QTest::newRow("on LF") << t << 3 << 2;
    QTest::newRow("empty paragraph") << t << 4 << 4;
    QTest::newRow("LF of empty") << t << 5 << 4;
    QTest::newRow("third start") << t << 6 << 6;
    QTest::newRow("end") << t << 8 << 8;
    QTest::newRow("past end") << t << 100 << 8;
    QTest::newRow("negative") << t << -5 << 0;
    // An empty document has only position 0, so any caret reads back as 0.
    QTest::newRow("empty document") << QString() << 3 << 0;
    // Two breaks make CR0 LF1 CR2 LF3 end4: position 3 is the second LF and falls back to its CR
    // at 2.
    QTest::newRow("only breaks, LF") << QStringLiteral("\n\n") << 3 << 2;
    QTest::newRow("only breaks, end") << QStringLiteral("\n\n") << 4 << 4;
    // "x\n" reads as x CR LF, three positions; 3 is the start of the empty last paragraph.
    QTest::newRow("trailing break") << QStringLiteral("x\n") << 3 << 3;
}

void tst_RichEdit::caretMapping()
{
    QFETCH(QString, text);
    QFETCH(int, set);
    QFETCH(int, read);
    RichEdit edit;
    setText(edit, text);
    // A zero length places a bare caret, so SelectionStart shows where the mapping put it and in
    // which direction it snapped.
    edit.SetSelection(set, 0);
    QCOMPARE(edit.SelectionStart(), read);
    QCOMPARE(edit.SelectionLength(), 0);
}

void tst_RichEdit::selectionMapping_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("readStart");
    QTest::addColumn<int>("readLength");
    QTest::addColumn<QString>("selected");

    // "ab\r\n\r\ncd"
    QTest::newRow("one char") << 1 << 1 << 1 << 1 << "b";
    // Start 1 with length 4 ends at 5, the second LF, which maps back to its CR at 4, so the
    // selection reads as 1..4 with length 3.
    QTest::newRow("across break") << 1 << 4 << 1 << 3 << "b\r\n";
    QTest::newRow("two breaks") << 2 << 4 << 2 << 4 << "\r\n\r\n";
    // 0..3 ends on the first LF and shrinks to 0..2, leaving the break unselected.
    QTest::newRow("ends on LF") << 0 << 3 << 0 << 2 << "ab";
    // A length past the end is clamped: 6 + 10 ends at 8, giving length 2.
    QTest::newRow("to the end") << 6 << 10 << 6 << 2 << "cd";
    QTest::newRow("all") << 0 << 8 << 0 << 8 << "ab\r\n\r\ncd";
    // A length of -1 selects to the end of the text, here 4..8.
    QTest::newRow("minus one") << 4 << -1 << 4 << 4 << "\r\ncd";
}

void tst_RichEdit::selectionMapping()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, readStart);
    QFETCH(int, readLength);
    QFETCH(QString, selected);
    RichEdit edit;
    setText(edit, QStringLiteral("ab\n\ncd"));
    edit.SetSelection(start, length);
    QCOMPARE(edit.SelectionStart(), readStart);
    QCOMPARE(edit.SelectionLength(), readLength);
    QCOMPARE(edit.SelectedText(), selected);
    // The caret is at the end of the selection.
    QCOMPARE(edit.textCursor().position(), edit.textCursor().selectionEnd());
}

void tst_RichEdit::wholeText()
{
    RichEdit edit;
    // setPlainText takes '\n' as a paragraph break. GetText writes each break as CR LF, including
    // the trailing one, which leaves an empty last paragraph.
    setText(edit, QStringLiteral("ä\u00a0b\n\nc\td\n"));
    QCOMPARE(edit.GetText(), QStringLiteral("ä\u00a0b\r\n\r\nc\td\r\n")); // no-break space kept
    // TextLength counts in the same units as GetText, so the two must agree for any content.
    QCOMPARE(edit.TextLength(), edit.GetText().size());
    setText(edit, QString());
    QCOMPARE(edit.TextLength(), 0);
    QCOMPARE(edit.GetText(), QString());
}

void tst_RichEdit::paragraphLines_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::newRow("wrap off") << false;
    QTest::newRow("wrap on, short lines") << true;
}

void tst_RichEdit::paragraphLines()
{
    QFETCH(bool, wrap);
    RichEdit edit;
    // The control is shown and exposed so that a layout exists before line numbers are asked for.
    edit.resize(600, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // With lines this short nothing wraps, so both settings must give one line per paragraph.
    edit.SetWordWrap(wrap);
    setText(edit, QStringLiteral("ab\n\ncd")); // "ab\r\n\r\ncd"
    const QList<QPair<int, int>> charLine{{0, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {8, 2}};
    for (auto [pos, line] : charLine)
        QCOMPARE(edit.LineFromChar(pos), line);
    QCOMPARE(edit.LineStart(0), 0);
    QCOMPARE(edit.LineStart(1), 4);
    QCOMPARE(edit.LineStart(2), 6);
    // A line number past the last line gives -1.
    QCOMPARE(edit.LineStart(3), -1);
}

static QString longParagraph()
{
    // Builds one paragraph of 60 numbered words, long enough to wrap across several lines in the
    // narrow windows used below.
    QString s;
    for (int i = 0; i < 60; ++i)
        s += QStringLiteral("Wort%1 ").arg(i);
    return s;
}

/// Visual lines of the paragraph starting at QTextDocument position `at`,
/// found by walking a cursor down the lines as the user would.
static QList<int> visualLineStarts(RichEdit &edit, int blockNumber)
{
    QList<int> starts;
    // Line starts come from where Qt's own cursor lands after StartOfLine, so the expected values
    // do not depend on the control's line counting under test.
    const QTextBlock b = edit.document()->findBlockByNumber(blockNumber);
    QTextCursor c(b);
    edit.setTextCursor(c);
    // Each round records the start of the caret's visual line and then moves down one line. The
    // loop stops when the caret leaves the block or cannot move, as on the document's last line.
    for (;;) {
        QTextCursor cur = edit.textCursor();
        cur.movePosition(QTextCursor::StartOfLine);
        if (cur.block() != b)
            break;
        // Starts are relative to the block, so the paragraph's first line gives 0.
        starts << cur.position() - b.position();
        const int before = edit.textCursor().position();
        edit.moveCursor(QTextCursor::Down);
        if (edit.textCursor().position() == before || edit.textCursor().block() != b)
            break;
    }
    return starts;
}

void tst_RichEdit::wrappedLines()
{
    RichEdit edit;
    edit.resize(300, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Three paragraphs: a short header as block 0, the long one as block 1, and a short closing
    // one.
    setText(edit, QStringLiteral("Kopf\n") + longParagraph() + QStringLiteral("\nEnde"));
    const QList<int> starts = visualLineStarts(edit, 1);
    QVERIFY2(starts.size() > 3, "the long paragraph must wrap");

    const int paraStart = 4 + 2; // "Kopf\r\n"
    QCOMPARE(edit.LineFromChar(0), 0);
    for (int i = 0; i < starts.size(); ++i) {
        QCOMPARE(edit.LineStart(1 + i), paraStart + starts[i]);
        QCOMPARE(edit.LineFromChar(paraStart + starts[i]), 1 + i);
        if (starts[i] > 0)
            QCOMPARE(edit.LineFromChar(paraStart + starts[i] - 1), i);
    }
    const int endLine = 1 + int(starts.size());
    QCOMPARE(edit.LineFromChar(edit.TextLength()), endLine);
    QCOMPARE(edit.LineStart(endLine), edit.TextLength() - 4);
    QCOMPARE(edit.LineStart(endLine + 1), -1);

    edit.SetWordWrap(false);
    QCOMPARE(edit.LineFromChar(edit.TextLength()), 2);
    QCOMPARE(edit.LineStart(2), edit.TextLength() - 4);
    edit.SetWordWrap(true);
    QCOMPARE(edit.LineFromChar(edit.TextLength()), endLine);
}

void tst_RichEdit::wrappedLinesFollowEdits()
{
    RichEdit edit;
    edit.resize(300, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    setText(edit, longParagraph() + QStringLiteral("\nEnde"));
    const int before = edit.LineFromChar(edit.TextLength());
    QVERIFY(before > 2);

    // Another long paragraph in front: the lines after it move down.
    edit.SetSelection(0, 0);
    // Inserting the same paragraph plus a break in front adds exactly n more lines, so the closing
    // line index doubles.
    edit.InsertPlainText(longParagraph() + QStringLiteral("\n"));
    QCOMPARE(edit.LineFromChar(edit.TextLength()), 2 * before);

    // A narrower window wraps more.
    edit.resize(200, 200);
    // qWait(0) runs the event loop so that the resize reaches the layout before lines are counted.
    QTest::qWait(0);
    QVERIFY(edit.LineFromChar(edit.TextLength()) > 2 * before);

    // Undo brings the count back at the new width.
    edit.resize(300, 200);
    QTest::qWait(0);
    // The width is set back before the undo, so before is again the right count for what remains.
    edit.Undo();
    QCOMPARE(edit.LineFromChar(edit.TextLength()), before);
}

// ---------------------------------------------------------------- character formats

void tst_RichEdit::charFieldWrite_data()
{
    // Each row writes only the fields in mask; all other fields must keep the values written
    // first.
    QTest::addColumn<int>("mask");
    QTest::newRow("name") << int(RichEdit::FName);
    QTest::newRow("size") << int(RichEdit::FSize);
    QTest::newRow("color") << int(RichEdit::FColor);
    QTest::newRow("style") << int(RichEdit::FStyle);
    QTest::newRow("name and size") << int(RichEdit::FName | RichEdit::FSize);
}

void tst_RichEdit::charFieldWrite()
{
    QFETCH(int, mask);
    RichEdit edit;
    setText(edit, QStringLiteral("eins zwei drei"));
    // Selects zwei, positions 5..8.
    edit.SetSelection(5, 4);
    CharFormat start;
    start.name = QStringLiteral("Times New Roman");
    // Sizes are held in twips, twentieths of a point: 24 pt is 480.
    start.sizeTwips = 24 * 20;
    start.autoColor = false;
    start.color = QColor(0, 128, 0);
    start.style = CharFormat::Italic | CharFormat::StrikeOut;
    // All four fields are written first, so the expected result can be derived from start one
    // field at a time.
    edit.SetSelectionFormat(start, RichEdit::FName | RichEdit::FSize | RichEdit::FColor | RichEdit::FStyle);
    QCOMPARE(edit.SelectionFormat(), start);
    // Clears the flag so that IsModified below reflects only the second write.
    edit.SetModified(false);

    CharFormat next;
    next.name = QStringLiteral("Courier New");
    next.sizeTwips = 9 * 20;
    next.autoColor = false;
    next.color = QColor(255, 0, 0);
    next.style = CharFormat::Bold | CharFormat::Underline;
    edit.SetSelectionFormat(next, mask);

    CharFormat expected = start;
    if (mask & RichEdit::FName)
        expected.name = next.name;
    if (mask & RichEdit::FSize)
        expected.sizeTwips = next.sizeTwips;
    if (mask & RichEdit::FColor)
        expected.color = next.color;
    if (mask & RichEdit::FStyle)
        expected.style = next.style; // written whole: italic and strike-out go
    QCOMPARE(edit.SelectionFormat(), expected);
    QVERIFY(edit.IsModified());
    QCOMPARE(edit.GetText(), QStringLiteral("eins zwei drei"));

    // The text around the selection keeps its format; undo restores the selection's.
    edit.SetSelection(0, 4);
    // Text outside the selection keeps the control's default face.
    QCOMPARE(edit.SelectionFormat().name, QStringLiteral("Arial"));
    // One undo takes back only the second write, leaving the first write's format on zwei.
    edit.Undo();
    edit.SetSelection(5, 4);
    QCOMPARE(edit.SelectionFormat(), start);
}

void tst_RichEdit::charFieldRead()
{
    RichEdit edit;
    setText(edit, QStringLiteral("abc"));
    // The format is set through a raw QTextCursor rather than SetSelectionFormat, so the read path
    // sees values the control's setter did not produce.
    QTextCursor c(edit.document());
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setFontPointSize(10.5);
    f.setFontFamilies({QStringLiteral("A font name that is much longer than thirty-one characters")});
    c.mergeCharFormat(f);
    edit.SetSelection(0, 3);
    const CharFormat read = edit.SelectionFormat();
    // 10.5 pt is 10.5 * 20 = 210 twips, and size() keeps whole points only.
    QCOMPARE(read.size(), 10); // 210 twentieths, truncated
    QCOMPARE(read.sizeTwips, 210);
    // Names are cut to their first 31 characters on read.
    QCOMPARE(read.name, QStringLiteral("A font name that is much longer"));
    QCOMPARE(read.name.size(), 31);
    // No colour was ever set, so the selection reports the automatic colour.
    QVERIFY(read.autoColor);

    // Automatic colour written back removes the explicit one.
    CharFormat red;
    red.autoColor = false;
    red.color = Qt::red;
    edit.SetSelectionFormat(red, RichEdit::FColor);
    QVERIFY(!edit.SelectionFormat().autoColor);
    CharFormat automatic;
    // Writing the colour of a CharFormat left at its defaults turns the automatic colour back on
    // and drops the explicit red; the size is untouched.
    edit.SetSelectionFormat(automatic, RichEdit::FColor);
    QVERIFY(edit.SelectionFormat().autoColor);
    QCOMPARE(edit.SelectionFormat().size(), 10);
}

void tst_RichEdit::mixedSelectionFormat()
{
    RichEdit edit;
    setText(edit, QStringLiteral("abcd\nef"));
    CharFormat f;
    f.style = CharFormat::Bold | CharFormat::Italic;
    // The 20 pt size only takes effect in the second write, the one whose mask includes FSize.
    f.setSize(20);
    // Eight positions cover the whole of abcd CR LF ef.
    edit.SetSelection(0, 8);
    edit.SetSelectionFormat(f, RichEdit::FStyle);
    f.style = CharFormat::Bold;
    // Makes c and d bold only and 20 pt, while the rest stays bold and italic at the default 11
    // pt.
    edit.SetSelection(2, 2);
    edit.SetSelectionFormat(f, RichEdit::FStyle | RichEdit::FSize);

    edit.SetSelection(0, 8); // "abcd\r\nef": cd differs
    CharFormat all = edit.SelectionFormat();
    QCOMPARE(all.style, int(CharFormat::Bold)); // italic is not set throughout
    QCOMPARE(all.size(), 11);                   // from the first character
    edit.SetSelection(3, 5);                    // "d\r\nef"
    // The size follows the first character, d at 20 pt. The style is still plain bold, because e
    // and f add italic that d lacks.
    QCOMPARE(edit.SelectionFormat().size(), 20);
    QCOMPARE(edit.SelectionFormat().style, int(CharFormat::Bold));
}

void tst_RichEdit::defaultFormat()
{
    RichEdit edit;
    setText(edit, QStringLiteral("abc"));
    // At a bare caret, DefaultFormat reports the format that typing there would use.
    edit.SetSelection(1, 0);
    const CharFormat def = edit.DefaultFormat();
    QCOMPARE(def.name, QStringLiteral("Arial"));
    QCOMPARE(def.size(), 11);
    QVERIFY(def.autoColor);
    QCOMPARE(def.style, 0);

    CharFormat f;
    f.style = CharFormat::Underline;
    f.setSize(30);
    // Only FStyle is in the mask, so the 30 pt size in f is ignored.
    edit.SetDefaultFormat(f, RichEdit::FStyle);
    QCOMPARE(edit.DefaultFormat().style, int(CharFormat::Underline));
    QCOMPARE(edit.DefaultFormat().size(), 11); // only the style was written
    // Changing the typing format is not an edit of the document.
    QVERIFY(!edit.IsModified());
    edit.SetSelection(0, 3);
    QCOMPARE(edit.SelectionFormat().style, 0); // existing text unchanged
    edit.SetSelection(1, 0);
    // Written again at the caret right before typing, so the typed X takes the underline.
    edit.SetDefaultFormat(f, RichEdit::FStyle);
    QTest::keyClicks(&edit, QStringLiteral("X"));
    QCOMPARE(edit.GetText(), QStringLiteral("aXbc"));
    // X sits at position 1, and b, now at 2, keeps its plain style.
    edit.SetSelection(1, 1);
    QCOMPARE(edit.SelectionFormat().style, int(CharFormat::Underline));
    edit.SetSelection(2, 1);
    QCOMPARE(edit.SelectionFormat().style, 0);
}

void tst_RichEdit::baseFont()
{
    RichEdit edit;
    QCOMPARE(edit.FontName(), QStringLiteral("Arial"));
    setText(edit, QStringLiteral("text"));
    // Changing the base font reaches the existing text, the typing format and the document's
    // default font alike.
    edit.SetFontName(QStringLiteral("Courier New"));
    QCOMPARE(edit.FontName(), QStringLiteral("Courier New"));
    QCOMPARE(edit.DefaultFormat().name, QStringLiteral("Courier New"));
    edit.SetSelection(0, 4);
    QCOMPARE(edit.SelectionFormat().name, QStringLiteral("Courier New"));
    QCOMPARE(edit.document()->defaultFont().family(), QStringLiteral("Courier New"));
}

// ---------------------------------------------------------------- paragraph formats

void tst_RichEdit::paraFieldWrite_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("alignment") << int(RichEdit::FAlignment);
    QTest::newRow("first indent") << int(RichEdit::FFirstIndent);
    QTest::newRow("left indent") << int(RichEdit::FLeftIndent);
    QTest::newRow("right indent") << int(RichEdit::FRightIndent);
    QTest::newRow("first and left") << int(RichEdit::FFirstIndent | RichEdit::FLeftIndent);
}

void tst_RichEdit::paraFieldWrite()
{
    QFETCH(int, mask);
    RichEdit edit;
    setText(edit, QStringLiteral("eins\nzwei\ndrei"));
    edit.SetSelection(2, 6); // "ins\r\nzw": the first two paragraphs
    ParaFormat start;
    start.alignment = ParaFormat::Center;
    // Indents are signed values; the negative left indent must read back as written.
    start.firstIndent = 20;
    start.leftIndent = -10;
    start.rightIndent = 30;
    edit.SetParagraphFormat(start, RichEdit::FAlignment | RichEdit::FFirstIndent | RichEdit::FLeftIndent |
                                       RichEdit::FRightIndent);
    QCOMPARE(edit.ParagraphFormat(), start);
    edit.SetModified(false);

    ParaFormat next;
    next.alignment = ParaFormat::Right;
    next.firstIndent = 5;
    next.leftIndent = 40;
    next.rightIndent = 7;
    edit.SetParagraphFormat(next, mask);
    ParaFormat expected = start;
    if (mask & RichEdit::FAlignment)
        expected.alignment = next.alignment;
    if (mask & RichEdit::FFirstIndent)
        expected.firstIndent = next.firstIndent;
    if (mask & RichEdit::FLeftIndent)
        expected.leftIndent = next.leftIndent;
    if (mask & RichEdit::FRightIndent)
        expected.rightIndent = next.rightIndent;
    QCOMPARE(edit.ParagraphFormat(), expected);
    QVERIFY(edit.IsModified());
    // Position 6 lies in zwei, the second paragraph touched by the 2..8 selection.
    edit.SetSelection(6, 0); // second paragraph got the same
    QCOMPARE(edit.ParagraphFormat(), expected);
    edit.SetSelection(12, 0); // third untouched
    QCOMPARE(edit.ParagraphFormat(), ParaFormat());
    // One undo takes back the second write on both paragraphs together.
    edit.Undo();
    edit.SetSelection(6, 0);
    QCOMPARE(edit.ParagraphFormat(), start);
}

void tst_RichEdit::numberingRule_data()
{
    // Each row gives the left indent before the change, the numbering written, and the left indent
    // expected after it.
    QTest::addColumn<int>("leftBefore");
    QTest::addColumn<int>("numbering");
    QTest::addColumn<int>("leftAfter");
    // A bullet raises a left indent below 10 to 10 and keeps larger ones; removing numbering sets
    // the left indent to 0, whatever it was.
    QTest::newRow("bullet raises 4 to 10") << 4 << int(ParaFormat::Bullet) << 10;
    QTest::newRow("bullet raises 0 to 10") << 0 << int(ParaFormat::Bullet) << 10;
    QTest::newRow("bullet raises negative") << -8 << int(ParaFormat::Bullet) << 10;
    QTest::newRow("bullet keeps 10") << 10 << int(ParaFormat::Bullet) << 10;
    QTest::newRow("bullet keeps 15") << 15 << int(ParaFormat::Bullet) << 15;
    QTest::newRow("none sets 15 to 0") << 15 << int(ParaFormat::None) << 0;
    QTest::newRow("none sets -8 to 0") << -8 << int(ParaFormat::None) << 0;
}

void tst_RichEdit::numberingRule()
{
    QFETCH(int, leftBefore);
    QFETCH(int, numbering);
    QFETCH(int, leftAfter);
    RichEdit edit;
    setText(edit, QStringLiteral("eins\nzwei"));
    ParaFormat p;
    p.firstIndent = 12;
    p.leftIndent = leftBefore;
    p.alignment = ParaFormat::Center;
    edit.SelectAll();
    // Both paragraphs start centred, with first indent 12 and the row's left indent.
    edit.SetParagraphFormat(p, RichEdit::FFirstIndent | RichEdit::FLeftIndent | RichEdit::FAlignment);
    if (numbering == ParaFormat::None) { // start from bullets
        p.numbering = ParaFormat::Bullet;
        edit.SetParagraphFormat(p, RichEdit::FNumbering);
        // Turning bullets on raised the left indent, so it is written back to leftBefore before
        // the numbering is removed.
        p.leftIndent = leftBefore;
        edit.SetParagraphFormat(p, RichEdit::FLeftIndent);
        QCOMPARE(edit.ParagraphFormat().numbering, int(ParaFormat::Bullet));
    }
    p.numbering = numbering;
    edit.SetParagraphFormat(p, RichEdit::FNumbering);

    // Positions 0 and 6 are the starts of eins and zwei.
    for (int pos : {0, 6}) {
        edit.SetSelection(pos, 0);
        const ParaFormat now = edit.ParagraphFormat();
        QCOMPARE(now.numbering, numbering);
        QCOMPARE(now.leftIndent, leftAfter);
        QCOMPARE(now.firstIndent, 12); // the other fields stay
        QCOMPARE(now.alignment, int(ParaFormat::Center));
    }
    const QTextBlock first = edit.document()->firstBlock();
    if (numbering == ParaFormat::Bullet) {
        QVERIFY(first.textList());
        // Bullets are a disc-style QTextList shared by both blocks rather than characters in the
        // text, so GetText below stays unchanged.
        QCOMPARE(first.textList()->format().style(), QTextListFormat::ListDisc);
        QCOMPARE(first.next().textList(), first.textList()); // one list
    } else {
        QVERIFY(!first.textList());
        QVERIFY(!first.next().textList());
    }
    QCOMPARE(edit.GetText(), QStringLiteral("eins\r\nzwei"));
}

// ---------------------------------------------------------------- editing

void tst_RichEdit::replaceSelectionNotUndoable()
{
    RichEdit edit;
    setText(edit, QString());
    // An ordinary insertion, giving the document undo history for ReplaceSelection to clear.
    edit.InsertPlainText(QStringLiteral("Hallo Welt"));
    QVERIFY(edit.document()->isUndoAvailable());
    edit.SetModified(false);
    edit.SetSelection(6, 4);
    // Replaces Welt, positions 6..9, with a text that holds a CR LF break.
    edit.ReplaceSelection(QStringLiteral("Leute\r\nda"));
    QCOMPARE(edit.GetText(), QStringLiteral("Hallo Leute\r\nda"));
    // The caret lands after the inserted text: 6 + 9 = 15.
    QCOMPARE(edit.SelectionStart(), 15);
    QCOMPARE(edit.SelectionLength(), 0);
    QVERIFY(edit.IsModified());
    // ReplaceSelection empties the undo history, so the Undo below changes nothing.
    QVERIFY(!edit.document()->isUndoAvailable());
    edit.Undo();
    QCOMPARE(edit.GetText(), QStringLiteral("Hallo Leute\r\nda"));

    // Later edits undo cleanly, back to the replaced text and no further.
    edit.InsertPlainText(QStringLiteral("!"));
    edit.Undo();
    QCOMPARE(edit.GetText(), QStringLiteral("Hallo Leute\r\nda"));
    // The second Undo finds no earlier step, because the history now begins at the replacement.
    edit.Undo();
    QCOMPARE(edit.GetText(), QStringLiteral("Hallo Leute\r\nda"));
}

void tst_RichEdit::appendLine_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    const QString neu = QStringLiteral("neu");
    // When the last line is empty, as in an empty document, the text fills it and a break follows.
    // When the last line has text, a break comes first and the text follows it.
    QTest::newRow("empty document") << QString() << neu << "neu\r\n";
    QTest::newRow("last line has text") << "ab" << neu << "ab\r\nneu";
    QTest::newRow("last line empty") << "ab\n" << neu << "ab\r\nneu\r\n";
    QTest::newRow("two lines") << "ab\ncd" << neu << "ab\r\ncd\r\nneu";
    // Texts holding line breaks append whole, with no failure reported.
    QTest::newRow("break, empty document") << QString() << "x\r\ny" << "x\r\ny\r\n";
    QTest::newRow("break, last line has text") << "ab" << "x\r\ny" << "ab\r\nx\r\ny";
    QTest::newRow("break, last line empty") << "ab\n" << "x\ny" << "ab\r\nx\r\ny\r\n";
    QTest::newRow("ends with a break") << "ab" << "x\r\n" << "ab\r\nx\r\n";
    // Bare CRs count as breaks too: x CR y CR after ab becomes x CR LF y CR LF.
    QTest::newRow("bare CRs") << "ab" << "x\ry\r" << "ab\r\nx\r\ny\r\n";
}

void tst_RichEdit::appendLine()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(QString, after);
    RichEdit edit;
    setText(edit, QString());
    // An undoable edit made before AppendLine, so there is history for it to clear.
    edit.InsertPlainText(before); // an undoable edit before
    edit.SetModified(false);
    // The caret starts at 0 to show that AppendLine moves it to the end regardless.
    edit.SetSelection(0, 0);
    edit.AppendLine(text);
    QCOMPARE(edit.TextLength(), after.size());
    QCOMPARE(edit.GetText(), after);
    QCOMPARE(edit.SelectionStart(), after.size());
    QVERIFY(edit.IsModified());
    QVERIFY(!edit.document()->isUndoAvailable());
    edit.Undo();
    QCOMPARE(edit.GetText(), after);
}

void tst_RichEdit::signalsFollowLoadedDocument()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("geladen");
    f.close();

    RichEdit edit;
    edit.SetPlainText(true);
    // Typing first makes the control modified, so the load must report the flag falling back to
    // false.
    edit.InsertPlainText(QStringLiteral("vorher"));
    QVERIFY(edit.IsModified());
    QSignalSpy modified(&edit, &RichEdit::ModifiedChanged);
    QSignalSpy contents(&edit, &RichEdit::ContentsChanged);
    edit.LoadFile(path);
    // The load itself is reported: new text, no unsaved changes.
    QVERIFY(!contents.isEmpty());
    QCOMPARE(modified.size(), 1);
    QCOMPARE(modified.takeFirst().at(0).toBool(), false);
    contents.clear();

    // Listeners connected before the load hear the new document's edits.
    edit.SetSelection(edit.TextLength(), 0);
    QTest::keyClicks(&edit, QStringLiteral("x"));
    QCOMPARE(edit.GetText(), QStringLiteral("geladenx"));
    QVERIFY(!contents.isEmpty());
    QCOMPARE(modified.size(), 1);
    QCOMPARE(modified.takeFirst().at(0).toBool(), true);
    // Clearing the flag by hand emits the signal once more, with false.
    edit.SetModified(false);
    QCOMPARE(modified.size(), 1);
    QCOMPARE(modified.takeFirst().at(0).toBool(), false);
}

void tst_RichEdit::insertPlainText()
{
    RichEdit edit;
    setText(edit, QStringLiteral("abcdef"));
    // The clipboard holds other text, showing that InsertPlainText does not pass through it.
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    edit.SetSelection(1, 0);
    CharFormat bold;
    bold.style = CharFormat::Bold;
    edit.SetSelection(0, 3);
    // Makes a, b and c bold, while d, e and f stay plain.
    edit.SetSelectionFormat(bold, RichEdit::FStyle);
    edit.SetSelection(2, 2); // "cd"
    // Replaces cd with a text holding a break, which starts a new paragraph; the caret ends after
    // it at 2 + 4 = 6.
    edit.InsertPlainText(QStringLiteral("X\r\nY"));
    QCOMPARE(edit.GetText(), QStringLiteral("abX\r\nYef"));
    QCOMPARE(edit.SelectionStart(), 6);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));
    edit.SetSelection(2, 1); // takes the format at the insertion point
    QCOMPARE(edit.SelectionFormat().style, int(CharFormat::Bold));
    edit.Undo(); // one step
    QCOMPARE(edit.GetText(), QStringLiteral("abcdef"));
}

void tst_RichEdit::wordWrapToggleKeepsDocument()
{
    RichEdit edit;
    // Word wrap is on in a new control.
    QVERIFY(edit.WordWrap());
    setText(edit, QStringLiteral("eins\nzwei"));
    CharFormat f;
    f.style = CharFormat::Italic;
    edit.SetSelection(0, 4);
    edit.SetSelectionFormat(f, RichEdit::FStyle);
    // Runs with the modified flag set and then cleared: toggling wrap must keep either value,
    // along with the text and the character formats.
    for (bool modified : {true, false}) {
        edit.SetModified(modified);
        edit.SetWordWrap(false);
        QVERIFY(!edit.WordWrap());
        QCOMPARE(edit.IsModified(), modified);
        edit.SetWordWrap(true);
        QVERIFY(edit.WordWrap());
        QCOMPARE(edit.IsModified(), modified);
        QCOMPARE(edit.GetText(), QStringLiteral("eins\r\nzwei"));
        edit.SetSelection(0, 4);
        QCOMPARE(edit.SelectionFormat().style, int(CharFormat::Italic));
    }
}

void tst_RichEdit::selectionChangeSignal()
{
    RichEdit edit;
    setText(edit, QStringLiteral("abc\ndef"));
    QSignalSpy spy(&edit, &RichEdit::OnSelectionChange);
    edit.SetSelection(1, 0);
    QCOMPARE(spy.count(), 1);
    edit.SetSelection(1, 0); // no change
    QCOMPARE(spy.count(), 1);
    edit.SetSelection(1, 3); // selection grows: caret and selection change, one signal
    QCOMPARE(spy.count(), 2);
    edit.SelectAll();
    QCOMPARE(spy.count(), 3);
    // Replacing the selection collapses it to a caret after the x, which counts as one more
    // change.
    edit.ReplaceSelection(QStringLiteral("x"));
    QCOMPARE(spy.count(), 4);
}

void tst_RichEdit::routedShortcuts()
{
    QMainWindow window;
    // The window owns the control and the action through Qt parenting.
    auto *edit = new RichEdit;
    window.setCentralWidget(edit);
    auto *copy = new QAction(&window);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    window.addAction(copy);
    QSignalSpy triggered(copy, &QAction::triggered);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    setText(*edit, QStringLiteral("abc"));
    edit->SelectAll();

    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 0); // the control takes the key itself

    // Routed key sequences are left to the window's shortcut system instead of being handled by
    // the control.
    edit->setRoutedShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C)});
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier); // not routed: the control cuts
    // The whole text was still selected, so the cut empties it.
    QCOMPARE(edit->GetText(), QString());
}

void tst_RichEdit::keyAndMouseSignals()
{
    RichEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // OnKeyUp carries the key and the modifiers; OnMouseUp carries the button, the modifiers and
    // the viewport position.
    QSignalSpy keys(&edit, &RichEdit::OnKeyUp);
    QSignalSpy mouse(&edit, &RichEdit::OnMouseUp);
    QTest::keyClick(&edit, Qt::Key_A, Qt::ShiftModifier); // releases A, then Shift
    QCOMPARE(keys.count(), 2);
    QCOMPARE(keys.at(1).at(0).toInt(), int(Qt::Key_Shift));
    QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_A));
    // The release of A still reports Shift held.
    QCOMPARE(keys.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    // The click goes to the viewport, where the text is drawn, so its coordinates come back
    // unchanged.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    QCOMPARE(mouse.count(), 1);
    QCOMPARE(mouse.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(mouse.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
    QCOMPARE(mouse.at(0).at(2).toPoint(), QPoint(5, 5));
}

void tst_RichEdit::formatRect()
{
    RichEdit edit;
    edit.resize(400, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // ClientWidth and ClientHeight describe the area the format rectangle is placed in, and they
    // must not change when it is set.
    const int width = edit.ClientWidth();
    const int height = edit.ClientHeight();
    QVERIFY(width > 300 && height > 200);
    // One typed character makes one undo step, so the test can show that SetFormatRect adds none.
    edit.InsertPlainText(QStringLiteral("x"));
    edit.SetModified(false);
    for (int round = 0; round < 2; ++round) { // the same rectangle again changes nothing
        // The rectangle leaves 12 px on the left, 20 px on the right and 3 px at the top, so the
        // viewport is width - 32 wide and starts 12 px into the contents.
        edit.SetFormatRect(QRect(12, 3, width - 12 - 20, height - 3));
        QCOMPARE(edit.ClientWidth(), width);
        QCOMPARE(edit.ClientHeight(), height);
        QCOMPARE(edit.viewport()->width(), width - 32);
        QCOMPARE(edit.viewport()->geometry().left() - edit.contentsRect().left(), 12);
    }
    QVERIFY(!edit.IsModified()); // layout only, no edit
    edit.Undo();                 // the typed text is still the last step
    QCOMPARE(edit.GetText(), QString());
}

// ---------------------------------------------------------------- files

void tst_RichEdit::loadFailures_data()
{
    QTest::addColumn<QString>("path");
    // A name that does not exist in the temporary directory.
    QTest::newRow("missing") << QStringLiteral("gibt-es-nicht.rtf");
    // An empty name makes the path the temporary directory itself, which cannot be opened as a
    // file.
    QTest::newRow("directory") << QString();
}

void tst_RichEdit::loadFailures()
{
    QFETCH(QString, path);
    path = m_tmp.filePath(path);
    RichEdit edit;
    // The document from before the failed load must survive as the same object, with the same text
    // and still modified.
    setText(edit, QStringLiteral("bleibt"));
    edit.SetModified(true);
    const QTextDocument *doc = edit.document();
    // The Failure message names the full path that was tried.
    QCOMPARE(failureOf([&] { edit.LoadFile(path); }), QStringLiteral("Kann Datei %1 nicht öffnen").arg(path));
    QCOMPARE(edit.document(), doc);
    QCOMPARE(edit.GetText(), QStringLiteral("bleibt"));
    QVERIFY(edit.IsModified());
}

void tst_RichEdit::loadPlainFallback()
{
    const QString path = m_tmp.filePath(QStringLiteral("plain.rtf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Mixes CR LF, a bare CR and a bare LF, with no RTF header at all.
    f.write("eins\r\nzwei\rdrei\nvier");
    f.close();

    RichEdit edit;
    edit.InsertPlainText(QStringLiteral("alt"));
    QVERIFY(edit.IsModified());
    edit.LoadFile(path); // RTF mode, but the data is not RTF
    // Each kind of break ends a paragraph and reads back as CR LF.
    QCOMPARE(edit.GetText(), QStringLiteral("eins\r\nzwei\r\ndrei\r\nvier"));
    QVERIFY(!edit.IsModified());
    QVERIFY(!edit.document()->isUndoAvailable());
    QCOMPARE(edit.SelectionStart(), 0);
    QCOMPARE(edit.SelectionLength(), 0);
    // Undo stays enabled after the load, so a later edit can be undone back to the loaded text.
    QVERIFY(edit.document()->isUndoRedoEnabled());
    edit.InsertPlainText(QStringLiteral("x"));
    edit.Undo();
    QCOMPARE(edit.GetText(), QStringLiteral("eins\r\nzwei\r\ndrei\r\nvier"));
    // After a plain load the typing format is the control's default face again.
    QCOMPARE(edit.DefaultFormat().name, QStringLiteral("Arial"));
}

void tst_RichEdit::saveFailure()
{
    RichEdit edit;
    setText(edit, QStringLiteral("x"));
    // The parent folder does not exist, so the file cannot be created.
    const QString path = m_tmp.filePath(QStringLiteral("kein/ordner.rtf"));
    QCOMPARE(failureOf([&] { edit.SaveFile(path); }), QStringLiteral("Kann Datei %1 nicht erstellen").arg(path));
}

void tst_RichEdit::saveAndLoadPlainText()
{
    const QString path = m_tmp.filePath(QStringLiteral("text.txt"));
    RichEdit edit;
    edit.SetPlainText(true);
    setText(edit, QStringLiteral("eins\n\nzwei"));
    edit.SaveFile(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Plain text mode writes CR LF breaks as bytes, and the empty middle paragraph gives two
    // breaks in a row.
    QCOMPARE(f.readAll(), QByteArray("eins\r\n\r\nzwei"));

    RichEdit other;
    other.SetPlainText(true);
    other.LoadFile(path);
    QCOMPARE(other.GetText(), QStringLiteral("eins\r\n\r\nzwei"));
}

void tst_RichEdit::printToPdf()
{
    // Looks up both poppler tools on the search path; if either is missing, VELKOR_REQUIRE_TOOL is
    // given the reason.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        VELKOR_REQUIRE_TOOL("pdftotext/pdfinfo (poppler-utils) not installed");
    const QString pdf = m_tmp.filePath(QStringLiteral("druck.pdf"));
    // One printer serves every RichEdit, so the output file set here is cleared again after
    // printing.
    QPrinter &printer = RichEdit::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);

    RichEdit edit;
    edit.SetWordWrap(false); // the page wraps, whatever the window does
    QString text;
    // 120 short lines plus the long paragraph fill more than one page.
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("Zeile %1 mit Umlauten äöü\n").arg(i);
    text += longParagraph();
    setText(edit, text);
    // The title passed to Print becomes the PDF's document title, which pdfinfo reports.
    edit.Print(QStringLiteral("Mein Titel"));
    // Clears the file name so that later tests start without an output file.
    printer.setOutputFileName(QString());

    QProcess info;
    info.start(pdfinfo, {pdf});
    QVERIFY(info.waitForFinished());
    const QString infoOut = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(infoOut.contains(QRegularExpression(QStringLiteral("Title:\\s+Mein Titel\n"))), qPrintable(infoOut));
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(infoOut);
    QVERIFY(pages.hasMatch());
    QVERIFY(pages.captured(1).toInt() >= 2);

    QProcess toText;
    toText.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(toText.waitForFinished());
    const QString printed = QString::fromUtf8(toText.readAllStandardOutput());
    // Comparing word lists ignores how lines and pages fall, but still requires every word,
    // umlauts included, to be printed once and in order.
    QStringList printedWords = printed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList words = edit.GetText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QCOMPARE(printedWords, words);

    // True sizes on paper: an 11 pt line is about 11 to 14 pt high.
    QProcess boxes;
    boxes.start(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(boxes.waitForFinished());
    // Takes the bounding box of the first word Zeile from the -bbox output.
    const QRegularExpressionMatch word =
        QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">Zeile"))
            .match(QString::fromUtf8(boxes.readAllStandardOutput()));
    QVERIFY(word.hasMatch());
    // Box height in points: yMax - yMin.
    const double height = word.captured(2).toDouble() - word.captured(1).toDouble();
    QVERIFY2(height > 10 && height < 15, qPrintable(QString::number(height)));
}

void tst_RichEdit::printBreaksThePageWhereTheFileDoes()
{
    // A page break read from RTF starts its paragraph on a new page.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        VELKOR_REQUIRE_TOOL("pdftotext/pdfinfo (poppler-utils) not installed");
    const QString rtfPath = m_tmp.filePath(QStringLiteral("umbruch.rtf"));
    QFile file(rtfPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A small RTF document with a \page control word before its second paragraph.
    file.write("{\\rtf1 erste Seite\\par\\page zweite Seite\\par}");
    file.close();
    const QString pdf = m_tmp.filePath(QStringLiteral("umbruch.pdf"));
    QPrinter &printer = RichEdit::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    RichEdit edit;
    edit.LoadFile(rtfPath);
    // The page break adds no character to the text.
    QCOMPARE(edit.GetText(), QStringLiteral("erste Seite\r\nzweite Seite"));
    edit.Print(QStringLiteral("Umbruch"));
    printer.setOutputFileName(QString());

    QProcess info;
    info.start(pdfinfo, {pdf});
    QVERIFY(info.waitForFinished());
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    QVERIFY(pages.hasMatch());
    QCOMPARE(pages.captured(1).toInt(), 2);
    QProcess second;
    // -f 2 -l 2 extracts only the second page.
    second.start(pdftotext, {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"), pdf,
                             QStringLiteral("-")});
    QVERIFY(second.waitForFinished());
    QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()).simplified(), QStringLiteral("zweite Seite"));
}

void tst_RichEdit::printWithoutPrinter()
{
    QPrinter &printer = RichEdit::currentPrinter();
    // The test needs the shared printer in PDF mode; any other output format skips it.
    if (printer.outputFormat() != QPrinter::PdfFormat)
        QSKIP("a real printer is installed");
    // PDF output with no file name leaves nowhere to print to, so Print must throw a Failure.
    printer.setOutputFileName(QString());
    RichEdit edit;
    setText(edit, QStringLiteral("x"));
    QVERIFY(failureOf([&] { edit.Print(QStringLiteral("t")); }).startsWith(QStringLiteral("Kein Drucker verfügbar")));
}

/// A bulleted paragraph shows its text from the left indent (the bullet
/// left of it, at the first-line indent) on every line, keeps its indents
/// through save and load, and gets its first-line offset back when the
/// bullet goes.
void tst_RichEdit::bulletStandsAtFirstIndent()
{
    // A local directory, so this file does not share a name with files in m_tmp.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bullets.rtf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Three paragraphs; the middle one has a bullet in the RTF paragraph-numbering form, with
        // a first-line indent of -200 and a left indent of 300 twips.
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\r\n"
                "\\pard Vorher\\par\r\n"
                "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                "\\fi-200\\li300 Punkt\\par\r\n\\pard Nachher\\par\r\n}");
    }
    RichEdit edit;
    edit.resize(400, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    // Reads the middle paragraph's format and its laid-out first line; it runs once after loading
    // and once after a save and reload.
    const auto check = [&](const char *when) {
        edit.SetSelection(8, 0); // in "Punkt"
        const ParaFormat p = edit.ParagraphFormat();
        QVERIFY2(p.numbering == ParaFormat::Bullet, when);
        QVERIFY2(p.firstIndent == 5 && p.leftIndent == 10, when); // li 300 + fi -200; -fi
        const QTextBlock b = edit.document()->findBlockByNumber(1);
        // Asking for the bounding rectangle lays the block out, so lineAt(0) exists.
        edit.document()->documentLayout()->blockBoundingRect(b);
        // The first line starts where the further lines do: 15 pt = 20 px.
        QVERIFY2(qAbs(b.layout()->lineAt(0).x() - 20.0) < 0.01, when);
    };
    edit.LoadFile(path);
    check("after load");
    // Saving and reloading the same path must keep both the bullet and the indents.
    edit.SaveFile(path);
    edit.LoadFile(path);
    check("after save and load");

    ParaFormat none;
    none.numbering = ParaFormat::None;
    edit.SetSelection(8, 0);
    // Removing the bullet sets the left indent to 0 and keeps the first indent at 5 pt, so the
    // first line moves from 15 pt to 5 pt.
    edit.SetParagraphFormat(none, RichEdit::FNumbering);
    const ParaFormat p = edit.ParagraphFormat();
    QCOMPARE(p.numbering, int(ParaFormat::None));
    QCOMPARE(p.firstIndent, 5);
    QCOMPARE(p.leftIndent, 0);
    const QTextBlock b = edit.document()->findBlockByNumber(1);
    edit.document()->documentLayout()->blockBoundingRect(b);
    // Multiplying by three gives a whole number to compare: 6.67 * 3 rounds to 20.
    QCOMPARE(qRound(b.layout()->lineAt(0).x() * 3), 20); // 5 pt = 6.67 px
}

// ---------------------------------------------------------------- fields and links

/// Loads `rtf` into `edit` from a file in `dir`.
static void loadRtf(RichEdit &edit, const QTemporaryDir &dir, const QByteArray &rtf)
{
    // Every call writes link.rtf again; Truncate drops anything left over from a longer earlier
    // write.
    const QString path = dir.filePath(QStringLiteral("link.rtf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(rtf);
    f.close();
    edit.LoadFile(path);
}

/// The middle of the character at `pos` in the viewport.
static QPoint pointAt(RichEdit &edit, int pos)
{
    QTextCursor c(edit.document());
    c.setPosition(pos);
    // cursorRect gives the caret rectangle at a position, and the character lies between the
    // carets before and after it.
    const QRect before = edit.cursorRect(c);
    c.setPosition(pos + 1);
    const QRect after = edit.cursorRect(c);
    return QPoint((before.left() + after.left()) / 2, before.center().y());
}

void tst_RichEdit::ctrlClickOpensLink_data()
{
    QTest::addColumn<QByteArray>("instruction");
    QTest::addColumn<QString>("opened"); ///< the address handed to the desktop; empty: refused

    // Addresses with web, mail or ftp schemes are handed on exactly as written in the field.
    QTest::newRow("web") << QByteArray(R"(HYPERLINK "https://example.org/seite?a=1")")
                         << "https://example.org/seite?a=1";
    QTest::newRow("http") << QByteArray(R"(HYPERLINK "http://example.org/")") << "http://example.org/";
    // The escaped bytes in the instruction are decoded into the address, and the space is kept in
    // it.
    QTest::newRow("web with umlaut and space") << QByteArray(R"(HYPERLINK "https://example.org/gr\'fc\'dfe neu")")
                                               << QString::fromUtf8("https://example.org/grüße neu");
    QTest::newRow("mail") << QByteArray(R"(HYPERLINK "mailto:post@example.org")") << "mailto:post@example.org";
    QTest::newRow("ftp") << QByteArray(R"(HYPERLINK "ftp://example.org/datei")") << "ftp://example.org/datei";
    // Deliberately refused: a document must not start programs or open files.
    QTest::newRow("local file") << QByteArray(R"(HYPERLINK "file:///etc/passwd")") << QString();
    QTest::newRow("script") << QByteArray(R"x(HYPERLINK "javascript:alert(1)")x") << QString();
    QTest::newRow("bare path") << QByteArray(R"(HYPERLINK "/usr/bin/xterm")") << QString();
    QTest::newRow("windows path") << QByteArray(R"(HYPERLINK "C:\\\\Programme\\\\x.exe")") << QString();
    QTest::newRow("desktop entry") << QByteArray(R"(HYPERLINK "start.desktop")") << QString();
    // The \l switch targets a place inside the document, which is refused like the other non-web
    // targets.
    QTest::newRow("place in the document") << QByteArray(R"(HYPERLINK \\l "Kapitel")") << QString();
    // An https address with no host part is refused.
    QTest::newRow("web without host") << QByteArray(R"(HYPERLINK "https:///x")") << QString();
}

void tst_RichEdit::ctrlClickOpensLink()
{
    QFETCH(QByteArray, instruction);
    QFETCH(QString, opened);
    // ScriptedDialogs records messages instead of showing them, and the open hook records
    // addresses instead of handing them to the desktop.
    ScriptedDialogs scripted;
    setDialogs(&scripted);
    QList<QUrl> urls;
    linkopener::setOpenHook([&urls](const QUrl &url) {
        urls << url;
        return true;
    });
    // The scope guard restores the real dialogs and opener however the test ends.
    const auto restore = qScopeGuard([] {
        setDialogs(nullptr);
        linkopener::setOpenHook({});
    });

    RichEdit edit;
    edit.resize(500, 200);
    // "Vor " fills positions 0..3, so the link text Verweis starts at 4 and position 6 lies inside
    // it.
    loadRtf(edit, m_tmp, "{\\rtf1 Vor {\\field{\\*\\fldinst " + instruction + "}{\\fldrslt Verweis}} nach.}");
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    const QPoint onLink = pointAt(edit, 6);
    // anchorAt gives the target of the link under the point.
    const QString target = edit.anchorAt(onLink);
    QVERIFY(!target.isEmpty());
    // The link text's tooltip shows the same target as the anchor.
    QCOMPARE(QTextCursor(edit.document()).document()->find(QStringLiteral("Verweis")).charFormat().toolTip(), target);

    // A plain click edits: nothing is opened.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    QVERIFY(urls.isEmpty());
    QVERIFY(scripted.asked.isEmpty());
    // A click beside the link with Ctrl opens nothing either.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::ControlModifier, pointAt(edit, 1));
    QVERIFY(urls.isEmpty());

    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    if (!opened.isEmpty()) {
        QCOMPARE(urls.size(), 1);
        QCOMPARE(urls.first(), QUrl(opened));
        QVERIFY(scripted.asked.isEmpty());
    } else {
        QVERIFY(urls.isEmpty());
        // A refused link is reported in one message that names its target.
        QCOMPARE(scripted.asked.size(), 1);
        QCOMPARE(scripted.asked.first().text,
                 QStringLiteral("Die Verknüpfung „%1“ wird nicht geöffnet: nur Adressen im Web und "
                                "E-Mail-Adressen lassen sich öffnen.").arg(target));
    }
}

void tst_RichEdit::typingAtAFieldsEndIsNotPartOfIt()
{
    RichEdit edit;
    loadRtf(edit, m_tmp,
            R"({\rtf1 {\field{\*\fldinst HYPERLINK "https://example.org/"}{\fldrslt Link}} mitte {\field{\*\fldinst DATE}{\fldrslt 17.12.}}\par {\field{\*\fldinst HYPERLINK "https://example.org/b"}{\fldrslt Anfang}}})");
    // A cursor placed after position pos reports the format of the character at pos.
    auto formatAt = [&edit](int pos) {
        QTextCursor c(edit.document());
        c.setPosition(pos + 1);
        return c.charFormat();
    };
    // At the end of the link (and of the paragraph's date field): plain text.
    edit.SetSelection(4, 0); // after "Link"
    QTest::keyClicks(&edit, QStringLiteral("!"));
    QVERIFY(!formatAt(4).isAnchor());
    QVERIFY(!formatAt(4).fontUnderline());
    QVERIFY(!formatAt(4).hasProperty(docformat::kFieldNumber));
    // Inside the link: the typed text is part of its result.
    edit.SetSelection(2, 0);
    // Typed inside the link, the n joins its result, making Linnk, with the same field number as
    // the link's first character.
    QTest::keyClicks(&edit, QStringLiteral("n"));
    QVERIFY(formatAt(2).isAnchor());
    QCOMPARE(formatAt(2).intProperty(docformat::kFieldNumber), formatAt(0).intProperty(docformat::kFieldNumber));
    // After the date at the end of the paragraph.
    QTextCursor dateEnd(edit.document());
    // The first paragraph ends right after the date field's result.
    dateEnd.movePosition(QTextCursor::EndOfBlock);
    const int afterDate = dateEnd.position();
    edit.setTextCursor(dateEnd);
    QTest::keyClicks(&edit, QStringLiteral("x"));
    // The last character of the date still belongs to its field; the typed x does not.
    QVERIFY(formatAt(afterDate - 1).hasProperty(docformat::kFieldNumber));
    QVERIFY(!formatAt(afterDate).hasProperty(docformat::kFieldNumber));
    // At the start of a paragraph that starts with a link: not part of it.
    QTextCursor start(edit.document());
    start.movePosition(QTextCursor::End);
    start.movePosition(QTextCursor::StartOfBlock);
    const int second = start.position();
    edit.setTextCursor(start);
    // Typed at the very start of the second paragraph, ahead of its link.
    QTest::keyClicks(&edit, QStringLiteral("> "));
    QVERIFY(!formatAt(second).isAnchor());
    // The link now begins two positions later than the paragraph does.
    QVERIFY(formatAt(second + 2).isAnchor());

    const QString path = m_tmp.filePath(QStringLiteral("typed.rtf"));
    edit.SaveFile(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    const QByteArray link = R"({\field{\*\fldinst HYPERLINK "https://example.org/"}{\fldrslt)";
    // The saved link result must read Linnk, and the ! must come after the closed field but before
    // the plain text mitte.
    const qsizetype result = saved.indexOf("Linnk}}", saved.indexOf(link));
    QVERIFY2(saved.indexOf(link) >= 0 && result > 0, saved.constData());
    QVERIFY2(saved.indexOf("!", result) > result && saved.indexOf("!", result) < saved.indexOf(" mitte"), saved.constData());
    // The x must follow the closed date field instead of joining its result.
    QVERIFY2(saved.contains("{\\fldrslt 17.12.}}x"), saved.constData());
    QVERIFY2(saved.contains("> {\\field{\\*\\fldinst HYPERLINK \"https://example.org/b\"}{\\fldrslt Anfang}}"), saved.constData());
}

// Creates the application that widget tests need and runs every test slot in declaration order.
QTEST_MAIN(tst_RichEdit)
#include "tst_richedit.moc"
