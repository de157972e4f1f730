// The paragraph layout against Qt's own: on random documents and after
// random edits, the same lines in the same places, the same paragraph
// rectangles, the same document size and the same answers to hit tests.
#include "widgets/flowlayout.h"
#include "widgets/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <memory>

namespace {

QString randomWord(QRandomGenerator &rng)
{
    static const QStringList words = {
        "der", "Straße", "ein", "Übermaß", "Textverarbeitung", "x", "Hallo,", "Welt.", "Rechtschreibprüfung",
        "a\tb", "1234567890", "Donaudampfschifffahrtsgesellschaftskapitän", "—", "i", "WWWWWW", "(Klammer)",
        "שלום", "مرحبا بالعالم", "日本語のテキスト", "e\u0301", "\t",
    };
    return words[int(rng.bounded(words.size()))];
}

QString randomText(QRandomGenerator &rng, int words)
{
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text += rng.bounded(12) == 0 ? QString(QChar::LineSeparator) : QStringLiteral(" ");
        text += randomWord(rng);
    }
    return text;
}

QTextCharFormat randomCharFormat(QRandomGenerator &rng)
{
    QTextCharFormat f;
    static const int sizes[] = {8, 11, 14, 20, 36};
    if (rng.bounded(3) == 0)
        f.setFontPointSize(sizes[rng.bounded(5)]);
    if (rng.bounded(4) == 0)
        f.setFontWeight(QFont::Bold);
    if (rng.bounded(5) == 0)
        f.setFontItalic(true);
    if (rng.bounded(6) == 0)
        f.setFontFamilies({QStringLiteral("DejaVu Sans Mono")});
    return f;
}

QTextBlockFormat randomBlockFormat(QRandomGenerator &rng)
{
    QTextBlockFormat f;
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    if (rng.bounded(3) == 0)
        f.setAlignment(aligns[rng.bounded(4)]);
    if (rng.bounded(4) == 0)
        f.setLeftMargin(rng.bounded(120));
    if (rng.bounded(5) == 0)
        f.setRightMargin(rng.bounded(120));
    if (rng.bounded(4) == 0)
        f.setTextIndent(int(rng.bounded(80)) - 30);
    if (rng.bounded(4) == 0)
        f.setTopMargin(rng.bounded(20));
    if (rng.bounded(4) == 0)
        f.setBottomMargin(rng.bounded(20));
    if (rng.bounded(8) == 0)
        f.setIndent(1 + int(rng.bounded(3)));
    if (rng.bounded(6) == 0)
        f.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    if (rng.bounded(10) == 0)
        f.setLineHeight(30, QTextBlockFormat::FixedHeight);
    if (rng.bounded(10) == 0)
        f.setLineHeight(25, QTextBlockFormat::MinimumHeight);
    if (rng.bounded(12) == 0)
        f.setNonBreakableLines(true);
    if (rng.bounded(8) == 0)
        f.setTabPositions({QTextOption::Tab(40, QTextOption::LeftTab), QTextOption::Tab(200, QTextOption::RightTab)});
    if (rng.bounded(10) == 0)
        f.setLayoutDirection(Qt::RightToLeft);
    return f;
}

QTextLength randomLength(QRandomGenerator &rng)
{
    switch (rng.bounded(4)) {
    case 0:
        return QTextLength(QTextLength::FixedLength, 20 + rng.bounded(160));
    case 1:
        return QTextLength(QTextLength::PercentageLength, 10 + rng.bounded(50));
    default:
        return QTextLength();
    }
}

QTextTableFormat randomTableFormat(QRandomGenerator &rng, int columns)
{
    QTextTableFormat f;
    f.setBorderCollapse(rng.bounded(2) == 0);
    static const qreal borders[] = {0, 1, 2, 0.5};
    f.setBorder(borders[rng.bounded(4)]);
    if (rng.bounded(3) == 0)
        f.setBorderStyle(QTextFrameFormat::BorderStyle(1 + rng.bounded(9)));
    if (rng.bounded(3) == 0)
        f.setBorderBrush(QColor(200, 30, 30));
    f.setCellSpacing(rng.bounded(3) == 0 ? 0 : rng.bounded(4));
    f.setCellPadding(rng.bounded(3) == 0 ? 0 : rng.bounded(6));
    if (rng.bounded(4) == 0)
        f.setMargin(rng.bounded(10));
    if (rng.bounded(5) == 0)
        f.setPadding(rng.bounded(4));
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    if (rng.bounded(3) == 0)
        f.setAlignment(aligns[rng.bounded(3)]);
    switch (rng.bounded(4)) {
    case 0:
        f.setWidth(QTextLength(QTextLength::PercentageLength, 50 + rng.bounded(50)));
        break;
    case 1:
        f.setWidth(QTextLength(QTextLength::FixedLength, 150 + rng.bounded(300)));
        break;
    default:
        break;
    }
    if (rng.bounded(4) != 0) {
        QList<QTextLength> widths;
        const bool allFixed = rng.bounded(2) == 0;
        for (int i = 0; i < columns; ++i)
            widths << (allFixed ? QTextLength(QTextLength::FixedLength, 30 + rng.bounded(120)) : randomLength(rng));
        f.setColumnWidthConstraints(widths);
    }
    if (rng.bounded(5) == 0)
        f.setBackground(QColor(230, 250, 230));
    return f;
}

void randomCellFormat(QTextTableCell &cell, QRandomGenerator &rng)
{
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    if (rng.bounded(4) == 0)
        f.setBackground(QColor(210, 220, 255));
    if (rng.bounded(4) == 0)
        f.setVerticalAlignment(rng.bounded(2) ? QTextCharFormat::AlignMiddle : QTextCharFormat::AlignBottom);
    if (rng.bounded(4) == 0) {
        f.setTopBorder(rng.bounded(4));
        f.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        f.setBottomBorder(1 + rng.bounded(3));
        f.setBottomBorderStyle(QTextFrameFormat::BorderStyle(1 + rng.bounded(9)));
        f.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        f.setLeftBorderBrush(QColor(0, 120, 0));
    }
    if (rng.bounded(5) == 0)
        f.setPadding(rng.bounded(8));
    if (rng.bounded(6) == 0)
        f.setLeftPadding(rng.bounded(12));
    cell.setFormat(f);
}

/// A random table at the cursor: cells of words, some of several
/// paragraphs, some merged, some holding a table themselves.
void insertRandomTable(QTextCursor &c, QRandomGenerator &rng, int depth)
{
    const int rows = 1 + int(rng.bounded(4));
    const int columns = 1 + int(rng.bounded(4));
    QTextTable *table = c.insertTable(rows, columns, randomTableFormat(rng, columns));
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < columns; ++col) {
            QTextTableCell cell = table->cellAt(r, col);
            if (rng.bounded(3) == 0)
                randomCellFormat(cell, rng);
            QTextCursor in = cell.firstCursorPosition();
            const int paragraphs = rng.bounded(5) == 0 ? 2 : 1;
            for (int p = 0; p < paragraphs; ++p) {
                if (p > 0)
                    in.insertBlock(randomBlockFormat(rng));
                else if (rng.bounded(3) == 0)
                    in.setBlockFormat(randomBlockFormat(rng));
                in.insertText(randomText(rng, int(rng.bounded(7))), randomCharFormat(rng));
            }
            if (depth < 2 && rng.bounded(8) == 0) {
                insertRandomTable(in, rng, depth + 1);
                if (rng.bounded(2) == 0) {
                    in = cell.lastCursorPosition();
                    in.insertText(randomText(rng, 2));
                }
            }
        }
    }
    if (rows > 1 && columns > 1 && rng.bounded(2) == 0)
        table->mergeCells(int(rng.bounded(rows - 1)), int(rng.bounded(columns - 1)), 2, 1 + int(rng.bounded(2)));
    if (columns > 2 && rng.bounded(3) == 0)
        table->mergeCells(rows - 1, 0, 1, 2);
}

/// A document of `paragraphs` random paragraphs, with `tables` random
/// tables among them.
void fill(QTextDocument &doc, QRandomGenerator &rng, int paragraphs, int tables = 0)
{
    QTextCursor c(&doc);
    for (int i = 0; i < paragraphs; ++i) {
        if (tables > 0 && rng.bounded(std::max(1, paragraphs / tables)) == 0) {
            --tables;
            insertRandomTable(c, rng, 0);
            c.movePosition(QTextCursor::End);
            if (rng.bounded(3) == 0)
                continue; // a table right after a table's paragraph
        }
        if (i > 0)
            c.insertBlock(randomBlockFormat(rng));
        else
            c.setBlockFormat(randomBlockFormat(rng));
        if (rng.bounded(8) == 0) {
            QTextListFormat list;
            list.setStyle(rng.bounded(2) ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
            c.createList(list);
        }
        if (rng.bounded(10) == 0) {
            QTextBlockFormat shaded = c.blockFormat();
            shaded.setBackground(QColor(255, 240, 200));
            c.setBlockFormat(shaded);
        }
        const int runs = int(rng.bounded(4));
        for (int r = 0; r < runs; ++r) {
            c.insertText(randomText(rng, int(rng.bounded(40))), randomCharFormat(rng));
            if (rng.bounded(12) == 0) {
                QTextImageFormat picture;
                picture.setName(QStringLiteral("bild://1"));
                if (rng.bounded(2))
                    picture.setWidth(30);
                c.insertImage(picture);
            }
        }
    }
}

/// Long paragraphs of text running left to right: words, tabs, line
/// separators, long words and now and then a long run without a blank
/// (broken anywhere), each run of words in a random format.
void fillLong(QTextDocument &doc, QRandomGenerator &rng, int paragraphs, int characters)
{
    static const QStringList words = {
        "der", "Straße", "ein", "Übermaß", "Textverarbeitung", "x", "Hallo,", "Welt.", "Rechtschreibprüfung",
        "a-b", "1234567890", "Donaudampfschifffahrtsgesellschaftskapitän", "—", "i", "WWWWWW", "(Klammer)",
        "日本語のテキスト", "e\u0301", "«»", "Ärger", "über", "Flüsse",
    };
    QTextCursor c(&doc);
    for (int p = 0; p < paragraphs; ++p) {
        QTextBlockFormat bf = randomBlockFormat(rng);
        // (Paragraphs whose lines are not broken, or that run right to
        // left, are laid out whole: the others' tests hold for them.)
        bf.setNonBreakableLines(false);
        bf.clearProperty(QTextFormat::LayoutDirection);
        // (Tabs have a paragraph laid out whole: tested in the others.)
        bf.clearProperty(QTextFormat::TabPositions);
        if (p > 0)
            c.insertBlock(bf);
        else
            c.setBlockFormat(bf);
        int length = 0;
        while (length < characters) {
            QString text;
            if (rng.bounded(25) == 0) {
                // A run without a blank: base64, a minified file.
                const int run = 2000 + int(rng.bounded(7000));
                for (int i = 0; i < run; ++i)
                    text += QChar(u'A' + char16_t(rng.bounded(26)));
            } else {
                const int count = 1 + int(rng.bounded(60));
                for (int i = 0; i < count; ++i) {
                    if (!text.isEmpty())
                        text += rng.bounded(40) == 0 ? QString(QChar::LineSeparator) : QStringLiteral(" ");
                    text += words[int(rng.bounded(words.size()))];
                }
            }
            text += QLatin1Char(' ');
            c.insertText(text, randomCharFormat(rng));
            length += int(text.size());
        }
    }
}

/// Edits inside long paragraphs: letters typed, text inserted and deleted,
/// formats changed; the same in both documents.
void editLong(QTextDocument &a, QTextDocument &b, QRandomGenerator &rng)
{
    const int length = a.characterCount() - 1;
    const int at = int(rng.bounded(length + 1));
    const int kind = int(rng.bounded(6));
    const int span = 1 + int(rng.bounded(300));
    const QTextCharFormat cf = randomCharFormat(rng);
    const QString word = QStringList{"x", " ", "Wort ", "Donaudampfschifffahrt", "—", QString(QChar::LineSeparator)}
                             [int(rng.bounded(6))];
    for (QTextDocument *doc : {&a, &b}) {
        QTextCursor c(doc);
        c.setPosition(at);
        switch (kind) {
        case 0:
        case 1:
            c.insertText(word);
            break;
        case 2:
            c.insertText(word.repeated(1 + span / 10), cf);
            break;
        case 3:
            c.setPosition(std::min(at + span, length), QTextCursor::KeepAnchor);
            c.removeSelectedText();
            break;
        case 4:
            c.setPosition(std::min(at + span, length), QTextCursor::KeepAnchor);
            c.mergeCharFormat(cf);
            break;
        default:
            c.deletePreviousChar();
            break;
        }
    }
}

/// The picture the documents show.
void addPicture(QTextDocument &doc)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bild://1")), image);
}

/// One random edit, the same on both documents.
void edit(QTextDocument &a, QTextDocument &b, QRandomGenerator &rng)
{
    const int length = a.characterCount() - 1;
    const int at = int(rng.bounded(length + 1));
    const int kind = int(rng.bounded(7));
    const QString text = randomText(rng, 1 + int(rng.bounded(8)));
    const QTextCharFormat cf = randomCharFormat(rng);
    const QTextBlockFormat bf = randomBlockFormat(rng);
    const int span = int(rng.bounded(std::max(1, std::min(200, length - at + 1))));
    for (QTextDocument *doc : {&a, &b}) {
        QTextCursor c(doc);
        c.setPosition(at);
        switch (kind) {
        case 0:
            c.insertText(text, cf);
            break;
        case 1:
            c.setPosition(std::min(at + span, length), QTextCursor::KeepAnchor);
            c.removeSelectedText();
            break;
        case 2:
            c.insertBlock();
            break;
        case 3:
            c.setBlockFormat(bf);
            break;
        case 4:
            c.setPosition(std::min(at + span, length), QTextCursor::KeepAnchor);
            c.mergeCharFormat(cf);
            break;
        case 5:
            c.insertText(QStringLiteral("x"));
            break;
        default:
            // A change of a table's rows, cells or format (or a letter,
            // outside tables).
            if (QTextTable *table = c.currentTable()) {
                const int row = table->cellAt(at).row();
                switch (span % 5) {
                case 0:
                    table->insertRows(row, 1);
                    break;
                case 1:
                    if (table->rows() > 1)
                        table->removeRows(row, 1);
                    break;
                case 2: {
                    QTextTableCell cell = table->cellAt(at);
                    QRandomGenerator same{quint32(span)};
                    randomCellFormat(cell, same);
                    break;
                }
                case 3: {
                    QTextTableFormat f = table->format();
                    f.setCellPadding(span % 7);
                    f.setBorderCollapse(!f.borderCollapse());
                    table->setFormat(f);
                    break;
                }
                default:
                    table->insertColumns(0, 1);
                    break;
                }
            } else {
                c.insertText(QStringLiteral("y"));
            }
            break;
        }
    }
}

QString describe(int number, const FlowLayout::LineSpan &l)
{
    return QStringLiteral("line %1: %2+%3 at (%4, %5) w %6 nat %7 h %8")
        .arg(number)
        .arg(l.start)
        .arg(l.length)
        .arg(l.rect.x())
        .arg(l.rect.y())
        .arg(l.rect.width())
        .arg(l.natural.width())
        .arg(l.rect.height());
}

/// A paragraph's lines: from its QTextLayout, or as our layout has them
/// (a long paragraph's are not in its QTextLayout).
QList<FlowLayout::LineSpan> linesOf(const QTextBlock &b)
{
    QList<FlowLayout::LineSpan> lines;
    if (auto *flow = qobject_cast<FlowLayout *>(b.document()->documentLayout())) {
        for (int i = 0; i < flow->lineCount(b); ++i)
            lines << flow->lineAt(b, i);
        return lines;
    }
    const QTextLayout *tl = b.layout();
    for (int i = 0; i < tl->lineCount(); ++i) {
        const QTextLine line = tl->lineAt(i);
        FlowLayout::LineSpan span;
        span.start = line.textStart();
        span.length = line.textLength();
        span.rect = line.rect();
        span.natural = line.naturalTextRect();
        span.height = line.height();
        span.valid = true;
        lines << span;
    }
    return lines;
}

/// Everything the two layouts must agree on, as text to compare.
QStringList describe(QTextDocument &doc)
{
    QStringList out;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    if (auto *flow = qobject_cast<FlowLayout *>(layout))
        flow->layOutThrough(doc.blockCount() - 1);
    else
        layout->frameBoundingRect(doc.rootFrame()); // finishes Qt's layout of a long document
    out << QStringLiteral("size %1 x %2").arg(layout->documentSize().width()).arg(layout->documentSize().height());
    QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    while (!frames.isEmpty()) {
        QTextFrame *frame = frames.takeFirst();
        const QRectF r = layout->frameBoundingRect(frame);
        out << QStringLiteral("frame %1 (%2, %3, %4, %5)").arg(frame->firstPosition()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        frames += frame->childFrames();
    }
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        const QTextBlockFormat f = b.blockFormat();
        out << QStringLiteral("block %1 (%2, %3, %4, %5) [%6 %7 %8 %9 %10 %11 %12 %13]")
                   .arg(b.blockNumber())
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(f.leftMargin())
                   .arg(f.rightMargin())
                   .arg(f.textIndent())
                   .arg(f.topMargin())
                   .arg(f.bottomMargin())
                   .arg(int(f.alignment()))
                   .arg(f.indent() + (b.textList() ? b.textList()->format().indent() : 0))
                   .arg(b.length());
        const QList<FlowLayout::LineSpan> lines = linesOf(b);
        for (int i = 0; i < lines.size(); ++i)
            out << describe(i, lines[i]);
    }
    return out;
}

/// The caret's rectangle at each of 200 random positions, worked out as the
/// text control works it out (paragraph rectangle, line, x of the position).
QStringList carets(QTextDocument &doc, QRandomGenerator rng)
{
    QStringList out;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (int i = 0; i < 200; ++i) {
        const int position = int(rng.bounded(doc.characterCount()));
        const QTextBlock block = doc.findBlock(position);
        const QPointF at = layout->blockBoundingRect(block).topLeft();
        const int offset = position - block.position();
        if (auto *flow = qobject_cast<FlowLayout *>(layout)) {
            const FlowLayout::LineSpan line = flow->lineAt(block, flow->lineForPosition(block, offset));
            if (!line.valid) {
                out << QStringLiteral("%1: no line").arg(position);
                continue;
            }
            out << QStringLiteral("%1: (%2, %3) h %4")
                       .arg(position)
                       .arg(at.x() + flow->cursorToX(block, offset))
                       .arg(at.y() + line.rect.y())
                       .arg(line.height);
            continue;
        }
        const QTextLine line = block.layout()->lineForTextPosition(offset);
        if (!line.isValid()) {
            out << QStringLiteral("%1: no line").arg(position);
            continue;
        }
        out << QStringLiteral("%1: (%2, %3) h %4")
                   .arg(position)
                   .arg(at.x() + line.cursorToX(offset))
                   .arg(at.y() + line.y())
                   .arg(line.height());
    }
    return out;
}

/// `exact`: also whether the point is on the text (on a line's natural
/// rectangle).
QStringList hits(QTextDocument &doc, QRandomGenerator rng, bool exact = true)
{
    QStringList out;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const QSizeF size = layout->documentSize();
    for (int i = 0; i < 300; ++i) {
        const QPointF p(rng.bounded(size.width() + 40) - 20, rng.bounded(size.height() + 60) - 30);
        out << QStringLiteral("(%1, %2): %3 / %4")
                   .arg(p.x())
                   .arg(p.y())
                   .arg(layout->hitTest(p, Qt::FuzzyHit))
                   .arg(exact ? layout->hitTest(p, Qt::ExactHit) : 0);
    }
    return out;
}

/// Where the carets of two documents differ by more than a right bearing
/// across (see differentLines()), at 200 random positions.
QString differentCarets(QTextDocument &a, QTextDocument &b, quint32 seed)
{
    QRandomGenerator rng(seed);
    auto *fa = qobject_cast<FlowLayout *>(a.documentLayout());
    auto *fb = qobject_cast<FlowLayout *>(b.documentLayout());
    for (int i = 0; i < 200; ++i) {
        const int position = int(rng.bounded(a.characterCount()));
        const QTextBlock ba = a.findBlock(position);
        const QTextBlock bb = b.findBlock(position);
        const int offset = position - ba.position();
        const FlowLayout::LineSpan la = fa->lineAt(ba, fa->lineForPosition(ba, offset));
        const FlowLayout::LineSpan lb = fb->lineAt(bb, fb->lineForPosition(bb, offset));
        const QPointF pa = fa->blockBoundingRect(ba).topLeft() + QPointF(fa->cursorToX(ba, offset), la.rect.y());
        const QPointF pb = fb->blockBoundingRect(bb).topLeft() + QPointF(fb->cursorToX(bb, offset), lb.rect.y());
        if (std::abs(pa.x() - pb.x()) > 2 || pa.y() != pb.y() || la.height != lb.height)
            return QStringLiteral("caret at %1: (%2, %3) h %4 / (%5, %6) h %7")
                .arg(position).arg(pa.x()).arg(pa.y()).arg(la.height).arg(pb.x()).arg(pb.y()).arg(lb.height);
    }
    return {};
}

/// The first place where two descriptions differ, for the failure message.
QString firstDifference(const QStringList &a, const QStringList &b)
{
    QString found;
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            found += QStringLiteral("at %1: Qt \"%2\" / ours \"%3\"; ").arg(i).arg(a[i], b[i]);
            if (i > 0)
                return found;
        }
    }
    if (!found.isEmpty())
        return found;
    return QStringLiteral("lengths %1 / %2").arg(a.size()).arg(b.size());
}

struct Pair
{
    QTextDocument qt;
    std::unique_ptr<QTextDocument> ours;

    /// Long paragraphs (`characters` each at least) instead.
    struct Long
    {
        int characters = 0;
    };

    Pair(QRandomGenerator &rng, int paragraphs, qreal width, Long long_)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(11);
        ours = std::make_unique<QTextDocument>();
        QRandomGenerator after = rng;
        for (QTextDocument *doc : {&qt, ours.get()}) {
            QRandomGenerator same = rng;
            doc->setDefaultFont(font);
            doc->setDocumentMargin(0);
            fillLong(*doc, same, paragraphs, long_.characters);
            after = same;
        }
        rng = after;
        // Against our layout of whole paragraphs (itself tested against
        // Qt's), which breaks long runs anywhere as pieces do.
        auto *whole = new FlowLayout(&qt);
        whole->setPiecesAllowed(false);
        qt.setDocumentLayout(whole);
        ours->setDocumentLayout(new FlowLayout(ours.get()));
        qt.setPageSize(QSizeF(width, -1));
        ours->setPageSize(QSizeF(width, -1));
    }

    Pair(QRandomGenerator &rng, int paragraphs, qreal width, qreal margin, int tables = 0)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(11);
        // The same random document twice (a clone would lose the first
        // paragraph's format).
        ours = std::make_unique<QTextDocument>();
        QRandomGenerator after = rng;
        for (QTextDocument *doc : {&qt, ours.get()}) {
            QRandomGenerator same = rng;
            doc->setDefaultFont(font);
            doc->setDocumentMargin(margin);
            addPicture(*doc);
            fill(*doc, same, paragraphs, tables);
            after = same;
        }
        rng = after;
        ours->setDocumentLayout(new FlowLayout(ours.get()));
        qt.setPageSize(QSizeF(width, -1));
        ours->setPageSize(QSizeF(width, -1));
    }
};

/// Where the two layouts answer hit tests and caret rectangles differently
/// (empty if nowhere).
QString differentAnswers(Pair &pair, quint32 seed, bool exactHits = true)
{
    const QStringList qtHits = hits(pair.qt, QRandomGenerator(seed), exactHits);
    const QStringList ourHits = hits(*pair.ours, QRandomGenerator(seed), exactHits);
    if (qtHits != ourHits)
        return QStringLiteral("hits ") + firstDifference(qtHits, ourHits);
    const QStringList qtCarets = carets(pair.qt, QRandomGenerator(seed));
    const QStringList ourCarets = carets(*pair.ours, QRandomGenerator(seed));
    if (qtCarets != ourCarets)
        return QStringLiteral("carets ") + firstDifference(qtCarets, ourCarets);
    return {};
}

/// The document drawn as the text control draws it: a selection, the
/// caret, the palette's text colour; within `clip` if it is valid.
QImage drawn(QTextDocument &doc, int selectionStart, int selectionEnd, int caret, const QRectF &clip)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    if (auto *flow = qobject_cast<FlowLayout *>(layout))
        flow->layOutThrough(doc.blockCount() - 1);
    const QSize size = layout->documentSize().toSize() + QSize(1, 1);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = caret;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, QColor(20, 20, 20));
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = QTextCursor(&doc);
    selection.cursor.setPosition(selectionStart);
    selection.cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
    selection.format.setBackground(QColor(0, 0, 160));
    selection.format.setForeground(Qt::white);
    context.selections.append(selection);
    if (clip.isValid())
        painter.setClipRect(clip);
    layout->draw(&painter, context);
    return image;
}

/// Where two drawings of the same size differ, for the failure message.
QString whereDifferent(const QImage &a, const QImage &b)
{
    QRect box;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
        }
    }
    if (qEnvironmentVariableIsSet("FLOWLAYOUT_DUMP")) {
        const QRect around = box.adjusted(-150, -40, 150, 40);
        a.copy(around).scaled(around.size() * 2).save(QStringLiteral("/tmp/flow-qt.png"));
        b.copy(around).scaled(around.size() * 2).save(QStringLiteral("/tmp/flow-ours.png"));
    }
    return QStringLiteral("%1 pixels differ within (%2, %3) %4 x %5")
        .arg(count)
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

/// Whether two drawings differ other than by a pixel across here and there
/// (a line's natural width, see differentLines(), moves a justified or
/// centred line's glyphs, the end of its selection, by one).
QString differentDrawings(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    const auto near = [](const QImage &image, int x, int y, QRgb value) {
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && x + dx < image.width() && image.pixel(x + dx, y) == value)
                return true;
        return false;
    };
    // (An edge between pixels blends the pixel it is in: moved, that pixel
    // has another blend, its neighbours are the same.)
    const auto edge = [&](int x, int y) {
        return x > 0 && x + 1 < a.width() && a.pixel(x - 1, y) == b.pixel(x - 1, y)
               && a.pixel(x + 1, y) == b.pixel(x + 1, y);
    };
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && (!near(b, x, y, a.pixel(x, y)) || !near(a, x, y, b.pixel(x, y)))
                && !edge(x, y))
                return whereDifferent(a, b) + QStringLiteral(", first at (%1, %2)").arg(x).arg(y);
    return {};
}


} // namespace

class tst_FlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void sameAsQt_data();
    void sameAsQt();
    void sameAfterEdits_data();
    void sameAfterEdits();
    void drawsAsQt_data();
    void drawsAsQt();
    void tableInPartsAsQt_data();
    void tableInPartsAsQt();
    void controlChoosesTheLayout();
    void viewStaysWhileLaidOut_data();
    void viewStaysWhileLaidOut();
    void controlLooksTheSame_data();
    void controlLooksTheSame();
    void composingInTheControl();
    void longParagraphsAsQt_data();
    void longParagraphsAsQt();
    void longParagraphsDrawAlike_data();
    void longParagraphsDrawAlike();
    void longParagraphWithTabLaidOutWhole();
    void caretMovesInLongParagraphs();
    void editedRunLaidOutLater_data();
    void editedRunLaidOutLater();

private:
    QTemporaryDir m_dir;
};

void tst_FlowLayout::sameAsQt_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("margin");
    QTest::addColumn<int>("tables");
    QTest::newRow("one paragraph") << 1u << 1 << 400.0 << 0.0 << 0;
    QTest::newRow("many, wide") << 2u << 60 << 900.0 << 0.0 << 0;
    QTest::newRow("many, narrow") << 3u << 60 << 120.0 << 0.0 << 0;
    QTest::newRow("document margin") << 4u << 40 << 500.0 << 4.0 << 0;
    QTest::newRow("too narrow for a word") << 5u << 30 << 30.0 << 0.0 << 0;
    QTest::newRow("empty") << 6u << 0 << 300.0 << 0.0 << 0;
    for (quint32 seed = 50; seed < 62; ++seed) {
        const qreal width = seed % 3 == 0 ? 900.0 : seed % 3 == 1 ? 420.0 : 140.0;
        QTest::newRow(qPrintable(QStringLiteral("tables, seed %1").arg(seed))) << seed << 12 << width << 4.0 << 4;
    }
    QTest::newRow("a table first") << 62u << 1 << 500.0 << 4.0 << 1;
}

void tst_FlowLayout::sameAsQt()
{
    QFETCH(quint32, seed);
    QFETCH(int, paragraphs);
    QFETCH(qreal, width);
    QFETCH(qreal, margin);
    QFETCH(int, tables);
    QRandomGenerator rng(seed);
    Pair pair(rng, paragraphs, width, margin, tables);
    const QStringList qt = describe(pair.qt);
    const QStringList ours = describe(*pair.ours);
    QVERIFY2(qt == ours, qPrintable(firstDifference(qt, ours)));
    const QString answers = differentAnswers(pair, seed);
    QVERIFY2(answers.isEmpty(), qPrintable(answers));
}

void tst_FlowLayout::sameAfterEdits_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("tables");
    for (quint32 seed = 10; seed < 20; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << 0;
    for (quint32 seed = 70; seed < 80; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("tables, seed %1").arg(seed))) << seed << 4;
}

void tst_FlowLayout::sameAfterEdits()
{
    QFETCH(quint32, seed);
    QFETCH(int, tables);
    QRandomGenerator rng(seed);
    Pair pair(rng, tables > 0 ? 12 : 40, 420, tables > 0 ? 4 : 0, tables);
    describe(pair.qt);
    describe(*pair.ours);
    for (int i = 0; i < 30; ++i) {
        edit(pair.qt, *pair.ours, rng);
        const QStringList qt = describe(pair.qt);
        const QStringList ours = describe(*pair.ours);
        QVERIFY2(qt == ours, qPrintable(QStringLiteral("edit %1: ").arg(i) + firstDifference(qt, ours)));
    }
    const QString answers = differentAnswers(pair, seed);
    QVERIFY2(answers.isEmpty(), qPrintable(answers));
}

void tst_FlowLayout::controlChoosesTheLayout()
{
    // Paragraphs and tables get our layout; another kind of frame brings
    // Qt's layout in (after the change that inserted it), and so does
    // switching word wrap off; a new document of paragraphs gets ours again.
    RichEdit edit;
    edit.resize(400, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    auto isFlow = [&] { return qobject_cast<FlowLayout *>(edit.document()->documentLayout()) != nullptr; };
    QVERIFY(isFlow());
    edit.InsertPlainText(QStringLiteral("Vor der Tabelle\r\n"));
    QTextCursor c = edit.textCursor();
    c.insertTable(2, 2);
    QTest::qWait(1);
    QCoreApplication::processEvents();
    QVERIFY(isFlow());
    edit.setTextCursor(c);
    QTest::keyClicks(edit.viewport(), QStringLiteral("abc"));
    QVERIFY(edit.GetText().contains(QStringLiteral("abc")));
    QVERIFY(isFlow());
    c = edit.textCursor();
    c.movePosition(QTextCursor::End);
    c.insertFrame(QTextFrameFormat());
    QTest::qWait(1);
    QCoreApplication::processEvents();
    QVERIFY(!isFlow());

    const QString path = m_dir.filePath(QStringLiteral("absätze.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Erster Absatz\r\nZweiter Absatz\r\n");
    }
    edit.LoadFile(path);
    QVERIFY(isFlow());
    edit.SetWordWrap(false);
    QVERIFY(!isFlow());
    QCOMPARE(edit.GetText(), QStringLiteral("Erster Absatz\r\nZweiter Absatz\r\n"));
    edit.SetWordWrap(true);
    QVERIFY(isFlow());
    QCOMPARE(edit.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Typed text lands where the caret is, and the caret is drawn where the
    // layout puts the character.
    edit.SetSelection(7, 0);
    QTest::keyClicks(edit.viewport(), QStringLiteral("X"));
    QCOMPARE(edit.GetText(), QStringLiteral("Erster XAbsatz\r\nZweiter Absatz\r\n"));
    const QRect caret = edit.cursorRect();
    QCOMPARE(edit.cursorForPosition(caret.center() + QPoint(1, 0)).position(), 8);

    // A long run without blanks: the paragraph layout wraps the run alone,
    // also once a table comes in; under Qt's layout (brought in by another
    // kind of frame) the whole document wraps anywhere, as it must to lay
    // the run out in linear time.
    edit.SetSelection(edit.TextLength(), 0);
    edit.InsertPlainText(QString(5000, QLatin1Char('x')));
    QCOMPARE(edit.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextCursor end = edit.textCursor();
    end.insertTable(1, 2);
    QCoreApplication::processEvents();
    QVERIFY(isFlow());
    QCOMPARE(edit.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    end.movePosition(QTextCursor::End);
    end.insertFrame(QTextFrameFormat());
    QCoreApplication::processEvents();
    QVERIFY(!isFlow());
    QCOMPARE(edit.wordWrapMode(), QTextOption::WrapAnywhere);
}

void tst_FlowLayout::tableInPartsAsQt_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("collapse");
    QTest::newRow("separate borders") << 120u << false;
    QTest::newRow("collapsed borders") << 121u << true;
    QTest::newRow("other words") << 122u << false;
}

void tst_FlowLayout::tableInPartsAsQt()
{
    // A long table of fixed column widths is laid out a row at a time: the
    // rows asked for first (where the caret goes, where a point is hit),
    // edits in rows laid out and not yet, a word wider than its column in a
    // row laid out late. Once all of it is laid out it is what Qt's layout
    // makes of the same document.
    QFETCH(quint32, seed);
    QFETCH(bool, collapse);
    QRandomGenerator rng(seed);
    QTextDocument qt;
    QTextDocument ours;
    constexpr int rows = 300;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    for (QTextDocument *doc : {&qt, &ours}) {
        QRandomGenerator same = rng;
        doc->setDefaultFont(font);
        doc->setDocumentMargin(4);
        QTextCursor c(doc);
        c.insertText(QStringLiteral("Vor der Tabelle"));
        QTextTableFormat format;
        format.setBorderCollapse(collapse);
        format.setBorder(1);
        format.setCellPadding(2);
        format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 90),
                                          QTextLength(QTextLength::FixedLength, 140),
                                          QTextLength(QTextLength::FixedLength, 60)});
        QTextTable *table = c.insertTable(rows, 3, format);
        for (int r = 0; r < rows; ++r) {
            for (int col = 0; col < 3; ++col) {
                QTextTableCell cell = table->cellAt(r, col);
                if (same.bounded(10) == 0)
                    randomCellFormat(cell, same);
                QTextCursor in = cell.firstCursorPosition();
                in.insertText(randomText(same, int(same.bounded(12))), randomCharFormat(same));
            }
        }
        // A row far down with a word wider than its column.
        QTextCursor wide = table->cellAt(rows - 20, 2).firstCursorPosition();
        wide.insertText(QStringLiteral("Donaudampfschifffahrtsgesellschaft"));
        table->mergeCells(rows / 2, 0, 3, 1);
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("Nach der Tabelle"));
    }
    auto *flow = new FlowLayout(&ours);
    ours.setDocumentLayout(flow);
    qt.setPageSize(QSizeF(500, -1));
    ours.setPageSize(QSizeF(500, -1));
    QVERIFY(!flow->isComplete());
    QAbstractTextDocumentLayout *qtLayout = qt.documentLayout();
    // Qt's layout of the long document whole before the edits (edited while
    // its own lazy layout runs, it can leave the last paragraph without lines).
    qtLayout->frameBoundingRect(qt.rootFrame());
    for (int i = 0; i < 40; ++i) {
        const int at = 1 + int(rng.bounded(qt.characterCount() - 2));
        switch (rng.bounded(5)) {
        case 4: {
            // Rows added or removed: the rows laid out around them stay.
            const bool add = rng.bounded(2) == 0;
            for (QTextDocument *doc : {&qt, &ours}) {
                QTextTable *table = QTextCursor(doc->findBlock(at)).currentTable();
                if (!table)
                    break;
                const int row = table->cellAt(at).row();
                if (add)
                    table->insertRows(row, 1 + int(at % 3));
                else if (table->rows() > 2)
                    table->removeRows(row, 1);
            }
            break;
        }
        case 0: {
            // A paragraph's rectangle (the caret's place) lays out its row.
            const QTextBlock b = ours.findBlock(at);
            const QRectF r = flow->blockBoundingRect(b);
            QVERIFY(r.isValid());
            QCOMPARE(b.layout()->lineCount() > 0, true);
            break;
        }
        case 1: {
            const QPointF p(rng.bounded(500), rng.bounded(flow->documentSize().height()));
            QVERIFY(flow->hitTest(p, Qt::FuzzyHit) >= 0);
            break;
        }
        default: {
            const QString text = randomText(rng, 1 + int(rng.bounded(4)));
            for (QTextDocument *doc : {&qt, &ours}) {
                QTextCursor c(doc);
                c.setPosition(at);
                c.insertText(text);
            }
            break;
        }
        }
    }
    const QStringList a = describe(qt);
    const QStringList b = describe(ours);
    QVERIFY2(a == b, qPrintable(firstDifference(a, b)));
    const QStringList qtHits = hits(qt, QRandomGenerator(seed));
    const QStringList ourHits = hits(ours, QRandomGenerator(seed));
    QVERIFY2(qtHits == ourHits, qPrintable(firstDifference(qtHits, ourHits)));
    QVERIFY(qtLayout->documentSize().height() > rows * 10);
}

void tst_FlowLayout::drawsAsQt_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<int>("tables");
    for (quint32 seed = 30; seed < 36; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << false << 0;
    QTest::newRow("clipped") << 40u << true << 0;
    QTest::newRow("clipped, other") << 41u << true << 0;
    for (quint32 seed = 90; seed < 98; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("tables, seed %1").arg(seed))) << seed << (seed % 4 == 3) << 4;
}

void tst_FlowLayout::drawsAsQt()
{
    // Text, selections, the caret, list bullets and numbers, shaded
    // paragraphs and pictures, pixel for pixel.
    QFETCH(quint32, seed);
    QFETCH(bool, clipped);
    QFETCH(int, tables);
    QRandomGenerator rng(seed);
    Pair pair(rng, tables > 0 ? 12 : 30, 380, tables > 0 ? 4 : 0, tables);
    const int length = pair.qt.characterCount() - 1;
    const int a = int(rng.bounded(length + 1));
    const int b = int(rng.bounded(length + 1));
    const int caret = int(rng.bounded(length + 1));
    QRectF clip;
    if (clipped) {
        const QSizeF size = pair.qt.documentLayout()->documentSize();
        clip = QRectF(0, size.height() / 3, size.width(), size.height() / 4);
    }
    const QImage qt = drawn(pair.qt, std::min(a, b), std::max(a, b), caret, clip);
    const QImage ours = drawn(*pair.ours, std::min(a, b), std::max(a, b), caret, clip);
    QCOMPARE(ours.size(), qt.size());
    QImage white(qt.size(), qt.format());
    white.fill(Qt::white);
    QVERIFY(qt != white); // something was drawn
    QVERIFY2(ours == qt, qPrintable(whereDifferent(qt, ours)));
}

void tst_FlowLayout::viewStaysWhileLaidOut_data()
{
    QTest::addColumn<bool>("table");
    QTest::newRow("paragraphs") << false;
    QTest::newRow("rows of a long table") << true;
}

void tst_FlowLayout::viewStaysWhileLaidOut()
{
    // A jump far into a document that is not laid out yet shows text placed
    // by estimated heights above it (paragraphs, or the rows of a table
    // laid out a row at a time); as the layout between events replaces
    // them, the text in view stays where it is.
    QFETCH(bool, table);
    const QString path = m_dir.filePath(table ? QStringLiteral("zeilen.rtf") : QStringLiteral("viele.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QRandomGenerator rng(7);
        if (table)
            f.write("{\\rtf1\\ansi{\\fonttbl\\f0 DejaVu Sans;}\\f0\\fs20 Vor der Tabelle\\par\n");
        for (int i = 0; i < (table ? 3000 : 20000); ++i) {
            const QByteArray words =
                randomText(rng, int(rng.bounded(table ? 30 : 60))).replace(QChar::LineSeparator, QLatin1Char(' ')).toUtf8();
            if (table) {
                QByteArray escaped;
                for (const char ch : QString::fromUtf8(words).toLatin1())
                    escaped += (ch == '\\' || ch == '{' || ch == '}' || uchar(ch) > 127) ? QByteArray("?") : QByteArray(1, ch);
                f.write(QStringLiteral("\\trowd\\cellx2500\\cellx4500\\cellx7000 \\intbl Zeile %1\\cell ").arg(i).toLatin1());
                f.write(escaped + "\\cell " + escaped.left(40) + "\\cell\\row\n");
            } else {
                f.write(QStringLiteral("Absatz %1: ").arg(i).toUtf8());
                f.write(words);
                f.write("\r\n");
            }
        }
        if (table)
            f.write("\\pard Nach der Tabelle\\par}");
    }
    RichEdit edit;
    edit.resize(500, 400);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.LoadFile(path);
    auto *flow = qobject_cast<FlowLayout *>(edit.document()->documentLayout());
    QVERIFY(flow);
    QVERIFY(!flow->isComplete());
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum() * 3 / 4);
    // Drawing lays out what it shows (and the words checked around it);
    // the view follows right after.
    edit.viewport()->repaint();
    QCoreApplication::processEvents();
    const int before = edit.cursorForPosition(QPoint(5, 5)).position();
    const qreal topBefore = edit.cursorRect(edit.cursorForPosition(QPoint(5, 5))).top();
    QTRY_VERIFY_WITH_TIMEOUT(flow->isComplete(), 60000);
    QCoreApplication::processEvents();
    edit.viewport()->repaint();
    // The character that was at the top of the view is there still (give
    // or take the pixel that rounding to whole scroll steps may cost).
    QTextCursor at(edit.document());
    at.setPosition(before);
    const qreal topAfter = edit.cursorRect(at).top();
    QVERIFY2(std::abs(topAfter - topBefore) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(topBefore).arg(topAfter)));
}

void tst_FlowLayout::controlLooksTheSame_data()
{
    QTest::addColumn<bool>("composing");
    QTest::newRow("text and selection") << false;
    QTest::newRow("composing") << true;
}

void tst_FlowLayout::controlLooksTheSame()
{
    // The control drawn with each layout: text, a selection, a list, a
    // shaded paragraph, scrolled into the middle.
    const QString path = m_dir.filePath(QStringLiteral("aussehen.rtf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green240\\blue200;}";
        for (int i = 0; i < 60; ++i) {
            rtf += "\\pard";
            if (i % 7 == 3)
                rtf += "\\qc";
            if (i % 5 == 1)
                rtf += "\\li720\\fi-360";
            if (i % 9 == 4)
                rtf += "\\cbpat1";
            rtf += QByteArray(" Absatz ") + QByteArray::number(i) + " mit {\\b fettem} und {\\f1\\fs28 anderem} Text, "
                   "lang genug, um auf schmalen Fenstern umbrochen zu werden.\\par\n";
        }
        rtf += "}";
        f.write(rtf);
    }
    QFETCH(bool, composing);
    auto shot = [&](bool ours) {
        RichEdit::setParagraphLayoutAllowed(ours);
        const auto allowAgain = qScopeGuard([] { RichEdit::setParagraphLayoutAllowed(true); });
        RichEdit edit;
        edit.resize(360, 300);
        edit.show();
        if (!QTest::qWaitForWindowExposed(&edit))
            return QImage();
        edit.LoadFile(path);
        if ((qobject_cast<FlowLayout *>(edit.document()->documentLayout()) != nullptr) != ours)
            return QImage();
        edit.SetSelection(edit.TextLength() / 2 - 40, 150);
        // Both laid out whole, so that the middle is the same place.
        edit.LineFromChar(edit.TextLength());
        edit.document()->documentLayout()->documentSize();
        QCoreApplication::processEvents();
        edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum() / 2);
        if (composing) {
            // Text being composed by an input method, underlined, in the
            // middle of a paragraph in view.
            edit.SetSelection(edit.TextLength() / 2 + 20, 0);
            QList<QInputMethodEvent::Attribute> attributes;
            QTextCharFormat underlined;
            underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, 6, underlined);
            QInputMethodEvent e(QStringLiteral("Überlä"), attributes);
            QApplication::sendEvent(&edit, &e);
        }
        edit.viewport()->repaint();
        QCoreApplication::processEvents();
        return edit.viewport()->grab().toImage();
    };
    const QImage qt = shot(false);
    const QImage ours = shot(true);
    QVERIFY(!qt.isNull() && !ours.isNull());
    QCOMPARE(ours.size(), qt.size());
    QVERIFY2(ours == qt, qPrintable(whereDifferent(qt, ours)));
}

void tst_FlowLayout::composingInTheControl()
{
    // An input method composes in a paragraph: the text shows in the
    // paragraph's lines, the caret follows it, a click in it lands in the
    // paragraph, and committing inserts it.
    RichEdit edit;
    edit.resize(400, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QVERIFY(qobject_cast<FlowLayout *>(edit.document()->documentLayout()));
    edit.InsertPlainText(QStringLiteral("Anfang Ende"));
    edit.SetSelection(7, 0);
    const QRect before = edit.cursorRect();
    QInputMethodEvent compose(QStringLiteral("Mitte "), {});
    QApplication::sendEvent(&edit, &compose);
    const QTextLayout *layout = edit.document()->firstBlock().layout();
    QCOMPARE(layout->preeditAreaText(), QStringLiteral("Mitte "));
    QCOMPARE(edit.GetText(), QStringLiteral("Anfang Ende"));
    const QRect composing = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(composing.left() > before.left() + 20, "the caret stands after the composed text");
    const int hit = edit.document()->documentLayout()->hitTest(QPointF(1000, before.center().y()), Qt::FuzzyHit);
    QVERIFY(hit >= 0 && hit <= edit.document()->characterCount() - 1 + 6);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("Mitte "));
    QApplication::sendEvent(&edit, &commit);
    QCOMPARE(edit.GetText(), QStringLiteral("Anfang Mitte Ende"));
    QVERIFY(layout->preeditAreaText().isEmpty());
}

namespace {

/// Where the lines of two documents differ: the same paragraphs, lines
/// broken at the same places, at the same places and of the same heights.
/// (The natural width of a line may differ by a few pixels: Qt adds the
/// right bearing of a line's last glyph when it measured the glyph after
/// it, and which glyph it reads then depends on how its glyph memory
/// happened to grow, not on the text: Qt's own layout of a paragraph
/// differs so between a first layout and one after an edit elsewhere.)
QString differentLines(QTextDocument &qt, QTextDocument &ours)
{
    for (QTextDocument *doc : {&qt, &ours}) {
        if (auto *flow = qobject_cast<FlowLayout *>(doc->documentLayout()))
            flow->layOutThrough(doc->blockCount() - 1);
        else
            doc->documentLayout()->documentSize();
    }
    if (qt.blockCount() != ours.blockCount())
        return QStringLiteral("%1 / %2 paragraphs").arg(qt.blockCount()).arg(ours.blockCount());
    for (QTextBlock a = qt.begin(), b = ours.begin(); a.isValid(); a = a.next(), b = b.next()) {
        const QRectF ra = qt.documentLayout()->blockBoundingRect(a);
        const QRectF rb = ours.documentLayout()->blockBoundingRect(b);
        const QList<FlowLayout::LineSpan> la = linesOf(a);
        const QList<FlowLayout::LineSpan> lb = linesOf(b);
        if (la.size() != lb.size())
            return QStringLiteral("paragraph %1: %2 / %3 lines").arg(a.blockNumber()).arg(la.size()).arg(lb.size());
        for (int i = 0; i < la.size(); ++i) {
            const FlowLayout::LineSpan &x = la[i];
            const FlowLayout::LineSpan &y = lb[i];
            if (x.start != y.start || x.length != y.length || x.rect.topLeft() != y.rect.topLeft()
                || x.rect.size() != y.rect.size() || x.height != y.height
                || std::abs(x.natural.width() - y.natural.width()) > 12)
                return QStringLiteral("paragraph %1 %2 / %3").arg(a.blockNumber()).arg(describe(i, x), describe(i, y));
        }
        if (ra.topLeft() != rb.topLeft() || ra.height() != rb.height() || std::abs(ra.width() - rb.width()) > 12)
            return QStringLiteral("paragraph %1: (%2, %3, %4, %5) / (%6, %7, %8, %9)")
                .arg(a.blockNumber()).arg(ra.x()).arg(ra.y()).arg(ra.width()).arg(ra.height())
                .arg(rb.x()).arg(rb.y()).arg(rb.width()).arg(rb.height());
    }
    return {};
}

} // namespace

void tst_FlowLayout::longParagraphsAsQt_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("edits");
    QTest::newRow("wide") << 200u << 700.0 << 300 << 0;
    QTest::newRow("narrow") << 201u << 160.0 << 300 << 0;
    QTest::newRow("small pieces") << 202u << 420.0 << 40 << 0;
    QTest::newRow("edits") << 203u << 420.0 << 300 << 40;
    QTest::newRow("edits, small pieces") << 204u << 300.0 << 60 << 40;
    QTest::newRow("edits, wide") << 205u << 900.0 << 500 << 40;
    for (quint32 seed = 210; seed < 216; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("edits, seed %1").arg(seed)))
            << seed << (seed % 2 ? 260.0 : 520.0) << int(50 + seed % 3 * 200) << 30;
}

void tst_FlowLayout::longParagraphsAsQt()
{
    // Paragraphs laid out in pieces (every paragraph of 1,500 characters
    // or more here): the same lines, places, hits and carets as Qt's
    // layout of the whole paragraph, also after edits inside them.
    QFETCH(quint32, seed);
    QFETCH(qreal, width);
    QFETCH(int, piece);
    QFETCH(int, edits);
    const int oldLong = FlowLayout::longParagraph();
    FlowLayout::setLongParagraph(1500, piece);
    const auto restore = qScopeGuard([oldLong] { FlowLayout::setLongParagraph(oldLong); });
    QRandomGenerator rng(seed);
    Pair pair(rng, 3, width, Pair::Long{6000});
    QString different = differentLines(pair.qt, *pair.ours);
    QVERIFY2(different.isEmpty(), qPrintable(different));
    auto *flow = qobject_cast<FlowLayout *>(pair.ours->documentLayout());
    int longOnes = 0;
    for (QTextBlock b = pair.ours->begin(); b.isValid(); b = b.next())
        longOnes += flow->isLong(b);
    QCOMPARE(longOnes, pair.ours->blockCount()); // all in pieces
    for (int i = 0; i < edits; ++i) {
        editLong(pair.qt, *pair.ours, rng);
        different = differentLines(pair.qt, *pair.ours);
        QVERIFY2(different.isEmpty(), qPrintable(QStringLiteral("edit %1: ").arg(i) + different));
    }
    // (Where a line's natural width differs by its last glyph's right
    // bearing, a point at its end may be on the text for one and not the
    // other, and a justified or centred line's glyphs a pixel across:
    // exact hits are left out, and carets may be a pixel or two apart.)
    const QStringList wholeHits = hits(pair.qt, QRandomGenerator(seed), false);
    const QStringList pieceHits = hits(*pair.ours, QRandomGenerator(seed), false);
    QVERIFY2(wholeHits == pieceHits, qPrintable(firstDifference(wholeHits, pieceHits)));
    const QString carets = differentCarets(pair.qt, *pair.ours, seed);
    QVERIFY2(carets.isEmpty(), qPrintable(carets));
}

void tst_FlowLayout::longParagraphsDrawAlike_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("clipped");
    QTest::newRow("whole") << 220u << false;
    QTest::newRow("clipped") << 221u << true;
    QTest::newRow("clipped, other") << 222u << true;
}

void tst_FlowLayout::longParagraphsDrawAlike()
{
    // Text, selections and the caret drawn from pieces, pixel for pixel as
    // from whole paragraphs (also after edits, the piece kept for drawing
    // laid out anew).
    QFETCH(quint32, seed);
    QFETCH(bool, clipped);
    const int oldLong = FlowLayout::longParagraph();
    FlowLayout::setLongParagraph(1500, 200);
    const auto restore = qScopeGuard([oldLong] { FlowLayout::setLongParagraph(oldLong); });
    QRandomGenerator rng(seed);
    Pair pair(rng, 3, 380, Pair::Long{4000});
    for (int round = 0; round < 3; ++round) {
        const int length = pair.qt.characterCount() - 1;
        const int a = int(rng.bounded(length + 1));
        const int b = int(rng.bounded(length + 1));
        const int caret = int(rng.bounded(length + 1));
        QRectF clip;
        if (clipped) {
            const QSizeF size = pair.qt.documentLayout()->documentSize();
            clip = QRectF(0, size.height() * rng.bounded(0.8), size.width(), 300);
        }
        const QImage whole = drawn(pair.qt, std::min(a, b), std::max(a, b), caret, clip);
        const QImage pieces = drawn(*pair.ours, std::min(a, b), std::max(a, b), caret, clip);
        QImage white(whole.size(), whole.format());
        white.fill(Qt::white);
        QVERIFY(whole != white);
        const QString different = differentDrawings(whole, pieces);
        QVERIFY2(different.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + different));
        editLong(pair.qt, *pair.ours, rng);
    }
}

void tst_FlowLayout::longParagraphWithTabLaidOutWhole()
{
    // A tab has a long paragraph laid out whole (its QTextLayout has the
    // lines again); taken out again, the paragraph goes back to pieces.
    const int oldLong = FlowLayout::longParagraph();
    FlowLayout::setLongParagraph(1500, 200);
    const auto restore = qScopeGuard([oldLong] { FlowLayout::setLongParagraph(oldLong); });
    QRandomGenerator rng(230);
    Pair pair(rng, 1, 400, Pair::Long{3000});
    auto *flow = qobject_cast<FlowLayout *>(pair.ours->documentLayout());
    const QTextBlock block = pair.ours->begin();
    QVERIFY(flow->isLong(block));
    QCOMPARE(block.layout()->lineCount(), 0);
    for (QTextDocument *doc : {&pair.qt, pair.ours.get()}) {
        QTextCursor c(doc);
        c.setPosition(700);
        c.insertText(QStringLiteral("a\tb"));
    }
    QVERIFY(!flow->isLong(block));
    QVERIFY(block.layout()->lineCount() > 10);
    QString different = differentLines(pair.qt, *pair.ours);
    QVERIFY2(different.isEmpty(), qPrintable(different));
    for (QTextDocument *doc : {&pair.qt, pair.ours.get()}) {
        QTextCursor c(doc);
        c.setPosition(700);
        c.setPosition(703, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    QVERIFY(flow->isLong(block));
    different = differentLines(pair.qt, *pair.ours);
    QVERIFY2(different.isEmpty(), qPrintable(different));
}

void tst_FlowLayout::caretMovesInLongParagraphs()
{
    // Up, Down, Home, End, Page Up and Page Down (also selecting) in and
    // into a paragraph laid out in pieces end where they end when it is
    // laid out whole; the view scrolls alike, and an input method is told
    // the same caret rectangle.
    const int oldLong = FlowLayout::longParagraph();
    FlowLayout::setLongParagraph(1500, 200);
    const auto restore = qScopeGuard([oldLong] { FlowLayout::setLongParagraph(oldLong); });
    const QString path = m_dir.filePath(QStringLiteral("lang-absatz.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QRandomGenerator rng(240);
        QString text = QStringLiteral("Ein kurzer Absatz davor, der auf zwei Zeilen umbricht, wenn das Fenster schmal ist.\r\n");
        for (int i = 0; i < 900; ++i)
            text += QStringList{"Wort", "Textverarbeitung", "ein", "über", "Donaudampfschiff", "x", "Hallo,"}[int(rng.bounded(7))]
                    + QLatin1Char(' ');
        text += QStringLiteral("\r\nDanach ein kurzer.\r\n");
        f.write(text.toUtf8());
    }
    RichEdit pieces;
    RichEdit whole;
    for (RichEdit *edit : {&pieces, &whole}) {
        edit->resize(380, 260);
        edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(edit));
        edit->LoadFile(path);
    }
    auto *wholeFlow = qobject_cast<FlowLayout *>(whole.document()->documentLayout());
    QVERIFY(wholeFlow);
    wholeFlow->setPiecesAllowed(false);
    whole.document()->markContentsDirty(0, whole.document()->characterCount());
    auto *piecesFlow = qobject_cast<FlowLayout *>(pieces.document()->documentLayout());
    QVERIFY(piecesFlow);
    for (RichEdit *edit : {&pieces, &whole})
        qobject_cast<FlowLayout *>(edit->document()->documentLayout())->layOutThrough(2);
    QVERIFY(piecesFlow->isLong(pieces.document()->findBlockByNumber(1)));
    QVERIFY(!wholeFlow->isLong(whole.document()->findBlockByNumber(1)));

    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {{Qt::Key_Down, Qt::NoModifier},     {Qt::Key_Up, Qt::NoModifier},
                        {Qt::Key_Home, Qt::NoModifier},     {Qt::Key_End, Qt::NoModifier},
                        {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_PageUp, Qt::NoModifier},
                        {Qt::Key_Down, Qt::ShiftModifier},  {Qt::Key_End, Qt::ShiftModifier},
                        {Qt::Key_PageUp, Qt::ShiftModifier}};
    QRandomGenerator rng(241);
    const int length = pieces.document()->characterCount() - 1;
    for (int round = 0; round < 40; ++round) {
        const int start = round == 0 ? 0 : round == 1 ? length : int(rng.bounded(length + 1));
        for (RichEdit *edit : {&pieces, &whole}) {
            QTextCursor c = edit->textCursor();
            c.setPosition(start);
            edit->setTextCursor(c);
            edit->verticalScrollBar()->setValue(0);
            edit->ensureCursorVisible();
        }
        // A few keys in a row: the place across is kept over moves up and down.
        QString where = QStringLiteral("from %1").arg(start);
        for (int k = 0; k < 4; ++k) {
            const Key key = keys[rng.bounded(int(std::size(keys)))];
            for (RichEdit *edit : {&pieces, &whole})
                QTest::keyClick(edit, key.key, key.modifiers);
            where += QStringLiteral(", key %1 (%2) to %3/%4").arg(key.key, 0, 16).arg(int(key.modifiers), 0, 16).arg(whole.textCursor().position()).arg(pieces.textCursor().position());
            QVERIFY2(pieces.textCursor().position() == whole.textCursor().position(),
                     qPrintable(where + QStringLiteral(": %1 / %2").arg(whole.textCursor().position()).arg(pieces.textCursor().position())));
            QCOMPARE(pieces.textCursor().anchor(), whole.textCursor().anchor());
            QCOMPARE(pieces.verticalScrollBar()->value(), whole.verticalScrollBar()->value());
            QCOMPARE(pieces.inputMethodQuery(Qt::ImCursorRectangle).toRectF(),
                     whole.inputMethodQuery(Qt::ImCursorRectangle).toRectF());
        }
    }
}

void tst_FlowLayout::editedRunLaidOutLater_data()
{
    QTest::addColumn<QList<int>>("at");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("later"); // the rest of the lines left for later
    QTest::newRow("typed") << QList<int>{5000} << 0 << false;
    QTest::newRow("deleted") << QList<int>{5000} << 1 << false;
    QTest::newRow("bold inserted") << QList<int>{5000} << 2 << true;
    QTest::newRow("near the end") << QList<int>{29200} << 0 << false;
    QTest::newRow("again in what is left") << QList<int>{5000, 20000} << 2 << true;
    QTest::newRow("again before it") << QList<int>{5000, 3000} << 2 << true;
    QTest::newRow("again in the lines laid out") << QList<int>{5000, 5300, 5100} << 1 << false;
}

void tst_FlowLayout::editedRunLaidOutLater()
{
    // An edit in a run broken anywhere changes every line after it up to
    // the run's end: the lines some pieces after it are laid out at once,
    // the same as the whole paragraph's, the old ones stand in for the rest
    // (every character on one line), and between events all become the
    // whole paragraph's lines.
    QFETCH(QList<int>, at);
    QFETCH(int, kind);
    QFETCH(bool, later);
    const int oldLong = FlowLayout::longParagraph();
    constexpr int kPiece = 100;
    FlowLayout::setLongParagraph(1500, kPiece);
    const auto restore = qScopeGuard([oldLong] { FlowLayout::setLongParagraph(oldLong); });
    QTextDocument whole;
    QTextDocument pieces;
    QRandomGenerator rng(250);
    QString run;
    for (int i = 0; i < 30000; ++i)
        run += QChar(u'A' + char16_t(rng.bounded(26)));
    for (QTextDocument *doc : {&whole, &pieces}) {
        doc->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
        doc->setDocumentMargin(0);
        QTextCursor c(doc);
        c.insertText(QStringLiteral("Ein Absatz mit einem langen Block: "));
        QTextCharFormat small;
        small.setFontPointSize(9);
        for (int i = 0; i < run.size(); i += 700)
            c.insertText(run.mid(i, 700), i % 1400 ? small : QTextCharFormat());
        c.insertText(QStringLiteral(" und Wörtern danach."));
        c.insertBlock();
        c.insertText(QStringLiteral("Noch ein Absatz."));
    }
    auto *wholeFlow = new FlowLayout(&whole);
    wholeFlow->setPiecesAllowed(false);
    whole.setDocumentLayout(wholeFlow);
    auto *flow = new FlowLayout(&pieces);
    pieces.setDocumentLayout(flow);
    for (QTextDocument *doc : {&whole, &pieces})
        doc->setPageSize(QSizeF(300, -1));
    QString different = differentLines(whole, pieces);
    QVERIFY2(different.isEmpty(), qPrintable(different));
    QVERIFY(flow->isLong(pieces.begin()));

    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const int position : at) {
        const bool laterRow = later && position == at.front();
        for (QTextDocument *doc : {&whole, &pieces}) {
            QTextCursor c(doc);
            c.setPosition(position);
            if (kind == 0)
                c.insertText(QStringLiteral("x"));
            else if (kind == 1)
                c.deleteChar();
            else
                c.insertText(QStringLiteral("WWW"), bold);
        }
        if (laterRow)
            QVERIFY(!flow->isComplete()); // (it does not wait for the rest)
        const QList<FlowLayout::LineSpan> ours = linesOf(pieces.begin());
        const QList<FlowLayout::LineSpan> theirs = linesOf(whole.begin());
        // Every character on one line.
        int next = 0;
        for (const FlowLayout::LineSpan &l : ours) {
            QCOMPARE(l.start, next);
            next = l.start + l.length;
        }
        QCOMPARE(next, pieces.begin().length() - 1);
        // The lines through the edit and a few after it as the whole
        // paragraph's.
        int same = 0;
        for (int i = 0; i < ours.size() && i < theirs.size() && ours[i].start <= position + 2 * kPiece; ++i) {
            QVERIFY2(ours[i].start == theirs[i].start && ours[i].length == theirs[i].length
                         && ours[i].rect.topLeft() == theirs[i].rect.topLeft(),
                     qPrintable(QStringLiteral("line %1: %2 / %3").arg(i).arg(describe(i, theirs[i]), describe(i, ours[i]))));
            ++same;
        }
        QVERIFY(same > 0);
    }
    QTRY_VERIFY(flow->isComplete());
    different = differentLines(whole, pieces);
    QVERIFY2(different.isEmpty(), qPrintable(different));
    QCOMPARE(flow->documentSize(), wholeFlow->documentSize());
}

QTEST_MAIN(tst_FlowLayout)
#include "tst_flowlayout.moc"
