// The RTF reader: control words to document content and formats, code pages,
// Unicode escapes, lists, tables, skipped destinations, files as word
// processors write them, and malformed data.
#include "model/docformat.h"
#include "widgets/richedit.h"
#include "model/rtf/rtfreader.h"
#include "model/rtf/rtfwriter.h"

#include <algorithm>
#include <functional>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextImageFormat>
#include <QTextList>
#include <QtTest>

namespace {

/// Character format of a fragment as tags: <b> <i> <u> <s>, then font face,
/// size (when not 12 pt) and colour (when not automatic). The face is left
/// out when it is `defaultFamily`, the one our writer names for text in the
/// document's default font.
/// Fields come first: "<fld1:DATE>" for each field the text is the result
/// of (the outermost first; the instruction as text, the fields numbered in
/// the order they appear in `fieldNumbers`), then "<a:target>" for a link.
/// The look a link got for being shown as one is not a tag.
QPair<QString, QString> tags(const QTextCharFormat &shown, const QString &defaultFamily,
                             QHash<int, int> *fieldNumbers = nullptr)
{
    // Opening tags are appended in order and closing tags are prepended, so each close string
    // mirrors its open string. Bold then italic gives "<b><i>" and "</i></b>". renderBlock
    // compares these pairs to decide where one run ends and the next begins.
    QString open, close;
    auto add = [&](const QString &o, const QString &c) {
        open += o;
        close.prepend(c);
    };
    // Field tags appear only when the fragment carries a field number of its own. kFieldOuter
    // lists the enclosing fields as alternating number and instruction entries, outermost first.
    // The fragment's own pair is appended last, so the loop reads the whole chain two entries at a
    // time.
    if (shown.hasProperty(docformat::kFieldNumber)) {
        QVariantList chain = shown.property(docformat::kFieldOuter).toList();
        chain << shown.property(docformat::kFieldNumber) << shown.property(docformat::kFieldInstruction);
        for (qsizetype i = 0; i + 1 < chain.size(); i += 2) {
            int n = chain.at(i).toInt();
            // Without a map, the reader's own field number is shown. With a map, each reader
            // number gets the next free number the first time it is met. For example, reader
            // numbers 7 and 9, met in that order, become fld1 and fld2 everywhere in the same
            // render.
            if (fieldNumbers)
                n = fieldNumbers->contains(n) ? fieldNumbers->value(n) : fieldNumbers->insert(n, fieldNumbers->size() + 1).value();
            // The instruction is stored as bytes. fieldInstructionText turns it into text, and
            // trimming drops the blanks a group such as "{ DATE ... }" leaves around it, so the
            // tag reads "DATE ...".
            add(QStringLiteral("<fld%1:%2>").arg(n).arg(docformat::fieldInstructionText(chain.at(i + 1).toByteArray()).trimmed()),
                QStringLiteral("</fld>"));
        }
    }
    // The link tag is added after all field tags, so it nests inside them, as in "<fld1:HYPERLINK
    // "x"><a:x>Link</a></fld>".
    if (shown.isAnchor())
        add("<a:" + shown.anchorHref() + ">", "</a>");
    // Formats are judged after withoutLinkLook. The underline or colour a fragment got only for
    // being shown as a link therefore gives no tag, which is why a plain linked word renders
    // without "<u>" or "<c:...>".
    const QTextCharFormat f = docformat::withoutLinkLook(shown);
    // Any weight from bold upward counts, so heavier weights also show as "<b>".
    if (f.fontWeight() >= QFont::Bold)
        add("<b>", "</b>");
    if (f.fontItalic())
        add("<i>", "</i>");
    if (f.fontUnderline())
        add("<u>", "</u>");
    if (f.fontStrikeOut())
        add("<s>", "</s>");
    // Only the first family is compared and shown. A fragment with no families, or one in the
    // document's default family, shows no face tag.
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && families.first() != defaultFamily)
        add("<f:" + families.first() + ">", "</f>");
    // Size is shown only when it is set explicitly and differs from 12 pt. A fragment with no size
    // property and one at 12 pt both render untagged, while 10.5 pt shows as "<10.5pt>".
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() != 12.0)
        add("<" + QString::number(f.fontPointSize()) + "pt>", "</pt>");
    // A foreground with NoBrush stands for the automatic colour and shows nothing. Any other brush
    // shows its colour as lowercase "#rrggbb".
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        add("<c:" + f.foreground().color().name() + ">", "</c>");
    return {open, close};
}

/// The document as text with tags: paragraphs joined by '|', each led by its
/// non-default paragraph properties in brackets ("[* c li720 fi-360 ri0]":
/// a section break before it ("sect:" and its words), a page break
/// ("page"), bullet ("*1" for the first nested level) or number ("#:1.",
/// "#1:a)" on the first nested level), alignment c/r/j, indents in twips). A picture is "{png 10x20}" (its type and size in pixels), or
/// "{box 10x20}" for one kept as read; "{kept:header}" a part of the file kept
/// as read and not shown (a header, a comment, a shape, ...).
/// Spacing and tab stops of a block ("sb120 sa240 sl360m tabs l720 c2880"):
/// twips; "m" marks a multiple of single spacing; tab kinds l/c/r/d.
QStringList layout(const QTextBlockFormat &bf)
{
    // Collects the spacing and tab words renderBlock adds in layout mode. Each word appears only
    // when its value is nonzero or present, so a block in single spacing with no tabs adds
    // nothing.
    QStringList props;
    const docformat::TwipSpacing sp = docformat::spacing(bf);
    if (sp.before)
        props << QStringLiteral("sb%1").arg(sp.before);
    if (sp.after)
        props << QStringLiteral("sa%1").arg(sp.after);
    // Line spacing carries an "m" when it is a multiple of single spacing, so "sl360m" and "sl300"
    // differ only by that mark.
    if (sp.line)
        props << QStringLiteral("sl%1%2").arg(sp.line).arg(sp.multiple ? "m" : "");
    if (!bf.tabPositions().isEmpty()) {
        QString tabs = QStringLiteral("tabs");
        for (const QTextOption::Tab &t : bf.tabPositions())
            tabs += QStringLiteral(" %1%2").arg(QString("lrcd").at(int(t.type))).arg(docformat::pxToTwips(t.position));
        props << tabs;
    }
    return props;
}

/// One paragraph: "[properties]" and its text with tags.
QString renderBlock(const QTextDocument &doc, const QTextBlock &b, bool withLayout, QHash<int, int> *fieldNumbers)
{
    QStringList props;
    const QTextBlockFormat bf = b.blockFormat();
    // The section words are stored on the paragraph that follows the break, and are shown verbatim
    // after "sect:".
    if (bf.property(docformat::kSectionBreak).isValid())
        props << "sect:" + bf.property(docformat::kSectionBreak).toString();
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        props << "page";
    // Numbered and bulleted items are told apart by their list format. Level 0 shows the bare mark
    // and deeper levels add their level number. A numbered item also shows the text its list gives
    // that block, such as "1." or "a)".
    if (b.textList() && docformat::isNumbered(b.textList()->format())) {
        // A numbered item: "#" (with its level when nested), its number.
        const int level = docformat::bulletLevel(b.textList()->format());
        // itemText comes from the QTextList, so the number shown is the one the document computes
        // for the block, not any number text the file carried.
        props << (level ? "#" + QString::number(level) : QStringLiteral("#")) + ":" + b.textList()->itemText(b);
        // Every list item must carry kFirstLineOffset with a zero text indent. Otherwise
        // "not-hanging" is added, a word no expected string holds, so such a block fails its
        // comparison.
        if (!bf.hasProperty(docformat::kFirstLineOffset) || bf.textIndent() != 0)
            props << "not-hanging";
    } else if (b.textList()) {
        const int level = docformat::bulletLevel(b.textList()->format());
        props << (level ? "*" + QString::number(level) : QStringLiteral("*"));
        // The bullet style is checked against what bulletListFormat gives for the same level. A
        // level-1 item that carries the level-0 bullet shows "wrong-bullet".
        if (b.textList()->format().style() != docformat::bulletListFormat(level).style())
            props << "wrong-bullet";
        if (!bf.hasProperty(docformat::kFirstLineOffset) || bf.textIndent() != 0)
            props << "not-hanging"; // bullet not laid out at the first-line indent
    } else if (bf.hasProperty(docformat::kFirstLineOffset)) {
        props << "stray-bullet-layout";
    }
    // Left alignment, and any value other than these three, shows nothing.
    switch (docformat::alignment(bf)) {
    case ParaFormat::Center: props << "c"; break;
    case ParaFormat::Right: props << "r"; break;
    case ParaFormat::Justify: props << "j"; break;
    default: break;
    }
    const docformat::TwipIndents in = docformat::indents(bf);
    // All three indents are printed as soon as any one of them is nonzero. A first-line indent
    // alone therefore still prints its zeros, as in "[j li0 fi567 ri0]".
    if (in.li || in.fi || in.ri)
        props << QString("li%1 fi%2 ri%3").arg(in.li).arg(in.fi).arg(in.ri);
    if (withLayout)
        props << layout(bf);
    // Brackets appear only when at least one property word was collected. A plain paragraph starts
    // directly with its text.
    QString out = props.isEmpty() ? QString() : "[" + props.join(' ') + "]";
    QPair<QString, QString> current;
    QString text;
    // Consecutive fragments merge into one run while their tag pairs are equal. Fragments whose
    // formats differ only in properties the tags ignore therefore render as one run: dotted and
    // double underline both give a single "<u>…</u>".
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        // Images never change the current tag pair. Their text is appended to the running text, so
        // a picture inside bold text renders inside the bold tags, as in "<b>P{png 2x3}</b>".
        if (it.fragment().charFormat().isImageFormat()) {
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            if (image.hasProperty(docformat::kKeptKind)) {
                // Kept kinds index this table. The reader's kind value is clamped to 0..9, so a
                // value below the range shows "?" and one above it shows "drawing".
                static const char *const kinds[] = {"?", "other", "header", "footer", "comment",
                                                    "shape", "object", "formula", "field", "drawing"};
                const int kind = std::clamp(image.intProperty(docformat::kKeptKind), 0, 9);
                // A kept part that shows a picture: "{kept:shape png 10x20}".
                const QString shown = image.name().startsWith(QLatin1String("velkor-kept:"))
                    ? QString()
                    : QStringLiteral(" %1 %2x%3")
                          .arg(image.hasProperty(docformat::kPictureType) ? image.stringProperty(docformat::kPictureType)
                                                                           : QStringLiteral("box"))
                          .arg(image.width())
                          .arg(image.height());
                // An image fragment spanning several positions gives one tag per position, so the
                // number of tags matches the number of positions it takes in the document.
                text += QStringLiteral("{kept:%1%2}").arg(QLatin1String(kinds[kind]), shown).repeated(it.fragment().length());
                continue;
            }
            // A picture without kPictureType is one kept as read, and is shown as "box".
            const QString type = image.hasProperty(docformat::kPictureType)
                                     ? image.property(docformat::kPictureType).toString()
                                     : QStringLiteral("box");
            text += QStringLiteral("{%1 %2x%3}").arg(type).arg(image.width()).arg(image.height())
                        .repeated(it.fragment().length());
            continue;
        }
        // The default family passed here is the document's default font. Text in that face
        // therefore shows no face tag, however the file named it.
        const QPair<QString, QString> t = tags(it.fragment().charFormat(), doc.defaultFont().family(), fieldNumbers);
        if (t != current) {
            // The run collected so far is written out with the tags it was collected under before
            // switching. An empty run, such as the one before the first fragment, writes nothing.
            if (!text.isEmpty())
                out += current.first + text + current.second;
            text.clear();
            current = t;
        }
        text += it.fragment().text();
    }
    // The last run is flushed after the loop, because no tag change follows it to close it.
    if (!text.isEmpty())
        out += current.first + text + current.second;
    return out;
}

// Declared ahead because the two functions recurse into each other: renderParts renders the tables
// it meets, and renderTable renders each cell's parts, which may hold further tables.
QString renderTable(const QTextDocument &doc, const QTextTable *table, bool withLayout, bool tagged,
                    QHash<int, int> *fieldNumbers);

/// The paragraphs and tables of `parent`'s part from `from` to `to` (a
/// cell, or the whole document), as render() shows them.
QStringList renderParts(const QTextDocument &doc, const QTextFrame *parent, int from, int to, bool withLayout,
                        bool tagged, QHash<int, int> *fieldNumbers)
{
    QStringList parts;
    // Blocks are walked by position, from the block at `from` up to the one holding `to`. For a
    // cell these are its first and last positions; for the whole document they are 0 and the
    // character count.
    for (QTextBlock b = doc.findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        // A table in the part, whatever table in its cells the block is in.
        QTextFrame *frame = doc.frameAt(b.position());
        while (frame && frame != parent && frame->parentFrame() != parent)
            frame = frame->parentFrame();
        // A table directly under parent is rendered whole. Jumping to the block at its last
        // position lets the loop's b.next() continue with the first block after the table, so its
        // cells are not walked again as plain paragraphs.
        if (auto *table = qobject_cast<QTextTable *>(frame); table && frame != parent) {
            parts << renderTable(doc, table, withLayout, tagged, fieldNumbers);
            b = doc.findBlock(table->lastPosition());
            continue;
        }
        // The empty paragraph the document keeps before or between tables is dropped entirely, not
        // shown as an empty part. "{T a}|c" therefore has no empty entry between the table and c.
        if (docformat::isTableGap(b))
            continue;
        // Untagged, a paragraph is just its text, where a picture or kept part shows as the object
        // replacement character.
        parts << (tagged ? renderBlock(doc, b, withLayout, fieldNumbers) : b.text());
    }
    return parts;
}

QString renderTable(const QTextDocument &doc, const QTextTable *table, bool withLayout, bool tagged,
                    QHash<int, int> *fieldNumbers)
{
    QStringList rows;
    // Every grid position is visited. cellAt returns the cell that covers the position, and that
    // cell's own row and column tell whether the position is where it starts.
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // Row is checked before column. A position covered by a cell spanning both rows and
            // columns shows "^" in the rows below its first, and "<" only within its first row.
            if (cell.row() != r) {
                cells << QStringLiteral("^");
                continue;
            }
            if (cell.column() != c) {
                cells << QStringLiteral("<");
                continue;
            }
            // A cell's content is rendered with the table as parent, so a table inside the cell
            // becomes a nested "{T ...}", and the cell's paragraphs are joined by '|'.
            cells << renderParts(doc, table, cell.firstPosition(), cell.lastPosition(), withLayout, tagged, fieldNumbers)
                         .join('|');
        }
        rows << cells.join(QStringLiteral(" \u00a6 "));
    }
    return QStringLiteral("{T ") + rows.join(QStringLiteral(" / ")) + QLatin1Char('}');
}

/// A document as "paragraph|paragraph|...". A table is "{T row / row}",
/// its cells apart by " ¦ " (a cell's paragraphs and tables by '|'), a cell
/// merged into the one above "^", into the one before "<"; the paragraph
/// the document holds before or between tables (docformat::kTableGap), in a
/// cell too, shows as nothing. Without `tagged` each paragraph is its text
/// alone.
QString render(const QTextDocument &doc, bool withLayout = false, bool tagged = true)
{
    // One field map serves the whole render. Field numbers therefore count in document order
    // across paragraphs, cells and notes, and a field spread over several runs keeps a single
    // number.
    QHash<int, int> fieldNumbers;
    return renderParts(doc, doc.rootFrame(), 0, doc.characterCount(), withLayout, tagged, &fieldNumbers).join('|');
}

QString load(const QByteArray &rtf)
{
    QTextDocument doc;
    // A rejected read yields a marker that no rendered document produces, so a row expecting text
    // cannot pass when the read failed.
    if (!rtf::read(rtf, &doc))
        return QStringLiteral("<not rtf>");
    return render(doc);
}

/// A PNG or JPEG picture of one colour, as hexadecimal digits.
QByteArray pictureHex(int w, int h, const char *format = "PNG", QColor colour = Qt::red)
{
    // The image is filled with one colour and encoded by Qt's image writer for `format`. The hex
    // digits can stand as a \pict body, and fromHex turns them back into raw bytes for the \bin
    // rows.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data.toHex();
}

/// A numbered list of three levels: "1.", "a)", "iii." (Word's way).
const QByteArray kNumberedTable = R"({\*\listtable{\list\listtemplateid9{\listlevel\levelnfc0\levelnfcn0\leveljc0\levelfollow0\levelstartat1{\leveltext\leveltemplateid1\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720})"
                                  R"({\listlevel\levelnfc4\levelnfcn4\levelstartat1{\leveltext\'02\'01);}{\levelnumbers\'01;}\fi-360\li1440})"
                                  R"({\listlevel\levelnfc2\levelnfcn2\levelstartat1{\leveltext\'02\'02.;}{\levelnumbers\'01;}\fi-180\li2160}\listid77}})"
                                  R"({\*\listoverridetable{\listoverride\listid77\listoverridecount0\ls4}})";

// Three levels that the tests read as bullets, indented 720, 1440 and 2160 twips with a hanging
// first line of 360, under list 5 and override \ls1.
const QByteArray kListTable = R"({\*\listtable{\list{\listlevel\levelnfc23\fi-360\li720}{\listlevel\levelnfc23\fi-360\li1440}{\listlevel\levelnfc23\fi-360\li2160}\listid5}}{\*\listoverridetable{\listoverride\listid5\ls1}})";

QByteArray fixture(const QString &name)
{
    // Fixtures come from the rtf folder under VELKOR_TEST_DATA, a path set at build time. A
    // missing or unreadable file gives an empty array. producers and savedPicturesStayAsMany check
    // for that explicitly; elsewhere the read rejects empty data, as the notRtf rows show.
    QFile f(QStringLiteral(VELKOR_TEST_DATA "/rtf/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

// Registered so QTest data rows can carry an edit as a std::function, which editedNotes fetches
// through the Edit alias.
Q_DECLARE_METATYPE(std::function<void(QTextDocument &)>)

class tst_RtfReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void snippets_data();
    void snippets();
    void producers_data();
    void producers();
    // The saving test reuses the producers' rows, so every file must render after a write and a
    // second read exactly as it did on the first reading.
    void producersAfterSaving_data() { producers_data(); }
    void producersAfterSaving();
    void tableFiles_data();
    void tableFiles();
    void mergedCellsKeepTheirParagraphs_data();
    void mergedCellsKeepTheirParagraphs();
    void nestedTables_data();
    void nestedTables();
    void nestedTableFormats();
    void damagedSavedAndReadAgain_data();
    void damagedSavedAndReadAgain();
    void notRtf_data();
    void notRtf();
    void malformed_data();
    void malformed();
    void documentHoldsOnlyBlocks();
    void undoStateRestored();
    void exactFormats();
    void fidelity_data();
    void fidelity();
    void savedAs_data();
    void savedAs();
    void nestedBulletsShareTheirLists();
    void editedNotes_data();
    void editedNotes();
    void anotherFaceEndsTheCharacterSet();
    void pictureShownAsOnePosition();
    void savedPicturesStayAsMany_data();
    void savedPicturesStayAsMany();
    void keptWrittenOnce_data();
    void keptWrittenOnce();
    void keptGroupKeepsItsFontsAndColours();
};

void tst_RtfReader::snippets_data()
{
    // Each row pairs RTF bytes with the tags render() gives for what rtf::read makes of them.
    // load() turns a rejected read into "<not rtf>".
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("tagged");

    // characters
    QTest::newRow("plain") << QByteArray(R"({\rtf1 Hallo Welt})") << "Hallo Welt";
    // \b0 ends bold, so only the middle letter is tagged.
    QTest::newRow("bold off") << QByteArray(R"({\rtf1 a\b b\b0 c})") << "a<b>b</b>c";
    // The group's end restores the format in force before it, so the italic of x does not reach y.
    QTest::newRow("group restores") << QByteArray(R"({\rtf1{\i x}y})") << "<i>x</i>y";
    QTest::newRow("bold param 1") << QByteArray(R"({\rtf1\b1 x})") << "<b>x</b>";
    QTest::newRow("italic underline strike")
        << QByteArray(R"({\rtf1\i a\i0\ul b\ul0\strike c\strike0 d})") << "<i>a</i><u>b</u><s>c</s>d";
    QTest::newRow("ulnone") << QByteArray(R"({\rtf1\ul a\ulnone b})") << "<u>a</u>b";
    QTest::newRow("ul variants")
        << QByteArray(R"({\rtf1\uld a\ulnone\uldb b\uldb0 \ulw c\ulnone\ulwave d\ulwave0 \ulth e\ulnone f})")
        << "<u>abcde</u>f";
    QTest::newRow("ulc is not underline") << QByteArray(R"({\rtf1\ulc2 x})") << "x";
    // \plain drops bold, italic, underline, strike and size, and sets the face back to the file's
    // \deff0 font. That face then shows, because render compares against the document's default
    // family, not the file's.
    QTest::newRow("plain resets")
        << QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier;}}\deff0\f1\fs40\b\i\ul\strike a\plain b})")
        << "<b><i><u><s><f:Courier><20pt>a</pt></f></s></u></i></b><f:Arial>b</f>";
    // \fs counts half points: 21 gives 10.5 pt, and 24 gives the 12 pt that shows no tag.
    QTest::newRow("fs half points") << QByteArray(R"({\rtf1\fs21 a\fs24 b})") << "<10.5pt>a</pt>b";
    QTest::newRow("fs default 12pt") << QByteArray(R"({\rtf1 a})") << "a";
    // \deff1 makes font 1 the face of text before any \f, so the first letter is already in that
    // face.
    QTest::newRow("deff font")
        << QByteArray(R"({\rtf1\deff1{\fonttbl{\f0 Arial;}{\f1\froman Times New Roman;}}a\f0 b})")
        << "<f:Times New Roman>a</f><f:Arial>b</f>";
    // The face name in the table holds 36 letters, and only the first 31 are kept.
    QTest::newRow("font name cut to 31")
        << QByteArray(R"({\rtf1{\fonttbl{\f0 ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij;}}\f0 x})")
        << "<f:ABCDEFGHIJKLMNOPQRSTUVWXYZabcde>x</f>";
    // The \falt alternative name is not part of the face name.
    QTest::newRow("font with falt")
        << QByteArray(R"({\rtf1{\fonttbl{\f3\fnil Liberation Serif{\*\falt Times};}}\f3 x})")
        << "<f:Liberation Serif>x</f>";
    // \cf picks colour-table entries by index, with the empty entry 0 standing for automatic. \cf0
    // therefore shows no colour.
    QTest::newRow("colour")
        << QByteArray(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\cf1 r\cf2 b\cf0 a})")
        << "<c:#ff0000>r</c><c:#0000ff>b</c>a";
    // An index past the table's end reads as automatic rather than as an error.
    QTest::newRow("colour out of table is automatic")
        << QByteArray(R"({\rtf1{\colortbl;\red255\green0\blue0;}\cf9 x})") << "x";
    // Even when entry 0 is written out explicitly, \cf0 still shows no colour, and \cf1 names the
    // second entry.
    QTest::newRow("colour entry 0 explicit black")
        << QByteArray(R"({\rtf1{\colortbl\red0\green0\blue0;\red0\green128\blue0;}\cf1 g\cf0 a})")
        << "<c:#008000>g</c>a";
    // Hidden text is not shown as text; it is kept in place as one part.
    QTest::newRow("hidden text") << QByteArray(R"({\rtf1 a{\v verborgen}b})") << "a{kept:other}b"; // kept, not shown

    // paragraphs
    QTest::newRow("par") << QByteArray(R"({\rtf1 a\par b})") << "a|b";
    // A \par at the very end adds no empty last paragraph.
    QTest::newRow("closing par absorbed") << QByteArray(R"({\rtf1 a\par})") << "a";
    // Two \par in a row leave an empty paragraph, shown as an empty part between bars.
    QTest::newRow("empty paragraph") << QByteArray(R"({\rtf1 a\par\par b\par})") << "a||b";
    // \line starts a new paragraph that keeps the centring of the one it ended.
    QTest::newRow("line is paragraph") << QByteArray(R"({\rtf1\qc a\line b})") << "[c]a|[c]b";
    // \page ends the paragraph and puts a page break before the next one.
    QTest::newRow("page breaks the paragraph") << QByteArray(R"({\rtf1 a\page b})") << "a|[page]b";
    // A \page right after \par marks the next paragraph instead of adding an empty one.
    QTest::newRow("page after par is no empty paragraph")
        << QByteArray(R"({\rtf1 a\par\page b\par c})") << "a|[page]b|c";
    QTest::newRow("page at the start") << QByteArray(R"({\rtf1\page a})") << "[page]a";
    // Notes are collected after the text, behind a separator line, each starting with its number.
    // A \page inside a note ends the note's paragraph at that point.
    QTest::newRow("page in a footnote ends its paragraph")
        << QByteArray(R"({\rtf1 a{\footnote N\page M}})") << "a[1]|__________|[1] N|M";
    // The section words run from \sect up to the next \pard and are stored on the paragraph after
    // the break.
    QTest::newRow("sect keeps its words")
        << QByteArray(R"({\rtf1 a\sect\sectd\sbknone\cols2\linex0\pard b})")
        << "a|[sect:\\sect\\sectd\\sbknone\\cols2\\linex0]b";
    // Words written after the group that holds \sect still belong to that break.
    QTest::newRow("sect words after the group end")
        << QByteArray(R"({\rtf1{a\sect }\sectd\sbkpage {b}})") << "a|[sect:\\sect\\sectd\\sbkpage]b";
    // \sect and \page together give one paragraph carrying both marks.
    QTest::newRow("sect then page") << QByteArray(R"({\rtf1 a\sect\page b})") << "a|[sect:\\sect page]b";
    // A backslash followed by a line feed counts as \par.
    QTest::newRow("backslash newline is par") << QByteArray("{\\rtf1 a\\\nb}") << "a|b";
    // Raw CR and LF bytes in the data are neither text nor a break.
    QTest::newRow("crlf ignored") << QByteArray("{\\rtf1 a\r\nb\nc\rd}") << "abcd";
    QTest::newRow("tab") << QByteArray(R"({\rtf1 a\tab b})") << "a\tb";
    QTest::newRow("alignment")
        << QByteArray(R"({\rtf1\ql l\par\qc c\par\qr r\par\qj j\par\pard x})") << "l|[c]c|[r]r|[j]j|x";
    QTest::newRow("indents")
        << QByteArray(R"({\rtf1\fi-360\li720\ri144 a\par\pard b})") << "[li720 fi-360 ri144]a|b";
    // The format in force at \par belongs to that paragraph, and without a \pard it carries into
    // the next paragraph as well.
    QTest::newRow("paragraph format at paragraph end")
        << QByteArray(R"({\rtf1 a\qc\par b})") << "[c]a|[c]b";
    // A \pard inside a group is undone at the group's end, so c is centred again.
    QTest::newRow("pard in group restored")
        << QByteArray(R"({\rtf1\qc{\pard l\par}c})") << "l|[c]c";

    // symbols
    QTest::newRow("escaped symbols") << QByteArray(R"({\rtf1 \{a\}\\})") << "{a}\\";
    // Named quotes, the bullet, the dashes and \~ become their Unicode characters, \~ being the
    // no-break space.
    QTest::newRow("special characters")
        << QByteArray(R"({\rtf1\lquote\rquote\ldblquote\rdblquote\bullet\endash\emdash\~})")
        << QString::fromUtf8("‘’“”•–—\u00a0");
    // \- becomes the soft hyphen U+00AD, and \_ becomes the non-breaking hyphen U+2011.
    QTest::newRow("optional hyphen and nonbreaking hyphen")
        << QByteArray(R"({\rtf1 a\-b\_c})") << QString::fromUtf8("a\u00adb\u2011c");

    // code pages
    QTest::newRow("cp1252 hex") << QByteArray(R"({\rtf1\ansi \'e4\'f6\'fc\'df\'80\'84\'93})")
                                << QString::fromUtf8("äöüß€„“");
    // \ansicpg sets the code page in which hex escapes are read.
    QTest::newRow("ansicpg1250") << QByteArray(R"({\rtf1\ansi\ansicpg1250 \'9a\'e8})") << QString::fromUtf8("šč");
    // A font's \fcharset sets the code page for text in that font, overriding the document's
    // \ansicpg. Text back in f0 is read in the document's page again.
    QTest::newRow("fcharset204 cyrillic")
        << QByteArray(R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f0 \'e4{\f1 \'cf\'f0\'e8}})")
        << QString::fromUtf8("<f:Arial>ä</f><f:Arial Cyr>При</f>");
    QTest::newRow("fcharset238 per font")
        << QByteArray(R"({\rtf1\ansi{\fonttbl{\f0\fcharset238 Arial CE;}}\f0 \'9a})")
        << QString::fromUtf8("<f:Arial CE>š</f>");
    // \fcharset0 does not force a page of its own; the document's \ansicpg1250 still applies.
    QTest::newRow("fcharset0 follows ansicpg")
        << QByteArray(R"({\rtf1\ansi\ansicpg1250{\fonttbl{\f0\fcharset0 Arial;}}\f0 \'9a})")
        << QString::fromUtf8("<f:Arial>š</f>");
    // In a double-byte character set two escapes make one character, so four escapes give two.
    QTest::newRow("shift-jis pairs")
        << QByteArray(R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 \'82\'a0\'82\'a2})")
        << QString::fromUtf8("<f:MS Mincho>あい</f>");
    // A trail byte may follow the escape of its lead byte as a literal character instead of
    // another escape.
    QTest::newRow("shift-jis literal trail bytes")
        << QByteArray(R"({\rtf1\ansi\ansicpg932 \'83e\'83X\'83g!})") << QString::fromUtf8("テスト!");
    QTest::newRow("ansicpg932 pairs") << QByteArray(R"({\rtf1\ansi\ansicpg932 \'93\'fa\'96\'7b})")
                                      << QString::fromUtf8("日本");
    // Raw bytes above 127 are read in the document's code page, just like escapes.
    QTest::newRow("raw 8-bit text") << QByteArray("{\\rtf1 Gr\xfc\xdf}") << QString::fromUtf8("Grüß");
    // \mac selects its own page for escapes, with no \ansicpg needed.
    QTest::newRow("mac") << QByteArray(R"({\rtf1\mac Mac: \'8a\'9a\'9f\'a7})") << QString::fromUtf8("Mac: äöüß");
    QTest::newRow("mac raw bytes") << QByteArray("{\\rtf1\\mac \x8a\x9a}") << QString::fromUtf8("äö");
    QTest::newRow("fcharset77 mac font")
        << QByteArray(R"({\rtf1\ansi{\fonttbl{\f0\fcharset77 Helvetica;}}\f0 \'8a\'a7})")
        << QString::fromUtf8("<f:Helvetica>äß</f>");
    // An \ansicpg the reader does not know falls back to the page named by \mac.
    QTest::newRow("unknown ansicpg falls back to mac")
        << QByteArray(R"({\rtf1\mac\ansicpg720 \'8a})") << QString::fromUtf8("ä");
    // In the same way, with \pc the fallback is the \pc page.
    QTest::newRow("unknown ansicpg falls back to pc")
        << QByteArray(R"({\rtf1\pc\ansicpg708 \'81})") << QString::fromUtf8("ü");
    // A font character set the reader does not know falls back to the document's \ansicpg.
    QTest::newRow("unknown font page falls back to ansicpg")
        << QByteArray(R"({\rtf1\ansi\ansicpg1250{\fonttbl{\f0\fcharset85 Mac Greek;}}\f0 \'9a})")
        << QString::fromUtf8("<f:Mac Greek>š</f>");
    QTest::newRow("thai") << QByteArray(R"({\rtf1\ansi\ansicpg874 \'a1\'80})") << QString::fromUtf8("ก€");
    QTest::newRow("hebrew") << QByteArray(R"({\rtf1\ansi\ansicpg1255 \'e0\'e1})") << QString::fromUtf8("אב");
    // Text in a font of character set 2 is mapped to the characters that font shows, so plain
    // letters turn into Greek letters and escapes into symbols.
    QTest::newRow("symbol font letters")
        << QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fnil\fcharset2 Symbol;}}\f0 x\f1 ab\'b7\'ae})")
        << QString::fromUtf8("<f:Arial>x</f><f:Symbol>αβ•→</f>");
    QTest::newRow("symbol font private use as unicode")
        << QByteArray(R"({\rtf1{\fonttbl{\f5\fnil\fcharset2 Symbol;}}\f5 \u61537\'3f\u-3998\'3f})")
        << QString::fromUtf8("<f:Symbol>αβ</f>");
    // In the other fonts of character set 2, each byte maps to U+F000 plus the byte: J (0x4A)
    // gives U+F04A, and \'fc gives U+F0FC.
    QTest::newRow("other symbol font private use")
        << QByteArray(R"({\rtf1{\fonttbl{\f2\fnil\fcharset2 Wingdings;}}\f2 J\'fc})")
        << QString::fromUtf8("<f:Wingdings>\uf04a\uf0fc</f>");

    // unicode
    QTest::newRow("u uc1 skip") << QByteArray(R"({\rtf1\uc1\u228?})") << QString::fromUtf8("ä");
    QTest::newRow("u default uc1") << QByteArray(R"({\rtf1\u228?x})") << QString::fromUtf8("äx");
    QTest::newRow("u uc0") << QByteArray(R"({\rtf1\uc0\u228 x})") << QString::fromUtf8("äx");
    QTest::newRow("u uc2") << QByteArray(R"({\rtf1\uc2\u228ab c})") << QString::fromUtf8("ä c");
    // A hex escape counts as one skipped character, not as the four bytes it is written with.
    QTest::newRow("u skips hex as one") << QByteArray(R"({\rtf1\uc1\u8364\'80 x})") << QString::fromUtf8("€ x");
    QTest::newRow("u uc2 skips two hex") << QByteArray(R"({\rtf1\uc2\u8364\'80\'80x})")
                                         << QString::fromUtf8("€x");
    // Negative values count from 65536: -3913 + 65536 = 61623, which is U+F0B7.
    QTest::newRow("u negative") << QByteArray(R"({\rtf1\u-3913?})") << QString(QChar(0xF0B7));
    QTest::newRow("u surrogates") << QByteArray(R"({\rtf1\u-10179?\u-8704?})") << QString::fromUtf8("😀");
    QTest::newRow("u skip stops at group end") << QByteArray(R"({\rtf1{\uc3\u228}xyz})")
                                               << QString::fromUtf8("äxyz");
    QTest::newRow("uc restored after group") << QByteArray(R"({\rtf1\uc1{\uc0\u228}\u246?})")
                                             << QString::fromUtf8("äö");
    // A control word counts as one skipped character, so \tab is swallowed.
    QTest::newRow("u control word counts as one") << QByteArray(R"({\rtf1\uc1\u228\tab x})")
                                                  << QString::fromUtf8("äx");

    // destinations
    QTest::newRow("ignorable unknown") << QByteArray(R"({\rtf1{\*\foo z}t})") << "t";
    // A known destination under \* is still read: \pn with \pnlvlblt makes the paragraph a bullet
    // item.
    QTest::newRow("ignorable known dest") << QByteArray(R"({\rtf1{\*\pn\pnlvlblt}t})") << "[*]t";
    // An unknown control word is dropped together with its parameter, and the text around it
    // stays.
    QTest::newRow("unknown word skipped") << QByteArray(R"({\rtf1 a\frobnicate42 b})") << "ab";
    // An unknown word at a group's start does not make the group a destination, so the group's
    // text is kept.
    QTest::newRow("unknown group keeps text") << QByteArray(R"({\rtf1 a{\frob b}c})") << "abc";
    // Document information and the style sheet give no text.
    QTest::newRow("info stylesheet skipped")
        << QByteArray(R"({\rtf1{\info{\title T}{\author A}}{\stylesheet{\s0 Normal;}}x})") << "x";
    // Header and footer are kept in place as parts. The footnote becomes a mark in the text, with
    // its note shown at the end.
    QTest::newRow("header footer kept, footnote at the end")
        << QByteArray(R"({\rtf1{\header H}{\footer F}a{\footnote N}b})") << "{kept:header}{kept:footer}a[1]b|__________|[1] N";
    // fields: the result is the text, each of its characters carries the field
    QTest::newRow("field keeps result")
        << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt Link}}})")
        << R"(<fld1:HYPERLINK "x"><a:x>Link</a></fld>)";
    // The fldinst group works without \*. The field's result is the text, and each of its
    // characters carries the field.
    QTest::newRow("field without star")
        << QByteArray(R"({\rtf1{\field{\fldinst PAGE}{\fldrslt 3}}})") << "<fld1:PAGE>3</fld>";
    // The doubled backslash in the RTF is a single one in the instruction. The link takes only the
    // quoted target, not the switch or its tooltip.
    QTest::newRow("hyperlink with switches")
        << QByteArray(R"({\rtf1 see {\field{\*\fldinst{HYPERLINK "https://example.org/a?b=1" \\o "Tip"}}{\fldrslt{\ul\cf1 here}}} now})")
        << R"(see <fld1:HYPERLINK "https://example.org/a?b=1" \o "Tip"><a:https://example.org/a?b=1><u>here</u></a></fld> now)";
    // \l with a bookmark name gives a link of the form "#name".
    QTest::newRow("hyperlink to a bookmark")
        << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK \\l "Kapitel2"}{\fldrslt Kapitel 2}}})")
        << R"(<fld1:HYPERLINK \l "Kapitel2"><a:#Kapitel2>Kapitel 2</a></fld>)";
    // A file together with \l and a place gives "file#place".
    QTest::newRow("hyperlink to a place in another file")
        << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK "bericht.doc" \\l "teil"}{\fldrslt B}}})")
        << R"(<fld1:HYPERLINK "bericht.doc" \l "teil"><a:bericht.doc#teil>B</a></fld>)";
    // The four backslashes in the RTF are two in the instruction, and the field's own escaping
    // turns those into one backslash in the link.
    QTest::newRow("hyperlink to a path with backslashes")
        << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK "C:\\\\Daten\\\\x.doc"}{\fldrslt P}}})")
        << R"(<fld1:HYPERLINK "C:\\Daten\\x.doc"><a:C:\Daten\x.doc>P</a></fld>)";
    // An instruction spread over several groups is joined, with the bold ignored. Hex escapes are
    // decoded, and \*\datafield is dropped.
    QTest::newRow("hyperlink instruction in pieces and escapes")
        << QByteArray(R"({\rtf1{\field\fldedit{\*\fldinst {\b HYPER}{LINK "http://x.de/\'e4"}{\*\datafield 0a0b}}{\fldrslt x}}})")
        << QString::fromUtf8(R"(<fld1:HYPERLINK "http://x.de/ä"><a:http://x.de/ä>x</a></fld>)");
    // The result keeps its own formats, here bold, and the instruction loses the blanks around it.
    QTest::newRow("date field with result")
        << QByteArray(R"({\rtf1 Stand: {\field\flddirty{\*\fldinst { DATE \\@ "dd.MM.yyyy" }}{\fldrslt {\b 17.12.2026}}}.})")
        << R"(Stand: <fld1:DATE \@ "dd.MM.yyyy"><b>17.12.2026</b></fld>.)";
    // A field with no result, or with an empty one, is kept as a part in place, since it shows no
    // text.
    QTest::newRow("page field without result is kept")
        << QByteArray(R"({\rtf1 Seite {\field{\*\fldinst PAGE}} von {\field{\*\fldinst NUMPAGES}{\fldrslt }}})")
        << "Seite {kept:field} von {kept:field}";
    // A result that is entirely hidden also makes the field a kept part.
    QTest::newRow("field with hidden result is kept")
        << QByteArray(R"({\rtf1 a{\field{\*\fldinst EQ \\f(1,2)}{\fldrslt\v 1/2}}b})") << "a{kept:field}b";
    // Formats inside the result split it into runs that all carry the same field. \plain ends the
    // italic but not the field.
    QTest::newRow("formats inside the result")
        << QByteArray(R"({\rtf1{\field{\*\fldinst REF x}{\fldrslt a{\i b}{\plain c}}}d})")
        << "<fld1:REF x>a</fld><fld1:REF x><i>b</i></fld><fld1:REF x>c</fld>d";
    // Two adjacent fields with equal instructions keep separate numbers, so their runs do not
    // merge.
    QTest::newRow("two adjacent fields stay two")
        << QByteArray(R"({\rtf1{\field{\*\fldinst DATE}{\fldrslt 1}}{\field{\*\fldinst DATE}{\fldrslt 2}}})")
        << "<fld1:DATE>1</fld><fld2:DATE>2</fld>";
    // Characters of a field inside a result carry both fields, outermost first, and the outer link
    // still covers them.
    QTest::newRow("field in a field's result")
        << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK "http://a"}{\fldrslt x{\field{\*\fldinst PAGEREF m}{\fldrslt 7}}}}y})")
        << R"(<fld1:HYPERLINK "http://a"><a:http://a>x</a></fld><fld1:HYPERLINK "http://a"><fld2:PAGEREF m><a:http://a>7</a></fld></fld>y)";
    // A field without a result inside another field's result is kept as a part within the outer
    // field's text.
    QTest::newRow("field without result in a result")
        << QByteArray(R"({\rtf1{\field{\*\fldinst TOC}{\fldrslt x{\field{\*\fldinst PAGE}}}}})")
        << "<fld1:TOC>x{kept:field}</fld>";
    // Text in the field group outside \fldrslt is added to the instruction and is not shown.
    QTest::newRow("text in the field group outside the result is not text")
        << QByteArray(R"({\rtf1{\field{\*\fldinst DATE} junk {\fldrslt r}}})") << "<fld1:DATE junk>r</fld>"; // kept with the instruction
    // \fldrslt outside any field is an ordinary group, so its text is plain.
    QTest::newRow("result outside a field is plain text")
        << QByteArray(R"({\rtf1 a{\fldrslt b}c})") << "abc";
    // A result group one level deeper than the field's own groups counts as instruction text, so x
    // joins "REF a". The direct result y is what shows.
    QTest::newRow("result deeper in the field group is part of the instruction")
        << QByteArray(R"({\rtf1{\field{\*\fldinst REF a}{{\fldrslt x}}{\fldrslt y}}})") << "<fld1:REF ax>y</fld>";
    // A second direct result continues the first one.
    QTest::newRow("a second result is more of the result")
        << QByteArray(R"({\rtf1{\field{\*\fldinst REF a}{\fldrslt x}{\fldrslt y}}})") << "<fld1:REF a>xy</fld>";
    // Found by fuzzing: a result word deep in the instruction, under a
    // destination of its own, was shown as well as kept in the
    // instruction, and each save added it once more.
    QTest::newRow("result word under a destination in the instruction")
        << QByteArray(R"({\rtf1{\field{\*\fldinst A{\*\listtable{\fldrslt N}}}{\fldrslt R}}})") << "<fld1:A>R</fld>";
    QTest::newRow("an empty result and a second one")
        << QByteArray(R"({\rtf1{\field{\*\fldinst REF a}{\fldrslt} y{{\fldrslt z}}}})") << "<fld1:REF a>z</fld>";
    // A field with a result and one without, both inside a note, are shown in the note's text.
    QTest::newRow("field in a note")
        << QByteArray(R"({\rtf1 a{\footnote{\field{\*\fldinst X}{\fldrslt Feld}}{\field{\*\fldinst PAGE}}}})")
        << "a[1]|__________|[1] <fld1:X>Feld{kept:field}</fld>"; // a picture is shown within the text before it
    // \field that is not at its group's start makes no field. \fldrsltx is an unknown word, so c
    // stays plain text.
    QTest::newRow("field word not at its group's start is ignored")
        << QByteArray(R"({\rtf1 a{b\field{\*\fldinst PAGE}{\fldrsltx c}}d})") << "abcd";
    // With x before \fldrslt the group is no result, so the field has none and is kept as a part.
    QTest::newRow("result word not at its group's start is no result")
        << QByteArray(R"({\rtf1 a{\field{\*\fldinst DATE}{x\fldrslt 1}}b})") << "a{kept:field}b";
    // In a note, \field after text makes no field, and the note shows only its text.
    QTest::newRow("field word in a note not at its group's start")
        << QByteArray(R"({\rtf1 a{\footnote n\field{\*\fldinst PAGE}}})") << "a[1]|__________|[1] n";
    // \field in the document's own group starts no field, so the result's text is plain.
    QTest::newRow("field in the document group is ignored")
        << QByteArray(R"({\rtf1\field a{\fldrslt b}c})") << "abc";
    // \picwgoal and \pichgoal are in twips, 15 to a pixel: 150 / 15 = 10 and 300 / 15 = 20, and
    // the picture takes that size from its goals.
    QTest::newRow("pict in place") << QByteArray(R"({\rtf1 a{\pict\pngblip\picwgoal150\pichgoal300 89504e47}b})")
                                   << "a{png 10x20}b";
    // \bin4 skips four raw bytes, braces and backslash included, so "{}\}" does not end the group.
    // A picture that cannot be decoded and has no size shows as a 32 by 32 box.
    QTest::newRow("bin skipped by count") << QByteArray(R"({\rtf1 a{\pict\bin4 {}\}b}c})") << "a{box 32x32}c";
    // At document level \bin skips its bytes as well, so "xy" is lost.
    QTest::newRow("bin at top level") << QByteArray(R"({\rtf1 a\bin2 xyb})") << "ab";
    // A count that runs past the end swallows the rest of the data, so b never appears.
    QTest::newRow("bin huge") << QByteArray(R"({\rtf1 a{\pict\bin2147483647 xyz}b})") << "a";
    // A negative count skips nothing.
    QTest::newRow("bin negative") << QByteArray(R"({\rtf1 a\bin-5 b})") << "ab";
    // Theme, colour scheme, data store and latent style groups are all dropped.
    QTest::newRow("themedata datastore")
        << QByteArray(R"({\rtf1 a{\*\themedata 504b}{\*\colorschememapping 3c3f}{\*\datastore 0105}{\*\latentstyles\lsdstimax1 {\lsdlockedexcept Normal;}}b})")
        << "ab";
    // An embedded object is kept whole as one part.
    QTest::newRow("object kept") << QByteArray(R"({\rtf1 a{\object{\*\objdata 01}{\result R}}b})") << "a{kept:object}b";
    // Each comment piece (the id, the author and the annotation itself) is kept as a part of its
    // own.
    QTest::newRow("comment kept")
        << QByteArray(R"({\rtf1 a{\*\atnid JD}{\*\atnauthor J}\chatn{\*\annotation\pard N}b})")
        << "a{kept:comment}{kept:comment}{kept:comment}b";
    // A shape is kept as one part, its properties with it.
    QTest::newRow("shape kept") << QByteArray(R"({\rtf1 a{\shp{\*\shpinst\shpleft0{\sp{\sn fillColor}{\sv 255}}}}b})")
                                << "a{kept:shape}b";
    // A formula group is kept as one part.
    QTest::newRow("formula kept") << QByteArray(R"({\rtf1 a{\mmath{\*\moMath{\mr x}}}b})") << "a{kept:formula}b";
    // A kept part inside a skipped destination is dropped along with it.
    QTest::newRow("kept in a skipped group is not kept") << QByteArray(R"({\rtf1 a{\info{\header H}}b})") << "ab";
    // Data after the document's closing brace is ignored.
    QTest::newRow("text after closing group ignored") << QByteArray(R"({\rtf1 a}b)") << "a";

    // tables
    QTest::newRow("table row")
        << QByteArray(R"({\rtf1\trowd\cellx100\cellx200 \intbl a\cell b\cell\row\pard c})") << "{T a \u00a6 b}|c";
    // An empty cell shows as nothing between its separators.
    QTest::newRow("table empty cell")
        << QByteArray(R"({\rtf1\trowd\intbl a\cell\cell c\cell\row})") << "{T a \u00a6  \u00a6 c}";
    // Cells and rows written in groups of their own still form one table of two rows.
    QTest::newRow("table cell groups")
        << QByteArray(R"({\rtf1\trowd{\intbl a\cell}{b\cell}\row\trowd{c\cell}{d\cell}\row})") << "{T a \u00a6 b / c \u00a6 d}";

    // old-style bullets
    QTest::newRow("pn bullet")
        << QByteArray(R"({\rtf1{\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}\fi-720\li720 a\par{\pntext\f1\'b7\tab}b\par\pard c})")
        << "[* li720 fi-720 ri0]a|[* li720 fi-720 ri0]b|c";
    // An old-style numbered paragraph does not become a list item, and its \pntext stays as text.
    QTest::newRow("pn numbered keeps number text")
        << QByteArray(R"({\rtf1{\pntext 1.\tab}{\*\pn\pnlvlbody\pndec{\pntxta .}}a\par})") << "1.\ta";

    // list tables
    const QByteArray lists = R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23{\leveltext\'01\u-3913 ?;}{\levelnumbers;}\fi-360\li720}{\listlevel\levelnfc0{\leveltext\'02\'01.;}{\levelnumbers\'01;}}\listid7}{\list{\listlevel\levelnfc0\levelnfcn0{\leveltext\'02\'00.;}{\levelnumbers\'01;}}{\listname ;}\listid9}}{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}{\listoverride\listid9\listoverridecount0\ls2}})";
    // Override \ls1 names a bullet list (listid 7) and \ls2 a numbered one (listid 9). The
    // \listtext groups are numbers for other readers and are not kept.
    QTest::newRow("ls bullet")
        << QByteArray("{\\rtf1" + lists + R"({\listtext\'b7\tab}\pard\ls1\fi-360\li720 a\par{\listtext\'b7\tab}b\par\pard c})")
        << "[* li720 fi-360 ri0]a|[* li720 fi-360 ri0]b|c";
    // The numbers come from the list itself, not from \listtext.
    QTest::newRow("ls numbered shows its numbers")
        << QByteArray("{\\rtf1" + lists + R"({\listtext 1.\tab}\pard\ls2 a\par{\listtext 2.\tab}b\par})")
        << "[#:1.]a|[#:2.]b";
    // Level 1 of list 7 is numbered even though level 0 is a bullet, so the item shows as numbered
    // on level 1.
    QTest::newRow("ls numbered level of bullet list")
        << QByteArray("{\\rtf1" + lists + R"({\listtext 1.\tab}\pard\ls1\ilvl1 a\par})") << "[#1:1.]a";
    // A paragraph outside the list between two items does not restart the numbering, so c is 2.
    QTest::newRow("ls numbered without listtext")
        << QByteArray("{\\rtf1" + lists + R"(\pard\ls2 a\par\pard b\par\pard\ls2 c})") << "[#:1.]a|b|[#:2.]c";
    // Each level has its own number format and level text. The last item, back on level 0,
    // continues with the second number of that level.
    QTest::newRow("ls number kinds")
        << QByteArray(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc1{\leveltext\'02\'00.;}}{\listlevel\levelnfc3{\leveltext\'03(\'01);}})"
                      R"({\listlevel\levelnfc4{\leveltext\'02\'02);}}{\listlevel\levelnfc2{\leveltext\'04\'00.\'03.;}}{\listlevel\levelnfc57{\leveltext\'02\'04-;}}\listid1}})"
                      R"({\*\listoverridetable{\listoverride\listid1\ls1}})"
                      R"(\pard\ls1 a\par\pard\ls1\ilvl1 b\par\pard\ls1\ilvl2 c\par\pard\ls1\ilvl3 d\par\pard\ls1\ilvl4 e\par\pard\ls1 f})")
        << "[#:I.]a|[#1:(A)]b|[#2:a)]c|[#3:i.]d|[#4:1-]e|[#:II.]f";
    // An \ls written before \listid in an override still finds its list.
    QTest::newRow("ls before listid in override")
        << QByteArray(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc23}\listid4}}{\*\listoverridetable{\listoverride\ls3\listid4}}\ls3 a})")
        << "[*]a";
    // An \ls that no override names makes no list item, and \listtext then stays as text.
    QTest::newRow("ls unknown override") << QByteArray(R"({\rtf1{\listtext x\tab}\pard\ls5 a})") << "x\ta";
    // Older AbiWord: the number with a raw tab, then \pard\plain and the
    // item's paragraph in a group of its own that its \par closes.
    QTest::newRow("abiword item groups")
        << QByteArray("{\\rtf1" + lists + "\\pard\\plain A\\par\r\n{\\listtext\\pard\\plain\\fi-360\\li720 1.\t}\\pard\\plain"
                      "{\\ql\\fi-360\\li720\\ls2\\ilvl0\\itap0 {Eins}\\par}\r\n{\\listtext\\pard\\plain\\fi-360\\li720 2.\t}"
                      "\\pard\\plain{\\ql\\fi-360\\li720\\ls2\\ilvl0\\itap0 {Zwei}\\par}\r\n\\pard\\plain "
                      "{\\field{\\*\\fldinst HYPERLINK \"http://example.org/\"}{\\fldrslt Ein Verweis}}\\par}")
        << "A|[#:1. li720 fi-360 ri0]Eins|[#:2. li720 fi-360 ri0]Zwei"
           "|<fld1:HYPERLINK \"http://example.org/\"><a:http://example.org/>Ein Verweis</a></fld>";
    // \pard\plain inside \listtext resets neither the paragraph's centring nor its list.
    QTest::newRow("listtext inside keeps paragraph")
        << QByteArray("{\\rtf1" + lists + R"(\pard\qc\ls1 {\listtext\pard\plain\'b7\tab}a\par})")
        << "[* c]a";
}

void tst_RtfReader::snippets()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, tagged);
    // Compares the whole rendered document, tags and all, so any extra or missing tag fails the
    // row.
    QCOMPARE(load(rtf), tagged);
}

void tst_RtfReader::producers_data()
{
    // Fixture files as several word processors write them, each with the full tagged text it must
    // render to.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tagged");

    QTest::newRow("wordpad") << "wordpad.rtf"
                             << QString::fromUtf8(
                                    "<f:Arial><10pt>Einkaufsliste für März</pt></f>"
                                    "|<b><f:Arial><10pt>Wichtig:</pt></f></b><f:Arial><10pt> </pt></f>"
                                    "<i><f:Arial><10pt>nicht</pt></f></i><f:Arial><10pt> </pt></f>"
                                    "<u><f:Arial><10pt>vergessen</pt></f></u><f:Arial><10pt>!</pt></f>"
                                    "|[c]<f:Arial><14pt><c:#ff0000>Rot und groß</c></pt></f>"
                                    "|[* li720 fi-720 ri0]<f:Arial><10pt>Äpfel</pt></f>"
                                    "|[* li720 fi-720 ri0]<f:Arial><10pt>Birnen</pt></f>"
                                    "|[* li720 fi-720 ri0]<f:Arial><10pt>Käse</pt></f>"
                                    "|[li1440 fi0 ri720]<s><f:Arial><10pt><c:#0000ff>durchgestrichen</c></pt></f></s>"
                                    "|<f:Times New Roman>Ende</f>");
    // No-break spaces are kept as U+00A0, the header is kept at the start, and the footnote is
    // numbered in the text and shown after the separator.
    QTest::newRow("word") << "word.rtf"
                          << QString::fromUtf8(
                                 "[c]{kept:header}<b><f:Calibri><16pt>Jahresbericht 2024</pt></f></b>"
                                 "|[j li0 fi567 ri0]<f:Calibri><11pt>Die Umsätze stiegen um 5\u00a0% auf 1.000\u00a0€. Siehe </pt></f>"
                                 "<fld1:HYPERLINK \"http://example.com/\"><a:http://example.com/>"
                                 "<u><f:Calibri><11pt><c:#0000ff>Webseite</c></pt></f></u></a></fld><f:Calibri><11pt>.[1]</pt></f>"
                                 "|[* li720 fi-360 ri0]<f:Calibri><11pt>Erster Punkt</pt></f>"
                                 "|[* li720 fi-360 ri0]<f:Calibri><11pt><c:#c00000>Zweiter Punkt</c></pt></f>"
                                 "|[#:1. li720 fi-360 ri0]<f:Calibri><11pt>Schritt eins</pt></f>"
                                 "|[#:2. li720 fi-360 ri0]<f:Calibri><11pt>Schritt zwei</pt></f>"
                                 "|<f:Calibri><11pt>Schluss</pt></f>"
                                 "|__________"
                                 "|<f:Times New Roman><10pt>[1] Eine Fußnote.</pt></f>");
    // A second-level bullet shows its own level and a deeper indent.
    QTest::newRow("libreoffice") << "libreoffice.rtf"
                                 << QString::fromUtf8(
                                        "<f:Liberation Serif>Grüß aus Köln</f>"
                                        "|[r]<b><f:Liberation Serif><c:#c9211e>Rechtsbündig</c></f></b>"
                                        "|[* li720 fi-360 ri0]<f:Liberation Serif>Eins</f>"
                                        "|[*1 li1080 fi-360 ri0]<f:Liberation Serif>Zwei</f>"
                                        "|<i><u><f:Liberation Serif>kursiv</f></u></i><f:Liberation Serif> und </f>"
                                        "<s><f:Liberation Serif>weg</f></s><f:Liberation Serif><10pt> klein</pt></f>");
    QTest::newRow("abiword") << "abiword.rtf"
                             << QString::fromUtf8(
                                    "[c]<b><f:Arial><18pt>Titel der Seite</pt></f></b>"
                                    "|[j]<f:Times New Roman>Normaler Absatz mit </f><i><f:Times New Roman>kursivem</f></i>"
                                    "<f:Times New Roman> Wort, äöü.</f>"
                                    "|[* li720 fi-360 ri0]<f:Times New Roman>Punkt A</f>"
                                    "|[* li720 fi-360 ri0]<f:Times New Roman><c:#0000ff>Punkt B</c></f>"
                                    "|<u><f:Times New Roman>Ende</f></u>");
    // AbiWord writes a list item's number in {\listtext\pard\plain ...} and
    // its paragraph in a group of its own.
    QTest::newRow("abiword lists") << "abiword-lists.rtf"
                                   << QString::fromUtf8(
                                          "<f:Times New Roman>Vor der Liste</f>"
                                          "|[#:1. li720 fi-360 ri0]<f:Times New Roman>Erster nummerierter Punkt</f>"
                                          "|[#:2. li720 fi-360 ri0]<f:Times New Roman>Zweiter nummerierter Punkt</f>"
                                          "|<fld1:HYPERLINK \"http://example.org/\"><a:http://example.org/><u><f:Times New Roman>"
                                          "<c:#0000ff>Ein Verweis</c></f></u></a></fld><f:Times New Roman>.</f>"
                                          "|<f:Times New Roman>Ende</f>");
    // Bullets written as text with a tab under a hanging indent stay text and do not become list
    // items.
    QTest::newRow("pandoc") << "pandoc.rtf"
                            << QString::fromUtf8(
                                   "[c]<b><f:Helvetica><18pt>Titel</pt></f></b>"
                                   "|<b><f:Helvetica><16pt>Überschrift</pt></f></b>"
                                   "|<f:Helvetica>Text mit </f><b><f:Helvetica>fett</f></b><f:Helvetica> und </f>"
                                   "<i><f:Helvetica>kursiv</f></i><f:Helvetica> und </f><f:Courier>code</f>"
                                   "<f:Helvetica> und Grüße.</f>"
                                   "|[li360 fi-360 ri0]<f:Helvetica>•\tErstens</f>"
                                   "|[li360 fi-360 ri0]<f:Helvetica>•\tZweitens</f>"
                                   "|<fld1:HYPERLINK \"https://pandoc.org\"><a:https://pandoc.org><u><f:Helvetica>Link</f></u></a></fld>"
                                   "|[li720 fi0 ri0]<f:Helvetica>Zitat mit — Strich und “Anführung”.</f>");
}

void tst_RtfReader::producers()
{
    QFETCH(QString, file);
    QFETCH(QString, tagged);
    const QByteArray data = fixture(file);
    // A missing fixture fails here by name, before the comparison.
    QVERIFY2(!data.isEmpty(), qPrintable(file));
    QCOMPARE(load(data), tagged);
}

void tst_RtfReader::producersAfterSaving()
{
    // What was read, written by the program and read again, is unchanged.
    QFETCH(QString, file);
    QFETCH(QString, tagged);
    QTextDocument doc;
    // The first reading is not compared here; only what the second reading shows must equal the
    // expected text.
    QVERIFY(rtf::read(fixture(file), &doc));
    const QByteArray saved = rtf::write(doc);
    QTextDocument again;
    QVERIFY(rtf::read(saved, &again));
    QCOMPARE(render(again), tagged);
}

void tst_RtfReader::tableFiles_data()
{
    // Tables as several programs write them, and hand-written merges and
    // tables in cells. pandoc ends each cell's paragraph before the cell (an
    // empty one follows) and writes an empty paragraph after the table.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("structure");
    // Shorthand for the cell separator renderTable writes, so the rows below read like tables.
    const QString a = QStringLiteral(" \u00a6 ");
    QTest::newRow("word") << "table-word.rtf"
                          << "Vor der Tabelle|{T Artikel" + a + "Menge" + a + "Preis / Äpfel" + a + "3" + a + "1,20 € / Birnen"
                                 + a + "5" + a + "2,00 €}|Nach der Tabelle";
    // A cell over two columns is one wider cell there: it spans them.
    QTest::newRow("libreoffice") << "table-libreoffice.rtf"
                                 << "Vor der Tabelle|{T Name" + a + "Stadt" + a + "Betrag / Müller" + a + "Köln" + a
                                        + "^ / Summe" + a + "<" + a + "7,00 €}|Nach der Tabelle";
    // Rows of other cell boundaries, one table: a title over the whole
    // width, cells over several columns, a row that splits columns after
    // rows with text (they span both parts), a row that ends early (its last
    // cell reaches to the end, unless merged down into: then an empty cell
    // does), and one that starts further right (an empty cell before it).
    QTest::newRow("widths") << "table-widths.rtf"
                            << "Vor|{T Rechnung" + a + "<" + a + "<" + a + "<" + a + "< / Posten" + a + "<" + a + "<" + a
                                   + "Menge" + a + "Preis / Summe" + a + "<" + a + "<" + a + "<" + a + "12,00 / a" + a + "<"
                                   + a + "b" + a + "Hoch" + a + "d / e" + a + "<" + a + "f" + a + "^" + a + " / " + a
                                   + "Eingerückt" + a + "<" + a + "x" + a + "<}|Ende";
    QTest::newRow("abiword") << "table-abiword.rtf"
                             << "Vor der Tabelle|{T Land" + a + "Hauptstadt / Österreich" + a + "Wien / Schweiz" + a
                                    + "Bern}|Nach der Tabelle";
    // Each cell's text is followed by '|' and an empty part, and an empty paragraph follows the
    // table before the last line.
    QTest::newRow("pandoc") << "table-pandoc.rtf"
                            << "{T Name|" + a + "Stadt| / Müller|" + a + "Köln| / Weiß|" + a + "Lübeck|}||Nach der Tabelle.";
    // Cells merged across show "<" and one merged down shows "^".
    QTest::newRow("merges") << "table-merges.rtf"
                            << "{T Breit" + a + "<" + a + "Rechts / Hoch" + a + "b" + a + "c / ^" + a + "e" + a + "f}|Ende";
    // A table in a cell is a table; the cell's empty paragraph after it is
    // the file's.
    QTest::newRow("nested") << "table-nested.rtf" << "{T Außen" + a + "{T i1" + a + "i2 / i3" + a + "i4}|}|Ende";
    // Text before and after a table in the same cell, merges across and
    // down in it, a nested cell of two paragraphs, and a one-cell table
    // at a cell's start.
    QTest::newRow("nested with merges") << "table-nested-merges.rtf"
                                        << "Vor der Tabelle|{T Links" + a + "Vorher|{T Kopf" + a + "<" + a + "Hoch / Erster Absatz|Zweiter Absatz"
                                               + a + "b" + a + "^}|Nachher / Unten" + a + "{T tief}|}|Ende";
}

/// Tables read, saved and read again: the same rows, cells, merges and text,
/// the same formats; a second save writes the same bytes as the first.
static void readSavedAndReadAgain(const QByteArray &rtf, const QString &structure)
{
    // Checks in four steps: the structure of the first reading, the same structure after one write
    // and read, equal layout tags between the two readings, and a second write that yields the
    // first write's bytes.
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    QCOMPARE(render(doc, false, false), structure);
    const QByteArray saved = rtf::write(doc);
    QTextDocument again;
    QVERIFY(rtf::read(saved, &again));
    QCOMPARE(render(again, false, false), structure);
    // Layout mode also compares spacing, tabs and indents, which the plain structure leaves out.
    QCOMPARE(render(again, true), render(doc, true));
    // Equal bytes on the second save show that reading the program's own output loses nothing the
    // writer puts there.
    QCOMPARE(rtf::write(again), saved);
}

void tst_RtfReader::tableFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, structure);
    readSavedAndReadAgain(fixture(file), structure);
}

void tst_RtfReader::mergedCellsKeepTheirParagraphs_data()
{
    // Text in cells merged into another (as hand-written files and other
    // programs have it) comes into the first cell as its own paragraphs,
    // with their formats; none is joined to the paragraph before it.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QList<int>>("lineHeights");
    const QString a = QStringLiteral(" \u00a6 ");
    const QByteArray head = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}})";
    // Both paragraphs of the cell merged across land in the first cell. \sl360\slmult1 is 360/240
    // of single spacing, so the first two paragraphs have a proportional height of 150; the next
    // two, at \sl480, have 200.
    QTest::newRow("across")
        << head + R"(\trowd\clmgf\cellx2000\clmrg\cellx4000\cellx6000\pard\intbl\sl360\slmult1 Erste\par Zweite\cell)"
                  R"(\pard\intbl\sl480\slmult1 Daneben\par Noch\cell\pard\intbl Drei\cell\row\pard Ende\par})"
        << "{T Erste|Zweite|Daneben|Noch" + a + "<" + a + "Drei}|Ende" << QList<int>{150, 150, 200, 200};
    // Merged downward, the lower cell's paragraph follows the upper one, and its \sl480 gives 200.
    QTest::newRow("down")
        << head + R"(\trowd\clvmgf\cellx2000\cellx4000\pard\intbl Oben\cell\pard\intbl B\cell\row)"
                  R"(\trowd\clvmrg\cellx2000\cellx4000\pard\intbl\sl480\slmult1 Unten\cell\pard\intbl C\cell\row\pard Ende\par})"
        << "{T Oben|Unten" + a + "B / ^" + a + "C}|Ende" << QList<int>{100, 200};
    // Merged into an empty first cell, only the merged paragraph remains, at height 200.
    QTest::newRow("into an empty cell")
        << head + R"(\trowd\clmgf\cellx2000\clmrg\cellx4000\pard\intbl\cell\pard\intbl\sl480\slmult1 Nur\cell\row\pard Ende\par})"
        << "{T Nur" + a + "<}|Ende" << QList<int>{200};
}

void tst_RtfReader::mergedCellsKeepTheirParagraphs()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, structure);
    QFETCH(QList<int>, lineHeights);
    readSavedAndReadAgain(rtf, structure);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    // The table is the root frame's first child. value(0) gives null when there is none, which the
    // next check catches.
    auto *table = qobject_cast<QTextTable *>(doc.rootFrame()->childFrames().value(0));
    QVERIFY(table);
    const QTextTableCell first = table->cellAt(0, 0);
    QList<int> heights;
    // Walks the blocks of the first cell alone, by position.
    for (QTextBlock b = doc.findBlock(first.firstPosition()); b.isValid() && b.position() <= first.lastPosition();
         b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        // A block without proportional line height counts as 100, so single spacing and the other
        // kinds all read alike.
        heights << (f.lineHeightType() == QTextBlockFormat::ProportionalHeight ? int(f.lineHeight()) : 100);
    }
    QCOMPARE(heights, lineHeights);
}

void tst_RtfReader::nestedTables_data()
{
    // Tables in cells, well-formed and damaged: read as the structure says
    // (no text lost), and saved and read again the same.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("structure");
    const QString a = QStringLiteral(" \u00a6 ");
    // Opens an outer row of two cells with A in the first; the nested rows follow in its second
    // cell.
    const QByteArray outer = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\trowd\cellx3000\cellx6000\pard\intbl A\cell )";
    // Ends the outer second cell at level 1, then its row, then adds a closing paragraph.
    const QByteArray outerEnd = R"(\pard\intbl\itap1\cell\row\pard Ende\par})";
    // A nested row at `level`: its cells, then its definition.
    const auto row = [](int level, const QByteArrayList &cells, const QByteArray &cellx) -> QByteArray {
        // Each cell of a nested row is opened with \itap at the nested level and ended with
        // \nestcell.
        const QByteArray itap = "\\pard\\intbl\\itap" + QByteArray::number(level) + ' ';
        QByteArray out;
        for (const QByteArray &cell : cells)
            out += itap + cell + "\\nestcell";
        // The row's definition comes after its cells, in \*\nesttableprops ending with \nestrow. A
        // \nonesttables paragraph follows, meant only for readers without nested tables.
        return out + "{\\*\\nesttableprops\\trowd\\trgaph70" + cellx + "\\nestrow}{\\nonesttables\\par}";
    };
    // The level-3 row comes before the level-2 row is done, so it lands in the first level-2 cell
    // between x and y.
    QTest::newRow("three levels")
        << outer + R"(\pard\intbl\itap2 x\par)" + row(3, {"p", "q"}, R"(\cellx500\cellx1000)")
               + row(2, {"y", "z"}, R"(\cellx1500\cellx2500)") + outerEnd
        << "{T A" + a + "{T x|{T p" + a + "q}|y" + a + "z}|}|Ende";
    {
        // Rows below the eighth level are the eighth level's paragraphs (and
        // the cell's paragraph that ends it follows them).
        QString deep = QStringLiteral("d1\td2|");
        // Built inside out: levels 8 down to 2 wrap seven tables around the text, while levels 9
        // and 10 add none. The cells of level 10 therefore become text separated by a tab.
        for (int level = 8; level >= 2; --level)
            deep = "{T " + deep + "}|";
        QTest::newRow("deeper than eight levels")
            << outer + row(10, {"d1", "d2"}, R"(\cellx100\cellx200)") + outerEnd << "{T A" + a + deep + "}|Ende";
    }
    // A one-cell row spanning both columns shows its second position as "<".
    QTest::newRow("nested rows of other widths")
        << outer + row(2, {"Titel"}, R"(\cellx2000)") + row(2, {"a", "b"}, R"(\cellx1000\cellx2000)") + outerEnd
        << "{T A" + a + "{T Titel" + a + "< / a" + a + "b}|}|Ende";
    // The row's first text is an escape right before a group: its
    // definition is found all the same, and the row joins the table.
    QTest::newRow("nested row starting before a group")
        << outer + row(2, {"a", "b"}, R"(\cellx1000\cellx2000)") + row(2, {R"(\'e4{\i x})", "y"}, R"(\cellx500\cellx2000)")
               + outerEnd
        << QString::fromUtf8("{T A") + a + "{T a" + a + "<" + a + "b / äx" + a + "y" + a + "<}|}|Ende";
    // Text between two nested tables in one cell stays between them as a paragraph.
    QTest::newRow("text between two tables in a cell")
        << outer + row(2, {"a"}, R"(\cellx1000)") + R"(\pard\intbl\itap1 mitte\par)" + row(2, {"b"}, R"(\cellx1000)") + outerEnd
        << "{T A" + a + "{T a}|mitte|{T b}|}|Ende";
    // A row whose cell bounds fall instead of rising cannot continue the table above, so a new
    // table starts.
    QTest::newRow("rows that make no sense start a table below")
        << outer + row(2, {"a"}, R"(\cellx1000)") + row(2, {"b", "c"}, R"(\cellx900\cellx800)") + outerEnd
        << "{T A" + a + "{T a}|{T b" + a + "c}|}|Ende";
    // A nested table may open the first cell of the document's first table.
    QTest::newRow("table in the first cell")
        << QByteArray(R"({\rtf1\trowd\cellx3000\cellx6000)") + row(2, {"a"}, R"(\cellx1000)")
               + R"(\pard\intbl\itap1 nach\cell B\cell\row})"
        << "{T {T a}|nach" + a + "B}";
    // Damaged: nothing is lost.
    QTest::newRow("nested cell without itap is a tab")
        << QByteArray(R"({\rtf1\trowd\cellx3000\pard\intbl a\nestcell b\nestrow c\cell\row})") << "{T a\tb|c}";
    // Without \itap, \nestcell reads as a tab and \nestrow as a paragraph break, whether inside a
    // table or not.
    QTest::newRow("nested cell outside a table is a tab")
        << QByteArray(R"({\rtf1 a\nestcell b\nestrow c})") << "a\tb|c";
    // A jump from level 1 to level 3 puts an empty level-2 table around the level-3 one.
    QTest::newRow("itap jumps a level")
        << outer + row(3, {"x"}, R"(\cellx500)") + outerEnd << "{T A" + a + "{T {T x}|}|}|Ende";
    // A definition with no cells before it gives a table whose single cell is empty.
    QTest::newRow("nested row without cells")
        << outer + R"(\pard\intbl\itap2{\*\nesttableprops\trowd\cellx500\nestrow}\pard\intbl\itap1 x\cell\row})"
        << "{T A" + a + "{T }|x}";
    // Cells with no definition after them still form a row of two cells.
    QTest::newRow("nested row without its end")
        << outer + R"(\pard\intbl\itap2 a\nestcell b\nestcell\pard\intbl\itap1 x\cell\row})"
        << "{T A" + a + "{T a" + a + "b}|x}";
    // A second \nestrow with no cells of its own adds no row.
    QTest::newRow("nested row ended twice")
        << outer + R"(\pard\intbl\itap2 a\nestcell{\*\nesttableprops\trowd\cellx500\nestrow}\nestrow)" + outerEnd
        << "{T A" + a + "{T a}|}|Ende";
    // The outer cell ends but its row never does; the table still closes before the closing
    // paragraph.
    QTest::newRow("outer row without its end")
        << outer + row(2, {"a"}, R"(\cellx500)") + R"(\pard\intbl\itap1 x\cell\pard Ende\par})"
        << "{T A" + a + "{T a}|x}|Ende";
    // A level-1 \cell closes the open nested row, which keeps b as its second cell.
    QTest::newRow("cell ends the nested table")
        << outer + R"(\pard\intbl\itap2 a\nestcell b\cell\row})" << "{T A" + a + "{T a" + a + "b}|}";
    // Data that ends inside a nested cell keeps its text in that cell.
    QTest::newRow("document ends in a nested cell") << outer + R"(\pard\intbl\itap2 a\nestcell b)"
                                                    << "{T A" + a + "{T a" + a + "b}|}";
    // A \nestcell inside hidden text does not end the cell, so a and b share one cell.
    QTest::newRow("hidden nested cell end") << outer + R"(\pard\intbl\itap2 a{\v\nestcell}b\nestcell)" + outerEnd
                                            << "{T A" + a + "{T ab}|}|Ende";
}

void tst_RtfReader::nestedTables()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, structure);
    readSavedAndReadAgain(rtf, structure);
}

void tst_RtfReader::damagedSavedAndReadAgain_data()
{
    // Damaged data (cut off, words out of place): read as the structure says
    // (no text lost), and saved and read again the same.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("structure");
    // The untagged render shows pictures and kept parts as this character.
    const QString kept = QString(QChar::ObjectReplacementCharacter);
    const QString a = QStringLiteral(" \u00a6 ");
    // A field in hidden text is kept hidden, whatever its result.
    QTest::newRow("field in hidden text")
        << QByteArray(R"({\rtf1 a{\v b{\field{\*\fldinst X}{\fldrslt r}}c}d})") << "a" + kept.repeated(3) + "d";
    // Cut off inside a hidden result, the outer field and the hidden part in it give two kept
    // positions.
    QTest::newRow("field in hidden text of a field's result, cut off")
        << QByteArray(R"({\rtf1{\field{\*\fldinst EQ}{\fldrslt\v h{\field{\fldrslt r}{\*\fldinst X}})") << kept.repeated(2);
    QTest::newRow("hidden result of a field, cut off") << QByteArray(R"({\rtf{\field{\fldrslt\v h)") << kept;
    // The hidden text at the end of a result is kept after the result's shown text.
    QTest::newRow("hidden text at the end of a result, cut off")
        << QByteArray(R"({\rtf1{\field{\*\fldinst X}{\fldrslt a{\v h})") << "a" + kept;
    // A row defined anew within it keeps the definition that placed its
    // cells.
    QTest::newRow("row defined anew after its text, cut off")
        << QByteArray(R"({\rtf\trowd\cellx\row-\trowd\cellx1)") << "{T  / -}";
    // A definition repeated just before \row does not move cells already placed by the first one.
    QTest::newRow("row of other bounds defined anew before its end")
        << QByteArray(R"({\rtf1\trowd\cellx2000\cellx1000\pard\intbl a\cell b\cell\row)"
                      R"(\pard\intbl c\cell d\cell\trowd\cellx3000\cellx1000\row})")
        << "{T a" + a + "b / c" + a + "d}";
    // What a field's instruction holds is its own: a table in it is not the
    // document's, text in it is no text.
    QTest::newRow("colour table in a field's instruction")
        << QByteArray(R"({\rtf{\field{\colortbl;;;\red;}\cf3})") << kept;
    // Text of destinations written before \fldinst belongs to the instruction; only the result
    // shows.
    QTest::newRow("text of a destination in a field's instruction")
        << QByteArray(R"({\rtf1{\field{\pntext x}{\*\shppict y}{\*\fldinst X}{\fldrslt r}}})") << "r";
    // \pard inside the instruction does not end it, and \itap2 in the cut-off result still opens a
    // nested table.
    QTest::newRow("paragraph words in a field's instruction")
        << QByteArray(R"({\rtf{\field\pard{\fldrslt\itap2 r)") << "{T {T r}|}";
    // \pca inside a result that shows nothing does not change the document's code page, so the raw
    // byte after the field is read in the page already in force.
    QTest::newRow("code page in a field that shows nothing")
        << QByteArray("{\\rtf1\\ansi{\\field{\\*\\fldinst X}{\\fldrslt\\pca}}V\xa0}") << kept + QString::fromUtf8("V\u00a0");
    // A result word inside a font table in a note shows nothing; only the note's mark remains.
    QTest::newRow("result word in a font table in a note")
        << QByteArray(R"({\rtf{\footnote{\fonttbl\fldrslt\v i})") << "[1]";
    // A kept group naming a colour the file defines only after it.
    QTest::newRow("kept field naming a colour defined later")
        << QByteArray(R"({\rtf1{\field{P\cf2}}{\colortbl;\red0;\red2;}\trowd\brdrcf1\clcbpat2\cellx80\pard\intbl a\cell\row})")
        << kept + "|{T a}";
    // Hidden text read in another font than the text before it.
    QTest::newRow("hidden text after text in a font of symbols")
        << QByteArray(R"({\rtf1{\fonttbl{\f2\fcharset2 X;}}{\f2 a}{\v h}})") << QString(QChar(0xF061)) + kept;
    // A font table cut off in a name of blanks: the font names no face.
    QTest::newRow("blank font name, cut off") << QByteArray("{\\rtf\\f{\\fonttbl\\f  ") << "";
}

void tst_RtfReader::damagedSavedAndReadAgain()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, structure);
    readSavedAndReadAgain(rtf, structure);
}

void tst_RtfReader::nestedTableFormats()
{
    // A nested row's definition follows its cells; its widths, borders and
    // shading are the table's all the same.
    QTextDocument doc;
    QVERIFY(rtf::read(fixture(QStringLiteral("table-nested-merges.rtf")), &doc));
    QTextTable *outer = nullptr;
    // The outer table is the first root child that is a table; any later tables are passed over.
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        outer = outer ? outer : qobject_cast<QTextTable *>(f);
    QVERIFY(outer);
    // The fixture's outer table holds two tables in its cells, and the first of them is checked
    // below.
    QCOMPARE(outer->childFrames().size(), 2);
    auto *nested = qobject_cast<QTextTable *>(outer->childFrames().front());
    QVERIFY(nested);
    // The first nested table sits in the outer table's second column.
    QCOMPARE(outer->cellAt(nested->firstPosition()).column(), 1);
    const QList<QTextLength> widths = nested->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths[0].rawValue(), 100.0);
    QCOMPARE(widths[1].rawValue(), 100.0);
    // Widths are held in pixels. Multiplying by 15 gives twips, so the third column must be 1000
    // twips wide.
    QCOMPARE(qRound(widths[2].rawValue() * 15), 1000);
    const QTextTableCellFormat head = nested->cellAt(0, 0).format().toTableCellFormat();
    QCOMPARE(head.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    QCOMPARE(head.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    // Shading of the top right cell, which also spans two rows.
    QCOMPARE(nested->cellAt(0, 2).format().toTableCellFormat().background().color(), QColor(220, 230, 241));
    QCOMPARE(nested->cellAt(0, 2).rowSpan(), 2);
    QCOMPARE(nested->cellAt(0, 0).columnSpan(), 2);
    // Both nested rows keep their definitions on the table's format, so they can be written back.
    QCOMPARE(nested->format().property(docformat::kTableRowDefs).value<QByteArrayList>().size(), 2);
}

void tst_RtfReader::notRtf_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain text") << QByteArray("Hallo\r\nWelt\r\n");
    QTest::newRow("rtf later in text") << QByteArray("Hallo {\\rtf1 x}");
    QTest::newRow("brace only") << QByteArray("{\\rt");
    // UTF-16 with a byte order mark is not taken as RTF. The length is passed explicitly because
    // the data contains zero bytes.
    QTest::newRow("utf16 rtf") << QByteArray("\xff\xfe{\0\\\0r\0t\0f\0", 10);
}

void tst_RtfReader::notRtf()
{
    QFETCH(QByteArray, data);
    // looksLikeRtf and read must agree on what is rejected.
    QVERIFY(!rtf::looksLikeRtf(data));
    QTextDocument doc;
    // Content set before a failed read must be gone afterwards: the document is emptied even when
    // the data is rejected.
    doc.setPlainText(QStringLiteral("alter Inhalt"));
    QVERIFY(!rtf::read(data, &doc));
    QVERIFY(doc.isEmpty());
}

void tst_RtfReader::malformed_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("tagged");
    // Blanks before the opening brace are accepted.
    QTest::newRow("leading white space") << QByteArray(" \r\n\t{\\rtf1 a}") << "a";
    // Truncated data keeps all the text read so far, formats included.
    QTest::newRow("truncated") << QByteArray(R"({\rtf1 a\b b)") << "a<b>b</b>";
    // An escape cut off after one digit adds nothing.
    QTest::newRow("truncated in escape") << QByteArray(R"({\rtf1 a\'e)") << "a";
    QTest::newRow("truncated after backslash") << QByteArray("{\\rtf1 a\\") << "a";
    // A cut inside the font table leaves an empty document.
    QTest::newRow("truncated in fonttbl") << QByteArray(R"({\rtf1{\fonttbl{\f0 Ari)") << "";
    // Extra closing braces end the document, and nothing after them is read.
    QTest::newRow("extra closing braces") << QByteArray(R"({\rtf1 a}}}b)") << "a";
    // Unclosed groups are closed at the end, and the italic run keeps the bold it inherited.
    QTest::newRow("unclosed groups") << QByteArray(R"({\rtf1 a{\b b{\i c)") << "a<b>b</b><b><i>c</i></b>";
    // A broken escape drops only the \' and keeps the letters after it.
    QTest::newRow("broken hex") << QByteArray(R"({\rtf1 a\'zzb})") << "azzb";
    {
        // Fields in fields' results: 16 levels are fields, deeper ones their text.
        QByteArray nested = "{\\rtf1 ";
        QString open, close;
        // Twenty fields, each inside the result of the one before, each result starting with its
        // own number.
        for (int i = 1; i <= 20; ++i) {
            nested += "{\\field{\\*\\fldinst REF}{\\fldrslt " + QByteArray::number(i);
            if (i <= 16) {
                open += QStringLiteral("<fld%1:REF>").arg(i);
                close += QStringLiteral("</fld>");
            }
        }
        // Forty braces close every group; the surplus after the document's end is ignored.
        nested += QByteArray(40, '}');
        QString tagged;
        QString opened;
        // The expected text for level i is the opening tags of fields 1 to i, then the number i,
        // then i closers. Level 2, for example, gives "<fld1:REF><fld2:REF>2</fld></fld>".
        for (int i = 1; i <= 16; ++i) {
            opened += QStringLiteral("<fld%1:REF>").arg(i);
            tagged += opened + QString::number(i) + QStringLiteral("</fld>").repeated(i);
        }
        // The sixteen closers after "16" are removed and added back after "17181920", because the
        // numbers of the deeper fields run on as text of the sixteenth field.
        tagged.chop(QStringLiteral("</fld>").size() * 16);
        tagged += QStringLiteral("17181920") + close;
        QTest::newRow("fields nested deeply") << nested << tagged;
    }
    QTest::newRow("field result before instruction")
        << QByteArray(R"({\rtf1{\field{\fldrslt r}{\*\fldinst DATE}}})") << "<fld1:>r</fld>";
    // A field cut off before its result leaves only the text before it.
    QTest::newRow("field truncated") << QByteArray(R"({\rtf1 a{\field{\*\fldinst HYPERLINK "http://x)") << "a";
    // An unclosed quote ends with the group, and the link target is the text after the quote.
    QTest::newRow("field instruction with an open quote")
        << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK "http://x}{\fldrslt r}}b})")
        << R"(<fld1:HYPERLINK "http://x><a:http://x>r</a></fld>b)";
    // The font and colour tables inside the field count as instruction text, joined as
    // "Courier;;;X". The document's f1 and cf1 keep their own entries.
    QTest::newRow("tables in a field's instruction are its own")
        << QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Times;}}{\colortbl;\red255\green0\blue0;})"
                      R"({\field{\fonttbl{\f1 Courier;}}{\colortbl;\red0\green0\blue255;}{\*\fldinst X}{\fldrslt r}}\f1\cf1 b})")
        << "<fld1:Courier;;;X>r</fld><f:Times><c:#ff0000>b</c></f>";
    // \b written before \fldinst does not reach the result.
    QTest::newRow("formats in a field's instruction are its own")
        << QByteArray(R"({\rtf1{\field\b{\*\fldinst X}{\fldrslt r}}b})") << "<fld1:X>r</fld>b";
    // \ansicpg1251 inside the field does not change the document's code page for the text after
    // it.
    QTest::newRow("document words in a field's instruction are its own")
        << QByteArray(R"({\rtf1\ansi{\field\ansicpg1251{\*\fldinst X}{\fldrslt r}}\'e4})")
        << QString::fromUtf8("<fld1:X>r</fld>ä");
    // Parameters far out of range are clamped to the limits the expected string shows rather than
    // wrapped.
    QTest::newRow("huge parameters")
        << QByteArray(R"({\rtf1\fs99999999999999\li-99999999999\cf2147483647\f-2147483648\uc99999999999 a})")
        << "[li-31680 fi0 ri0]<1638pt>a</pt>";
    QTest::newRow("u out of range") << QByteArray(R"({\rtf1\uc0\u99999999 a})") << "a";
    // A value beyond 16 bits is not used; the fallback character is kept instead.
    QTest::newRow("u beyond 16 bits keeps fallback") << QByteArray(R"({\rtf1\uc1\u128512?x})") << "?x";
    QTest::newRow("u beyond 16 bits negative") << QByteArray(R"({\rtf1\u-40000?x})") << "?x";
    // -32768 + 65536 = 32768, which is U+8000.
    QTest::newRow("u lowest negative") << QByteArray(R"({\rtf1\u-32768?x})") << QString(QChar(0x8000)) + "x";
    // Values from 32768 up are taken as they stand: 65313 is U+FF21.
    QTest::newRow("u upper half positive") << QByteArray(R"({\rtf1\u65313?x})") << QString::fromUtf8("Ａx");
    QTest::newRow("truncated escape one digit") << QByteArray(R"({\rtf1 a\'f})") << "a";
    // After a broken escape, its invalid digit g is kept as text.
    QTest::newRow("broken escape keeps what follows") << QByteArray(R"({\rtf1 a\'fg b})") << "ag b";
    QTest::newRow("control characters dropped")
        << QByteArray("{\\rtf1\\uc0 a\x01\x0b\x0c" "b\\'00\\'0cc\\u10 d\\u8232 e\\u8233 f}")
        << "ab|c|d|e|f";
    // Named by number, a control character is that character (the writer
    // writes them so); a line feed stays a paragraph break, a CR goes.
    QTest::newRow("control characters by number kept")
        << QByteArray("{\\rtf1\\uc1 a\\u0?b\\u3?c\\u11?d\\u12?e\\u31?f\\u13?g}")
        << QString::fromLatin1("a\0b\x03" "c\x0b" "d\x0c" "e\x1f" "fg", 12);
    QTest::newRow("frame markers dropped") << QByteArray(R"({\rtf1\uc0 a\u-560 b\u-559 c\u-4 d})") << "abcd";
    // \info at document level, outside a group, is no destination; the word is dropped and the
    // text stays.
    QTest::newRow("destination at document level ignored") << QByteArray(R"({\rtf1\info a})") << "a";
    // \* with no word after it is ignored, whether in a group or not.
    QTest::newRow("star alone") << QByteArray(R"({\rtf1 a{\*}b\*c})") << "abc";
    // A cut inside the first picture of a pair leaves only the text before it.
    QTest::newRow("truncated in a picture pair") << QByteArray(R"({\rtf1 a{\*\shppict{\pict\emfblip 01)") << "a";
    // A cut after the first picture of a pair keeps that picture and the text after it.
    QTest::newRow("truncated after a picture in its pair")
        << QByteArray(R"({\rtf1 a{\*\shppict{\pict\emfblip 01}b)") << "a{box 32x32}b";
    // The older picture of a pair, cut off, adds nothing.
    QTest::newRow("truncated before the older picture")
        << QByteArray(R"({\rtf1 a{\*\shppict{\pict\emfblip 01}}{\nonshppict{\pict 02)") << "a{box 32x32}";
    QTest::newRow("truncated in a shape") << QByteArray(R"({\rtf1 a{\shp{\*\shpinst{\sp{\sn pib}{\sv {\pict 01)") << "a";
    // A shape property without a value group still yields a kept shape.
    QTest::newRow("shape's property without value") << QByteArray(R"({\rtf1 a{\shp{\sn pib}{\pict 01}}b})") << "a{kept:shape}b";
    // Groups inside a picture's data are neither text nor notes, and the picture reads as a box.
    QTest::newRow("text in a picture is no text")
        << QByteArray(R"({\rtf1 a{\pict\emfblip 01{\fldrslt X}{\*\shppict Y}{\footnote Z}02}b})") << "a{box 32x32}b";
}

void tst_RtfReader::malformed()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, tagged);
    QCOMPARE(load(rtf), tagged);
}

void tst_RtfReader::documentHoldsOnlyBlocks()
{
    // Nesting far beyond the reader's limit loads without growing the group
    // stack; the bold of the deepest groups does not leak out, and every line
    // break is a real block.
    QByteArray rtf = "{\\rtf1 oben\\line ";
    // Twenty thousand nested bold groups around one word, between two line and page breaks.
    for (int i = 0; i < 20000; ++i)
        rtf += "{\\b ";
    rtf += "tief";
    for (int i = 0; i < 20000; ++i)
        rtf += "}";
    rtf += "unten\\page ende}";
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    // \line and \page each make a new block, three in all.
    QCOMPARE(doc.blockCount(), 3);
    QCOMPARE(doc.toPlainText(), QStringLiteral("oben\ntiefunten\nende"));
    QTextBlock second = doc.begin().next();
    QTextBlock::iterator it = second.begin();
    QCOMPARE(it.fragment().text(), QStringLiteral("tief"));
    // The text in the deepest groups is bold, while "unten", after every group has closed, is
    // normal weight.
    QCOMPARE(it.fragment().charFormat().fontWeight(), int(QFont::Bold));
    ++it;
    QCOMPARE(it.fragment().text(), QStringLiteral("unten"));
    QCOMPARE(it.fragment().charFormat().fontWeight(), int(QFont::Normal));
    const QString raw = doc.toRawText();
    // The raw text holds neither line separators nor form feeds, so every break is a real block.
    QVERIFY(!raw.contains(QChar(0x2028)));
    QVERIFY(!raw.contains(QChar(0x000C)));
}

void tst_RtfReader::undoStateRestored()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("vorher"));
    QVERIFY(doc.isUndoRedoEnabled());
    // Reading replaces the document's content without leaving an undo step behind.
    QVERIFY(rtf::read(QByteArray(R"({\rtf1 a\par b})"), &doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("a\nb"));
    QVERIFY(doc.isUndoRedoEnabled());
    QVERIFY(!doc.isUndoAvailable()); // loading is not an edit to undo

    QTextDocument noUndo;
    noUndo.setUndoRedoEnabled(false);
    QVERIFY(rtf::read(QByteArray(R"({\rtf1 a})"), &noUndo));
    // A document with undo turned off stays that way after reading.
    QVERIFY(!noUndo.isUndoRedoEnabled());
}

void tst_RtfReader::exactFormats()
{
    // What the control reads back through the shared format helpers.
    QTextDocument doc;
    // \fs23 is 11.5 pt, and \fi, \li and \ri are in twips.
    QVERIFY(rtf::read(QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}\f0\fs23\cf1\b\i\ul\strike\qc\fi-283\li567\ri142 x})"), &doc));
    const QTextBlock b = doc.begin();
    // charFormat converts the Qt format back into the editor's own fields, with sizes in twips.
    const CharFormat cf = docformat::charFormat(b.begin().fragment().charFormat(), QFont());
    QCOMPARE(cf.name, QStringLiteral("Arial"));
    // Size in twips is points times 20, so 11.5 pt gives 230.
    QCOMPARE(cf.sizeTwips, 230);
    QVERIFY(!cf.autoColor);
    QCOMPARE(cf.color, QColor(1, 2, 3));
    QCOMPARE(cf.style, CharFormat::Bold | CharFormat::Italic | CharFormat::Underline | CharFormat::StrikeOut);
    const docformat::TwipIndents in = docformat::indents(b.blockFormat());
    QCOMPARE(in.li, 567);
    QCOMPARE(in.fi, -283);
    QCOMPARE(in.ri, 142);
    QCOMPARE(docformat::alignment(b.blockFormat()), int(ParaFormat::Center));

    // \plain and \cf0: automatic colour, no style
    QVERIFY(rtf::read(QByteArray(R"({\rtf1{\colortbl;\red1\green2\blue3;}\cf1\b a\plain b})"), &doc));
    // The second read replaced what the first put in the same document, so its first block starts
    // with a.
    QTextBlock::iterator it = doc.begin().begin();
    QCOMPARE(it.fragment().text(), QStringLiteral("a"));
    ++it;
    QCOMPARE(it.fragment().text(), QStringLiteral("b"));
    const CharFormat after = docformat::charFormat(it.fragment().charFormat(), QFont());
    QVERIFY(after.autoColor);
    QCOMPARE(after.style, 0);
    // \plain brings the size back to 12 pt, which is 240 twips.
    QCOMPARE(after.sizeTwips, 240);
}

void tst_RtfReader::fidelity_data()
{
    // What files from elsewhere hold beyond character formats, indents and
    // alignment: read, saved and read again, it stays the same.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("tagged");

    // Rows render in layout mode and must survive a write and a second read with identical output
    // and identical bytes.
    QTest::newRow("space before and after")
        << QByteArray(R"({\rtf1\sb120\sa240 a\par\pard b})") << "[sb120 sa240]a|b";
    QTest::newRow("line spacing multiple") << QByteArray(R"({\rtf1\sl360\slmult1 a})") << "[sl360m]a";
    // A multiple that is not a round number keeps its exact twips.
    QTest::newRow("line spacing odd multiple") << QByteArray(R"({\rtf1\sl276\slmult1 a})") << "[sl276m]a";
    QTest::newRow("line spacing at least") << QByteArray(R"({\rtf1\sl300\slmult0 a})") << "[sl300]a";
    // A negative \sl means exact spacing and keeps its sign.
    QTest::newRow("line spacing exactly") << QByteArray(R"({\rtf1\sl-280\slmult0 a})") << "[sl-280]a";
    // Single spacing written as a multiple is the default and shows nothing.
    QTest::newRow("single spacing as multiple") << QByteArray(R"({\rtf1\sl240\slmult1 a})") << "a";
    QTest::newRow("spacing ends with pard")
        << QByteArray(R"({\rtf1\sa200\sl276\slmult1 a\par\pard b})") << "[sa200 sl276m]a|b";
    QTest::newRow("tab stops of every kind")
        << QByteArray(R"({\rtf1\tx720\tqc\tx2880\tqr\tx5040\tqdec\tx6480 a\tab b})")
        << "[tabs l720 c2880 r5040 d6480]a\tb";
    // Stops are sorted by position, and \pard clears them.
    QTest::newRow("tab stops sorted, reset by pard")
        << QByteArray(R"({\rtf1\tx1440\tx720 a\par\pard b})") << "[tabs l720 l1440]a|b";
    // \tqr applies only to the next \tx; the stop after it is left-aligned.
    QTest::newRow("tab kind only for its stop")
        << QByteArray(R"({\rtf1\tqr\tx720\tx1440 a})") << "[tabs r720 l1440]a";
    // Levels nest and return, and items on the same level share their indents.
    QTest::newRow("nested bullets")
        << QByteArray("{\\rtf1" + kListTable + R"(\pard\ls1\fi-360\li720 a\par\pard\ls1\ilvl1\fi-360\li1440 b\par\pard\ls1\ilvl2\fi-360\li2160 c\par\pard\ls1\ilvl1\fi-360\li1440 d\par\pard\ls1\fi-360\li720 e\par\pard f})")
        << "[* li720 fi-360 ri0]a|[*1 li1440 fi-360 ri0]b|[*2 li2160 fi-360 ri0]c"
           "|[*1 li1440 fi-360 ri0]d|[* li720 fi-360 ri0]e|f";
    // Deeper levels restart after each item above them, so b and i both show a), and f continues
    // as b) after c, d and e. The paragraph h outside the list does not restart level 0, so j is
    // 3.
    QTest::newRow("numbered list of three levels")
        << QByteArray("{\\rtf1" + kNumberedTable + R"({\listtext 1.\tab}\pard\ls4\fi-360\li720 a\par)"
                      R"({\listtext a)\tab}\pard\ls4\ilvl1\fi-360\li1440 b\par)"
                      R"({\listtext i.\tab}\pard\ls4\ilvl2\fi-180\li2160 c\par)"
                      R"(\pard\ls4\ilvl2\fi-180\li2160 d\par\pard\ls4\ilvl2\fi-180\li2160 e\par)"
                      R"(\pard\ls4\ilvl1\fi-360\li1440 f\par\pard\ls4\fi-360\li720 g\par\pard h\par)"
                      R"(\pard\ls4\ilvl1\fi-360\li1440 i\par\pard\ls4\fi-360\li720 j\par})")
        << "[#:1. li720 fi-360 ri0]a|[#1:a) li1440 fi-360 ri0]b|[#2:i. li2160 fi-180 ri0]c"
           "|[#2:ii. li2160 fi-180 ri0]d|[#2:iii. li2160 fi-180 ri0]e|[#1:b) li1440 fi-360 ri0]f"
           "|[#:2. li720 fi-360 ri0]g|h|[#1:a) li1440 fi-360 ri0]i|[#:3. li720 fi-360 ri0]j";
    QTest::newRow("numbered and bulleted lists side by side")
        << QByteArray("{\\rtf1" + kNumberedTable + kListTable.sliced(0, kListTable.indexOf("{\\*\\listoverridetable"))
                      + R"({\*\listoverridetable{\listoverride\listid5\ls1}})"
                      + R"(\pard\ls4\fi-360\li720 a\par\pard\ls1\fi-360\li720 b\par\pard\ls1\ilvl1\fi-360\li1440 c\par\pard\ls4\fi-360\li720 d\par})")
        << "[#:1. li720 fi-360 ri0]a|[* li720 fi-360 ri0]b|[*1 li1440 fi-360 ri0]c|[#:2. li720 fi-360 ri0]d";
    // \pard does not clear a \page written before it, so the centred d keeps its page mark.
    QTest::newRow("page and section breaks")
        << QByteArray(R"({\rtf1 a\par\page b\sect\sectd\sbknone\cols2 c\par\pard\page\qc d\par})")
        << "a|[page]b|[sect:\\sect\\sectd\\sbknone\\cols2]c|[page c]d";
    // A note cut off mid-way keeps both of its paragraphs.
    QTest::newRow("data ending in a note") << QByteArray(R"({\rtf1 a{\footnote X\par Y)") << "a[1]|__________|[1] X|Y";
    // A \chftn mark with no note after it still counts, so the note gets number 2.
    QTest::newRow("mark without a note before a note")
        << QByteArray(R"({\rtf1 a{\super\chftn}b{\super\chftn}{\footnote{\super\chftn} N}c})")
        << "a[1]b[2]c|__________|[2] N";
    // A hidden mark counts for no note.
    QTest::newRow("hidden mark counts no note")
        << QByteArray(R"({\rtf1 a{\v\chftn}{\footnote N}b})") << "a[1]b|__________|[1] N";
    // \ftnalt, an endnote, is numbered in the same series as the footnotes and listed with them.
    QTest::newRow("footnotes numbered")
        << QByteArray(R"({\rtf1 Text{\super\chftn}{\footnote\pard\plain{\super\chftn} Notiz.} weiter.\par Zwei{\super\chftn}{\footnote\ftnalt\pard\plain{\super\chftn} Endnote.}\par})")
        << "Text[1] weiter.|Zwei[2]|__________|[1] Notiz.|[2] Endnote.";
    // A note without \chftn still gets a number, and its own mark stays in the note's text.
    QTest::newRow("footnote with own mark")
        << QByteArray(R"({\rtf1 a*{\footnote * Stern}b\par})") << "a*[1]b|__________|[1] * Stern";
    // A note of two paragraphs keeps each one's formats.
    QTest::newRow("footnote of two formatted paragraphs")
        << QByteArray(R"({\rtf1 x{\super\chftn}{\footnote\pard\plain{\super\chftn} {\b A}\par\qc B}})")
        << "x[1]|__________|[1] <b>A</b>|[c]B";
    // The note's paragraph keeps its bullet and hanging indent.
    QTest::newRow("bulleted paragraph in a note")
        << QByteArray(R"({\rtf1 a{\super\chftn}{\footnote\pard{\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}\fi-200\li200{\super\chftn} N}b\par})")
        << "a[1]b|__________|[* li200 fi-200 ri0][1] N";
    // A \par\pard at a note's end leaves an empty paragraph between the two notes.
    QTest::newRow("note's paragraph ended before the note")
        << QByteArray(R"({\rtf1 a{\super\chftn}{\footnote\pard{\super\chftn} N\par\pard}b{\super\chftn}{\footnote\pard{\super\chftn} M}\par})")
        << "a[1]b[2]|__________|[1] N||[2] M";
    // A list as AbiWord writes it: the number for old readers in
    // {\listtext}, each item's paragraph (its \par too) in a group of its
    // own, the next paragraph after the group's end.
    QTest::newRow("AbiWord list")
        << QByteArray(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}})"
                      R"({\*\listtable{\list\listtemplateid1\listsimple{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}}\listid1000}})"
                      R"({\*\listoverridetable{\listoverride\listid1000\listoverridecount0\ls1}})"
                      R"(\pard\plain\ltrpar\itap0{\f0\fs24 Einleitung}\par)"
                      R"({\listtext\pard\plain\f0\fs24 1.\tab}\pard\plain{\ltrpar\ql\fi-360\li720{\*\abilist\abilistid1000\abilistparentid0\abilistlevel1\abistartat1{\abifieldfont NULL}{\abilistdecimal .}{\abilistdelim %L.}{\abiliststyle Numbered List}}{\*\pn\pnql\pnstart1\pnlvlbody\pndec{\pntxtb }{\pntxta .}}\ls1\ilvl0\itap0{\f0\fs24 Erster Punkt}\par)"
                      "\n"
                      R"(}{\listtext\pard\plain\f0\fs24 2.\tab}\pard\plain{\ltrpar\ql\fi-360\li720{\*\abilist\abilistid1000\abilistparentid0\abilistlevel1\abistartat1{\abifieldfont NULL}{\abilistdecimal .}{\abilistdelim %L.}{\abiliststyle Numbered List}}{\*\pn\pnql\pnstart1\pnlvlbody\pndec{\pntxtb }{\pntxta .}}\ls1\ilvl0\itap0{\f0\fs24 Zweiter Punkt}\par)"
                      "\n"
                      R"(}\pard\plain\ltrpar\itap0{\f0\fs24 Ein Verweis}\par})")
        << "<f:Times New Roman>Einleitung</f>|[#:1. li720 fi-360 ri0]<f:Times New Roman>Erster Punkt</f>|"
           "[#:2. li720 fi-360 ri0]<f:Times New Roman>Zweiter Punkt</f>|<f:Times New Roman>Ein Verweis</f>";
    // The note does not take the text's centring, and its own \par leaves an empty last paragraph.
    QTest::newRow("footnote does not take the paragraph's format")
        << QByteArray(R"({\rtf1\qc a{\footnote\pard N\par}b\par})") << "[c]a[1]b|__________|[1] N|";
    // Of a \shppict and \nonshppict pair, only the first is shown.
    QTest::newRow("png in place")
        << QByteArray("{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\picw2\\pich3\\picwgoal30\\pichgoal45 " + pictureHex(2, 3)
                      + "}}{\\nonshppict{\\pict\\wmetafile8 0100}}b}")
        << "a{png 2x3}b";
    // A JPEG takes its size from its data scaled: 4 × 50 % = 2 and 2 × 200 % = 4.
    QTest::newRow("jpeg scaled, own size")
        << QByteArray("{\\rtf1 a{\\pict\\jpegblip\\picscalex50\\picscaley200 " + pictureHex(4, 2, "JPEG") + "}b}")
        << "a{jpeg 2x4}b";
    // \bin carries the raw bytes of the PNG, counted exactly.
    QTest::newRow("png from binary data")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip\\picwgoal30\\pichgoal30\\bin" + QByteArray::number(QByteArray::fromHex(pictureHex(2, 2)).size())
                      + " " + QByteArray::fromHex(pictureHex(2, 2)) + "}b}")
        << "a{png 2x2}b";
    // A metafile is kept as a box sized by its goals: 1500 / 15 = 100 and 750 / 15 = 50.
    QTest::newRow("metafile kept as a box")
        << QByteArray(R"({\rtf1 a{\pict\wmetafile8\picw2540\pich1270\picwgoal1500\pichgoal750 010009000003}b})")
        << "a{box 100x50}b";
    // Without goals, \picw and \pich are hundredths of a millimetre: 2540 is one inch, or 96
    // pixels, and 1270 is half that.
    QTest::newRow("metafile sized by its own size")
        << QByteArray(R"({\rtf1 {\pict\emfblip\picw2540\pich1270 0100}})") << "{box 96x48}";
    QTest::newRow("picture in a footnote")
        << QByteArray("{\\rtf1 a{\\super\\chftn}{\\footnote{\\super\\chftn} {\\pict\\pngblip\\picwgoal30\\pichgoal45 " + pictureHex(2, 3) + "}}}")
        << "a[1]|__________|[1] {png 2x3}";
    // A hidden picture is dropped entirely rather than kept.
    QTest::newRow("hidden picture") << QByteArray(R"({\rtf1 a{\v{\pict\wmetafile8 0100}}b})") << "ab";
    // Each hidden run, escapes and all, becomes one kept part.
    QTest::newRow("hidden text kept, not shown")
        << QByteArray(R"({\rtf1 a{\v verborgen}b\v c\'e4\u8364?\{\}\\\tab\v0 d})") << "a{kept:other}b{kept:other}d";
    // Hidden text at a paragraph's end stays in that paragraph, and \v carries across \par into
    // the next one.
    QTest::newRow("hidden text at the end of a paragraph")
        << QByteArray(R"({\rtf1 a\v x\par\v0 b\v y})") << "a{kept:other}|b{kept:other}";
    // Text written before a kept part's word in the same group is ordinary text, and the bold word
    // does not reach b.
    QTest::newRow("text before a kept part in its group")
        << QByteArray(R"({\rtf1 a{1\shp}{P\b\header H}b})") << "a1{kept:shape}P{kept:header}b";
    QTest::newRow("text before a picture pair in its group")
        << QByteArray(R"({\rtf1 a{P\*\shppict{\pict\emfblip 01}}b})") << "aP{box 32x32}b";
    // Document-level words inside \pict, such as \mac and \ansicpg1251, belong to the picture, so
    // the text after it keeps the document's code page.
    QTest::newRow("document's words in a picture")
        << QByteArray(R"({\rtf1{\pict\mac\ansicpg1251\uc0\par 01}\'d1\'e4})") << QString::fromUtf8("{box 32x32}Ñä");
    QTest::newRow("document's words in a picture pair")
        << QByteArray(R"({\rtf1{\*\shppict\mac{\pict 01}}{\nonshppict{\pict 02}}\'d1\'e4})") << QString::fromUtf8("{box 32x32}Ñä");
    QTest::newRow("text before the picture in its group")
        << QByteArray(R"({\rtf1{P\pict\wmetafile8 0102}})") << "P{box 32x32}";
    QTest::newRow("formatted text before a png in its group")
        << QByteArray("{\\rtf1 a{\\b P\\pict\\pngblip\\picwgoal30\\pichgoal45 " + pictureHex(2, 3) + "}b}")
        << "a<b>P{png 2x3}</b>b";
    // A shape's picture takes the shape's size: 1500 − 0 twips is 100 pixels, and 750 is 50.
    QTest::newRow("shape picture at the shape's size")
        << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1500\\shpbottom750{\\sp{\\sn shapeType}{\\sv 75}}"
                      "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw2\\pich3 " + pictureHex(2, 3) + "}}}}"
                      "{\\shprslt{\\*\\do\\dobxcolumn\\dodhgt8192}}}b}")
        << "a{kept:shape png 100x50}b";
    // With no picture property, the shape shows its result's PNG at the shape's size: 300 and 600
    // twips give 20 by 40.
    QTest::newRow("shape without picture shows its result")
        << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright300\\shpbottom600{\\sp{\\sn shapeType}{\\sv 1}}"
                      "{\\shptxt Rahmentext}}{\\shprslt{\\*\\shppict{\\pict\\pngblip " + pictureHex(2, 3) + "}}"
                      "{\\nonshppict{\\pict\\wmetafile8 0100}}}}b}")
        << "a{kept:shape png 20x40}b";
    // A result given as a bare \pict works too: goals of 600 and 300 give 40 by 20.
    QTest::newRow("shape result in an older form")
        << QByteArray(R"({\rtf1 {\shp{\*\shpinst{\sp{\sn shapeType}{\sv 1}}}{\shprslt{\pict\wmetafile8\picwgoal600\pichgoal300 0100}}}})")
        << "{kept:shape box 40x20}";
    QTest::newRow("shape without picture or result")
        << QByteArray(R"({\rtf1 a{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 1}}{\shptxt T}}}b})") << "a{kept:shape}b";
    // The picture of a shape within a shape group is shown on the group: goals of 60 and 30 give 4
    // by 2.
    QTest::newRow("picture of a shape in a group of shapes")
        << QByteArray("{\\rtf1 {\\shpgrp{\\*\\shpinst{\\sp{\\sn groupLeft}{\\sv 0}}{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv "
                      "{\\pict\\pngblip\\picwgoal60\\pichgoal30 " + pictureHex(2, 1) + "}}}}}}}}")
        << "{kept:shape png 4x2}";
    // An object's result picture is shown on its kept part.
    QTest::newRow("object shows its result")
        << QByteArray(R"({\rtf1 a{\object\objemb{\*\objclass Paint.Picture}{\*\objdata 0105}{\result{\pict\wmetafile8\picwgoal600\pichgoal300 0100}}}b})")
        << "a{kept:object box 40x20}b";
    // The \shppict picture wins over \nonshppict even though it is written second.
    QTest::newRow("object result for current readers first")
        << QByteArray("{\\rtf1 {\\object\\objemb{\\*\\objdata 0105}{\\result{\\nonshppict{\\pict\\wmetafile8 0100}}"
                      "{\\*\\shppict{\\pict\\pngblip " + pictureHex(3, 2) + "}}}}}")
        << "{kept:object png 3x2}";
    // A \nonshppict on its own is kept but not shown.
    QTest::newRow("picture for older readers alone is kept")
        << QByteArray(R"({\rtf1 a{\nonshppict{\pict\wmetafile8 0100}}b})") << "a{kept:other}b";
    // A picture inside a header stays within the kept header.
    QTest::newRow("header with a picture")
        << QByteArray("{\\rtf1{\\header\\pard Kopf {\\pict\\pngblip " + pictureHex(2, 2) + "}\\par}a}") << "{kept:header}a";
    QTest::newRow("comment with its author")
        << QByteArray(R"({\rtf1 a{\*\atnid JD}{\*\atnauthor Jana}\chatn{\*\annotation{\*\atnref 0}\pard\plain Anmerkung}b})")
        << "a{kept:comment}{kept:comment}{kept:comment}b";
    QTest::newRow("symbol font") << QByteArray(R"({\rtf1{\fonttbl{\f1\fnil\fcharset2 Symbol;}}\f1 ab\'b7})")
                                 << QString::fromUtf8("<f:Symbol>αβ•</f>");
    QTest::newRow("cyrillic font")
        << QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f0 \'e4{\f1 \'cf\'f0\'e8}})")
        << QString::fromUtf8("<f:Arial>ä</f><f:Arial Cyr>При</f>");
    QTest::newRow("mac font") << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset77 Helvetica;}}\f0 \'8a\'9a\'9f\'a7})")
                              << QString::fromUtf8("<f:Helvetica>äöüß</f>");
    // One fixture combining spacing, tabs, notes, a picture, a symbol font and nested bullets; its
    // notes have a hanging indent of their own.
    QTest::newRow("libreoffice: spacing, tabs, notes, picture, symbol font, nested bullets")
        << fixture(QStringLiteral("libreoffice-layout.rtf"))
        << QString::fromUtf8("[sb240 sa120 sl360m]<f:Liberation Serif>Abstand</f>"
                             "|[tabs l1440 c2880 r4320 d5760]<f:Liberation Serif>a\tb\tc\t1,5</f>"
                             "|<f:Liberation Serif>Text[1] und Ende[2].</f>"
                             "|<f:Liberation Serif>Bild {png 40x20} danach</f>"
                             "|<f:Liberation Serif>Griechisch: </f><f:Symbol>αβ</f>"
                             "|[* li720 fi-360 ri0]<f:Liberation Serif>oben</f>"
                             "|[*1 li1080 fi-360 ri0]<f:Liberation Serif>unten</f>"
                             "|[* li720 fi-360 ri0]<f:Liberation Serif>wieder</f>"
                             "|__________"
                             "|[li340 fi-340 ri0]<f:Liberation Serif>[1]</f><f:Liberation Serif><10pt>\tFußnotentext.</pt></f>"
                             "|[li340 fi-340 ri0]<f:Liberation Serif>[2]</f><f:Liberation Serif><10pt>\tEndnotentext.</pt></f>");
    QTest::newRow("shift-jis font")
        << QByteArray(R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 a\'82\'a0})")
        << QString::fromUtf8("<f:MS Mincho>aあ</f>");
}

void tst_RtfReader::fidelity()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, tagged);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    QCOMPARE(render(doc, true), tagged);
    const QByteArray saved = rtf::write(doc);
    QTextDocument again;
    QVERIFY(rtf::read(saved, &again));
    QCOMPARE(render(again, true), tagged);
    QCOMPARE(rtf::write(again), saved);
}

void tst_RtfReader::savedAs_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("parts");
    // Each row lists byte strings the saved file must contain; the rest of the file is not
    // checked.
    QTest::newRow("symbol font keeps its character set")
        << QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fnil\fcharset2 Symbol;}}\f0 x\f1 ab\'b7})")
        << QByteArrayList{"\\fnil\\fcharset2 Symbol;}", "ab\\'b7"};
    QTest::newRow("other symbol font") << QByteArray(R"({\rtf1{\fonttbl{\f2\fnil\fcharset2 Wingdings;}}\f2 J\'fc})")
                                       << QByteArrayList{"\\fcharset2 Wingdings;}", "J\\'fc"};
    // Every font gets a \fcharset, and text in a font of another code page is written in that
    // page.
    QTest::newRow("cyrillic font in its code page")
        << QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f0 \'e4{\f1 \'cf\'f0\'e8}})")
        << QByteArrayList{"\\fcharset0 Arial;}", "\\fcharset204 Arial Cyr;}", "\\'cf\\'f0\\'e8"};
    QTest::newRow("mac font in mac roman")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset77 Helvetica;}}\f0 \'8a})")
        << QByteArrayList{"\\fcharset77 Helvetica;}", "\\'8a"};
    // A document read as \mac is written in page 1252, so its letters get different escapes.
    QTest::newRow("mac document in windows-1252")
        << QByteArray(R"({\rtf1\mac Mac: \'8a})") << QByteArrayList{"\\ansicpg1252", "Mac: \\'e4"};
    // Spacing and tab words are written back as they were read.
    QTest::newRow("spacing and tabs")
        << QByteArray(R"({\rtf1\sb120\sa240\sl360\slmult1\tqc\tx2880\tqdec\tx6480 a})")
        << QByteArrayList{"\\sb120\\sa240\\sl360\\slmult1\\tqc\\tx2880\\tqdec\\tx6480"};
    // Nested bullets bring a list table and override, and each item gets its \ls, its \ilvl when
    // nested, and a \listtext.
    QTest::newRow("nested bullet level")
        << QByteArray("{\\rtf1" + kListTable + R"(\pard\ls1\fi-360\li720 a\par\pard\ls1\ilvl1\fi-360\li1440 b})")
        << QByteArrayList{"{\\*\\listtable{\\list\\listtemplateid1\\listhybrid{\\listlevel\\levelnfc23",
                          "{\\listoverride\\listid1\\listoverridecount0\\ls1}", "\\pard\\ls1{\\listtext",
                          "\\pard\\ls1\\ilvl1{\\listtext"};
    // Bullets of a single level write no list table: the font table is followed directly by the
    // colour table, and the bullet goes in \pntext.
    QTest::newRow("no list table without nested bullets")
        << QByteArray("{\\rtf1" + kListTable + R"(\pard\ls1\fi-360\li720 a\par})")
        << QByteArrayList{"\\fnil\\fcharset2 Symbol;}}\r\n{\\colortbl", "\\pard{\\pntext"};
    // Start value and level texts are kept. Items get the override \ls2 and numbers counted from
    // level 0's start, 3 then 4, while level 1 starts at 1.
    QTest::newRow("numbered list keeps its level text and start")
        << QByteArray(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc0\levelstartat3{\leveltext\'02\'00.;}{\levelnumbers\'01;}})"
                      R"({\listlevel\levelnfc0{\leveltext\'04\'00.\'01.;}{\levelnumbers\'01\'03;}}\listid8}})"
                      R"({\*\listoverridetable{\listoverride\listid8\ls1}}\pard\ls1 a\par\pard\ls1\ilvl1 b\par\pard\ls1 c})")
        << QByteArrayList{"\\levelstartat3{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}",
                          "{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}",
                          "\\pard\\ls2{\\listtext 3.\\tab}", "\\pard\\ls2\\ilvl1{\\listtext 1.\\tab}",
                          "\\pard\\ls2{\\listtext 4.\\tab}"};
    // The break is written as a \pard of its own holding the kept words, between the two
    // paragraphs.
    QTest::newRow("section break words")
        << QByteArray(R"({\rtf1 a\sect\sectd\sbkodd\pgwsxn11906\cols2 b\par})")
        << QByteArrayList{"a\\par\r\n\\pard\\sect\\sectd\\sbkodd\\pgwsxn11906\\cols2\r\n\\pard b\\par"};
    // A row's definition repeated before \row (as word processors write
    // it) is the row's.
    QTest::newRow("row defined again before its end")
        << QByteArray(R"({\rtf1\trowd\cellx1000\pard\intbl a\cell\trowd\trrh300\cellx1000\row})")
        << QByteArrayList{"\\trowd\\trrh300\\cellx1000\r\n\\pard\\intbl"};
    // A metafile is written back byte for byte, \*\blipuid included.
    QTest::newRow("metafile unchanged")
        << QByteArray(R"({\rtf1 a{\pict\wmetafile8\picw2540\pich1270\picwgoal1500\pichgoal750{\*\blipuid 0a}010009000003}b})")
        << QByteArrayList{R"(a{\pict\wmetafile8\picw2540\pich1270\picwgoal1500\pichgoal750{\*\blipuid 0a}010009000003})"};
    // A PNG scaled by 200 % is written with its pixel size and goals: 2 × 2 × 15 = 60 and 3 × 2 ×
    // 15 = 90 twips.
    QTest::newRow("png with its size")
        << QByteArray("{\\rtf1 {\\pict\\pngblip\\picscalex200\\picscaley200 " + pictureHex(2, 3) + "}}")
        << QByteArrayList{"{\\pict\\pngblip\\picw2\\pich3\\picwgoal60\\pichgoal90\r\n" + pictureHex(2, 3).left(16)};
    QTest::newRow("hidden text") << QByteArray(R"({\rtf1 a{\v verborgen}b\v c\'e4\u8364?\{\}\\\tab\v0 d})")
                                 << QByteArrayList{R"(a{\v verborgen})", R"(b{\v c\u228\'3f\u8364\'3f\{\}\\\tab })"};
    // A footnote is written starting with \plain\pard and the default font and size, followed by
    // its mark.
    QTest::newRow("footnote as a note")
        << QByteArray(R"({\rtf1 a{\super\chftn}{\footnote{\super\chftn} N}\par b})")
        << QByteArrayList{"a{\\super\\chftn}{\\footnote\\plain\\pard\\f0\\fs24{\\super\\chftn} N}\\par\r\n\\pard b\\par\r\n}"};
    // An endnote keeps \ftnalt when written.
    QTest::newRow("endnote as a note")
        << QByteArray(R"({\rtf1 a{\super\chftn}{\footnote\ftnalt{\super\chftn} N}})")
        << QByteArrayList{"a{\\super\\chftn}{\\footnote\\ftnalt\\plain\\pard"};
    // A note without a mark gets a superscript \chftn in front of it and another inside it.
    QTest::newRow("footnote without a mark gets one")
        << QByteArray(R"({\rtf1 a*{\footnote * N}b})")
        << QByteArrayList{"a*{\\super\\chftn}{\\footnote\\plain\\pard\\f0\\fs24{\\super\\chftn} * N}b\\par\r\n}"};
}

void tst_RtfReader::savedAs()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, parts);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    const QByteArray saved = rtf::write(doc);
    for (const QByteArray &part : parts)
        QVERIFY2(saved.contains(part), QByteArray(part + " not in:\n" + saved).constData());
}

void tst_RtfReader::nestedBulletsShareTheirLists()
{
    // An item after a deeper level continues its own level's list.
    QTextDocument doc;
    // \ls1 on levels 0, 1, 0, 1: a and c share the level-0 list, which holds two items.
    QVERIFY(rtf::read(QByteArray("{\\rtf1" + kListTable + R"(\pard\ls1 a\par\pard\ls1\ilvl1 b\par\pard\ls1 c\par\pard\ls1\ilvl1 d\par})"), &doc));
    const QTextBlock a = doc.begin(), b = a.next(), c = b.next(), d = c.next();
    QVERIFY(a.textList() && b.textList() && c.textList() && d.textList());
    QCOMPARE(c.textList(), a.textList());
    QVERIFY(b.textList() != a.textList());
    // d comes after c, another level-0 item, so it starts a list of its own instead of continuing
    // b's.
    QVERIFY(d.textList() != b.textList()); // below another item: a list of its own
    QCOMPARE(a.textList()->count(), 2);
}

using Edit = std::function<void(QTextDocument &)>;

namespace {

/// Removes the first occurrence of `text` (and, with `block`, the whole
/// paragraph that holds it).
Edit removing(const QString &text, bool block = false)
{
    return [text, block](QTextDocument &doc) {
        // Only the first occurrence is used. A failed QVERIFY records the failure and leaves just
        // this lambda.
        QTextCursor c = doc.find(text);
        QVERIFY(!c.isNull());
        if (block) {
            // Selects from the block's start to its end, then one more character, so the paragraph
            // goes together with the break after it.
            c.movePosition(QTextCursor::StartOfBlock);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            // The last paragraph has no break after it, so the break before it is taken instead,
            // selecting from the end of the previous block to the document's end.
            if (c.atEnd()) { // the last paragraph: the break before it goes
                c.movePosition(QTextCursor::StartOfBlock, QTextCursor::MoveAnchor);
                c.movePosition(QTextCursor::PreviousCharacter);
                c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            }
        }
        c.removeSelectedText();
    };
}

} // namespace

void tst_RtfReader::editedNotes_data()
{
    // Notes read from a file, edited, saved and read again: all after the
    // line before the notes is notes, each starting at its own mark; text
    // without a note to belong to stays as the text it shows.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("tagged");
    const QByteArray one = R"({\rtf1 a{\super\chftn}{\footnote\pard\plain{\super\chftn} N}b\par})";
    const QByteArray two = R"({\rtf1 a{\super\chftn}{\footnote\pard\plain{\super\chftn} N}b{\super\chftn}{\footnote\pard\plain{\super\chftn} M}c\par})";
    // Untouched, the notes come back from the round trip exactly as read.
    QTest::newRow("unchanged") << one << Edit([](QTextDocument &) {}) << "a[1]b|__________|[1] N";
    // Text typed at the end of the last note, a new paragraph included, stays in that note.
    QTest::newRow("typed in the note")
        << one << Edit([](QTextDocument &doc) {
               QTextCursor c(&doc);
               c.movePosition(QTextCursor::End);
               c.insertText(QStringLiteral(" mehr"));
               c.insertBlock();
               c.insertText(QStringLiteral("neu"));
           })
        << "a[1]b|__________|[1] N mehr|neu";
    // With its mark gone, the note becomes text that shows as before.
    QTest::newRow("mark deleted: the note is text")
        << one << removing(QStringLiteral("[1]")) << "ab|__________|[1] N";
    // Deleting the note and its separator leaves the mark as ordinary text.
    QTest::newRow("note deleted: the mark is text")
        << one << Edit([](QTextDocument &doc) {
               removing(QStringLiteral("[1] N"), true)(doc);
               removing(QStringLiteral("__________"), true)(doc);
           })
        << "a[1]b";
    // A paragraph added after the last note shows after the note.
    QTest::newRow("text typed after the notes is text")
        << one << Edit([](QTextDocument &doc) {
               QTextCursor c(&doc);
               c.movePosition(QTextCursor::End);
               c.insertBlock(QTextBlockFormat());
               c.insertText(QStringLiteral("getippt"));
           })
        << "a[1]b|__________|[1] N|getippt";
    // Typing replaces the selected separator line. On saving, the line is written anew, and the
    // typed text stays as a paragraph before it.
    QTest::newRow("typed into the separator")
        << one << Edit([](QTextDocument &doc) {
               QTextCursor c = doc.find(QStringLiteral("__________"));
               c.insertText(QStringLiteral("Anmerkungen"));
           })
        << "a[1]b|Anmerkungen|__________|[1] N";
    // The first note loses its mark and becomes text; the second mark becomes [1], and so does its
    // note.
    QTest::newRow("first of two marks deleted")
        << two << removing(QStringLiteral("[1]"))
        << "ab[1]c|__________|[1] N|[1] M";
    // A shortened separator line is written at full length again.
    QTest::newRow("line shortened")
        << one << removing(QStringLiteral("_____")) << "a[1]b|__________|[1] N";
    // An emptied separator line is written anew as well.
    QTest::newRow("line emptied")
        << one << removing(QStringLiteral("__________")) << "a[1]b|__________|[1] N";
    // A paragraph pasted before the first note stays as text after the separator.
    QTest::newRow("pasted before the first note")
        << one << Edit([](QTextDocument &doc) {
               QTextCursor c = doc.find(QStringLiteral("[1] N"));
               c.movePosition(QTextCursor::StartOfBlock);
               c.insertText(QStringLiteral("davor"));
               c.insertBlock(QTextBlockFormat());
           })
        << "a[1]b|__________|davor|[1] N";
    // With the first note gone its mark still counts, so the second note keeps number 2.
    QTest::newRow("first note deleted: its mark still counts")
        << two << removing(QStringLiteral("[1] N"), true) << "a[1]b[2]c|__________|[2] M";
    QTest::newRow("second note deleted")
        << two << removing(QStringLiteral("[2] M"), true) << "a[1]b[2]c|__________|[1] N";
}

void tst_RtfReader::editedNotes()
{
    QFETCH(QByteArray, rtf);
    QFETCH(Edit, edit);
    QFETCH(QString, tagged);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    // The edit is applied to the first reading, before anything is saved.
    edit(doc);
    const QByteArray saved = rtf::write(doc);
    QTextDocument again;
    QVERIFY(rtf::read(saved, &again));
    QCOMPARE(render(again), tagged);
    // and stable from here on
    const QByteArray second = rtf::write(again);
    // A second and a third pass must render alike and write the same bytes.
    QTextDocument third;
    QVERIFY(rtf::read(second, &third));
    QCOMPARE(render(third), tagged);
    QCOMPARE(rtf::write(third), second);
}

void tst_RtfReader::anotherFaceEndsTheCharacterSet()
{
    // Symbol text given another face (merged, as the format bar does) is
    // written as that face's ordinary text; the Symbol run left keeps its set.
    QTextDocument doc;
    // Two letters in a font of character set 2.
    QVERIFY(rtf::read(QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fnil\fcharset2 Symbol;}}\f1 ab})"), &doc));
    QTextCursor c(&doc);
    // Selects the first letter only, from position 0 to 1.
    c.setPosition(1, QTextCursor::KeepAnchor);
    CharFormat arial;
    arial.name = QStringLiteral("Arial");
    QTextCharFormat f;
    // Builds a format carrying the face from `arial`, chosen by the FName flag, to merge over the
    // selection.
    docformat::applyCharFormat(arial, RichEdit::FName, f);
    c.mergeCharFormat(f);
    c.clearSelection();
    c.movePosition(QTextCursor::End);
    // A cursor at the end takes the format of the character before it, so x is typed in the symbol
    // run.
    c.insertText(QStringLiteral("x")); // typed in the Symbol run
    const QByteArray saved = rtf::write(doc);
    QVERIFY2(saved.contains("\\fcharset0 Arial;}"), saved.constData());
    // No font entry pairs the new face with character set 2.
    QVERIFY2(!saved.contains("Arial;}{\\f2\\fnil\\fcharset2 Arial"), saved.constData());
    QTextDocument again;
    QVERIFY(rtf::read(saved, &again));
    // The merged letter reads back as α in the new face, while b and the typed x stay in the
    // symbol font.
    QCOMPARE(render(again), QString::fromUtf8("<f:Arial>α</f><f:Symbol>βx</f>"));
}

void tst_RtfReader::pictureShownAsOnePosition()
{
    // A red PNG between two letters: drawn where it stands, and one
    // position of the control's text.
    QTemporaryDir dir;
    // The file lives in a temporary directory, removed when dir goes out of scope.
    const QString path = dir.filePath(QStringLiteral("bild.rtf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 a{\\pict\\pngblip\\picwgoal600\\pichgoal600 " + pictureHex(4, 4) + "}b\\par c}");
    f.close();
    RichEdit edit;
    edit.resize(400, 300);
    edit.LoadFile(path);
    // Six positions: a, the picture, b, the line break counted as two, and c.
    QCOMPARE(edit.TextLength(), 6);
    QCOMPARE(edit.GetText(), QStringLiteral("a\uFFFCb\r\nc"));
    // SetSelection takes a start and a length. With the picture as one position, b is at 2 and c
    // at 5.
    edit.SetSelection(2, 1);
    QCOMPARE(edit.SelectedText(), QStringLiteral("b"));
    edit.SetSelection(5, 1);
    QCOMPARE(edit.SelectedText(), QStringLiteral("c"));

    QTextDocument *doc = edit.document();
    QImage canvas(400, 200, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // The document is drawn at its own layout onto a white canvas.
    doc->drawContents(&painter);
    painter.end();
    // Counts only exact red pixels, so the whole 40 by 40 picture must be drawn.
    int red = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) == qRgb(255, 0, 0))
                ++red;
    QCOMPARE(red, 40 * 40); // 600 twips square at 96 dpi
}

void tst_RtfReader::savedPicturesStayAsMany_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("pictures"); // \pict groups in the saved file
    QTest::newRow("text before the picture") << QByteArray(R"({\rtf1{P\pict 0102}})") << 1;
    // Two pictures, the first with bold, italic and text before it in its group.
    QTest::newRow("words and text before the picture")
        << QByteArray(R"({\rtf1 a{\b\i P\pict\wmetafile8 0102}{\pict\emfblip 01}b})") << 2;
    QTest::newRow("picture pair") << QByteArray(R"({\rtf1 {\*\shppict{\pict\emfblip 01}}{\nonshppict{\pict\wmetafile8 02}}})") << 2;
    // Text inside the pair's group adds no picture.
    QTest::newRow("text in the picture pair's group")
        << QByteArray(R"({\rtf1 a{\*\shppict P{\pict\emfblip 01}Q}{\nonshppict{\pict\wmetafile8 02}}b})") << 2;
    // The shape's \pict and its separate result's \pict are each written once.
    QTest::newRow("shape with text before its result")
        << QByteArray(R"({\rtf1 a{\shp{\*\shpinst{\sp{\sn pib}{\sv {\pict\emfblip 01}}}}} x{\shprslt{\pict\wmetafile8 02}}b})") << 2;
    // Nine pictures; the first stands in the file's broken font table, two
    // inside another picture's data (written back with it).
    QTest::newRow("file whose pictures grew") << fixture(QStringLiteral("pict-growth.rtf")) << 8;
}

void tst_RtfReader::savedPicturesStayAsMany()
{
    // Saved, read and saved again, again and again: the same file each time.
    QFETCH(QByteArray, rtf);
    QFETCH(int, pictures);
    QVERIFY(!rtf.isEmpty());
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    const QString shown = render(doc);
    const QByteArray first = rtf::write(doc);
    // Counts "\pict" substrings in the first save.
    QCOMPARE(first.count("\\pict"), pictures);
    QByteArray saved = first;
    // Three more rounds, each rendering as the first reading and writing the first save's bytes.
    // Sizes are compared first, which gives a clearer failure.
    for (int round = 0; round < 3; ++round) {
        QTextDocument again;
        QVERIFY(rtf::read(saved, &again));
        QCOMPARE(render(again), shown);
        const QByteArray next = rtf::write(again);
        QCOMPARE(next.size(), first.size());
        QCOMPARE(next, first);
        saved = next;
    }
}

void tst_RtfReader::keptWrittenOnce_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("parts"); // each exactly once in the saved file
    QTest::addColumn<int>("characters");       // characters of the text read
    // A picture pair is one kept position between a and b, written back once exactly as read.
    QTest::newRow("picture pair")
        << QByteArray("{\\rtf1 a{\\*\\shppict{\\pict\\pngblip " + pictureHex(2, 2) + "}}\r\n{\\nonshppict{\\pict\\wmetafile8 0100}}b}")
        << QByteArrayList{"{\\*\\shppict{\\pict\\pngblip " + pictureHex(2, 2) + "}}\r\n{\\nonshppict{\\pict\\wmetafile8 0100}}"} << 3;
    QTest::newRow("shape with result")
        << QByteArray(R"({\rtf1 a{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 1}}}{\shprslt{\*\shppict{\pict\wmetafile8 0100}}{\nonshppict{\pict\wmetafile8 0200}}}}b})")
        << QByteArrayList{R"({\shp{\*\shpinst{\sp{\sn shapeType}{\sv 1}}}{\shprslt{\*\shppict{\pict\wmetafile8 0100}}{\nonshppict{\pict\wmetafile8 0200}}}})",
                          "\\shprslt", "\\nonshppict", "0100", "0200"}
        << 3;
    // A shape and its result in separate groups are still each written once.
    QTest::newRow("shape and its result apart")
        << QByteArray(R"({\rtf1 a{\shp{\*\shpinst{\sp{\sn pib}{\sv {\pict\emfblip 0100}}}}}{\shprslt{\pict\wmetafile8 0200}}b})")
        << QByteArrayList{"\\shpinst", "\\shprslt", "0100", "0200"} << 3;
    QTest::newRow("object with result")
        << QByteArray(R"({\rtf1 a{\object\objemb{\*\objdata 0105}{\result{\pict\wmetafile8 0100}}}b})")
        << QByteArrayList{R"({\object\objemb{\*\objdata 0105}{\result{\pict\wmetafile8 0100}}})"} << 3;
    // A text box is kept whole, with its text inside.
    QTest::newRow("text box in its shape")
        << QByteArray(R"({\rtf1 a{\shp{\*\shpinst{\shptxt\pard Im Rahmen\par}}}b})")
        << QByteArrayList{R"({\shp{\*\shpinst{\shptxt\pard Im Rahmen\par}}})"} << 3;
    QTest::newRow("old drawing text box")
        << QByteArray(R"({\rtf1 a{\*\do\dobxcolumn\dptxbx{\dptxbxtext\pard Alt\par}}b})")
        << QByteArrayList{R"({\*\do\dobxcolumn\dptxbx{\dptxbxtext\pard Alt\par}})"} << 3;
}

void tst_RtfReader::keptWrittenOnce()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, parts);
    QFETCH(int, characters);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    // characterCount includes the final paragraph separator, which is left out here.
    QCOMPARE(doc.characterCount() - 1, characters);
    const QByteArray saved = rtf::write(doc);
    for (const QByteArray &part : parts)
        QVERIFY2(saved.count(part) == 1, QByteArray(part + " not once in:\n" + saved).constData());
}

void tst_RtfReader::keptGroupKeepsItsFontsAndColours()
{
    // The header names font 3 and colours 2 and 3 of its file; the saved
    // file has no gaps in its tables, so it numbers them otherwise.
    const QByteArray rtf = R"({\rtf1\deff0{\fonttbl{\f0\fswiss Arial;}{\f3\fmodern\fcharset204 Courier New Cyr;}{\f7\froman Times New Roman;}})"
                           R"({\colortbl;\red0\green128\blue0;\red255\green0\blue0;\red0\green0\blue255;})"
                           R"(\pard\f7\cf2 Text {\header\pard\plain\f3\cf3 Kopf {\f0\cf2 x}\par}\par})";
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    const QByteArray saved = rtf::write(doc);
    // Locates the header group in the saved bytes.
    const qsizetype at = saved.indexOf("{\\header");
    QVERIFY2(at >= 0, saved.constData());
    // Cuts from "{\header" through the first "\par}" after it; 5 is that marker's length.
    const QByteArray header = saved.mid(at, saved.indexOf("\\par}", at) + 5 - at);
    // The header as read, but with this file's numbers.
    const QRegularExpression shape(R"(^\{\\header\\pard\\plain\\f(\d+)\\cf(\d+) Kopf \{\\f(\d+)\\cf(\d+) x\}\\par\}$)");
    // Captures, in order, the outer font and colour numbers and the inner ones the saved header
    // uses.
    const QRegularExpressionMatch m = shape.match(QString::fromLatin1(header));
    QVERIFY2(m.hasMatch(), header.constData());
    // The header's outer font and colour no longer use the source file's number 3.
    QVERIFY2(m.captured(1) != QLatin1String("3") && m.captured(2) != QLatin1String("3"), header.constData());
    auto fontName = [&saved](const QString &n) {
        // Finds the saved font entry \fN with its family word, character set and name.
        const QRegularExpression entry(QStringLiteral(R"(\{\\f%1\\f[a-z]+\\fcharset(\d+) ([^;]*);\})").arg(n));
        const QRegularExpressionMatch e = entry.match(QString::fromLatin1(saved));
        return e.hasMatch() ? e.captured(1) + " " + e.captured(2) : QString();
    };
    QCOMPARE(fontName(m.captured(1)), QStringLiteral("204 Courier New Cyr"));
    QCOMPARE(fontName(m.captured(3)), QStringLiteral("0 Arial"));
    const QByteArray colours = saved.mid(saved.indexOf("{\\colortbl"));
    // Splitting the colour table at ';' leaves "{\colortbl" at index 0, so index n is the colour
    // \cfn names.
    const QList<QByteArray> entries = colours.left(colours.indexOf('}')).split(';');
    // The outer colour is blue in the source and the inner one red.
    const int blue = m.captured(2).toInt(), red = m.captured(4).toInt();
    QVERIFY(blue > 0 && blue < entries.size() && red > 0 && red < entries.size());
    QVERIFY2(entries[blue].endsWith("\\red0\\green0\\blue255"), colours.constData());
    QVERIFY2(entries[red].endsWith("\\red255\\green0\\blue0"), colours.constData());
    // The text's own font is still its own.
    QCOMPARE(render(doc), QStringLiteral("<f:Times New Roman><c:#ff0000>Text {kept:header}</c></f>"));
    // Read and saved again: the same file.
    QTextDocument again;
    // A second save of the reread document must equal the first save.
    QVERIFY(rtf::read(saved, &again));
    QCOMPARE(rtf::write(again), saved);
}

// QTEST_MAIN creates the application object that the RichEdit widget test needs, then runs every
// private slot.
QTEST_MAIN(tst_RtfReader)
#include "tst_rtfreader.moc"
