// Line breaks, pastes and copies of the rich text control: what goes in holds
// only paragraph breaks and what the model keeps, so lengths, search
// positions and a saved and reloaded file agree.
#include "model/docformat.h"
#include "model/pasteimport.h"
#include "widgets/richedit.h"
#include "model/textsearch.h"
#include "search/findreplace.h"

#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

namespace {

/// Where `word` is found searching down from the start, or -1.
int findFromStart(RichEdit &edit, const QString &word)
{
    // Collapses the selection to position 0 so the downward search covers the whole text. A found
    // word is left selected, so the selection start is its position in the same units as GetText,
    // with each break counted as two characters.
    edit.SetSelection(0, 0);
    if (!FindInEdit(edit, word, frDown))
        return -1;
    return edit.SelectionStart();
}

// Builds a new QMimeData for the clipboard, which takes ownership of it through setMimeData. Plain
// text and HTML go through setText and setHtml so hasText and hasHtml report them. Any other type,
// such as RTF or PNG, is stored as raw bytes under its own type name.
QMimeData *mime(const QString &type, const QByteArray &data)
{
    auto *m = new QMimeData;
    if (type == QLatin1String("text/plain"))
        m->setText(QString::fromUtf8(data));
    else if (type == QLatin1String("text/html"))
        m->setHtml(QString::fromUtf8(data));
    else
        m->setData(type, data);
    return m;
}

/// No character in the document that counts differently in our positions
/// or is lost on saving; frames only as tables, with a marker for each cell
/// and one for each table's end.
void verifyCleanRaw(const RichEdit &edit)
{
    // The raw text keeps the line separator, vertical tab and object replacement character that
    // toPlainText would hide, so a paste that let one through is caught here.
    const QString raw = edit.document()->toRawText();
    for (char16_t u : {char16_t(0x2028), char16_t(0x000B), char16_t(0xFFFC)})
        QVERIFY2(!raw.contains(QChar(u)), qPrintable(QString::number(u, 16)));
    // A spanned cell is counted once, at its top-left position. For a cell with colspan 2 in row
    // 0, cellAt(0, 1).column() is 0, so the position (0, 1) adds nothing.
    qsizetype tables = 0, cells = 0;
    for (QTextFrame *frame : edit.document()->rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        QVERIFY(table);
        ++tables;
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c)
                cells += table->cellAt(r, c).row() == r && table->cellAt(r, c).column() == c;
    }
    // Each table must leave exactly one end marker and one cell marker per counted cell. A stray
    // or missing marker would shift every position after it.
    QCOMPARE(raw.count(QChar(0xFDD1)), tables);
    QCOMPARE(raw.count(QChar(0xFDD0)), cells);
}

} // namespace

class tst_Paste : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shiftEnterStartsParagraph_data();
    void shiftEnterStartsParagraph();
    void pasteAgreesWithSearchAndFile_data();
    void pasteAgreesWithSearchAndFile();
    void pasteKeepsModelFormats();
    void plainPasteTakesInsertionFormat();
    void pastedFieldIsItsResult();
    void copyOffersPlainHtmlAndRtf();
    void canPaste_data();
    void canPaste();
    void cleanText_data();
    void cleanText();

private:
    QTemporaryDir m_dir;
};

// All three keys must start a real paragraph. A Shift+Enter that inserted a line separator would
// pass GetText but fail verifyCleanRaw and the block count.
void tst_Paste::shiftEnterStartsParagraph_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Shift+keypad Enter") << int(Qt::Key_Enter)
                                        << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier);
}

// Types "ab", the key under test, then "x", so the break sits between two letters and its length
// shows in the positions after it.
void tst_Paste::shiftEnterStartsParagraph()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    RichEdit edit;
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    QTest::keyClick(&edit, Qt::Key(key), modifiers);
    QTest::keyClicks(&edit, QStringLiteral("x"));

    // "ab\r\nx" has five characters. The break counts two in TextLength and search positions, so
    // "x" is found at 4 both before and after the RTF round trip.
    QCOMPARE(edit.GetText(), QStringLiteral("ab\r\nx"));
    QCOMPARE(edit.TextLength(), 5);
    QCOMPARE(edit.document()->blockCount(), 2);
    verifyCleanRaw(edit);
    QCOMPARE(findFromStart(edit, QStringLiteral("x")), 4);

    const QString path = m_dir.filePath(QStringLiteral("enter.rtf"));
    edit.SaveFile(path);
    RichEdit loaded;
    loaded.LoadFile(path);
    QCOMPARE(loaded.GetText(), edit.GetText());
    QCOMPARE(findFromStart(loaded, QStringLiteral("x")), 4);

    edit.Undo(); // the typing after the break, as after Enter
    QCOMPARE(edit.GetText(), QStringLiteral("ab\r\n"));
}

void tst_Paste::pasteAgreesWithSearchAndFile_data()
{
    // Each row pastes its data over the "X" of "<X>", so the expected text starts with "<" and
    // ends with ">".
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected"); // text of "<>" with the paste between
    QTest::addColumn<QString>("word");     // searched for after the paste

    // The picture rows show pictures dropped: "a<img>b" reads "ab". In the span row, the expected
    // text has an empty paragraph after "ab" and one for the cell with the picture.
    QTest::newRow("html br") << "text/html" << QByteArray("<p>ab<br>x</p>") << "<ab\r\nx>" << "x";
    QTest::newRow("html br in bold, two") << "text/html" << QByteArray("<b>a<br><br>b</b>c") << "<a\r\n\r\nbc>"
                                          << "c";
    QTest::newRow("html paragraphs") << "text/html" << QByteArray("<p>eins</p><p>zwei</p>") << "<eins\r\nzwei>"
                                     << "zwei";
    QTest::newRow("html picture") << "text/html" << QByteArray("a<img src=\"bild.png\" width=\"20\">b<br>c")
                                  << "<ab\r\nc>" << "c";
    // Tables stay tables (each cell bound counts as a paragraph break).
    QTest::newRow("html table")
        << "text/html"
        << QByteArray("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td><b>d</b></td></tr></table>")
        << "<\r\na\r\nb\r\nc\r\nd\r\n>" << "d";
    QTest::newRow("html table after text")
        << "text/html" << QByteArray("<p>vor</p><table><tr><td>a</td><td>b</td></tr></table><p>nach</p>")
        << "<vor\r\na\r\nb\r\nnach>" << "nach";
    QTest::newRow("html table span and br")
        << "text/html"
        << QByteArray("<table><tr><td colspan=\"2\">ab</td><td>c</td></tr>"
                      "<tr><td>1</td><td>2<br>3</td><td><img src=\"x.png\"></td></tr></table>")
        << "<\r\nab\r\n\r\nc\r\n1\r\n2\r\n3\r\n\r\n>" << "3";
    // A numbered list brings its numbers into the text as "1." and a tab. Bullets bring nothing.
    QTest::newRow("html numbered list") << "text/html" << QByteArray("<ol><li>eins</li><li>zwei</li></ol>")
                                        << "<1.\teins\r\n2.\tzwei>" << "zwei";
    QTest::newRow("html bullets") << "text/html" << QByteArray("<ul><li>eins<br>mehr</li><li>zwei</li></ul>")
                                  << "<eins\r\nmehr\r\nzwei>" << "zwei";
    // Outside <pre> these are white space, as in any browser.
    QTest::newRow("html separators") << "text/html" << QByteArray("a&#8232;b&#11;c") << "<a b c>" << "c";
    QTest::newRow("html pre separators")
        << "text/html" << QByteArray("<pre>a&#8232;b&#11;c&#8233;d\ne</pre>") << "<a\r\nb\r\nc\r\nd\r\ne>" << "e";
    QTest::newRow("plain CR LF, CR, LF") << "text/plain" << QByteArray("a\r\nb\rc\nd") << "<a\r\nb\r\nc\r\nd>"
                                         << "d";
    QTest::newRow("plain separators") << "text/plain"
                                      << QStringLiteral("a\u2028b\vc\u2029d\fe\uFFFCf").toUtf8()
                                      << "<a\r\nb\r\nc\r\nd\r\nef>" << "f";
    // In RTF, \line becomes a break, \cell between cells a tab, and the final \cell with \row
    // leaves nothing.
    QTest::newRow("rtf") << "text/rtf" << QByteArray("{\\rtf1 a\\line b\\cell c\\cell\\row}") << "<a\r\nb\tc>"
                         << "c";
    QTest::newRow("application/rtf") << "application/rtf" << QByteArray("{\\rtf1 x\\par y}") << "<x\r\ny>"
                                     << "y";
    QTest::newRow("rtf picture") << "text/rtf"
                                 << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47}b\\par c}") << "<ab\r\nc>"
                                 << "c";
}

// Every check compares against the same expected string. The search position and the reloaded file
// must give the index that QString::indexOf finds in it.
void tst_Paste::pasteAgreesWithSearchAndFile()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    QFETCH(QString, word);

    RichEdit edit;
    edit.setPlainText(QStringLiteral("<X>"));
    edit.SetSelection(1, 1); // the paste replaces the selection
    QGuiApplication::clipboard()->setMimeData(mime(type, data));
    edit.PasteFromClipboard();

    QCOMPARE(edit.GetText(), expected);
    QCOMPARE(edit.TextLength(), expected.size());
    // The paste ends just before ">", the last character, so the caret sits at size - 1.
    QCOMPARE(edit.SelectionStart(), int(expected.size()) - 1); // caret behind the paste
    verifyCleanRaw(edit);
    const int at = int(expected.indexOf(word));
    QCOMPARE(findFromStart(edit, word), at);

    const QString path = m_dir.filePath(QStringLiteral("paste.rtf"));
    edit.SaveFile(path);
    RichEdit loaded;
    loaded.LoadFile(path);
    QCOMPARE(loaded.GetText(), expected);
    QCOMPARE(findFromStart(loaded, word), at);

    edit.Undo(); // one step, the replaced selection included
    QCOMPARE(edit.GetText(), QStringLiteral("<X>"));
}

void tst_Paste::pasteKeepsModelFormats()
{
    // One paragraph with rich character formats, a bulleted item, and an indented paragraph. Their
    // positions in "Fps\r\nB\r\nE" are F 0, p 1, s 2, B 5 and E 8.
    const QByteArray html =
        "<p align=\"center\" style=\"margin-left:40px; margin-right:20px\">"
        "<span style=\"font-family:'Courier New'; font-size:14pt; color:#ff0000; font-weight:bold;"
        " font-style:italic; text-decoration:underline line-through; background-color:#00ff00\">F</span>"
        "<span style=\"font-size:16px\">p</span><sup>s</sup></p>"
        "<ul><li>B</li></ul><p style=\"text-indent:30px; margin-left:15px\">E</p>";

    RichEdit edit;
    QGuiApplication::clipboard()->setMimeData(mime(QStringLiteral("text/html"), html));
    edit.PasteFromClipboard();
    QCOMPARE(edit.GetText(), QStringLiteral("Fps\r\nB\r\nE"));

    const QString path = m_dir.filePath(QStringLiteral("formats.rtf"));
    edit.SaveFile(path);
    RichEdit loaded;
    loaded.LoadFile(path);

    for (RichEdit *e : {&edit, &loaded}) {
        const QString which = e == &edit ? QStringLiteral("pasted") : QStringLiteral("reloaded");
        e->SetSelection(0, 1);
        const CharFormat f = e->SelectionFormat();
        QVERIFY2(f.name == QLatin1String("Courier New"), qPrintable(which + ": " + f.name));
        // 14pt at 20 twips a point is 280 twips.
        QCOMPARE(f.sizeTwips, 280);
        QVERIFY(!f.autoColor);
        QCOMPARE(f.color, QColor(Qt::red));
        QCOMPARE(f.style, CharFormat::Bold | CharFormat::Italic | CharFormat::Underline | CharFormat::StrikeOut);
        e->SetSelection(1, 1);
        // 16 CSS pixels are 12 points, 12 × 20 = 240 twips. The span sets only the size, so no
        // style is carried over from "F".
        QCOMPARE(e->SelectionFormat().sizeTwips, 240); // 16 CSS pixels
        QCOMPARE(e->SelectionFormat().style, 0);

        e->SetSelection(0, 0);
        // Paragraph indents come out in twips divided by 20. The centred paragraph's 40 px margin
        // gives firstIndent 30 with leftIndent 0, and its 20 px right margin, 300 twips, gives
        // rightIndent 15.
        const ParaFormat centred = e->ParagraphFormat();
        QCOMPARE(centred.alignment, int(ParaFormat::Center));
        QCOMPARE(centred.firstIndent, 30); // 40 px = 600 twips
        QCOMPARE(centred.leftIndent, 0);
        QCOMPARE(centred.rightIndent, 15);
        QCOMPARE(centred.numbering, int(ParaFormat::None));

        e->SetSelection(5, 0);
        const ParaFormat bullet = e->ParagraphFormat();
        QCOMPARE(bullet.numbering, int(ParaFormat::Bullet));
        QVERIFY2(bullet.leftIndent >= 10, qPrintable(which)); // the bullet hangs
        QCOMPARE(bullet.alignment, int(ParaFormat::Left));

        e->SetSelection(8, 0);
        const ParaFormat hanging = e->ParagraphFormat();
        QCOMPARE(hanging.numbering, int(ParaFormat::None));
        // The 15 px margin is 225 twips and the 30 px text indent 450 twips, so the first line
        // sits at 675 / 20 = 33. leftIndent is −450 / 20, which integer division truncates to −22,
        // and the following lines sit that far left of it.
        QCOMPARE(hanging.firstIndent, (225 + 450) / 20); // margin + text indent, in twips
        QCOMPARE(hanging.leftIndent, -450 / 20);
    }
    // Nothing but the model's properties reached the document.
    const QTextCharFormat raw = edit.document()->begin().begin().fragment().charFormat();
    QVERIFY(!raw.hasProperty(QTextFormat::BackgroundBrush));
}

// The RTF holds "a", a HYPERLINK field showing "Link" and a DATE field showing a bold "1.1.",
// which start at positions 1 and 5.
void tst_Paste::pastedFieldIsItsResult()
{
    // The result's text in its own formatting, without the look a link is
    // shown with.
    RichEdit edit;
    QGuiApplication::clipboard()->setMimeData(mime(
        QStringLiteral("text/rtf"),
        "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"https://example.org/\"}{\\fldrslt Link}}{\\field{\\*\\fldinst DATE}{\\fldrslt {\\b 1.1.}}}}"));
    edit.PasteFromClipboard();
    QCOMPARE(edit.GetText(), QStringLiteral("aLink1.1."));
    edit.SetSelection(2, 1);
    QCOMPARE(edit.SelectionFormat().style, 0);
    QVERIFY(edit.SelectionFormat().autoColor);
    edit.SetSelection(6, 1);
    QCOMPARE(edit.SelectionFormat().style, int(CharFormat::Bold));
    const QString path = m_dir.filePath(QStringLiteral("pasted-field.rtf"));
    edit.SaveFile(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // The saved RTF must keep the result text but no underline and no colour-table reference that
    // a link look would have added.
    QVERIFY2(!saved.contains("\\ul") && !saved.contains("\\cf1") && saved.contains("aLink"), saved.constData());
}

// Both letters are bold and the caret sits between them. Plain text pasted there has no formats of
// its own, so all four characters of "x\r\ny", positions 1 to 4, must come out bold.
void tst_Paste::plainPasteTakesInsertionFormat()
{
    RichEdit edit;
    edit.setPlainText(QStringLiteral("ab"));
    CharFormat bold;
    bold.style = CharFormat::Bold;
    edit.SetSelection(0, 2);
    edit.SetSelectionFormat(bold, RichEdit::FStyle);
    edit.SetSelection(1, 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
    edit.PasteFromClipboard();
    QCOMPARE(edit.GetText(), QStringLiteral("ax\r\nyb"));
    edit.SetSelection(1, 4);
    QCOMPARE(edit.SelectionFormat().style, int(CharFormat::Bold));
}

// With breaks counted as two characters, "Punkt" starts at 7. Selecting 15 characters from 2
// covers "rne", break, "Punkt", break and "hin".
void tst_Paste::copyOffersPlainHtmlAndRtf()
{
    RichEdit source;
    source.setPlainText(QStringLiteral("vorne\nPunkt\nhinten"));
    source.SetSelection(7, 5); // "Punkt"
    ParaFormat p;
    p.alignment = ParaFormat::Right;
    p.firstIndent = 20;
    p.leftIndent = 15;
    p.numbering = ParaFormat::Bullet;
    source.SetParagraphFormat(p, RichEdit::FAlignment | RichEdit::FFirstIndent | RichEdit::FLeftIndent
                                     | RichEdit::FNumbering);
    const ParaFormat bulleted = source.ParagraphFormat();
    QCOMPARE(bulleted.numbering, int(ParaFormat::Bullet));
    CharFormat f;
    // Size 17 must read back as 17 × 20 = 340 twips after the paste.
    f.setSize(17);
    f.style = CharFormat::Italic;
    source.SetSelection(2, 15); // "rne" .. "hin"
    source.SetSelectionFormat(f, RichEdit::FSize | RichEdit::FStyle);
    source.CopyToClipboard();

    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied->hasFormat(QStringLiteral("text/plain")));
    QVERIFY(copied->hasHtml());
    QVERIFY(copied->hasFormat(QStringLiteral("text/rtf")));
    // Plain text on the clipboard uses bare LF breaks, not the CR LF that GetText gives.
    QCOMPARE(copied->text(), QStringLiteral("rne\nPunkt\nhin"));
    QVERIFY(copied->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));

    // Pasted back, the paragraph and character formats are the same.
    RichEdit target;
    target.setPlainText(QStringLiteral("[]"));
    target.SetSelection(1, 0);
    target.PasteFromClipboard();
    // Pasted at 1 in "[]", the CR LF breaks count again in positions. The selection below lies in
    // the pasted "Punkt" paragraph, whose paragraph format must equal the source's.
    QCOMPARE(target.GetText(), QStringLiteral("[rne\r\nPunkt\r\nhin]"));
    target.SetSelection(7, 5);
    QCOMPARE(target.ParagraphFormat(), bulleted);
    QCOMPARE(target.SelectionFormat().sizeTwips, 340);
    QCOMPARE(target.SelectionFormat().style, int(CharFormat::Italic));
}

// RTF alone under either type name is enough to paste, while a picture alone is not.
void tst_Paste::canPaste_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("can");
    QTest::newRow("text") << "text/plain" << QByteArray("a") << true;
    QTest::newRow("html") << "text/html" << QByteArray("<b>a</b>") << true;
    QTest::newRow("rtf only") << "text/rtf" << QByteArray("{\\rtf1 a}") << true;
    QTest::newRow("application/rtf only") << "application/rtf" << QByteArray("{\\rtf1 a}") << true;
    QTest::newRow("picture only") << "image/png" << QByteArray("\x89PNG") << false;
}

void tst_Paste::canPaste()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, can);
    RichEdit edit;
    QGuiApplication::clipboard()->setMimeData(mime(type, data));
    QCOMPARE(edit.canPaste(), can);
}

// CR LF together is one break, and a lone CR or LF is a break of its own, so CR CR LF gives two.
// The Unicode separators, vertical tab and form feed each become LF. Other control characters and
// the marker characters are dropped, and only the tab stays.
void tst_Paste::cleanText_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("CR LF is one break") << "a\r\nb" << "a\nb";
    QTest::newRow("CR CR LF is two") << "a\r\r\nb" << "a\n\nb";
    QTest::newRow("LF CR is two") << "a\n\rb" << "a\n\nb";
    QTest::newRow("separators") << QStringLiteral("a\u2028b\u2029c\vd\fe") << "a\nb\nc\nd\ne";
    QTest::newRow("controls dropped, tab kept") << QStringLiteral("a\x01\tb\uFFFC\uFEFF\uFDD0c") << "a\tbc";
    QTest::newRow("trailing CR") << "a\r" << "a\n";
}

void tst_Paste::cleanText()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(pasteimport::cleanText(in), out);
}

QTEST_MAIN(tst_Paste)
#include "tst_paste.moc"
