#include "model/rtf/rtfdocumentbuilder.h"

#include "model/docformat.h"

#include <QTextDocument>
#include <QTextList>
#include <QTextListFormat>
#include <QTextTable>
#include <algorithm>

namespace rtf {
namespace {
// Bullets carry no numbers, so a long bulleted run can be split into several
// lists without any visible change; this keeps list upkeep in QTextDocument
// (which walks all of a list's blocks on every insertion) linear overall.
constexpr int kMaxBlocksPerList = 256;
// A numbered list shows each item's number, so it is split only far beyond
// the length of real lists (the numbers after the split start anew).
constexpr int kMaxBlocksPerNumberedList = 2000;
} // namespace

DocumentBuilder::DocumentBuilder(QTextDocument *doc)
    : m_doc(doc), m_undo(doc->isUndoRedoEnabled())
{
    m_doc->setUndoRedoEnabled(false);
    m_doc->clear();
    m_cursor = QTextCursor(m_doc);
    m_cursor.beginEditBlock();
    m_run.reserve(4096);
}

DocumentBuilder::~DocumentBuilder()
{
    flush();
    m_cursor.endEditBlock();
    m_doc->setUndoRedoEnabled(m_undo);
}

void DocumentBuilder::startRun(const QTextCharFormat *format)
{
    m_breakPending = false;
    m_afterTable = false;
    if (format != m_runFormat) {
        flush();
        m_runFormat = format;
    }
    m_blockEmpty = false;
}

void DocumentBuilder::addText(QStringView text, const QTextCharFormat *format)
{
    if (text.isEmpty())
        return;
    startRun(format);
    m_run.append(text);
}

void DocumentBuilder::addLatin1(QLatin1StringView text, const QTextCharFormat *format)
{
    if (text.isEmpty())
        return;
    startRun(format);
    m_run.append(text);
}

void DocumentBuilder::addChar(QChar c, const QTextCharFormat *format)
{
    startRun(format);
    m_run.append(c);
}

void DocumentBuilder::addImage(const QTextImageFormat &image)
{
    startRun(nullptr);
    m_afterTable = false;
    flush();
    if (m_blockOwed)
        insertOwedBlock(QTextBlockFormat(), lastCharFormat());
    m_cursor.insertImage(image);
    m_lastKnown = false;
}

void DocumentBuilder::flush()
{
    if (m_run.isEmpty())
        return;
    if (m_blockOwed)
        insertOwedBlock(QTextBlockFormat(), lastCharFormat());
    const QTextCharFormat format = m_runFormat ? *m_runFormat : QTextCharFormat();
    m_cursor.insertText(m_run, format);
    m_run.resize(0);
    setLastCharFormat(format);
}

const QTextCharFormat &DocumentBuilder::lastCharFormat()
{
    if (!m_lastKnown) {
        m_last = m_cursor.charFormat();
        m_lastKnown = true;
    }
    return m_last;
}

void DocumentBuilder::setLastCharFormat(const QTextCharFormat &format)
{
    m_last = format;
    // The document keeps no object index in a character's format.
    if (m_last.hasProperty(QTextFormat::ObjectIndex))
        m_last.clearProperty(QTextFormat::ObjectIndex);
    m_lastKnown = true;
}

void DocumentBuilder::insertOwedBlock(const QTextBlockFormat &block, const QTextCharFormat &charFormat)
{
    m_blockOwed = false;
    // Taken by value: charFormat may be m_last itself.
    const QTextCharFormat format = charFormat;
    m_cursor.insertBlock(block, format);
    setLastCharFormat(format);
}

void DocumentBuilder::addToList(int bulletLevel)
{
    const bool bullet = bulletLevel >= 0;
    if (bullet) {
        const int level = std::min(bulletLevel, kLevels - 1);
        if (!m_previousBullet)
            std::fill(std::begin(m_lists), std::end(m_lists), nullptr);
        // A deeper level starts afresh below its parent item.
        std::fill(std::begin(m_lists) + level + 1, std::end(m_lists), nullptr);
        if (m_lists[level] && m_listBlocks[level] < kMaxBlocksPerList) {
            m_lists[level]->add(m_cursor.block());
            ++m_listBlocks[level];
        } else {
            QTextListFormat lf = docformat::bulletListFormat(level);
            m_lists[level] = m_cursor.createList(lf);
            m_listBlocks[level] = 1;
        }
    }
    m_previousBullet = bullet;
}

void DocumentBuilder::addToNumberedList(int level, const QTextListFormat &format)
{
    level = std::clamp(level, 0, kLevels - 1);
    NumberedLists &open = m_numbered[format.intProperty(docformat::kListGroup)];
    // An item starts the levels below it afresh.
    std::fill(std::begin(open.lists) + level + 1, std::end(open.lists), nullptr);
    QTextList *&list = open.lists[level];
    if (list && open.blocks[level] < kMaxBlocksPerNumberedList) {
        list->add(m_cursor.block());
        ++open.blocks[level];
    } else {
        list = m_cursor.createList(format);
        open.blocks[level] = 1;
    }
    m_previousBullet = false;
}

void DocumentBuilder::formatBlock(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat,
                                  const QTextListFormat *numbered)
{
    if (m_blockOwed) {
        // The paragraph's text is still one run: its block goes in with its
        // final formats, and the run after it.
        insertOwedBlock(block, m_blockEmpty && charFormat ? *charFormat : lastCharFormat());
        flush();
    } else {
        flush();
        if (m_blockEmpty && charFormat) {
            m_cursor.setBlockCharFormat(*charFormat);
            setLastCharFormat(*charFormat);
        }
        m_cursor.setBlockFormat(block);
    }
    if (numbered && bulletLevel >= 0)
        addToNumberedList(bulletLevel, *numbered);
    else
        addToList(bulletLevel);
}

void DocumentBuilder::endParagraph(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat,
                                   const QTextListFormat *numbered)
{
    m_afterTable = false;
    formatBlock(block, bulletLevel, charFormat, numbered);
    m_breakPending = true;
    m_blockOwed = true;
    m_blockEmpty = true;
}

void DocumentBuilder::finish(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat,
                             const QTextListFormat *numbered)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_afterTable) {
        // The paragraph the document needs after a table it ends with.
        QTextBlockFormat gap;
        gap.setProperty(docformat::kTableGap, true);
        m_cursor.setBlockFormat(gap);
    } else if (!m_breakPending) {
        formatBlock(block, bulletLevel, charFormat, numbered);
    }
    flush();
}

void DocumentBuilder::startTable(const QTextTableFormat &format, int columns)
{
    flush();
    if (!m_blockOwed && m_blockEmpty && m_cursor.block().length() == 1) {
        // No paragraph before the table: the one the document has there is
        // no part of the file.
        QTextBlockFormat gap;
        gap.setProperty(docformat::kTableGap, true);
        m_cursor.setBlockFormat(gap);
    }
    m_blockOwed = false;
    if (m_table)
        m_outerTables.push_back({m_table, m_tableRow, std::move(m_cellFormats)});
    m_cellFormats.clear();
    // The row being read and the spare row new rows are made from.
    m_table = m_cursor.insertTable(2, std::max(columns, 1), format);
    m_tableRow = 0;
    moveToCell(0);
}

void DocumentBuilder::startRow()
{
    if (!m_table)
        return;
    ++m_tableRow;
    const int spare = m_table->rows() - 1;
    if (m_tableRow >= spare) {
        // Rows inserted before the spare row take the format of its first
        // cell: given that of the row before, a table of rows alike needs
        // no cell format set (which costs as much as making the cell).
        QTextTableCell model = m_table->cellAt(spare, 0);
        const QTextTableCell before = m_table->cellAt(m_tableRow - 1, 0);
        if (model.tableCellFormatIndex() != before.tableCellFormatIndex())
            model.setFormat(before.format());
        m_table->insertRows(spare, std::clamp(spare, 1, 512));
    }
    moveToCell(0);
}

void DocumentBuilder::endCell(const QTextBlockFormat &block, int bulletLevel, const QTextCharFormat *charFormat,
                              const QTextListFormat *numbered)
{
    formatBlock(block, bulletLevel, charFormat, numbered);
    m_blockOwed = false;
    m_breakPending = false;
    m_afterTable = false;
}

void DocumentBuilder::setCellFormat(int column, const QTextTableCellFormat &format)
{
    if (!m_table || column < 0 || column >= m_table->columns())
        return;
    QTextTableCell cell = m_table->cellAt(m_tableRow, column);
    if (size_t(column) >= m_cellFormats.size())
        m_cellFormats.resize(size_t(column) + 1);
    CellFormat &known = m_cellFormats[size_t(column)];
    // The same format index means the same format.
    if (known.index >= 0 && known.index == cell.tableCellFormatIndex() && known.format == format)
        return;
    cell.setFormat(format);
    known = {format, cell.tableCellFormatIndex()};
}

void DocumentBuilder::moveToCell(int column)
{
    if (!m_table)
        return;
    flush();
    if (column >= m_table->columns())
        m_table->appendColumns(column + 1 - m_table->columns());
    m_cursor = m_table->cellAt(m_tableRow, column).firstCursorPosition();
    m_afterTable = false;
    m_blockOwed = false;
    m_breakPending = false;
    m_blockEmpty = true;
    m_lastKnown = false;
    m_previousBullet = false;
}

void DocumentBuilder::endTable()
{
    if (!m_table)
        return;
    flush();
    if (m_table->rows() > m_tableRow + 1) {
        // Removing rows loses the formats of the paragraph before them (Qt
        // 6.4): they are put back.
        QTextCursor last(m_table->cellAt(m_tableRow, m_table->columns() - 1).lastCursorPosition());
        const QTextBlockFormat block = last.blockFormat();
        const QTextCharFormat chars = last.blockCharFormat();
        m_table->removeRows(m_tableRow + 1, m_table->rows() - m_tableRow - 1);
        last.setBlockFormat(block);
        last.setBlockCharFormat(chars);
    }
    m_cursor.setPosition(m_table->lastPosition() + 1);
    m_table = nullptr;
    if (!m_outerTables.empty()) {
        m_table = m_outerTables.back().table;
        m_tableRow = m_outerTables.back().row;
        m_cellFormats = std::move(m_outerTables.back().cellFormats);
        m_outerTables.pop_back();
    }
    m_blockOwed = false;
    m_breakPending = false;
    m_blockEmpty = true;
    m_lastKnown = false;
    m_previousBullet = false;
    m_afterTable = true;
}

} // namespace rtf
