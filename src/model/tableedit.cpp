#include "model/tableedit.h"

#include "model/docformat.h"

#include <QTextCursor>
#include <QTextTable>

namespace tableedit {

bool moveToNextCell(QTextCursor &cursor, bool backwards)
{
    QTextTable *table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    int row = cell.row();
    int column = cell.column();
    if (backwards) {
        // The cell before this one's first column, skipping what a merge covers.
        do {
            if (--column < 0) {
                if (--row < 0)
                    return true; // the first cell: stays
                column = table->columns() - 1;
            }
        } while (table->cellAt(row, column).row() != row || table->cellAt(row, column).column() != column
                 || docformat::isTableFiller(table->cellAt(row, column)));
    } else {
        column += cell.columnSpan();
        for (;;) {
            if (column >= table->columns()) {
                column = 0;
                if (++row >= table->rows()) {
                    cursor.beginEditBlock();
                    table->appendRows(1);
                    cursor.endEditBlock();
                    break;
                }
            }
            const QTextTableCell next = table->cellAt(row, column);
            if (next.row() == row && next.column() == column && !docformat::isTableFiller(next))
                break;
            ++column; // covered by a merge, or a place no cell of the file takes
        }
    }
    cursor = table->cellAt(row, column).firstCursorPosition();
    return true;
}

} // namespace tableedit
