// Feeds arbitrary bytes to the RTF reader, writes what it read and reads that
// back, and takes the same bytes through the plain-text path as well. Besides
// the sanitizers' findings, these count as failures:
// - a document holding characters the control must never see (a line
//   separator, frame markers other than its tables');
// - data that is not RTF leaving anything in the document;
// - text (tables with their cells) that changes on its way through the RTF
//   writer and reader, or a second save that differs from the first.
// Built with VELKOR_FUZZ_LAYOUT it also lays each document out at a narrow
// width, the way the control wraps it (a document of paragraphs with the
// paragraph layout, compared with Qt's), and checks that the lines cover
// every paragraph, in table cells too, without gaps.
#include "widgets/flowlayout.h"
#include "widgets/longlines.h"
#include "model/plaintext.h"
#include "model/rtf/rtfreader.h"
#include "model/rtf/rtfwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

/// The text as the writer can express it: a line separator is written as a
/// line break, which reads back as a paragraph break; images have no text.
QString writable(QString text)
{
    text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    text.remove(QChar::ObjectReplacementCharacter);
    text.remove(QChar(0xFEFF)); // read as a byte order mark and dropped
    text.remove(QChar(0xFDEF));
    return text;
}

void checkRoundTrip(const QTextDocument &doc)
{
    const QByteArray rtf = rtf::write(doc);
    QTextDocument again;
    check(rtf::read(rtf, &again));
    check(writable(again.toRawText()) == writable(doc.toRawText()));
    check(rtf::write(again) == rtf);
}

/// The tables in `parent` and in their cells, however deep, and their cells.
void countTables(const QTextFrame *parent, qsizetype &tables, qsizetype &cells)
{
    for (QTextFrame *frame : parent->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        check(table != nullptr);
        ++tables;
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c)
                cells += table->cellAt(r, c).row() == r && table->cellAt(r, c).column() == c;
        countTables(table, tables, cells);
    }
}

/// Frame markers only as the tables' (tables in cells too): one start per
/// cell, one end each.
void checkFrames(const QTextDocument &doc)
{
    qsizetype tables = 0, cells = 0;
    countTables(doc.rootFrame(), tables, cells);
    const QString raw = doc.toRawText();
    check(raw.count(QChar(0xFDD1)) == tables && raw.count(QChar(0xFDD0)) == cells);
}

#ifdef VELKOR_FUZZ_LAYOUT
/// The lines of every paragraph cover its text without gaps.
void checkLines(const QTextDocument &doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        check(layout && layout->lineCount() > 0);
        int next = 0;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            check(line.textStart() == next);
            next += line.textLength();
        }
        check(next == b.length() - 1);
    }
}

/// The lines of every paragraph, as the layout answers for any paragraph,
/// cover its text without gaps.
void checkFlowLines(const QTextDocument &doc, const FlowLayout &flow)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int count = flow.lineCount(b);
        check(count > 0);
        int next = 0;
        for (int i = 0; i < count; ++i) {
            const FlowLayout::LineSpan line = flow.lineAt(b, i);
            check(line.valid && line.start == next);
            next += line.length;
        }
        check(next == b.length() - 1);
    }
}

/// Laid out with long paragraphs in pieces (here every paragraph of 64
/// characters or more), also after edits inside them.
template<typename Make> void checkPieces(Make makeAgain)
{
    const int oldLong = FlowLayout::longParagraph();
    FlowLayout::setLongParagraph(64, 32);
    {
        QTextDocument doc;
        makeAgain(doc);
        auto *flow = new FlowLayout(&doc);
        doc.setDocumentLayout(flow);
        doc.setTextWidth(240);
        flow->layOutThrough(doc.blockCount() - 1);
        checkFlowLines(doc, *flow);
        // A letter typed into the longest paragraph and one taken out of it.
        QTextBlock longest = doc.begin();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            if (b.length() > longest.length())
                longest = b;
        QTextCursor c(longest);
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, longest.length() / 3);
        c.insertText(QStringLiteral("x"));
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, longest.length() / 3);
        c.deleteChar();
        flow->layOutThrough(doc.blockCount() - 1);
        checkFlowLines(doc, *flow);
    }
    FlowLayout::setLongParagraph(oldLong);
}

/// A document of paragraphs and tables is laid out by our layout, as the
/// control does; where Qt's layout wraps the same way (no long run without
/// blanks), both give the same lines (in every cell) in the same places,
/// the same tables and hit the same positions.
template<typename Make> void checkLayout(QTextDocument &doc, Make makeAgain)
{
    if (FlowLayout::canLayOut(doc)) {
        QTextDocument qt;
        makeAgain(qt);
        auto *flow = new FlowLayout(&doc);
        flow->setPiecesAllowed(false); // (each paragraph's own QTextLayout holds its lines)
        doc.setDocumentLayout(flow);
        doc.setTextWidth(240);
        flow->layOutThrough(doc.blockCount() - 1);
        checkLines(doc);
        checkPieces(makeAgain);
        if (longlines::hasLongRun(doc))
            return;
        qt.setTextWidth(240);
        QAbstractTextDocumentLayout *qtLayout = qt.documentLayout();
        qtLayout->documentSize();
        check(qtLayout->documentSize() == flow->documentSize());
        for (QTextBlock a = qt.begin(), b = doc.begin(); a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
            check(qtLayout->blockBoundingRect(a) == flow->blockBoundingRect(b));
            check(a.layout()->lineCount() == b.layout()->lineCount());
            for (int i = 0; i < a.layout()->lineCount(); ++i) {
                const QTextLine la = a.layout()->lineAt(i), lb = b.layout()->lineAt(i);
                check(la.textStart() == lb.textStart() && la.textLength() == lb.textLength());
                check(la.position() == lb.position());
            }
        }
        // Tables (and tables in their cells) in the same places.
        QList<QTextFrame *> ours = doc.rootFrame()->childFrames();
        QList<QTextFrame *> theirs = qt.rootFrame()->childFrames();
        check(ours.size() == theirs.size());
        while (!ours.isEmpty() && !theirs.isEmpty()) {
            QTextFrame *a = theirs.takeFirst();
            QTextFrame *b = ours.takeFirst();
            check(qtLayout->frameBoundingRect(a) == flow->frameBoundingRect(b));
            theirs += a->childFrames();
            ours += b->childFrames();
        }
        const QSizeF size = flow->documentSize();
        for (int i = 0; i <= 8; ++i) {
            const QPointF p(size.width() * i / 8, size.height() * ((i * 5) % 9) / 8);
            check(qtLayout->hitTest(p, Qt::FuzzyHit) == flow->hitTest(p, Qt::FuzzyHit));
        }
        return;
    }
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(longlines::wrapModeFor(doc));
    doc.setDefaultTextOption(option);
    doc.setTextWidth(240);
    doc.documentLayout()->documentSize(); // lays out the whole document
    checkLines(doc);
}
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char *appArgv[] = {(*argc > 0 ? (*argv)[0] : const_cast<char *>("fuzz_rtfreader")), nullptr};
    static QGuiApplication app(appArgc, appArgv); // QTextDocument needs fonts
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    const bool ok = rtf::read(bytes, &doc);
    if (!ok)
        check(doc.characterCount() == 1); // data that is not RTF must leave the document empty
    for (QChar c : doc.toRawText()) {
        const char16_t u = c.unicode();
        check(!(u == 0x2028 || u == 0x000A || u == 0x000D));
    }
    checkFrames(doc);
    if (ok) {
        checkRoundTrip(doc);
#ifdef VELKOR_FUZZ_LAYOUT
        checkLayout(doc, [bytes](QTextDocument &again) { rtf::read(bytes, &again); });
#endif
    }

    // The plain-text path: the same bytes as a text file, then saved as RTF.
    const plaintext::Decoded decoded = plaintext::decode(bytes.toByteArray());
    auto makePlain = [&decoded](QTextDocument &plain) {
        QTextCursor c(&plain);
        c.beginEditBlock();
        c.insertText(decoded.text);
        c.endEditBlock();
    };
    QTextDocument plain;
    makePlain(plain);
    checkRoundTrip(plain);
#ifdef VELKOR_FUZZ_LAYOUT
    checkLayout(plain, makePlain);
#endif
    return 0;
}
