#include "model/textdocument.h"

#include "model/docformat.h"
#include "model/plaintext.h"
#include "model/rtf/rtfreader.h"
#include "model/rtf/rtfwriter.h"
#include "model/textchars.h"
#include "system/atomicfile.h"
#include "system/errors.h"

#include <QFile>
#include <QTextTable>
#include <tuple>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QString kLoadOpenError = QStringLiteral("Kann Datei %s nicht öffnen");
const QString kLoadStreamError = QStringLiteral("Das Laden des Streams ist mißlungen");

/// The block holding our position `pos` (a paragraph's range runs from its
/// first character to its CR LF).
QTextBlock blockOfOurs(const QTextDocument *doc, int pos)
{
    int lo = 0;
    int hi = doc->blockCount() - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (doc->findBlockByNumber(mid).position() + mid <= pos)
            lo = mid;
        else
            hi = mid - 1;
    }
    return doc->findBlockByNumber(lo);
}

/// Gives every bulleted paragraph of a freshly read document the layout that
/// puts its bullet at the first-line indent (docformat::setBulletLayout).
void layOutBullets(QTextDocument *doc)
{
    QTextCursor c(doc);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat bf = b.blockFormat();
        const bool bulleted = b.textList() != nullptr;
        if (bulleted == bf.hasProperty(docformat::kFirstLineOffset))
            continue;
        docformat::setBulletLayout(bf, bulleted);
        c.setPosition(b.position());
        c.setBlockFormat(bf);
    }
}

} // namespace

TextDocument::TextDocument(QObject *parent) : QObject(parent), m_doc(new QTextDocument(this))
{
    watch();
}

TextDocument::~TextDocument() = default;

void TextDocument::watch()
{
    QObject::disconnect(m_changed);
    m_text = QString();
    m_textValid = false;
    // contentsChanged comes with every change, whether or not the document
    // has a layout (contentsChange only comes with one).
    m_changed = connect(m_doc, &QTextDocument::contentsChanged, this, [this] {
        m_textValid = false;
        m_text = QString();
    });
}

// ---------------------------------------------------------------- files

TextDocument::Loaded TextDocument::read(const QString &path, const QFont &base, const Progress &progress) const
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw Failure(formatMessage(kLoadOpenError, path));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(kLoadStreamError);
    file.close();
    return parse(std::move(data), base, progress);
}

TextDocument::Loaded TextDocument::parse(QByteArray data, const QFont &base, const Progress &progress) const
{
    Loaded loaded;
    loaded.encoding = m_encoding;
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(base);
    doc->setUndoRedoEnabled(false);
    bool rich = false;
    if (!m_plainText)
        rich = rtf::read(data, doc.get(), progress);
    if (!rich) {
        plaintext::Decoded decoded = plaintext::decode(data);
        data = QByteArray();
        // The document's own frame markers cannot be text; every other
        // character of the file is kept, so that saving gives it back.
        decoded.text.remove(QChar(0xFDD0));
        decoded.text.remove(QChar(0xFDD1));
        doc->clear();
        QTextCursor c(doc.get());
        c.beginEditBlock();
        c.insertText(decoded.text);
        c.endEditBlock();
        loaded.encoding = decoded.encoding;
    }
    data = QByteArray();
    layOutBullets(doc.get());
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    loaded.document = std::move(doc);
    return loaded;
}

std::unique_ptr<QTextDocument> TextDocument::adopt(Loaded loaded)
{
    std::unique_ptr<QTextDocument> old(m_doc);
    old->setParent(nullptr);
    m_doc = loaded.document.release();
    m_doc->setParent(this);
    m_encoding = loaded.encoding;
    m_doc->setModified(false);
    watch();
    Q_EMIT textDocumentReplaced(m_doc);
    return old;
}

void TextDocument::load(const QString &path, const QFont &base)
{
    adopt(read(path, base));
}

QByteArray TextDocument::serialize(const Progress &progress)
{
    if (!m_plainText)
        return rtf::write(*m_doc, progress);
    QString text;
    text.reserve(m_doc->characterCount());
    const QTextTable *lastTable = nullptr; // the last table cell written
    int lastRow = -1, lastColumn = -1;
    bool started = false;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        // A table's cells are apart by tabs (one for each column a cell
        // spans or a merge above covers), its rows by line breaks, the
        // paragraphs of a cell by blanks, and so are the paragraphs of
        // tables in a cell: they are the cell's text. The paragraph the
        // document holds before or between tables is none of the text's.
        if (docformat::isTableGap(b))
            continue;
        const QTextTable *table = nullptr;
        for (QTextFrame *f = m_doc->frameAt(b.position()); f; f = f->parentFrame())
            if (auto *t = qobject_cast<QTextTable *>(f))
                table = t;
        const QTextTableCell cell = table ? table->cellAt(b.position()) : QTextTableCell();
        if (std::exchange(started, true)) {
            if (!cell.isValid())
                text += QLatin1Char('\n');
            else if (table == lastTable && cell.row() == lastRow && cell.column() == lastColumn)
                text += QLatin1Char(' ');
            else if (table == lastTable && cell.row() == lastRow)
                text += QString(std::max(1, cell.column() - lastColumn), QLatin1Char('\t'));
            else
                text += QLatin1Char('\n') + QString(cell.column(), QLatin1Char('\t'));
        }
        lastTable = table;
        lastRow = cell.isValid() ? cell.row() : -1;
        lastColumn = cell.isValid() ? cell.column() : -1;
        // Pictures and kept parts of an RTF file have no text; a character
        // the file itself held stays, whatever it is.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat())
                text += f.text();
        }
    }
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return plaintext::encode(text, m_encoding, &m_encoding);
}

void TextDocument::save(const QString &path, const Progress &progress)
{
    writeFileAtomically(path, serialize(progress));
}

// ---------------------------------------------------------------- positions

int TextDocument::length() const
{
    return m_doc->characterCount() - 1 + m_doc->blockCount() - 1;
}

int TextDocument::toOurs(int qtPos) const
{
    const QTextBlock b = m_doc->findBlock(qtPos);
    return qtPos + (b.isValid() ? b.blockNumber() : m_doc->blockCount() - 1);
}

int TextDocument::toQt(int pos) const
{
    const QTextBlock b = blockOfOurs(m_doc, pos);
    const int off = pos - (b.position() + b.blockNumber());
    return b.position() + std::clamp(off, 0, b.length() - 1);
}

QString TextDocument::text() const
{
    // The raw buffer holds one marker character per paragraph break (frames
    // start and end a paragraph too); each becomes CR LF.
    const QString raw = m_doc->toRawText();
    QString s(length(), Qt::Uninitialized);
    QChar *out = s.data();
    QChar *const outEnd = out + s.size();
    for (const QChar ch : raw) {
        if (textchars::isDocumentBreak(ch.unicode())) {
            if (outEnd - out < 2)
                break;
            *out++ = QLatin1Char('\r');
            *out++ = QLatin1Char('\n');
        } else {
            if (out == outEnd)
                break;
            *out++ = ch;
        }
    }
    s.truncate(out - s.data());
    return s;
}

const QString &TextDocument::cachedText() const
{
    if (!m_textValid) {
        m_text = QString(); // the old copy goes before the new one is made
        m_text = text();
        m_textValid = true;
    }
    return m_text;
}

bool TextDocument::spansCells(int start, int end) const
{
    if (m_doc->rootFrame()->childFrames().isEmpty())
        return false;
    auto place = [this](int pos) {
        const auto *table = qobject_cast<QTextTable *>(m_doc->frameAt(pos));
        const QTextTableCell cell = table ? table->cellAt(pos) : QTextTableCell();
        return cell.isValid() ? std::tuple(table, cell.row(), cell.column()) : std::tuple(table, -1, -1);
    };
    // Every paragraph the range reaches is in the same cell (a table in the
    // cell between its ends is not).
    const int from = toQt(start);
    const int to = toQt(end);
    const auto first = place(from);
    for (QTextBlock b = m_doc->findBlock(from).next(); b.isValid() && b.position() <= to; b = b.next())
        if (place(b.position()) != first)
            return true;
    return place(to) != first;
}

std::pair<int, int> TextDocument::selectionRange(const QTextCursor &cursor)
{
    if (!cursor.hasComplexSelection())
        return {cursor.selectionStart(), cursor.selectionEnd()};
    int row = 0, rows = 0, column = 0, columns = 0;
    cursor.selectedTableCells(&row, &rows, &column, &columns);
    const QTextTable *table = cursor.currentTable();
    return {table->cellAt(row, column).firstPosition(), table->cellAt(row + rows - 1, column + columns - 1).lastPosition()};
}

QString TextDocument::selectedText(const QTextCursor &cursor)
{
    // Each paragraph break, a table cell's bounds too, is CR LF.
    if (!cursor.hasComplexSelection())
        return textchars::withCrLf(cursor.selectedText());
    // Whole cells of a table: the text from the first selected cell's start
    // to the last one's end, as text() has it (the cursor's own text would
    // be the cells').
    const auto [start, end] = selectionRange(cursor);
    QString out;
    for (QTextBlock b = cursor.document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        const int textEnd = b.position() + b.length() - 1;
        const int from = std::max(start, b.position());
        const int to = std::min(end, textEnd);
        if (to > from)
            out += b.text().mid(from - b.position(), to - from);
        if (textEnd < end)
            out += QLatin1String("\r\n");
    }
    return out;
}

// ---------------------------------------------------------------- edits

void TextDocument::beginWithoutUndo()
{
    m_doc->setUndoRedoEnabled(false);
}

void TextDocument::endWithoutUndo()
{
    m_doc->setUndoRedoEnabled(true);
    m_doc->setModified(true);
}

void TextDocument::replace(QTextCursor &cursor, const QString &text, bool joinPrevious)
{
    if (joinPrevious)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    cursor.insertText(textchars::normalize(text));
    cursor.endEditBlock();
}

void TextDocument::replaceWithoutUndo(QTextCursor &cursor, const QString &text)
{
    QTextDocument *doc = cursor.document();
    doc->setUndoRedoEnabled(false);
    cursor.insertText(textchars::normalize(text));
    doc->setUndoRedoEnabled(true);
    doc->setModified(true);
}
