// Feeds arbitrary bytes to the RTF reader, writes what it read and reads that
// back, and takes the same bytes through the plain-text path as well. Besides
// the sanitizers' findings, these count as failures:
// - a document holding characters the control must never see (a line
//   separator, frame markers other than its tables');
// - data that is not RTF leaving anything in the document;
// - text (tables with their cells) that changes on its way through the RTF
//   writer and reader, or a second save that differs from the first.
// Built with VELKOR_FUZZ_LAYOUT it also lays each document out at a narrow
// width, the way the control wraps it, and checks that the lines cover every
// paragraph, in table cells too, without gaps.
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
void checkLayout(QTextDocument &doc)
{
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(longlines::wrapModeFor(doc));
    doc.setDefaultTextOption(option);
    doc.setTextWidth(240);
    doc.documentLayout()->documentSize(); // lays out the whole document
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
        checkLayout(doc);
#endif
    }

    // The plain-text path: the same bytes as a text file, then saved as RTF.
    QTextDocument plain;
    {
        const plaintext::Decoded decoded = plaintext::decode(bytes.toByteArray());
        QTextCursor c(&plain);
        c.beginEditBlock();
        c.insertText(decoded.text);
        c.endEditBlock();
    }
    checkRoundTrip(plain);
#ifdef VELKOR_FUZZ_LAYOUT
    checkLayout(plain);
#endif
    return 0;
}
