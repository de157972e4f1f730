// Reading RTF tables: the row definitions (\trowd ... \cellx) and the rows
// of cells (\intbl ... \cell ... \row) become QTextTables.
//
// Consecutive rows make one table, whatever their cell boundaries: the
// table's columns lie between all boundaries of its rows (where each starts,
// \trleft, and its \cellx values), and a cell that covers several of them
// spans them (as word processors write a merged cell: one cell, as wide as
// the ones it merges). Where a row starts after the table's left end, an
// empty cell marked kTableFiller takes the place. A row whose boundaries
// make no sense (or too many columns) starts a table of its own, right below
// (the empty paragraph between the two is the document's, marked kTableGap
// and not written).
// Each row's definition is kept as read, for the writer; the widths,
// borders, shading, vertical alignment and merges are shown.
//
// Tables in a table's cells are tables too, down to kMaxTableDepth levels.
// A paragraph's \itapN says which level its content goes into (\intbl alone
// is level 1); a nested cell ends with \nestcell and a nested row with
// \nestrow, which files put at the end of the row's definition in
// {\*\nesttableprops \trowd ... \nestrow}: a row's definition thus comes
// after its cells, and nestedRowDef() looks ahead for it when the row
// starts, so that a nested row is read as an outer one (widths, borders,
// shading, merges, rows of other boundaries). Content at a lower level, or
// the outer cell's \cell, ends the tables below. An empty paragraph the
// document needs before a table at the start of a cell is marked kTableGap
// as at the document's start. Rows deeper than kMaxTableDepth are the
// deepest cell's paragraphs, their cells apart by tabs, as are nested cells
// and rows outside any table (a \nestcell without \itap).
// {\nonesttables ...}, the text for readers without nested tables, is
// skipped.
#include "model/docformat.h"
#include "model/rtf/rtfdocumentbuilder.h"
#include "model/rtf/rtfinterpreter.h"
#include "model/rtf/rtftokenizer.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace rtf {
namespace {

constexpr int kMaxCells = 256;         // far more than any writer puts in a row
constexpr int kMaxRowDefBytes = 65536; // of one row's words kept

/// A word compared with a literal without measuring the literal each time
/// (row definitions are mostly words, each compared with many).
template<size_t N>
bool is(QByteArrayView n, const char (&word)[N])
{
    return n.size() == qsizetype(N - 1) && std::memcmp(n.data(), word, N - 1) == 0;
}

template<size_t N>
bool startsWith(QByteArrayView n, const char (&word)[N])
{
    return n.size() >= qsizetype(N - 1) && std::memcmp(n.data(), word, N - 1) == 0;
}

/// A word of a row's definition, kept as read.
bool isRowDefWord(QByteArrayView n)
{
    if (n.size() < 2)
        return false;
    switch (n.front()) {
    case 't':
        return startsWith(n, "tr") || startsWith(n, "tbl") || is(n, "ts") || startsWith(n, "tpos") || startsWith(n, "tph")
               || startsWith(n, "tpv") || startsWith(n, "tdfrmtxt") || is(n, "tabsnoovrlp") || is(n, "taprtl");
    case 'c': return startsWith(n, "cl") || is(n, "cellx");
    case 'b': return startsWith(n, "brdr") || is(n, "brsp");
    case 'i': return is(n, "irow") || is(n, "irowband");
    case 'l': return is(n, "lastrow") || is(n, "ltrrow");
    case 'r': return is(n, "rtlrow");
    default: return false;
    }
}

/// The border style a \brdr word names; -1 for other words.
int borderStyle(QByteArrayView n)
{
    if (is(n, "brdrnone"))
        return QTextFrameFormat::BorderStyle_None;
    if (is(n, "brdrdb"))
        return QTextFrameFormat::BorderStyle_Double;
    if (is(n, "brdrdot"))
        return QTextFrameFormat::BorderStyle_Dotted;
    if (is(n, "brdrdash") || is(n, "brdrdashsm"))
        return QTextFrameFormat::BorderStyle_Dashed;
    if (is(n, "brdrdashd"))
        return QTextFrameFormat::BorderStyle_DotDash;
    if (is(n, "brdrdashdd"))
        return QTextFrameFormat::BorderStyle_DotDotDash;
    if (is(n, "brdrengrave"))
        return QTextFrameFormat::BorderStyle_Groove;
    if (is(n, "brdremboss"))
        return QTextFrameFormat::BorderStyle_Ridge;
    if (is(n, "brdrinset"))
        return QTextFrameFormat::BorderStyle_Inset;
    if (is(n, "brdroutset"))
        return QTextFrameFormat::BorderStyle_Outset;
    if (is(n, "brdrw") || is(n, "brdrcf") || is(n, "brsp"))
        return -1;
    return QTextFrameFormat::BorderStyle_Solid; // \brdrs, \brdrth, \brdrsh, \brdrhair, ...
}

/// Whether the right ends of a row's cells rise from its left end: the row
/// then has a place in a grid of columns.
bool risesFrom(int left, const std::vector<int> &rights)
{
    if (rights.empty())
        return false;
    int last = left;
    for (const int right : rights) {
        if (right <= last)
            return false;
        last = right;
    }
    return true;
}

/// Merges cells as QTextTable::mergeCells() does, the merged cells'
/// paragraphs coming into the first cell as they are: Qt gives the first
/// paragraph of the first merged cell a new paragraph's format and joins
/// that of each other one to the paragraph before it, with a blank.
void mergeKeepingParagraphs(QTextTable *table, int row, int column, int rows, int columns)
{
    QTextDocument *doc = table->document();
    struct Moved
    {
        QTextDocumentFragment text;
        QTextBlockFormat block;
        QTextCharFormat chars;
    };
    std::vector<Moved> moved;
    const QTextTableCell target = table->cellAt(row, column);
    if (target.isValid() && target.row() == row && target.column() == column) {
        for (int r = row; r < row + rows && r < table->rows(); ++r) {
            for (int c = column; c < column + columns && c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (!cell.isValid() || cell == target || cell.row() != r || cell.column() != c
                    || cell.firstPosition() == cell.lastPosition())
                    continue;
                QTextCursor content(doc);
                content.setPosition(cell.firstPosition());
                content.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                QTextCursor first(doc);
                first.setPosition(cell.firstPosition());
                moved.push_back({content.selection(), first.blockFormat(), first.blockCharFormat()});
                content.removeSelectedText();
            }
        }
    }
    table->mergeCells(row, column, rows, columns);
    if (moved.empty())
        return;
    const QTextTableCell merged = table->cellAt(row, column);
    QTextCursor end = merged.lastCursorPosition();
    bool empty = merged.firstPosition() == merged.lastPosition();
    for (const Moved &m : moved) {
        if (empty) {
            // (The cell's first paragraph's character format is the cell's
            // format: it stays.)
            end.setBlockFormat(m.block);
            empty = false;
        } else {
            end.insertBlock(m.block, m.chars);
        }
        end.insertFragment(m.text);
    }
}

} // namespace

std::vector<int> Interpreter::boundsOf(const RowDef &def)
{
    std::vector<int> bounds;
    bounds.reserve(def.cells.size() + 1);
    bounds.push_back(def.left);
    for (const Interpreter::CellDef &c : def.cells)
        bounds.push_back(c.right);
    return bounds;
}

std::vector<int> Interpreter::rightsOf(const std::vector<CellDef> &cells)
{
    std::vector<int> rights;
    rights.reserve(cells.size());
    for (const Interpreter::CellDef &c : cells)
        rights.push_back(c.right);
    return rights;
}

bool Interpreter::tableWord(const Token &t)
{
    const QByteArrayView n = t.name;
    GroupState &s = top();
    if (is(n, "intbl")) {
        s.para.itap = std::max(s.para.itap, 1);
        return true;
    }
    if (is(n, "itap")) {
        s.para.itap = t.hasParam ? std::clamp(t.param, 0, 1 << 16) : 1;
        return true;
    }
    if (is(n, "trowd")) {
        if (s.dest != Destination::Text)
            return true;
        m_rowDef = RowDef();
        m_inRowDef = true;
        s.para.itap = std::max(s.para.itap, 1);
    } else if (!m_inRowDef || s.dest != Destination::Text || !isRowDefWord(n)) {
        return false;
    }
    rowDefWord(t, m_rowDef);
    return true;
}

void Interpreter::rowDefWord(const Token &t, RowDef &def)
{
    const QByteArrayView n = t.name;
    if (def.raw.size() < size_t(kMaxRowDefBytes)) {
        def.raw.push_back('\\');
        def.raw.append(n.data(), size_t(n.size()));
        if (t.hasParam) {
            char number[16];
            const char *end = std::to_chars(number, number + sizeof number, t.param).ptr;
            def.raw.append(number, size_t(end - number));
        }
    }
    const int value = t.param;
    CellDef &cell = def.next;
    if (is(n, "cellx")) {
        if (def.cells.size() < kMaxCells) {
            cell.right = value;
            def.cells.push_back(cell);
        }
        cell = CellDef();
        def.borderSide = -1;
    } else if (is(n, "trgaph")) {
        def.gaph = value;
    } else if (is(n, "trleft")) {
        def.left = value;
    } else if (is(n, "trql")) {
        def.align = 0;
    } else if (is(n, "trqc")) {
        def.align = 1;
    } else if (is(n, "trqr")) {
        def.align = 2;
    } else if (startsWith(n, "clbrdr") && n.size() == 7) {
        static constexpr char kSides[] = "tlbr";
        def.borderSide = int(std::find(kSides, kSides + 4, n.back()) - kSides);
        if (def.borderSide == 4)
            def.borderSide = -1;
    } else if (startsWith(n, "trbrdr")) {
        def.borderSide = 4; // the row's own borders: kept with the row, not shown
    } else if (startsWith(n, "brdr") && def.borderSide >= 0 && def.borderSide < 4) {
        CellBorder &b = cell.borders[def.borderSide];
        if (is(n, "brdrw"))
            b.width = std::clamp(value, 0, 1440);
        else if (is(n, "brdrcf"))
            b.color = value;
        else if (const int style = borderStyle(n); style >= 0)
            b.style = style;
    } else if (is(n, "clcbpat")) {
        cell.background = value;
    } else if (is(n, "clshdng")) {
        cell.shading = std::clamp(value, 0, 10000);
    } else if (is(n, "clvmgf")) {
        cell.vmerge = 1;
    } else if (is(n, "clvmrg")) {
        cell.vmerge = 2;
    } else if (is(n, "clmgf")) {
        cell.hmerge = 1;
    } else if (is(n, "clmrg")) {
        cell.hmerge = 2;
    } else if (is(n, "clvertalt")) {
        cell.valign = 0;
    } else if (is(n, "clvertalc")) {
        cell.valign = 1;
    } else if (is(n, "clvertalb")) {
        cell.valign = 2;
    }
}

void Interpreter::tableContext(bool content)
{
    tableContext(content, tableLevel(top().para));
}

void Interpreter::tableContext(bool content, int level)
{
    if (top().dest != Destination::Text)
        return;
    closeTables(level);
    if (level <= 0)
        return;
    m_inRowDef = false;
    if (!m_table.open)
        startTable();
    for (;;) {
        nextRow();
        if (tableDepth() >= level)
            break;
        // The content is in a table in this cell.
        openCell();
        startNestedTable(nestedRowDef(tableDepth() + 1));
    }
    if (content)
        openCell();
}

void Interpreter::nextRow()
{
    if (!m_table.rowDone)
        return;
    const int depth = tableDepth();
    if (depth > 1)
        m_nestedDef = nestedRowDef(depth);
    const bool joins = m_table.gridded ? joinsGrid() : rightsOf(currentDef().cells) == m_table.rights;
    if (!joins) {
        if (depth > 1) {
            RowDef def = std::move(m_nestedDef);
            closeTable();
            startNestedTable(std::move(def));
        } else {
            closeTable();
            startTable();
        }
        return;
    }
    if (m_table.gridded)
        growGrid();
    m_builder.startRow();
    ++m_table.row;
    m_table.cell = 0;
    m_table.rowDone = false;
    m_table.cellOpen = false;
    startRowCells();
    applyRowFormats();
}

void Interpreter::openCell()
{
    if (m_table.cellOpen)
        return;
    if (const int column = cellColumn(m_table.cell); column > 0)
        m_builder.moveToCell(column);
    m_table.cellOpen = true;
}

void Interpreter::startNestedTable(RowDef def)
{
    m_outerTables.push_back(
        {std::move(m_table), std::move(m_nestedDef), std::move(m_formatsFor), std::move(m_cellFormats)});
    m_table = OpenTable();
    m_nestedDef = std::move(def);
    m_formatsFor.clear();
    m_cellFormats.clear();
    startTable();
}

/// Looks ahead from here (m_scanFrom, else the token being read: content
/// may go in before a brace or a word, which counts) for the nested row's
/// {\*\nesttableprops ...} at `level`, up to where the row must have ended:
/// a \cell or \row, content of a lower level, a nested cell or row end of a
/// lower level, or the end of the document. Groups that hold no text (and
/// deeper rows' definitions) are passed over whole. A row without a
/// definition has none (its cells go into the columns one after another).
Interpreter::RowDef Interpreter::nestedRowDef(int level)
{
    const qsizetype from = m_scanFrom >= 0 ? m_scanFrom : m_tokenStart;
    RowLookahead &memo = m_lookahead[std::clamp(level, 0, kMaxTableDepth)];
    if (from < memo.to)
        return memo.def;
    memo = RowLookahead();
    Tokenizer tok(m_data.sliced(std::min(from, m_data.size())));
    // The level of each open group, the outermost first (groups beyond
    // kMaxDepth are counted only, as the reader counts them).
    std::vector<int> levels;
    levels.reserve(m_stack.size() + 16);
    for (const GroupState &g : m_stack)
        levels.push_back(g.para.itap);
    int overflow = m_overflow;
    // Passes over the rest of the group just started, its end included.
    const auto skipGroup = [&tok, &levels, &overflow] {
        if (overflow > 0)
            --overflow;
        else if (levels.size() > 2)
            levels.pop_back();
        for (int depth = 1; depth > 0;) {
            const Token t = tok.next();
            if (t.type == Token::End)
                return;
            if (t.type == Token::GroupStart)
                ++depth;
            else if (t.type == Token::GroupEnd)
                --depth;
            else if (t.type == Token::Word && t.name == "bin" && t.hasParam)
                tok.skipBytes(t.param);
        }
    };
    const auto readDef = [&tok, &memo] {
        bool defined = false;
        for (int depth = 1; depth > 0;) {
            const Token t = tok.next();
            if (t.type == Token::End)
                return;
            if (t.type == Token::GroupStart) {
                ++depth;
            } else if (t.type == Token::GroupEnd) {
                --depth;
            } else if (t.type == Token::Word) {
                if (t.name == "bin" && t.hasParam) {
                    tok.skipBytes(t.param);
                } else if (t.name == "trowd") {
                    memo.def = RowDef();
                    rowDefWord(t, memo.def);
                    defined = true;
                } else if (defined && isRowDefWord(t.name)) {
                    rowDefWord(t, memo.def);
                }
            }
        }
    };
    bool groupStart = false;
    bool star = false;
    for (bool done = false; !done;) {
        const Token t = tok.next();
        const bool first = std::exchange(groupStart, false);
        const bool starred = std::exchange(star, false);
        int &here = levels.back();
        const bool shallower = here < level;
        switch (t.type) {
        case Token::End:
            done = true;
            break;
        case Token::GroupStart:
            if (int(levels.size()) > kMaxDepth)
                ++overflow;
            else
                levels.push_back(levels.back());
            groupStart = true;
            break;
        case Token::GroupEnd:
            if (overflow > 0)
                --overflow;
            else if (levels.size() <= 2)
                done = true; // the document's group ends
            else
                levels.pop_back();
            break;
        case Token::Symbol:
            if (t.symbol == '*' && first) {
                star = groupStart = true;
                break;
            }
            done = shallower;
            break;
        case Token::HexByte:
        case Token::Text:
            done = shallower;
            break;
        case Token::Word: {
            const QByteArrayView n = t.name;
            if (first && is(n, "nesttableprops")) {
                if (here == level) {
                    readDef();
                    done = true;
                } else if (here > level) {
                    skipGroup(); // a deeper row's
                } else {
                    done = true;
                }
                break;
            }
            if (first && (starred || holdsNoBodyText(n))) {
                skipGroup();
                break;
            }
            if (is(n, "bin") && t.hasParam)
                tok.skipBytes(t.param);
            else if (is(n, "pard"))
                here = 0;
            else if (is(n, "intbl") || is(n, "trowd"))
                here = std::max(here, 1);
            else if (is(n, "itap"))
                here = t.hasParam ? std::clamp(t.param, 0, 1 << 16) : 1;
            else if (is(n, "cell") || is(n, "row"))
                done = true;
            else if (is(n, "nestrow"))
                done = here <= level; // at the level: a row without a definition
            else
                done = shallower && isContentWord(n);
            break;
        }
        }
    }
    memo.to = from + tok.offset();
    return memo.def;
}

bool Interpreter::joinsGrid() const
{
    const RowDef &def = currentDef();
    const std::vector<int> rights = rightsOf(def.cells);
    if (!risesFrom(def.left, rights))
        return false;
    const std::vector<int> &grid = m_table.grid;
    size_t boundaries = grid.size() + !std::binary_search(grid.begin(), grid.end(), def.left);
    for (const int right : rights)
        boundaries += !std::binary_search(grid.begin(), grid.end(), right);
    return boundaries <= size_t(kMaxCells) + 1;
}

/// Makes a column for each boundary of the row being defined that the table
/// lacks: the column it falls into is split (the new column is the right
/// part, empty; the rows above span both parts), or one is added before the
/// first or after the last.
void Interpreter::growGrid()
{
    QTextTable *table = m_builder.table();
    std::vector<int> &grid = m_table.grid;
    const auto add = [&](int value) {
        const auto at = std::lower_bound(grid.begin(), grid.end(), value);
        if (at != grid.end() && *at == value)
            return;
        const int k = int(at - grid.begin());
        // Before the first boundary the new column is the first; past the
        // last, it follows the columns of the grid (cells past a row's
        // defined ones stay after it).
        const int column = std::min(k, int(grid.size()) - 1);
        if (table) {
            if (column < table->columns())
                table->insertColumns(column, 1);
            else
                table->appendColumns(1);
        }
        grid.insert(at, value);
    };
    const RowDef &def = currentDef();
    add(def.left);
    for (const CellDef &cell : def.cells)
        add(cell.right);
}

/// The current row's cells: where each goes, and what it is for the merges.
void Interpreter::startRowCells()
{
    m_table.rowStarts.push_back(int(m_table.cells.size()));
    m_table.columnOf.clear();
    const RowDef &row = currentDef();
    m_table.rowBounds = boundsOf(row);
    m_table.rowRaw = row.raw;
    int left = row.left;
    int index = 0;
    for (const CellDef &def : row.cells) {
        if (m_table.gridded) {
            m_table.columnOf.push_back(int(std::lower_bound(m_table.grid.begin(), m_table.grid.end(), left)
                                           - m_table.grid.begin()));
            m_table.cells.push_back({left, def.right, qint8(def.vmerge), qint8(def.hmerge)});
        } else {
            m_table.columnOf.push_back(index);
            m_table.cells.push_back({index, index + 1, qint8(def.vmerge), qint8(def.hmerge)});
        }
        left = def.right;
        ++index;
    }
}

/// The column of the current row's cell `index`. A cell the row does not
/// define follows the row's last cell: in a gridded table it takes the next
/// column of the grid, or a new one after the last (1440 twips wide).
int Interpreter::cellColumn(int index)
{
    const int defined = int(m_table.columnOf.size());
    if (index < defined)
        return m_table.columnOf[size_t(index)];
    if (!m_table.gridded || m_table.cells.empty())
        return index;
    std::vector<int> &grid = m_table.grid;
    const int left = m_table.cells.back().right;
    const auto place = [&grid](int value) {
        return int(std::lower_bound(grid.begin(), grid.end(), value) - grid.begin());
    };
    int right;
    if (const auto at = std::upper_bound(grid.begin(), grid.end(), left); at != grid.end()) {
        right = *at;
    } else if (left <= INT_MAX - 1440) {
        right = left + 1440;
        if (QTextTable *table = m_builder.table()) {
            const int column = int(grid.size()) - 1;
            if (column < table->columns())
                table->insertColumns(column, 1);
            else
                table->appendColumns(1);
        }
        grid.push_back(right);
    } else {
        return index;
    }
    m_table.cells.push_back({left, right, 0, 0});
    m_table.columnOf.push_back(place(left));
    return place(left);
}

void Interpreter::startTable()
{
    m_table = OpenTable();
    m_table.open = true;
    const RowDef &def = currentDef();
    std::vector<int> rights = rightsOf(def.cells);
    m_table.gridded = risesFrom(def.left, rights);
    if (m_table.gridded)
        rights.insert(rights.begin(), def.left);
    (m_table.gridded ? m_table.grid : m_table.rights) = std::move(rights);
    const int columns = std::max<int>(1, int(def.cells.size()));

    QTextTableFormat format;
    format.setBorderCollapse(true);
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setCellPadding(std::clamp(def.gaph, 0, 1440) / 15.0);
    format.setAlignment(def.align == 1 ? Qt::AlignHCenter : def.align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    if (def.left > 0)
        format.setLeftMargin(std::min(def.left, docformat::kMaxShownIndent) / 15.0);
    if (!def.cells.empty()) {
        QList<QTextLength> widths;
        int left = def.left;
        for (const CellDef &cell : def.cells) {
            widths << QTextLength(QTextLength::FixedLength, std::clamp(cell.right - left, 15, 31680) / 15.0);
            left = cell.right;
        }
        format.setColumnWidthConstraints(widths);
    }
    m_builder.startTable(format, columns);
    startRowCells();
    applyRowFormats();
}

/// The borders, shading and vertical alignment of a cell, as defined; none
/// when it has none of them.
std::optional<QTextTableCellFormat> Interpreter::cellFormat(const CellDef &def) const
{
    QTextTableCellFormat cf;
    bool any = false;
    for (int side = 0; side < 4; ++side) {
        const CellBorder &b = def.borders[side];
        if (b.style == QTextFrameFormat::BorderStyle_None)
            continue;
        any = true;
        const qreal width = std::max(b.width, 15) / 15.0;
        const QBrush brush(b.color > 0 && size_t(b.color) < m_colors.size() && !m_colors[size_t(b.color)].automatic
                               ? m_colors[size_t(b.color)].color
                               : QColor(Qt::black));
        const auto style = static_cast<QTextFrameFormat::BorderStyle>(b.style);
        switch (side) {
        case 0:
            cf.setTopBorder(width), cf.setTopBorderBrush(brush), cf.setTopBorderStyle(style);
            break;
        case 1:
            cf.setLeftBorder(width), cf.setLeftBorderBrush(brush), cf.setLeftBorderStyle(style);
            break;
        case 2:
            cf.setBottomBorder(width), cf.setBottomBorderBrush(brush), cf.setBottomBorderStyle(style);
            break;
        default:
            cf.setRightBorder(width), cf.setRightBorderBrush(brush), cf.setRightBorderStyle(style);
            break;
        }
    }
    if (def.background > 0 && size_t(def.background) < m_colors.size() && !m_colors[size_t(def.background)].automatic) {
        cf.setBackground(m_colors[size_t(def.background)].color);
        any = true;
    } else if (def.shading > 0) {
        const int grey = 255 - 255 * def.shading / 10000;
        cf.setBackground(QColor(grey, grey, grey));
        any = true;
    }
    if (def.valign != 0) {
        cf.setVerticalAlignment(def.valign == 1 ? QTextCharFormat::AlignMiddle : QTextCharFormat::AlignBottom);
        any = true;
    }
    return any ? std::optional(cf) : std::nullopt;
}

/// The borders, shading and vertical alignment of the row's cells. Rows are
/// mostly defined alike: a cell defined as the same cell of the row before
/// takes the format made for that one.
void Interpreter::applyRowFormats()
{
    QTextTable *table = m_builder.table();
    if (!table)
        return;
    const int row = m_builder.tableRow();
    const RowDef &rowDef = currentDef();
    const int cells = std::min<int>(int(m_table.columnOf.size()), int(rowDef.cells.size()));
    m_formatsFor.resize(size_t(cells));
    m_cellFormats.resize(size_t(cells));
    // Every cell of the row is given its format, those without a look of
    // their own the plain one: a new row starts with the format of a cell
    // before it.
    static const QTextTableCellFormat plain;
    std::vector<const QTextTableCellFormat *> formats(size_t(table->columns()), &plain);
    for (int c = 0; c < cells; ++c) {
        const CellDef &def = rowDef.cells[size_t(c)];
        if (row == 0 || !def.looksLike(m_formatsFor[size_t(c)])) {
            m_cellFormats[size_t(c)] = cellFormat(def);
            m_formatsFor[size_t(c)] = def;
        }
        const int column = m_table.columnOf[size_t(c)];
        if (const auto &format = m_cellFormats[size_t(c)]; format && column >= 0 && size_t(column) < formats.size())
            formats[size_t(column)] = &*format;
    }
    for (size_t column = 0; column < formats.size(); ++column)
        m_builder.setCellFormat(int(column), *formats[column]);
}

void Interpreter::cellWord(bool nested)
{
    GroupState &s = top();
    if (s.dest != Destination::Text || s.chr.hidden)
        return;
    if (nested && (s.para.itap < 2 || s.para.itap > kMaxTableDepth)) {
        ++m_pendingTabs; // a nested cell outside a table, or too deep: its text apart by a tab
        return;
    }
    // \cell ends a cell of the outermost table, and the tables in it.
    const int level = nested ? s.para.itap : std::min(s.para.itap, 1);
    if (level > 0 || m_table.open)
        tableContext(false, level);
    if (!m_table.open) {
        ++m_pendingTabs; // a cell outside a table: its text apart by a tab
        return;
    }
    // Hidden text the cell ends with is the cell's.
    flushHidden();
    // \cell ends the cell's paragraph, an empty one too (its format).
    beforeBodyText(level);
    endCellContent();
    ++m_table.cell;
}

void Interpreter::rowWord(bool nested)
{
    const GroupState &s = top();
    if (s.dest != Destination::Text)
        return;
    if (nested && (s.para.itap < 2 || s.para.itap > kMaxTableDepth)) {
        m_pendingTabs = 0; // a nested row outside a table, or too deep: a paragraph
        paragraphEnd();
        return;
    }
    const int level = nested ? s.para.itap : std::min(s.para.itap, 1);
    // A nested row's end written twice (\nestrow after its definition's
    // group) ends it once.
    if (nested && tableDepth() == level && m_table.rowDone)
        return;
    if (level > 0 || m_table.open)
        tableContext(false, level);
    if (!m_table.open) {
        m_pendingTabs = 0; // a row outside a table: a paragraph
        paragraphEnd();
        return;
    }
    flushHidden();
    if (m_table.cellOpen) {
        beforeBodyText(level);
        endCellContent();
    }
    finishRow();
}

void Interpreter::endCellContent()
{
    const int level = listLevel(top().para);
    m_builder.endCell(blockFormat(top().para, level), level, currentCharFormat(), numberFormat(top().para));
    m_table.cellOpen = false;
}

/// The row's definition, once its cells are read: the one read last when
/// it has the bounds the cells were placed by (word processors repeat it
/// before \row), else the one that placed them (another one came too late
/// for that; written before the row, it would place the cells elsewhere).
void Interpreter::finishRow()
{
    const RowDef &def = currentDef();
    const std::string &raw = boundsOf(def) == m_table.rowBounds ? def.raw : m_table.rowRaw;
    m_table.rowDefs.append(QByteArray(raw.data(), qsizetype(raw.size())));
    m_table.rowDone = true;
    m_table.cellOpen = false;
    m_table.cell = 0;
}

void Interpreter::mergeCells(QTextTable *table) const
{
    const OpenTable &t = m_table;
    // A boundary's place: the column that starts there.
    const auto place = [&t](int value) {
        return t.gridded ? int(std::lower_bound(t.grid.begin(), t.grid.end(), value) - t.grid.begin()) : value;
    };
    const int columns = t.gridded ? int(t.grid.size()) - 1 : table->columns();
    if (columns <= 0)
        return;
    // The cells of each row as columns, the older form of a merge (a first
    // cell, \clmgf, and the cells merged into it, \clmrg, each defined) made
    // one cell.
    struct Cell
    {
        int row, start, end, vmerge;
        bool last;       ///< the row's last cell
        int run = -1;    ///< the vertical merge it is part of
    };
    std::vector<Cell> cells;
    cells.reserve(t.cells.size());
    const int rows = int(t.rowStarts.size());
    for (int r = 0; r < rows; ++r) {
        const int from = t.rowStarts[size_t(r)];
        const int to = r + 1 < rows ? t.rowStarts[size_t(r) + 1] : int(t.cells.size());
        for (int i = from; i < to;) {
            const OpenTable::RowCell &cell = t.cells[size_t(i)];
            int end = place(cell.right);
            int next = i + 1;
            if (cell.hmerge == 1 && cell.vmerge == 0)
                while (next < to && t.cells[size_t(next)].hmerge == 2 && t.cells[size_t(next)].vmerge == 0)
                    end = place(t.cells[size_t(next++)].right);
            const int start = place(cell.left);
            if (start >= 0 && start < columns && end > start)
                cells.push_back({r, start, std::min(end, columns), cell.vmerge, next == to});
            i = next;
        }
    }
    // Vertical merges: a first cell (\clvmgf) and the cells right below it,
    // over the same columns, merged into it (\clvmrg).
    struct Run
    {
        size_t first;
        int rows;
    };
    std::vector<Run> runs;
    std::vector<std::optional<size_t>> open(static_cast<size_t>(columns)); // by start column: the run's last cell
    int row = -1;
    for (size_t i = 0; i < cells.size(); ++i) {
        Cell &cell = cells[i];
        if (cell.row != row) {
            // Runs the row before did not go on end above it.
            for (auto &o : open)
                if (o && cells[*o].row < cell.row - 1)
                    o.reset();
            row = cell.row;
        }
        std::optional<size_t> &above = open[size_t(cell.start)];
        if (cell.vmerge == 2 && above && cells[*above].row == row - 1 && cells[*above].end == cell.end) {
            Cell &prev = cells[*above];
            if (prev.run < 0) {
                prev.run = int(runs.size());
                runs.push_back({*above, 1});
            }
            cell.run = prev.run;
            ++runs[size_t(cell.run)].rows;
            above = i;
        } else {
            above = cell.vmerge == 1 ? std::optional(i) : std::nullopt;
        }
    }
    std::vector<OpenTable::Merge> merges;
    std::vector<OpenTable::Merge> fillers;
    for (const Run &run : runs) {
        const Cell &first = cells[run.first];
        merges.push_back({first.row, first.start, run.rows, first.end - first.start});
    }
    for (Cell &cell : cells) {
        // The last cell of a row that ends before others reaches to the
        // table's end, unless it is part of a vertical merge: then an empty
        // cell does.
        if (t.gridded && cell.last && cell.end < columns) {
            if (cell.run < 0) {
                cell.end = columns;
            } else {
                fillers.push_back({cell.row, cell.end, 1, columns - cell.end});
                if (columns - cell.end > 1)
                    merges.push_back({cell.row, cell.end, 1, columns - cell.end});
            }
        }
        if (cell.run < 0 && cell.end - cell.start > 1)
            merges.push_back({cell.row, cell.start, 1, cell.end - cell.start});
    }
    // Where a row starts after the table's left end, an empty cell.
    if (t.gridded) {
        for (int r = 0; r < rows; ++r) {
            const int from = t.rowStarts[size_t(r)];
            const int to = r + 1 < rows ? t.rowStarts[size_t(r) + 1] : int(t.cells.size());
            const int start = from < to ? std::min(place(t.cells[size_t(from)].left), columns) : 0;
            if (start > 0) {
                fillers.push_back({r, 0, 1, start});
                if (start > 1)
                    merges.push_back({r, 0, 1, start});
            }
        }
    }
    const auto fits = [table](const OpenTable::Merge &m) {
        return m.row + m.rows <= table->rows() && m.column + m.columns <= table->columns();
    };
    for (const OpenTable::Merge &m : merges)
        if (fits(m))
            mergeKeepingParagraphs(table, m.row, m.column, m.rows, m.columns);
    for (const OpenTable::Merge &m : fillers) {
        if (!fits(m))
            continue;
        QTextTableCell cell = table->cellAt(m.row, m.column);
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        format.setProperty(docformat::kTableFiller, true);
        cell.setFormat(format);
    }
}

void Interpreter::closeTable()
{
    if (!m_table.open)
        return;
    if (!m_table.rowDone) {
        if (m_table.cellOpen)
            endCellContent();
        finishRow();
    }
    QTextTable *table = m_builder.table();
    m_builder.endTable();
    if (table) {
        mergeCells(table);
        QTextTableFormat format = table->format();
        if (m_table.gridded) {
            // The columns between all boundaries of the rows.
            QList<QTextLength> widths;
            for (size_t k = 1; k < m_table.grid.size(); ++k)
                widths << QTextLength(QTextLength::FixedLength,
                                      std::clamp(m_table.grid[k] - m_table.grid[k - 1], 15, 31680) / 15.0);
            format.setColumnWidthConstraints(widths);
            const int left = m_table.grid.front();
            format.setLeftMargin(std::clamp(left, 0, docformat::kMaxShownIndent) / 15.0);
            format.setProperty(docformat::kTableGrid, QVariant::fromValue(QList<int>(m_table.grid.begin(), m_table.grid.end())));
        }
        format.setProperty(docformat::kTableRowDefs, QVariant::fromValue(m_table.rowDefs));
        // Rows defined as the row before name the same fonts and colours.
        QByteArray defined;
        for (qsizetype i = 0; i < m_table.rowDefs.size(); ++i)
            if (i == 0 || m_table.rowDefs[i] != m_table.rowDefs[i - 1])
                defined += m_table.rowDefs[i];
        if (const QStringList tables = keptTables(defined); !tables.isEmpty())
            format.setProperty(docformat::kKeptTables, tables);
        table->setFormat(format);
    }
    m_table = OpenTable();
    if (!m_outerTables.empty()) {
        OuterTable &outer = m_outerTables.back();
        m_table = std::move(outer.table);
        m_nestedDef = std::move(outer.nestedDef);
        m_formatsFor = std::move(outer.formatsFor);
        m_cellFormats = std::move(outer.cellFormats);
        m_outerTables.pop_back();
    }
}

void Interpreter::closeTables(int level)
{
    while (tableDepth() > std::max(level, 0))
        closeTable();
}

} // namespace rtf
