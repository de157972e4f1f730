/*
 * Tests the RTF writer by building QTextDocuments through a cursor, writing them with rtf::write
 * and either searching the bytes for expected control words or reading them back with rtf::read
 * and comparing. The helpers in the anonymous namespace add runs and paragraphs with a given
 * format. describe and fieldsIn flatten a document into string lists, so that two documents can be
 * compared with one QCOMPARE. Data-driven tests pass Build lambdas through QTest columns. Other
 * tests check that repeated saves give the same bytes, that fields, links and tables nested in
 * cells survive a save, that font and colour references renumber, and that writing in steps with
 * rtf::Writing gives the same bytes as one write.
 */
#include "model/docformat.h"
#include "model/rtf/rtfreader.h"
#include "model/rtf/rtfwriter.h"
#include "model/rtf/rtftablerefs.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QtTest>
#include <functional>

namespace {

using Build = std::function<void(QTextCursor &)>;

// Mask given to docformat::applyCharFormat so that a CharFormat's name, size, colour and style all
// reach the Qt format; the link-colour test passes FColor alone instead.
constexpr int kAllChar = FName | FSize | FColor | FStyle;

// The default of 220 twips is 11 points (twips are twentieths of a point) and the default name is
// Arial, matching the document font set in makeDoc. Runs made with fmt() therefore write no font
// or size change after the first. An invalid colour means automatic colour.
CharFormat fmt(int style = 0, int sizeTwips = 220, const QString &name = QStringLiteral("Arial"),
               QColor color = QColor())
{
    CharFormat f;
    f.name = name;
    f.sizeTwips = sizeTwips;
    f.style = style;
    // Auto colour is derived from the colour's validity; the colour itself is still stored.
    f.autoColor = !color.isValid();
    f.color = color;
    return f;
}

// Converts the CharFormat to a QTextCharFormat through docformat and inserts the text at the
// cursor with it; with the default format this gives plain 11 pt Arial.
void add(QTextCursor &c, const QString &text, const CharFormat &f = fmt())
{
    QTextCharFormat q;
    docformat::applyCharFormat(f, kAllChar, q);
    c.insertText(text, q);
}

/// Starts a new paragraph (or formats the first) with the given format.
void para(QTextCursor &c, int alignment = ParaFormat::Left, docformat::TwipIndents in = {},
          bool first = false)
{
    // With first set, the format goes onto the block the cursor is in. A new document already has
    // one empty block, so inserting a block instead would leave an extra empty paragraph at the
    // start.
    QTextBlockFormat bf;
    docformat::setAlignment(bf, alignment);
    docformat::setIndents(bf, in);
    if (first)
        c.setBlockFormat(bf);
    else
        c.insertBlock(bf);
}

// Bullet paragraph with left indent 200 and first-line indent -200 twips. It joins the list of the
// block before it when that block has one; otherwise it starts a disc list.
void bulletPara(QTextCursor &c, bool first = false)
{
    para(c, ParaFormat::Left, {200, -200, 0}, first);
    // A block already in a list needs nothing more.
    if (c.currentList())
        return;
    QTextCursor prev(c);
    if (prev.movePosition(QTextCursor::PreviousBlock) && prev.currentList())
        prev.currentList()->add(c.block());
    else
        c.createList(QTextListFormat::ListDisc);
}

/// Starts a new paragraph in a numbered list of `style` (a list of its own
/// when `fresh`), nested at `level`.
void numberedPara(QTextCursor &c, QTextListFormat::Style style, bool fresh, int level = 0,
                  const QString &prefix = QString(), const QString &suffix = QString(), bool first = false)
{
    // Indents grow by 720 twips per level, so level 0 gets li 720 and level 1 gets li 1440, each
    // with a first-line indent of -360; the expected \li720 and \li1440 in controlWords come from
    // this.
    para(c, ParaFormat::Left, {720 * (level + 1), -360, 0}, first);
    // Last list made at each of nine levels. Being static, it outlives a document and a test row,
    // so the first numbered paragraph at a level in each document is made with fresh set.
    static QTextList *last[9] = {};
    // Adding the block to the existing list continues its numbering, e.g. the second paragraph of
    // a decimal list is item "2.".
    if (!fresh && last[level]) {
        last[level]->add(c.block());
        return;
    }
    QTextListFormat lf;
    lf.setStyle(style);
    // Indent 0 keeps the list's own indent level out of the picture, so indentation comes from the
    // block format set by para.
    lf.setIndent(0);
    // A null prefix or suffix leaves Qt's default; with a prefix "(" and a suffix ")" a
    // lower-alpha list numbers its items "(a)", "(b)".
    if (!prefix.isNull())
        lf.setNumberPrefix(prefix);
    if (!suffix.isNull())
        lf.setNumberSuffix(suffix);
    // The level is stored as a custom property, and only when it is not 0; describe reads it back
    // through docformat::bulletLevel.
    if (level)
        lf.setProperty(docformat::kListLevel, level);
    last[level] = c.createList(lf);
}

// Sets an 11 pt Arial default font, runs the build on a cursor at the start and hands the document
// to the caller.
std::unique_ptr<QTextDocument> makeDoc(const Build &build)
{
    auto doc = std::make_unique<QTextDocument>();
    QFont base(QStringLiteral("Arial"));
    base.setPointSize(11);
    doc->setDefaultFont(base);
    QTextCursor c(doc.get());
    build(c);
    return doc;
}

/// The document as text with every paragraph's format and each run's
/// character format, adjacent runs of equal format merged.
QStringList describe(const QTextDocument &doc)
{
    // Gives one line per block: alignment, the three indents in twips and whether it is a list
    // paragraph; for numbered lists, the level and the item text Qt computes; a page break before
    // it; then the runs. Each run is preceded by its key of name, size in twips, colour or "auto",
    // and style, but only when the key differs from the run before.
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const ParaFormat p = docformat::paraFormat(b.blockFormat(), b.textList() != nullptr);
        const docformat::TwipIndents in = docformat::indents(b.blockFormat());
        QString line = QStringLiteral("[a%1 li%2 fi%3 ri%4 %5]")
                           .arg(p.alignment)
                           .arg(in.li)
                           .arg(in.fi)
                           .arg(in.ri)
                           .arg(p.numbering ? "bullet" : "-");
        if (b.textList() && docformat::isNumbered(b.textList()->format()))
            line += QStringLiteral("[#%1 %2]").arg(docformat::bulletLevel(b.textList()->format())).arg(b.textList()->itemText(b));
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            line += QStringLiteral("[page]");
        QString lastKey;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // Runs are resolved against the document's default font, so two documents compare
            // equal only when their defaults match; roundTrip and stableOverRepeatedSaves copy the
            // default font into the document they read into.
            const CharFormat f = docformat::charFormat(it.fragment().charFormat(), doc.defaultFont());
            const QString key = QStringLiteral("<%1 %2 %3 %4>")
                                    .arg(f.name)
                                    .arg(f.sizeTwips)
                                    .arg(f.autoColor ? QStringLiteral("auto") : f.color.name())
                                    .arg(f.style);
            // Writing the key only on change merges adjacent fragments of the same format, so a
            // reader that splits or joins runs differently still gives the same line.
            if (key != lastKey)
                line += key;
            lastKey = key;
            line += it.fragment().text();
        }
        out << line;
    }
    return out;
}

/// The fields of a document, each run of characters of one field (within a
/// paragraph) as "instruction=result": the instruction as stored (the RTF
/// before the result), a field in another's result after the outer ones'
/// and " > ". A field kept without result is "kept:" and its group.
QStringList fieldsIn(const QTextDocument &doc)
{
    // Walks fragments block by block. A kept field stored as an image-format object yields "kept:"
    // and its stored RTF group. A fragment with a field number yields its chain of instructions,
    // outer fields first. A fragment whose chain of field numbers equals the previous fragment's
    // adds its text to the last entry instead of starting a new one.
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QList<int> last;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // A kept field has no field number of its own, so the check below still resets the
            // chain after it.
            if (f.isImageFormat() && f.intProperty(docformat::kKeptKind) == int(docformat::KeptKind::Field))
                out << "kept:" + QString::fromLatin1(f.property(docformat::kPictureRtf).toByteArray());
            if (!f.hasProperty(docformat::kFieldNumber)) {
                // A fragment outside any field ends the run, so a later fragment of the same field
                // starts a new entry.
                last.clear();
                continue;
            }
            // The outer fields arrive as a flat list of number, instruction pairs; the fragment's
            // own pair is appended so the innermost field comes last.
            QVariantList chain = f.property(docformat::kFieldOuter).toList();
            chain << f.property(docformat::kFieldNumber) << f.property(docformat::kFieldInstruction);
            QList<int> numbers;
            QStringList instructions;
            // Reads the list in pairs; a trailing odd element is skipped by the i + 1 bound.
            for (qsizetype i = 0; i + 1 < chain.size(); i += 2) {
                numbers << chain.at(i).toInt();
                instructions << QString::fromLatin1(chain.at(i + 1).toByteArray());
            }
            const QString text = f.isImageFormat() ? QStringLiteral("{image}") : it.fragment().text();
            // Comparing numbers rather than instructions keeps two adjacent fields with the same
            // instruction apart, as in the two DATE fields of fields_data.
            if (numbers == last)
                out.last() += text;
            else
                out << instructions.join(" > ") + "=" + text;
            last = numbers;
        }
    }
    return out;
}

// The return value of rtf::read is dropped here; callers check the content instead.
std::unique_ptr<QTextDocument> readRtf(const QByteArray &rtf)
{
    auto doc = std::make_unique<QTextDocument>();
    rtf::read(rtf, doc.get());
    return doc;
}

/// The position just after the first occurrence of `text` in the document.
int after(const QTextDocument &doc, const QString &text)
{
    // QTextDocument::find returns a null cursor when the text is missing, giving -1.
    const QTextCursor found = doc.find(text);
    return found.isNull() ? -1 : found.selectionEnd();
}

} // namespace

// Registers std::function as a metatype so that a Build can be a QTest data column and be fetched
// with QFETCH.
Q_DECLARE_METATYPE(Build)

class tst_rtfwriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs the private slots in the order declared, and each slot ending in _data supplies
    // the rows for the slot of the same name without it.
    void tableRefsRenumbered_data();
    void tableRefsRenumbered();
    void header();
    void controlWords_data();
    void controlWords();
    void roundTrip_data();
    void roundTrip();
    void stableOverRepeatedSaves_data();
    void stableOverRepeatedSaves();
    void longLinesAreBrokenWithoutLosingText();
    void wordPadFileKeepsItsParagraphs();
    void secondSaveAsTheFirst_data();
    void secondSaveAsTheFirst();
    void fields_data();
    void fields();
    void editingTheResultKeepsTheInstruction();
    void typingAfterAFieldIsNotPartOfIt();
    void linkLookIsNotSaved();
    void writtenInPiecesIsTheSame_data();
    void writtenInPiecesIsTheSame();
    void tableInACellAsNestedRows();
    void tableMadeInACell();
};

void tst_rtfwriter::header()
{
    const auto doc = makeDoc([](QTextCursor &c) { add(c, QStringLiteral("Hallo")); });
    const QByteArray rtf = rtf::write(*doc);
    QVERIFY2(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"),
             rtf.constData());
    QVERIFY(rtf.contains("{\\colortbl ;}"));
    QVERIFY(rtf.contains("\\viewkind4\\uc1"));
    // The last paragraph ends with \par too.
    QVERIFY(rtf.endsWith("\\pard\\f0\\fs22 Hallo\\par\r\n}\r\n"));
    // Exactly one paragraph end, so no extra empty paragraph is written after the last.
    QCOMPARE(rtf.count("\\par\r\n"), 1);
    // Every line ends in CR LF.
    QCOMPARE(rtf.count('\n'), rtf.count("\r\n"));
    QCOMPARE(rtf.count('\r'), rtf.count("\r\n"));
}

void tst_rtfwriter::controlWords_data()
{
    // Each row holds a document builder, byte strings that must appear in the output, and byte
    // strings that must not.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<QByteArrayList>("absent");

    // The middle run "b" gets the format under test between two default runs, so the output shows
    // the format both switched on and switched back off.
    auto abc = [](const CharFormat &middle) {
        return Build([middle](QTextCursor &c) {
            add(c, QStringLiteral("a"));
            add(c, QStringLiteral("b"), middle);
            add(c, QStringLiteral("c"));
        });
    };
    // \plain being absent shows that bold ends with \b0 rather than a reset of every property.
    QTest::newRow("bold on and off") << abc(fmt(CharFormat::Bold)) << QByteArrayList{"a\\b b\\b0 c"}
                                     << QByteArrayList{"\\plain"};
    QTest::newRow("italic") << abc(fmt(CharFormat::Italic)) << QByteArrayList{"a\\i b\\i0 c"}
                            << QByteArrayList{};
    QTest::newRow("underline") << abc(fmt(CharFormat::Underline)) << QByteArrayList{"a\\ul b\\ulnone c"}
                               << QByteArrayList{};
    QTest::newRow("strike-out") << abc(fmt(CharFormat::StrikeOut))
                                << QByteArrayList{"a\\strike b\\strike0 c"} << QByteArrayList{};
    QTest::newRow("all styles")
        << abc(fmt(CharFormat::Bold | CharFormat::Italic | CharFormat::Underline | CharFormat::StrikeOut))
        << QByteArrayList{"a\\b\\i\\ul\\strike b\\b0\\i0\\ulnone\\strike0 c"} << QByteArrayList{};
    // Bold "a", then bold italic "b", then italic "c": "b" adds only \i, "c" drops only bold with
    // \b0, and italic stays on, so \i0 never appears.
    QTest::newRow("only changes are written")
        << Build([](QTextCursor &c) {
               add(c, QStringLiteral("a"), fmt(CharFormat::Bold));
               add(c, QStringLiteral("b"), fmt(CharFormat::Bold | CharFormat::Italic));
               add(c, QStringLiteral("c"), fmt(CharFormat::Italic));
           })
        << QByteArrayList{"\\b a\\i b\\b0 c"} << QByteArrayList{"\\i0"};
    // \fs is in half points: 280 twips / 10 = \fs28, i.e. 14 pt; the first run's \fs22 shows the
    // starting size is written.
    QTest::newRow("size 14") << abc(fmt(0, 280)) << QByteArrayList{"\\fs22 a\\fs28 b\\fs22 c"}
                             << QByteArrayList{};
    // 210 twips gives \fs21, a size with an odd number of half points.
    QTest::newRow("odd half points") << abc(fmt(0, 210)) << QByteArrayList{"a\\fs21 b\\fs22 c"}
                                     << QByteArrayList{};
    // Sizes RTF does not hold are written as the size the text is drawn at.
    QTest::newRow("size -5") << abc(fmt(0, -100)) << QByteArrayList{"a\\fs2 b\\fs22 c"}
                             << QByteArrayList{"\\fs-", "\\fs0"};
    // Zero, like the negative size, comes out as \fs2.
    QTest::newRow("size 0") << abc(fmt(0, 0)) << QByteArrayList{"a\\fs2 b\\fs22 c"} << QByteArrayList{"\\fs0"};
    // 10 twips (half a point) gives \fs1, the smallest size written.
    QTest::newRow("half a point") << abc(fmt(0, 10)) << QByteArrayList{"a\\fs1 b\\fs22 c"} << QByteArrayList{};
    // 32760 twips gives \fs3276, the largest size written.
    QTest::newRow("size 1638") << abc(fmt(0, 32760)) << QByteArrayList{"a\\fs3276 b\\fs22 c"} << QByteArrayList{};
    // 100000 twips is written as \fs3276 rather than \fs10000.
    QTest::newRow("size 5000") << abc(fmt(0, 100000)) << QByteArrayList{"a\\fs3276 b\\fs22 c"}
                               << QByteArrayList{"\\fs10000"};
    // The colour gets entry 1 after the empty first entry of the table; \cf0 returns to automatic
    // colour.
    QTest::newRow("colour") << abc(fmt(0, 220, QStringLiteral("Arial"), QColor(255, 0, 0)))
                            << QByteArrayList{"{\\colortbl ;\\red255\\green0\\blue0;}", "a\\cf1 b\\cf0 c"}
                            << QByteArrayList{};
    // Colours are numbered by first use, and the repeated navy reuses entry 1.
    QTest::newRow("colours in order of use")
        << Build([](QTextCursor &c) {
               add(c, QStringLiteral("x"), fmt(0, 220, QStringLiteral("Arial"), QColor(0, 0, 128)));
               add(c, QStringLiteral("y"), fmt(0, 220, QStringLiteral("Arial"), QColor(0, 128, 0)));
               add(c, QStringLiteral("z"), fmt(0, 220, QStringLiteral("Arial"), QColor(0, 0, 128)));
           })
        << QByteArrayList{"{\\colortbl ;\\red0\\green0\\blue128;\\red0\\green128\\blue0;}",
                          "\\cf1 x\\cf2 y\\cf1 z"}
        << QByteArrayList{};
    // Fonts are numbered from 0 for the default Arial onward in order of use, each with a family
    // word: Times New Roman \froman, Courier New \fmodern, Wingdings \fnil.
    QTest::newRow("font families")
        << Build([](QTextCursor &c) {
               add(c, QStringLiteral("a"), fmt(0, 220, QStringLiteral("Times New Roman")));
               add(c, QStringLiteral("b"), fmt(0, 220, QStringLiteral("Courier New")));
               add(c, QStringLiteral("c"), fmt(0, 220, QStringLiteral("Wingdings")));
               add(c, QStringLiteral("d"));
           })
        << QByteArrayList{"{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}"
                          "{\\f2\\fmodern\\fcharset0 Courier New;}{\\f3\\fnil\\fcharset0 Wingdings;}",
                          "\\f1\\fs22 a\\f2 b\\f3 c\\f0 d"}
        << QByteArrayList{};
    // A font name is escaped like text: the umlaut becomes a hex escape and the braces are
    // escaped.
    QTest::newRow("font name with umlaut")
        << abc(fmt(0, 220, QStringLiteral("Grüne{Schrift};")))
        << QByteArrayList{"\\fcharset0 Gr\\'fcne\\{Schrift\\};}"} << QByteArrayList{};
    // Alignment words: \qc centre, \qr right, \qj justify; left writes none.
    QTest::newRow("centre") << Build([](QTextCursor &c) {
        para(c, ParaFormat::Center, {}, true);
        add(c, QStringLiteral("x"));
    }) << QByteArrayList{"\\pard\\qc\\f0"} << QByteArrayList{};
    QTest::newRow("right") << Build([](QTextCursor &c) {
        para(c, ParaFormat::Right, {}, true);
        add(c, QStringLiteral("x"));
    }) << QByteArrayList{"\\pard\\qr\\f0"} << QByteArrayList{};
    QTest::newRow("justify") << Build([](QTextCursor &c) {
        para(c, ParaFormat::Justify, {}, true);
        add(c, QStringLiteral("x"));
    }) << QByteArrayList{"\\pard\\qj\\f0"} << QByteArrayList{};
    QTest::newRow("left writes no alignment") << Build([](QTextCursor &c) {
        para(c, ParaFormat::Left, {}, true);
        add(c, QStringLiteral("x"));
    }) << QByteArrayList{"\\pard\\f0"} << QByteArrayList{"\\qr", "\\qc", "\\qj"};
    // Indents go out in the order \fi, \li, \ri as given in twips, including odd values, so they
    // are not rounded.
    QTest::newRow("indents in twips") << Build([](QTextCursor &c) {
        para(c, ParaFormat::Left, {400, -200, 100}, true);
        add(c, QStringLiteral("x"));
    }) << QByteArrayList{"\\pard\\fi-200\\li400\\ri100\\f0"} << QByteArrayList{};
    QTest::newRow("odd indents exact") << Build([](QTextCursor &c) {
        para(c, ParaFormat::Center, {15, 30, 45}, true);
        add(c, QStringLiteral("x"));
    }) << QByteArrayList{"\\pard\\fi30\\li15\\ri45\\qc"} << QByteArrayList{};
    // Bullets add Symbol to the font table as font 1 with \fcharset2. Each paragraph repeats its
    // \pntext and \pn groups. The second paragraph has no \f0\fs22 since nothing changed.
    QTest::newRow("bullet")
        << Build([](QTextCursor &c) {
               bulletPara(c, true);
               add(c, QStringLiteral("eins"));
               bulletPara(c);
               add(c, QStringLiteral("zwei"));
           })
        << QByteArrayList{"{\\f1\\fnil\\fcharset2 Symbol;}",
                          "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                          "\\fi-200\\li200\\f0\\fs22 eins\\par\r\n"
                          "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                          "\\fi-200\\li200 zwei\\par\r\n}"}
        << QByteArrayList{};
    // A numbered list goes into the list table and the override table with id 2 and is referenced
    // with \ls2. The \listtext carries the computed number, "1." then "2.". There is no \pn group,
    // no Symbol font and no \ls1.
    QTest::newRow("numbered list")
        << Build([](QTextCursor &c) {
               numberedPara(c, QTextListFormat::ListDecimal, true, 0, QString(), QString(), true);
               add(c, QStringLiteral("eins"));
               numberedPara(c, QTextListFormat::ListDecimal, false);
               add(c, QStringLiteral("zwei"));
           })
        << QByteArrayList{"{\\*\\listtable{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\levelfollow0\\levelstartat1"
                          "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}",
                          "\\listid2}}\r\n{\\*\\listoverridetable{\\listoverride\\listid2\\listoverridecount0\\ls2}}",
                          "\\pard\\ls2{\\listtext 1.\\tab}\\fi-360\\li720\\f0\\fs22 eins\\par\r\n"
                          "\\pard\\ls2{\\listtext 2.\\tab}\\fi-360\\li720 zwei\\par"}
        << QByteArrayList{"\\pn", "Symbol", "\\ls1"};
    // The lower-alpha list keeps its prefix and suffix as "(a)" and "(b)". The level-1 roman list
    // is a separate list, \ls3 with \ilvl1 and li 1440. The two empty paragraphs in between make
    // "IV" its fourth item.
    QTest::newRow("letters with prefix and suffix, roman numbers")
        << Build([](QTextCursor &c) {
               numberedPara(c, QTextListFormat::ListLowerAlpha, true, 0, QStringLiteral("("), QStringLiteral(")"), true);
               add(c, QStringLiteral("a"));
               numberedPara(c, QTextListFormat::ListLowerAlpha, false);
               add(c, QStringLiteral("b"));
               numberedPara(c, QTextListFormat::ListUpperRoman, true, 1);
               add(c, QStringLiteral("I"));
               numberedPara(c, QTextListFormat::ListUpperRoman, false, 1);
               numberedPara(c, QTextListFormat::ListUpperRoman, false, 1);
               numberedPara(c, QTextListFormat::ListUpperRoman, false, 1);
               add(c, QStringLiteral("IV"));
           })
        << QByteArrayList{"\\levelnfc4\\levelnfcn4\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'03(\\'00);}{\\levelnumbers\\'02;}",
                          "\\pard\\ls2{\\listtext (a)\\tab}", "\\pard\\ls2{\\listtext (b)\\tab}",
                          "{\\listlevel\\levelnfc1\\levelnfcn1\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-360\\li1440}",
                          "\\pard\\ls3\\ilvl1{\\listtext I.\\tab}", "\\pard\\ls3\\ilvl1{\\listtext IV.\\tab}"}
        << QByteArrayList{"\\pn"};
    // A page break before "b" is written as a paragraph of its own holding \page, and "b" follows
    // in a new \pard.
    QTest::newRow("page break")
        << Build([](QTextCursor &c) {
               add(c, QStringLiteral("a"));
               QTextBlockFormat bf;
               bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
               c.insertBlock(bf);
               add(c, QStringLiteral("b"));
           })
        << QByteArrayList{"a\\par\r\n\\pard\\page\r\n\\pard b\\par"} << QByteArrayList{};
    // Without bullets no Symbol font and no \pn appear.
    QTest::newRow("no symbol font without bullets") << abc(fmt()) << QByteArrayList{"\\fonttbl{\\f0"}
                                                    << QByteArrayList{"Symbol", "\\pn"};
    // Each empty paragraph is written as \pard\par on a line of its own.
    QTest::newRow("paragraphs") << Build([](QTextCursor &c) {
        add(c, QStringLiteral("eins"));
        para(c);
        para(c);
        add(c, QStringLiteral("drei"));
    }) << QByteArrayList{"eins\\par\r\n\\pard\\par\r\n\\pard drei\\par\r\n}"} << QByteArrayList{};
    // A tab becomes \tab, followed by a space only when text follows.
    QTest::newRow("tab") << Build([](QTextCursor &c) { add(c, QStringLiteral("a\tb\t\tc")); })
                         << QByteArrayList{"a\\tab b\\tab\\tab c"} << QByteArrayList{};
    // QChar::LineSeparator inside a paragraph becomes \line.
    QTest::newRow("line break in paragraph")
        << Build([](QTextCursor &c) { add(c, QStringLiteral("a") + QChar::LineSeparator + QStringLiteral("b")); })
        << QByteArrayList{"a\\line b"} << QByteArrayList{};
    // Backslash and braces are escaped with a backslash.
    QTest::newRow("escapes") << Build([](QTextCursor &c) { add(c, QStringLiteral("a\\b{c}d")); })
                             << QByteArrayList{"a\\\\b\\{c\\}d"} << QByteArrayList{};
    QTest::newRow("windows-1252") << Build([](QTextCursor &c) { add(c, QStringLiteral("Grüße €„“")); })
                                  << QByteArrayList{"Gr\\'fc\\'dfe \\'80\\'84\\'93"} << QByteArrayList{"'3f"};
    QTest::newRow("unicode") << Build([](QTextCursor &c) { add(c, QStringLiteral("Жx")); })
                             << QByteArrayList{"\\u1046\\'3fx"} << QByteArrayList{};
    QTest::newRow("unicode above 32767") << Build([](QTextCursor &c) { add(c, QStringLiteral("Ａ")); })
                                         << QByteArrayList{"\\u-223\\'3f"} << QByteArrayList{"65313"};
    // A character beyond the BMP is written as its two UTF-16 units: 0xD83D = 55357 becomes
    // -10179, and 0xDE00 = 56832 becomes -8704.
    QTest::newRow("surrogate pair") << Build([](QTextCursor &c) { add(c, QStringLiteral("😀")); })
                                    << QByteArrayList{"\\u-10179\\'3f\\u-8704\\'3f"} << QByteArrayList{};
    // The space after \b keeps "1" from being read as its parameter, and the space after \b0 keeps
    // "-" from being read as a sign.
    QTest::newRow("digits after a control word")
        << Build([](QTextCursor &c) {
               add(c, QStringLiteral("1"), fmt(CharFormat::Bold));
               add(c, QStringLiteral("-2"));
           })
        << QByteArrayList{"\\b 1\\b0 -2"} << QByteArrayList{};
}

// Writes the built document and checks each listed substring; a failure message shows the whole
// RTF.
void tst_rtfwriter::controlWords()
{
    QFETCH(Build, build);
    QFETCH(QByteArrayList, expected);
    QFETCH(QByteArrayList, absent);
    const QByteArray rtf = rtf::write(*makeDoc(build));
    for (const QByteArray &e : expected)
        QVERIFY2(rtf.contains(e), qPrintable(QStringLiteral("missing %1 in\n%2").arg(QString::fromLatin1(e), QString::fromLatin1(rtf))));
    for (const QByteArray &a : absent)
        QVERIFY2(!rtf.contains(a), qPrintable(QStringLiteral("unexpected %1 in\n%2").arg(QString::fromLatin1(a), QString::fromLatin1(rtf))));
}

// These rows also feed stableOverRepeatedSaves.
void tst_rtfwriter::roundTrip_data()
{
    QTest::addColumn<Build>("build");
    QTest::newRow("plain") << Build([](QTextCursor &c) { add(c, QStringLiteral("Hallo Welt")); });
    QTest::newRow("styles") << Build([](QTextCursor &c) {
        add(c, QStringLiteral("n "));
        add(c, QStringLiteral("b "), fmt(CharFormat::Bold));
        add(c, QStringLiteral("i "), fmt(CharFormat::Italic));
        add(c, QStringLiteral("u "), fmt(CharFormat::Underline));
        add(c, QStringLiteral("s "), fmt(CharFormat::StrikeOut));
        add(c, QStringLiteral("all "), fmt(15));
        add(c, QStringLiteral("n"));
    });
    QTest::newRow("sizes") << Build([](QTextCursor &c) {
        add(c, QStringLiteral("8"), fmt(0, 160));
        add(c, QStringLiteral("10.5"), fmt(0, 210));
        add(c, QStringLiteral("72"), fmt(0, 1440));
        add(c, QStringLiteral("11"));
        // 20 twips is 1 pt, and 32760 twips is the largest size the controlWords rows show written
        // unclamped.
        add(c, QStringLiteral("1"), fmt(0, 20));
        add(c, QStringLiteral("1638"), fmt(0, 32760));
    });
    QTest::newRow("fonts and colours") << Build([](QTextCursor &c) {
        add(c, QStringLiteral("t"), fmt(0, 220, QStringLiteral("Times New Roman"), QColor(255, 0, 0)));
        add(c, QStringLiteral("c"), fmt(CharFormat::Bold, 240, QStringLiteral("Courier New"), QColor(0, 0, 255)));
        add(c, QStringLiteral("a"));
        add(c, QStringLiteral("g"), fmt(0, 220, QStringLiteral("Arial"), QColor(0, 128, 0)));
    });
    QTest::newRow("alignment and indents") << Build([](QTextCursor &c) {
        para(c, ParaFormat::Center, {}, true);
        add(c, QStringLiteral("mitte"));
        para(c, ParaFormat::Right, {0, 0, 400});
        add(c, QStringLiteral("rechts"));
        para(c, ParaFormat::Left, {600, -300, 200});
        add(c, QStringLiteral("eingerückt"));
        para(c, ParaFormat::Justify, {20, 40, 0});
        add(c, QStringLiteral("block"));
    });
    QTest::newRow("bullets between paragraphs") << Build([](QTextCursor &c) {
        add(c, QStringLiteral("vor"));
        bulletPara(c);
        add(c, QStringLiteral("eins"));
        bulletPara(c);
        add(c, QStringLiteral("zwei"), fmt(CharFormat::Bold));
        para(c);
        add(c, QStringLiteral("nach"));
    });
    // A decimal list with a lower-alpha list nested at level 1, continued afterwards with "zwei",
    // then a plain paragraph, a fresh roman list and a bullet paragraph right after it.
    QTest::newRow("numbered lists between paragraphs") << Build([](QTextCursor &c) {
        add(c, QStringLiteral("vor"));
        numberedPara(c, QTextListFormat::ListDecimal, true);
        add(c, QStringLiteral("eins"));
        numberedPara(c, QTextListFormat::ListLowerAlpha, true, 1, QString(), QStringLiteral(")"));
        add(c, QStringLiteral("a"));
        numberedPara(c, QTextListFormat::ListLowerAlpha, false, 1);
        add(c, QStringLiteral("b"));
        numberedPara(c, QTextListFormat::ListDecimal, false);
        add(c, QStringLiteral("zwei"));
        para(c);
        add(c, QStringLiteral("dazwischen"));
        numberedPara(c, QTextListFormat::ListLowerRoman, true);
        add(c, QStringLiteral("i"));
        numberedPara(c, QTextListFormat::ListLowerRoman, false);
        add(c, QStringLiteral("ii"));
        bulletPara(c);
        add(c, QStringLiteral("punkt"));
    });
    QTest::newRow("page break") << Build([](QTextCursor &c) {
        add(c, QStringLiteral("a"));
        QTextBlockFormat bf;
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.insertBlock(bf);
        add(c, QStringLiteral("b"));
    });
    QTest::newRow("special characters") << Build([](QTextCursor &c) {
        add(c, QStringLiteral("a\tb\\c{d}e äöüß €„“ Ж Ａ 😀 f"));
    });
    QTest::newRow("empty paragraphs") << Build([](QTextCursor &c) {
        add(c, QStringLiteral("a"));
        para(c);
        para(c);
        add(c, QStringLiteral("b"));
        para(c);
    });
    // An empty document still has one empty block to write and read back.
    QTest::newRow("empty document") << Build([](QTextCursor &) {});
}

// Write, read into a document with the same default font, and compare the describe output of both
// documents.
void tst_rtfwriter::roundTrip()
{
    QFETCH(Build, build);
    const auto doc = makeDoc(build);
    const QByteArray rtf = rtf::write(*doc);
    QTextDocument back;
    back.setDefaultFont(doc->defaultFont());
    QVERIFY(rtf::read(rtf, &back));
    QCOMPARE(describe(back), describe(*doc));
}

void tst_rtfwriter::stableOverRepeatedSaves_data()
{
    roundTrip_data();
}

// Three rounds of reading and writing must keep the block count and the exact bytes; a change that
// a single round trip still reads back the same would show up here.
void tst_rtfwriter::stableOverRepeatedSaves()
{
    QFETCH(Build, build);
    const auto doc = makeDoc(build);
    QByteArray rtf = rtf::write(*doc);
    const int blocks = doc->blockCount();
    for (int round = 0; round < 3; ++round) {
        QTextDocument back;
        back.setDefaultFont(doc->defaultFont());
        QVERIFY(rtf::read(rtf, &back));
        QCOMPARE(back.blockCount(), blocks);
        const QByteArray again = rtf::write(back);
        QCOMPARE(again, rtf);
        rtf = again;
    }
}

// The text is 200 short words, 600 x's with no space, three umlauts and 300 copies of U+0416. It
// is split at 500 characters between a plain run and a bold one.
void tst_rtfwriter::longLinesAreBrokenWithoutLosingText()
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("Wort%1 ").arg(i);
    text += QString(600, QLatin1Char('x')) + QStringLiteral(" äöü") + QString(300, QChar(0x416));
    const auto doc = makeDoc([&](QTextCursor &c) {
        add(c, text.left(500));
        add(c, text.mid(500), fmt(CharFormat::Bold));
    });
    const QByteArray rtf = rtf::write(*doc);
    const QByteArrayList lines = rtf.split('\n');
    // More than 10 lines shows that breaks were made; no line may be over 260 bytes; and reading
    // back must give the same text, so no break adds or drops a character.
    QVERIFY(lines.size() > 10);
    for (const QByteArray &line : lines)
        QVERIFY2(line.size() <= 260, line.constData());
    QTextDocument back;
    QVERIFY(rtf::read(rtf, &back));
    QCOMPARE(back.toPlainText(), text);
}

void tst_rtfwriter::wordPadFileKeepsItsParagraphs()
{
    // Every paragraph closed by \par, as WordPad writes it.
    QFile file(QStringLiteral(VELKOR_TEST_DATA "/writer/wordpad.rtf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument first;
    QVERIFY(rtf::read(file.readAll(), &first));
    const QStringList loaded = describe(first);
    const QByteArray saved = rtf::write(first);
    QTextDocument second;
    QVERIFY(rtf::read(saved, &second));
    QCOMPARE(describe(second), loaded);
    QCOMPARE(rtf::write(second), saved);
}

void tst_rtfwriter::tableRefsRenumbered_data()
{
    // Fonts n -> n + 10, colours n -> n + 100; everything else byte for byte.
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("renumbered");
    // \f and \af are font references; \cf, \cb and \highlight are colour references.
    QTest::newRow("font and colour words")
        << QByteArray(R"({\header\f1\af2\cf3\cb4\highlight5 Text})")
        << QByteArray(R"({\header\f11\af12\cf103\cb104\highlight105 Text})");
    QTest::newRow("table cell shading and borders")
        << QByteArray(R"({\shptxt\clcbpat2\clcfpat3\brdrcf4\chcbpat5\ulc6 x})")
        << QByteArray(R"({\shptxt\clcbpat102\clcfpat103\brdrcf104\chcbpat105\ulc106 x})");
    QTest::newRow("delimiters and line ends kept")
        << QByteArray("{\\footer\\f1 a\r\n\\cf2\r\nb\\f3}") << QByteArray("{\\footer\\f11 a\r\n\\cf102\r\nb\\f13}");
    // \fs, \fi and \cfpat only start like references, \f has no number, \'f1 is a hex escape, and
    // "f1 cf2" is text; none of them changes.
    QTest::newRow("other words, escapes and text untouched")
        << QByteArray(R"({\header\fs24\fi-360\cfpat\f \'f1 f1 cf2\u8364?\fcharset0 x})")
        << QByteArray(R"({\header\fs24\fi-360\cfpat\f \'f1 f1 cf2\u8364?\fcharset0 x})");
    // The sign is kept in the parsed value: -1 + 10 = 9.
    QTest::newRow("negative number") << QByteArray(R"({\header\f-1 x})") << QByteArray(R"({\header\f9 x})");
    // \bin4 is followed by four raw bytes, here "\f1 " after the delimiting space; they stay as
    // they are, and only the \f1 after the group becomes \f11.
    QTest::newRow("binary data untouched")
        << QByteArray("{\\shp{\\pict\\bin4 \\f1 }\\f1 x}") << QByteArray("{\\shp{\\pict\\bin4 \\f1 }\\f11 x}");
}

// Fonts are mapped to n + 10 and colours to n + 100. forEachTableRef then collects the references
// of the input per kind, in order. Each reference found in the output must be the matching input
// reference plus its offset, and none may be left over, so both functions agree on which words are
// references.
void tst_rtfwriter::tableRefsRenumbered()
{
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, renumbered);
    const QByteArray out = rtf::renumberTableRefs(group, [](rtf::TableRef kind, int n) {
        return kind == rtf::TableRef::Font ? n + 10 : n + 100;
    });
    QCOMPARE(out, renumbered);
    QList<int> fonts, colours;
    rtf::forEachTableRef(group, [&](rtf::TableRef kind, int n) { (kind == rtf::TableRef::Font ? fonts : colours) << n; });
    rtf::forEachTableRef(out, [&](rtf::TableRef kind, int n) {
        QList<int> &list = kind == rtf::TableRef::Font ? fonts : colours;
        // QVERIFY here returns from the lambda only, but the failure is still recorded for the
        // test.
        QVERIFY(!list.isEmpty());
        QCOMPARE(n, list.takeFirst() + (kind == rtf::TableRef::Font ? 10 : 100));
    });
    QVERIFY(fonts.isEmpty() && colours.isEmpty());
}

void tst_rtfwriter::secondSaveAsTheFirst_data()
{
    // Each row is an RTF file whose first read may be partial; its result is what later saves must
    // keep.
    QTest::addColumn<QByteArray>("rtf");
    // A field whose result ends in a kept group (hidden text, a picture
    // kept as read); cut off, its result is read as hidden text only, which
    // the saved file's reader keeps as the field's whole group.
    QTest::newRow("cut-off fields with hidden results")
        << QByteArray(R"({\rtf1\ansi{\field{\*\fldinst EQ}{\fldrslt\v hin{\field{\fldrslt r})");
    // A field whose whole result is hidden text, followed by a second paragraph.
    QTest::newRow("hidden result")
        << QByteArray(R"({\rtf1\ansi{\field{\*\fldinst XE}{\fldrslt\v a}}\par b})");
    // The link's result ends in a picture kept as read.
    QTest::newRow("link ending in a picture kept as read")
        << QByteArray(R"({\rtf1\ansi{\field{\*\fldinst HYPERLINK "https://x.org"}{\fldrslt N{\pict\wmetafile8 0102}}}\par})");
    // The inner field's result ends in a hidden-text group.
    QTest::newRow("nested fields ending in hidden text")
        << QByteArray(R"({\rtf1\ansi{\field{\*\fldinst REF a}{\fldrslt x{\field{\*\fldinst REF b}{\fldrslt y{\v z}}}}}\par})");
}

// The first read's success is not checked since some inputs are cut off. The saved file must read
// back with the same visible text, and saving it again must give the same bytes.
void tst_rtfwriter::secondSaveAsTheFirst()
{
    QFETCH(QByteArray, rtf);
    QTextDocument first;
    rtf::read(rtf, &first);
    const QByteArray saved = rtf::write(first);
    QTextDocument second;
    QVERIFY(rtf::read(saved, &second));
    // (What shows nothing may come back as one kept group instead of two.)
    const auto shown = [](const QTextDocument &doc) { return doc.toRawText().remove(QChar::ObjectReplacementCharacter); };
    QCOMPARE(shown(second), shown(first));
    QCOMPARE(rtf::write(second), saved);
}

void tst_rtfwriter::fields_data()
{
    // Each row is an input file and the expected fieldsIn list, checked after the first read and
    // again after saving and reading back.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("hyperlink")
        << QByteArray(R"({\rtf1 Siehe {\field{\*\fldinst{HYPERLINK "http://example.org/" \\o "Tipp"}}{\fldrslt{\ul Beispiel}}} hier.})")
        << QStringList{R"({\*\fldinst{HYPERLINK "http://example.org/" \\o "Tipp"}}=Beispiel)"};
    // \flddirty sits before the instruction group and is stored with it; the date result is stored
    // as plain text.
    QTest::newRow("date with flags and formats in the instruction")
        << QByteArray(R"({\rtf1{\field\flddirty{\*\fldinst {\b DATE} \\@ "dd.MM.yyyy"}{\fldrslt 17.12.2026}}})")
        << QStringList{R"(\flddirty{\*\fldinst {\b DATE} \\@ "dd.MM.yyyy"}=17.12.2026)"};
    // Differently formatted runs of one result give one entry, as their field numbers agree.
    QTest::newRow("formats inside the result")
        << QByteArray(R"({\rtf1{\field{\*\fldinst REF x}{\fldrslt a{\b b}{\i\fs40 c}}}d})")
        << QStringList{R"({\*\fldinst REF x}=abc)"};
    // The same instruction twice gives two entries, since the field numbers differ.
    QTest::newRow("two adjacent fields with one instruction")
        << QByteArray(R"({\rtf1{\field{\*\fldinst DATE}{\fldrslt 1}}{\field{\*\fldinst DATE}{\fldrslt 2}}})")
        << QStringList{R"({\*\fldinst DATE}=1)", R"({\*\fldinst DATE}=2)"};
    QTest::newRow("field in a field's result")
        << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK \\l "m"}{\fldrslt Seite {\field{\*\fldinst PAGEREF m}{\fldrslt 7}}}}.})")
        << QStringList{R"({\*\fldinst HYPERLINK \\l "m"}=Seite )",
                       R"({\*\fldinst HYPERLINK \\l "m"} > {\*\fldinst PAGEREF m}=7)"};
    // A field with no result group, or an empty one, is kept whole as an object whose stored RTF
    // is the field's group.
    QTest::newRow("fields without result kept")
        << QByteArray(R"({\rtf1 Seite {\field{\*\fldinst PAGE}} von {\field\fldlock{\*\fldinst NUMPAGES}{\fldrslt }}})")
        << QStringList{R"(kept:{\field{\*\fldinst PAGE}})", R"(kept:{\field\fldlock{\*\fldinst NUMPAGES}{\fldrslt }})"};
    // A result running over a paragraph break is saved as one field in each
    // paragraph, each with the instruction.
    QTest::newRow("result over two paragraphs")
        << QByteArray(R"({\rtf1{\field{\*\fldinst REF a}{\fldrslt eins\par zwei}}})")
        << QStringList{R"({\*\fldinst REF a}=eins)", R"({\*\fldinst REF a}=zwei)"};
    // A result group nested deeper is stored in the instruction text, and the result is the
    // \fldrslt directly in the field group.
    QTest::newRow("a result deeper in the field group")
        << QByteArray(R"({\rtf1 a{\field{\*\fldinst REF a}{{\fldrslt x}}{\fldrslt y}}b})")
        << QStringList{R"({\*\fldinst REF a}{{\fldrslt x}}=y)"};
    QTest::newRow("fields in a note")
        << QByteArray(R"({\rtf1 a{\footnote{\field{\*\fldinst X}{\fldrslt Feld}}{\field{\*\fldinst PAGE}}}})")
        << QStringList{R"({\*\fldinst X}=Feld)", R"(kept:{\field{\*\fldinst PAGE}})"};
    // A picture as the whole result is listed as "{image}".
    QTest::newRow("picture in a link")
        << (QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK "https://x.org"}{\fldrslt {\pict\wmetafile8\picw10\pich10 0102}}}})"))
        << QStringList{R"({\*\fldinst HYPERLINK "https://x.org"}={image})"};
    // Hidden text is one character where it was: a field in it is kept
    // hidden, hidden text before a field is no part of it, and hidden text
    // at the end of a result is the result's.
    QTest::newRow("field in hidden text")
        << QByteArray(R"({\rtf1 a{\v{\field{\*\fldinst X}{\fldrslt r}}}b})")
        << QStringList{R"(kept:{\v {\field{\*\fldinst X}{\fldrslt r}}})"};
    // The hidden "h" carries no field number, so it gives no entry of its own.
    QTest::newRow("hidden text before a field")
        << QByteArray(R"({\rtf1{\v h}{\field{\*\fldinst X}{\fldrslt a}}})") << QStringList{R"({\*\fldinst X}=a)"};
    QTest::newRow("hidden text at the end of a result")
        << QByteArray(R"({\rtf1{\field{\*\fldinst X}{\fldrslt a{\v h}}}b})") << QStringList{R"({\*\fldinst X}=a{image})"};
}

// Checks fields after the first read, the fields and the plain text after a save and read, and
// that saving again repeats the bytes.
void tst_rtfwriter::fields()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, fields);
    const auto first = readRtf(rtf);
    QCOMPARE(fieldsIn(*first), fields);
    const QByteArray saved = rtf::write(*first);
    const auto second = readRtf(saved);
    QCOMPARE(fieldsIn(*second), fields);
    QCOMPARE(second->toPlainText(), first->toPlainText());
    QCOMPARE(rtf::write(*second), saved);
}

// Typing "-Web" after "Beispiel" gives "Beispiel-Webseite"; removing the text between "Beisp" and
// "Beispiel", i.e. "iel", leaves "Beisp-Webseite". The inserted text takes the field's character
// format, so the save writes the edited result inside the field with the instruction unchanged.
void tst_rtfwriter::editingTheResultKeepsTheInstruction()
{
    const QByteArray instruction = R"({\*\fldinst{HYPERLINK "https://example.org/"}})";
    const auto doc = readRtf(R"({\rtf1 vor {\field)" + instruction + R"({\fldrslt Beispielseite}} nach})");
    // Typing inside the result and deleting a part of it.
    QTextCursor c(doc.get());
    c.setPosition(after(*doc, "Beispiel"));
    c.insertText(QStringLiteral("-Web"));
    c.setPosition(after(*doc, "Beisp"));
    c.setPosition(after(*doc, "Beispiel"), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    QCOMPARE(doc->toPlainText(), QStringLiteral("vor Beisp-Webseite nach"));
    const QByteArray saved = rtf::write(*doc);
    QVERIFY2(saved.contains(QByteArray("{\\field" + instruction + "{\\fldrslt Beisp-Webseite}}")), saved.constData());
    const auto back = readRtf(saved);
    QCOMPARE(fieldsIn(*back), QStringList{QString::fromLatin1(instruction) + "=Beisp-Webseite"});
    QTextCursor link(back.get());
    link.setPosition(after(*back, "Beisp-"));
    // The link target read back comes from the instruction, so the edited text is still a link.
    QCOMPARE(link.charFormat().anchorHref(), QStringLiteral("https://example.org/"));
}

// A cursor at the end of the link takes the link's format, so typed text would extend the field.
// docformat::afterField gives a format without anchor, underline or field number; text typed with
// it is saved after the field group.
void tst_rtfwriter::typingAfterAFieldIsNotPartOfIt()
{
    const auto doc = readRtf(R"({\rtf1 vor {\field{\*\fldinst HYPERLINK "https://example.org/"}{\fldrslt Link}}})");
    QTextCursor c(doc.get());
    c.movePosition(QTextCursor::End);
    QVERIFY(c.charFormat().isAnchor()); // what QTextCursor would give typed text
    const QTextCharFormat typing = docformat::afterField(c.charFormat());
    QVERIFY(!typing.isAnchor());
    QVERIFY(!typing.fontUnderline());
    QVERIFY(!typing.hasProperty(docformat::kFieldNumber));
    c.insertText(QStringLiteral(" danach"), typing);
    const QByteArray saved = rtf::write(*doc);
    QVERIFY2(saved.contains("{\\fldrslt Link}} danach"), saved.constData());
    const auto back = readRtf(saved);
    const QStringList expected{R"({\*\fldinst HYPERLINK "https://example.org/"}=Link)"};
    QCOMPARE(fieldsIn(*back), expected);
    QTextCursor end(back.get());
    end.movePosition(QTextCursor::End);
    QVERIFY(!end.charFormat().isAnchor());
    QVERIFY(!end.charFormat().fontUnderline());
}

void tst_rtfwriter::linkLookIsNotSaved()
{
    const auto doc = readRtf(R"({\rtf1 a{\field{\*\fldinst HYPERLINK "https://example.org/"}{\fldrslt Link}}b})");
    QTextCursor c(doc.get());
    c.setPosition(after(*doc, "Li"));
    const QTextCharFormat shown = c.charFormat();
    // Shown as a link: underlined in the link colour, its target the tooltip.
    QVERIFY(shown.isAnchor());
    QCOMPARE(shown.anchorHref(), QStringLiteral("https://example.org/"));
    QCOMPARE(shown.toolTip(), QStringLiteral("https://example.org/"));
    QVERIFY(shown.fontUnderline());
    QCOMPARE(shown.foreground().color(), QGuiApplication::palette().color(QPalette::Link));
    // ... which the file does not say: it is saved as it was.
    const QByteArray saved = rtf::write(*doc);
    QVERIFY2(!saved.contains("\\ul") && !saved.contains("\\cf1"), saved.constData());
    QVERIFY2(saved.contains("{\\fldrslt Link}}b"), saved.constData());
    // A link with a colour of its own keeps it.
    const auto own = readRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;}{\field{\*\fldinst HYPERLINK "https://e.org/"}{\fldrslt\cf1 Rot}}})");
    QTextCursor o(own.get());
    o.setPosition(after(*own, "R"));
    QCOMPARE(o.charFormat().foreground().color(), QColor(255, 0, 0));
    QVERIFY(o.charFormat().fontUnderline());
    const QByteArray ownSaved = rtf::write(*own);
    QVERIFY2(ownSaved.contains("\\red255\\green0\\blue0") && ownSaved.contains("\\cf1") && !ownSaved.contains("\\ul"),
             ownSaved.constData());
    // A colour the user gives a link is its own, and saved.
    QTextCursor sel(doc.get());
    sel.setPosition(after(*doc, "a"));
    sel.setPosition(after(*doc, "Link"), QTextCursor::KeepAnchor);
    QTextCharFormat green = sel.charFormat();
    // Only FColor is passed, so only the colour is applied to the link's format.
    docformat::applyCharFormat(fmt(0, 240, QStringLiteral("Arial"), QColor(0, 128, 0)), FColor, green);
    sel.setCharFormat(green);
    const QByteArray greenSaved = rtf::write(*doc);
    QVERIFY2(greenSaved.contains("\\red0\\green128\\blue0") && !greenSaved.contains("\\ul"), greenSaved.constData());
}

void tst_rtfwriter::writtenInPiecesIsTheSame_data()
{
    // Each row is an RTF file and the least number of steps its writing must take.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("leastPieces");
    // Many paragraphs around a table, a bulleted list and a note, so that
    // the pieces end before, inside and after each of them.
    QByteArray many = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}"
                      "{\\colortbl ;\\red255\\green0\\blue0;}\r\n";
    // 150 paragraphs with bold and red runs, a two-row table whose first row has a cell with two
    // paragraphs, 150 old-style bullet paragraphs, a paragraph with a footnote, and 100 more
    // paragraphs.
    for (int i = 0; i < 150; ++i)
        many += "\\pard Zeile {\\b fett} {\\cf1 rot} " + QByteArray::number(i) + "\\par\r\n";
    many += "\\trowd\\cellx2000\\cellx4000 A\\cell B\\par zwei\\cell\\row\r\n"
            "\\trowd\\cellx2000\\cellx4000 C\\cell D\\cell\\row\r\n";
    for (int i = 0; i < 150; ++i)
        many += "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\fi-360\\li720 Punkt "
                + QByteArray::number(i) + "\\par\r\n";
    many += "\\pard Text{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Die Notiz.}";
    for (int i = 0; i < 100; ++i)
        many += " weiter " + QByteArray::number(i) + "\\par\r\n";
    many += "}";
    QTest::newRow("many paragraphs, a table, a list, a note") << many << 4;
    const QDir fixtures(QStringLiteral(VELKOR_TEST_DATA "/rtf"));
    // Every fixture in the rtf directory becomes a row that needs at least one step.
    for (const QString &name : fixtures.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(name)) << file.readAll() << 1;
    }
}

// rtf::Writing is stepped until step returns true, counting one piece per call. It must then be
// done, have taken at least the row's number of pieces, and yield the same bytes as rtf::write in
// one go.
void tst_rtfwriter::writtenInPiecesIsTheSame()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, leastPieces);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    const QByteArray whole = rtf::write(doc);
    rtf::Writing writing(doc);
    int pieces = 1;
    while (!writing.step(0))
        ++pieces;
    QVERIFY(writing.done());
    QVERIFY2(pieces >= leastPieces, qPrintable(QString::number(pieces)));
    QCOMPARE(writing.take(), whole);
}

void tst_rtfwriter::tableInACellAsNestedRows()
{
    // A table in a cell is written as RTF 1.8 nests it: its paragraphs at
    // \itap2, each cell ended by \nestcell, each row's definition after its
    // cells, then the text for readers without nested tables; the outer
    // cell's paragraph after it goes back to \itap1 and ends the cell.
    QFile file(QStringLiteral(VELKOR_TEST_DATA "/rtf/table-nested.rtf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument doc;
    QVERIFY(rtf::read(file.readAll(), &doc));
    const QByteArray out = rtf::write(doc);
    // The row definition group that follows each pair of nested cells.
    const QByteArray row = "{\\*\\nesttableprops\\trowd\\trgaph70\\cellx3500\\cellx4900\\nestrow}{\\nonesttables\\par}\r\n";
    QVERIFY2(out.contains(QByteArray(" Au\\'dfen\\cell\r\n"
                          "\\pard\\intbl\\itap2 i1\\nestcell\r\n\\pard\\intbl\\itap2 i2\\nestcell\r\n"
                          + row + "\\pard\\intbl\\itap2 i3\\nestcell\r\n\\pard\\intbl\\itap2 i4\\nestcell\r\n" + row
                          + "\\pard\\intbl\\itap1\\cell\r\n\\row\r\n")),
             out.constData());
    // The empty paragraph before the table at the cell's start is none of
    // the file's.
    QCOMPARE(out.count("\\pard\\intbl"), 6);
}

// Builds a 1×2 table of 200-unit columns. Its right cell holds "davor", an inner 2×2 table of 60
// and 90 units whose first row is merged, and "danach" in the block after the inner table.
void tst_rtfwriter::tableMadeInACell()
{
    // A table put into a cell (no definitions read) is written with
    // definitions made from its formats, and read back as the same tables.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTableFormat format;
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 200), QTextLength(QTextLength::FixedLength, 200)});
    QTextTable *outer = c.insertTable(1, 2, format);
    outer->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("links"));
    QTextCursor in = outer->cellAt(0, 1).firstCursorPosition();
    in.insertText(QStringLiteral("davor"));
    in.insertBlock();
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 60), QTextLength(QTextLength::FixedLength, 90)});
    QTextTable *inner = in.insertTable(2, 2, format);
    inner->mergeCells(0, 0, 1, 2);
    inner->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("breit"));
    inner->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    inner->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("b"));
    // The block just after the inner table's last position is the outer cell's paragraph that
    // follows the table.
    QTextCursor(doc.findBlock(inner->lastPosition() + 1)).insertText(QStringLiteral("danach"));
    const QByteArray out = rtf::write(doc);
    // Widths go out at 15 twips per unit: the merged row's single cell ends at (60 + 90) × 15 =
    // 2250, and the second row's cells end at 60 × 15 = 900 and 2250.
    QVERIFY2(out.contains("{\\*\\nesttableprops\\trowd\\trgaph0\\trleft0\\cellx2250\\nestrow}"), out.constData());
    QVERIFY2(out.contains("\\cellx900\\cellx2250\\nestrow}"), out.constData());
    QTextDocument again;
    QVERIFY(rtf::read(out, &again));
    QCOMPARE(again.toPlainText(), doc.toPlainText());
    QTextTable *outerAgain = nullptr;
    // Takes the first child frame of the root that is a table.
    for (QTextFrame *f : again.rootFrame()->childFrames())
        outerAgain = outerAgain ? outerAgain : qobject_cast<QTextTable *>(f);
    QVERIFY(outerAgain);
    QCOMPARE(outerAgain->childFrames().size(), 1);
    auto *innerAgain = qobject_cast<QTextTable *>(outerAgain->childFrames().front());
    QVERIFY(innerAgain);
    QCOMPARE(innerAgain->rows(), 2);
    QCOMPARE(innerAgain->columns(), 2);
    QCOMPARE(innerAgain->cellAt(0, 0).columnSpan(), 2);
    // The second column's width comes back as 90 units, so the widths survive the conversion to
    // twips and back.
    QCOMPARE(qRound(innerAgain->format().columnWidthConstraints().value(1).rawValue()), 90);
    // Writing the document read back must repeat the bytes.
    QCOMPARE(rtf::write(again), out);
}

QTEST_MAIN(tst_rtfwriter)
#include "tst_rtfwriter.moc"
