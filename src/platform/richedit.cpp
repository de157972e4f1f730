/*
 * Wraps QTextEdit behind an interface whose positions count each paragraph break as two
 * characters, CR LF, where Qt counts one separator per block. toOurs and toQt convert between the
 * two, and the selection, length and line methods go through them, so they agree with GetText and
 * SelectedText. LoadFile fills a fresh document, from RTF unless m_plainText is set or the RTF
 * read fails, and swaps it in; SaveFile writes RTF or plain text in the remembered encoding.
 */
#include "platform/richedit.h"

#include "platform/atomicfile.h"
#include "platform/docformat.h"
#include "platform/errors.h"
#include "platform/plaintext.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

struct RichEdit::Private
{
};

RichEdit::RichEdit(QWidget *parent) : QTextEdit(parent), d(std::make_unique<Private>())
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(11);
    document()->setDefaultFont(f);
    setLineWrapMode(QTextEdit::WidgetWidth);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichEdit::OnSelectionChange);
}

RichEdit::~RichEdit() = default;

namespace {

// Adds the block number, as each earlier break takes one more character here than in Qt: with
// blocks "ab" and "cd", Qt puts 'c' at 3 and this returns 4. A position past the last block takes
// the last block's number.
int toOurs(const QTextDocument *doc, int qtPos)
{
    const QTextBlock b = doc->findBlock(qtPos);
    return qtPos + (b.isValid() ? b.blockNumber() : doc->blockCount() - 1);
}

// Finds the last block whose start here, Qt position plus block number, is not past pos, then
// clamps the offset into its text; with "ab","cd", pos 3, the LF, gives Qt position 2, the end of
// "ab".
int toQt(const QTextDocument *doc, int pos)
{
    // binary search the block whose our-range contains pos
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) {
        // Rounding up makes mid greater than lo, so lo = mid always moves and the loop ends.
        const int mid = (lo + hi + 1) / 2;
        const QTextBlock b = doc->findBlockByNumber(mid);
        if (b.position() + mid <= pos)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock b = doc->findBlockByNumber(lo);
    const int off = pos - (b.position() + lo);
    return b.position() + qBound(0, off, b.length() - 1);
}

} // namespace

void RichEdit::LoadFile(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw Failure(formatMessage(QStringLiteral("Kann Datei %s nicht öffnen"), path));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Das Laden des Streams ist mißlungen"));
    // The new document is filled before it replaces the shown one; undo is off while filling, so
    // the load itself cannot be undone.
    auto *doc = new QTextDocument(this);
    doc->setDefaultFont(document()->defaultFont());
    doc->setUndoRedoEnabled(false);
    bool ok = false;
    if (!m_plainText)
        ok = rtf::read(data, doc);
    if (!ok) {
        const plaintext::Decoded dec = plaintext::decode(data);
        // Drops whatever a failed RTF read put into the document before the plain text goes in.
        doc->clear();
        QTextCursor c(doc);
        c.insertText(dec.text);
        m_encoding = dec.encoding;
    }
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    QTextDocument *old = document();
    setDocument(doc);
    // setDocument leaves the old document alive; it is deleted only when this widget is its
    // parent, so a document owned elsewhere survives.
    if (old && old->parent() == this)
        old->deleteLater();
    QTextCursor c(doc);
    setTextCursor(c);
}

void RichEdit::SaveFile(const QString &path)
{
    QByteArray data;
    // GetText joins paragraphs with CR LF, which become LF in the file; encode reports the
    // encoding it used back into m_encoding.
    if (m_plainText)
        data = plaintext::encode(GetText().replace(QLatin1String("\r\n"), QLatin1String("\n")), m_encoding,
                                 &m_encoding);
    else
        data = rtf::write(*document());
    writeFileAtomically(path, data);
}

void RichEdit::SetFontName(const QString &name)
{
    QFont f = document()->defaultFont();
    f.setFamily(name);
    document()->setDefaultFont(f);
}

QString RichEdit::FontName() const { return document()->defaultFont().family(); }

bool RichEdit::WordWrap() const { return lineWrapMode() != QTextEdit::NoWrap; }
void RichEdit::SetWordWrap(bool on) { setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap); }

bool RichEdit::IsModified() const { return document()->isModified(); }
void RichEdit::SetModified(bool modified) { document()->setModified(modified); }

int RichEdit::SelectionStart() const { return toOurs(document(), textCursor().selectionStart()); }

int RichEdit::SelectionLength() const
{
    const QTextCursor c = textCursor();
    // Both ends are converted, so each paragraph break inside the selection counts two.
    return toOurs(document(), c.selectionEnd()) - toOurs(document(), c.selectionStart());
}

void RichEdit::SetSelection(int start, int length)
{
    // With total 10 and start 4, a length of -1 or 20 selects 4..10; the anchor stays at start.
    const int total = TextLength();
    start = qBound(0, start, total);
    int end = length < 0 ? total : qBound(start, start + length, total);
    QTextCursor c(document());
    c.setPosition(toQt(document(), start));
    c.setPosition(toQt(document(), end), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString RichEdit::SelectedText() const
{
    QString s = textCursor().selectedText();
    // Qt marks paragraph breaks in selectedText with U+2029; they become CR LF to match the
    // positions.
    s.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    return s;
}

void RichEdit::ReplaceSelection(const QString &text)
{
    QTextDocument *doc = document();
    // The insertion is made with undo off, so it cannot be undone; the modified flag is then set
    // explicitly.
    doc->setUndoRedoEnabled(false);
    QTextCursor c = textCursor();
    c.insertText(text);
    doc->setUndoRedoEnabled(true);
    doc->setModified(true);
    setTextCursor(c);
}

int RichEdit::TextLength() const
{
    const QTextDocument *doc = document();
    // characterCount counts one separator per block, the last one included. For "ab","cd": 6 - 1 +
    // 1 = 6, the length of "ab\r\ncd".
    return doc->characterCount() - 1 + doc->blockCount() - 1;
}

QString RichEdit::GetText() const
{
    QString s;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b != document()->begin())
            s += QLatin1String("\r\n");
        s += b.text();
    }
    return s;
}

int RichEdit::LineFromChar(int pos) const
{
    const QTextDocument *doc = document();
    const int qpos = toQt(doc, qBound(0, pos, TextLength()));
    const QTextBlock b = doc->findBlock(qpos);
    if (!WordWrap())
        return b.blockNumber();
    // The rectangle is unused; the call is there so the layouts read below have their lines.
    doc->documentLayout()->blockBoundingRect(b);
    int line = 0;
    for (QTextBlock x = doc->begin(); x != b; x = x.next())
        line += qMax(1, x.layout()->lineCount());
    const QTextLine l = b.layout()->lineForTextPosition(qpos - b.position());
    return line + (l.isValid() ? l.lineNumber() : 0);
}

int RichEdit::LineStart(int line) const
{
    const QTextDocument *doc = document();
    if (line < 0)
        return -1;
    if (!WordWrap()) {
        const QTextBlock b = doc->findBlockByNumber(line);
        return b.isValid() ? b.position() + line : -1;
    }
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    int n = 0;
    for (QTextBlock x = doc->begin(); x.isValid(); x = x.next()) {
        const int lc = qMax(1, x.layout()->lineCount());
        if (line < n + lc) {
            // line - n picks the line within this block; a block without laid-out lines starts at
            // offset 0.
            const int off = x.layout()->lineCount() ? x.layout()->lineAt(line - n).textStart() : 0;
            return x.position() + x.blockNumber() + off;
        }
        n += lc;
    }
    return -1;
}

void RichEdit::SetFormatRect(const QRect &rect)
{
    setViewportMargins(rect.left(), rect.top(), 0, 0);
}

int RichEdit::ClientWidth() const { return viewport()->width(); }
int RichEdit::ClientHeight() const { return viewport()->height(); }

void RichEdit::Undo() { undo(); }
void RichEdit::CutToClipboard() { cut(); }
void RichEdit::CopyToClipboard() { copy(); }
void RichEdit::PasteFromClipboard() { paste(); }

void RichEdit::ClearSelection()
{
    QTextCursor c = textCursor();
    if (c.hasSelection()) {
        c.removeSelectedText();
        setTextCursor(c);
    }
}

void RichEdit::SelectAll() { selectAll(); }

void RichEdit::InsertPlainText(const QString &text)
{
    QTextCursor c = textCursor();
    c.insertText(text);
    setTextCursor(c);
}

void RichEdit::AppendLine(const QString &text)
{
    QTextDocument *doc = document();
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    // Length 1 means the last paragraph holds only its separator: the text fills it and an empty
    // paragraph follows, so the next call lands there too. Otherwise the text goes into a new
    // paragraph after the last.
    if (doc->lastBlock().length() <= 1) {
        c.insertText(text);
        c.insertBlock();
    } else {
        c.insertBlock();
        c.insertText(text);
    }
    doc->setUndoRedoEnabled(true);
    doc->setModified(true);
    setTextCursor(c);
}

void RichEdit::Print(const QString &title)
{
    QPrinter printer;
    printer.setDocName(title);
    document()->print(&printer);
}

CharFormat RichEdit::SelectionFormat() const
{
    return docformat::charFormat(textCursor().charFormat(), document()->defaultFont());
}

void RichEdit::SetSelectionFormat(const CharFormat &format, int changedFields)
{
    QTextCharFormat f;
    // Starting from an empty format, only the properties applyCharFormat sets are merged into the
    // selection.
    docformat::applyCharFormat(format, changedFields, f);
    QTextCursor c = textCursor();
    c.mergeCharFormat(f);
    setTextCursor(c);
}

CharFormat RichEdit::DefaultFormat() const
{
    return docformat::charFormat(currentCharFormat(), document()->defaultFont());
}

void RichEdit::SetDefaultFormat(const CharFormat &format, int changedFields)
{
    QTextCharFormat f;
    docformat::applyCharFormat(format, changedFields, f);
    mergeCurrentCharFormat(f);
}

ParaFormat RichEdit::ParagraphFormat() const
{
    const QTextCursor c = textCursor();
    return docformat::paraFormat(c.blockFormat(), c.currentList() != nullptr);
}

void RichEdit::SetParagraphFormat(const ParaFormat &format, int changedFields)
{
    QTextCursor c = textCursor();
    // Starting from the current block format keeps what applyParaFormat leaves alone;
    // setBlockFormat applies the result to each block the selection touches.
    QTextBlockFormat bf = c.blockFormat();
    docformat::applyParaFormat(format, changedFields, bf);
    c.setBlockFormat(bf);
}
