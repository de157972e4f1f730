#pragma once

class QTextCursor;

/// Moving through a table as word processors do.
namespace tableedit {

/// Tab in a table: the cursor to the start of the next cell (a merged cell
/// counts once, and the empty place where a row starts further right than
/// the table, docformat::isTableFiller, is passed), the first of the next
/// row after a row's last; after the
/// table's last cell a new row is added first (one undo step). Backwards
/// (Shift+Tab): the previous cell; nothing before the first. False, and the
/// cursor left alone, when it is not in a table.
bool moveToNextCell(QTextCursor &cursor, bool backwards);

} // namespace tableedit
