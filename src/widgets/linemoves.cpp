/*
 * Moves and places the caret by lines through FlowLayout's line questions (lineForPosition,
 * lineAt, lineCount, cursorToX, xToCursor) instead of a paragraph's QTextLayout. caretX and
 * caretRect give the caret's place across and its rectangle. move handles StartOfLine, EndOfLine,
 * Up and Down, and returns false for any other operation or when there is no paragraph to go to.
 * Up and Down stay in the paragraph while it has a line above or below; otherwise nextBlock picks
 * the paragraph to enter, and the caret takes that paragraph's last line going up or its first
 * line going down.
 */
#include "widgets/linemoves.h"

#include "widgets/flowlayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

namespace linemoves {

namespace {

/// The paragraph a move up or down goes into from `block` (as QTextCursor
/// goes: from a cell's first or last paragraph to the cell above or below,
/// or out of the table).
QTextBlock nextBlock(const QTextBlock &block, bool up)
{
    const QTextDocument *doc = block.document();
    if (up) {
        // The first paragraph has nothing above it; the invalid block makes move() return false.
        if (block.blockNumber() == 0)
            return {};
        int position = block.position();
        if (auto *table = qobject_cast<QTextTable *>(doc->frameAt(position))) {
            const QTextTableCell cell = table->cellAt(position);
            // Only a cell's first paragraph leaves the cell; from row 0 the position just before
            // the table's start finds the paragraph before the table.
            if (cell.firstPosition() == position) {
                const int row = cell.row() - 1;
                position = row >= 0 ? table->cellAt(row, cell.column()).lastPosition() : table->firstPosition() - 1;
                return doc->findBlock(position);
            }
        }
        return block.previous();
    }
    // The position of the paragraph's separator, which equals the cell's last position when this
    // is a cell's last paragraph.
    int position = block.position() + block.length() - 1;
    if (auto *table = qobject_cast<QTextTable *>(doc->frameAt(position))) {
        const QTextTableCell cell = table->cellAt(position);
        if (cell.lastPosition() == position) {
            // A cell spanning rows is left below all of them: a cell in row 2 spanning 2 rows goes
            // to row 4; past the last row it goes to the position just after the table.
            const int row = cell.row() + cell.rowSpan();
            position = row < table->rows() ? table->cellAt(row, cell.column()).firstPosition() : table->lastPosition() + 1;
            return doc->findBlock(position);
        }
    }
    return block.next();
}

} // namespace

qreal caretX(const FlowLayout &flow, const QTextCursor &cursor)
{
    const QTextBlock block = cursor.block();
    return flow.cursorToX(block, cursor.position() - block.position());
}

QRectF caretRect(const FlowLayout &flow, const QTextCursor &cursor, int cursorWidth)
{
    const QTextBlock block = cursor.block();
    const QPointF at = flow.blockBoundingRect(block).topLeft();
    const int offset = cursor.position() - block.position();
    const FlowLayout::LineSpan line = flow.lineAt(block, flow.lineForPosition(block, offset));
    // With no valid line, the caret is 10 pixels high at the paragraph's top left.
    if (!line.valid)
        return QRectF(at.x(), at.y(), cursorWidth, 10);
    return QRectF(at.x() + flow.cursorToX(block, offset), at.y() + line.rect.y(), cursorWidth, line.height);
}

bool move(const FlowLayout &flow, QTextCursor &cursor, QTextCursor::MoveOperation op, QTextCursor::MoveMode mode,
          qreal x)
{
    QTextBlock block = cursor.block();
    const int offset = cursor.position() - block.position();
    // line can be negative; StartOfLine then goes to the paragraph's start, and Up or Down leave
    // the paragraph.
    int line = flow.lineForPosition(block, offset);
    int position = cursor.position();
    switch (op) {
    case QTextCursor::StartOfLine: {
        position = block.position();
        if (line >= 0)
            position += flow.lineAt(block, line).start;
        break;
    }
    case QTextCursor::EndOfLine: {
        const FlowLayout::LineSpan span = flow.lineAt(block, line);
        // An invalid or empty line ends at the paragraph's last position, before its separator.
        if (!span.valid || span.length == 0) {
            position = block.position() + block.length() - 1;
            break;
        }
        position = block.position() + span.start + span.length;
        // Kept at or below characterCount() - 1, the last position a cursor can take.
        position = std::min(position, cursor.document()->characterCount() - 1);
        // (As QTextCursor has it: a line broken at a blank ends before it.)
        if (line < flow.lineCount(block) - 1 && block.text().at(span.start + span.length - 1).isSpace())
            --position;
        break;
    }
    case QTextCursor::Up:
    case QTextCursor::Down: {
        const bool up = op == QTextCursor::Up;
        int target = up ? line - 1 : line + 1;
        if (line < 0 || target < 0 || target >= flow.lineCount(block)) {
            block = nextBlock(block, up);
            if (!block.isValid())
                return false;
            target = up ? flow.lineCount(block) - 1 : 0;
        }
        // xToCursor answers with an offset in the paragraph, so the paragraph's position is added;
        // a paragraph with no lines takes the caret at its start.
        position = block.position() + (flow.lineCount(block) > 0 ? flow.xToCursor(block, target, x) : 0);
        break;
    }
    default:
        return false;
    }
    cursor.setPosition(position, mode);
    return true;
}

} // namespace linemoves
