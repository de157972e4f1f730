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
// Tables in a table's cells (\itap2, \nestcell, \nestrow) are read as the
// outer cell's text: each nested row a paragraph (its end is the \nestrow,
// which files put inside the row's {\*\nesttableprops ...} group), its cells
// apart by tabs.
#include "model/docformat.h"
#include "model/rtf/rtfdocumentbuilder.h"
#include "model/rtf/rtfinterpreter.h"

#include <QTextTable>
#include <algorithm>
#include <climits>

namespace rtf {
namespace {

constexpr int kMaxCells = 256;         // far more than any writer puts in a row
constexpr int kMaxRowDefBytes = 65536; // of one row's words kept

/// A word of a row's definition, kept as read.
bool isRowDefWord(QByteArrayView n)
{
    if (n.size() < 2)
        return false;
    switch (n.front()) {
    case 't':
        return n.startsWith("tr") || n.startsWith("tbl") || n == "ts" || n.startsWith("tpos") || n.startsWith("tph")
               || n.startsWith("tpv") || n.startsWith("tdfrmtxt") || n == "tabsnoovrlp" || n == "taprtl";
    case 'c': return n.startsWith("cl") || n == "cellx";
    case 'b': return n.startsWith("brdr") || n == "brsp";
    case 'i': return n == "irow" || n == "irowband";
    case 'l': return n == "lastrow" || n == "ltrrow";
    case 'r': return n == "rtlrow";
    default: return false;
    }
}

/// The border style a \brdr word names; -1 for other words.
int borderStyle(QByteArrayView n)
{
    if (n == "brdrnone")
        return QTextFrameFormat::BorderStyle_None;
    if (n == "brdrdb")
        return QTextFrameFormat::BorderStyle_Double;
    if (n == "brdrdot")
        return QTextFrameFormat::BorderStyle_Dotted;
    if (n == "brdrdash" || n == "brdrdashsm")
        return QTextFrameFormat::BorderStyle_Dashed;
    if (n == "brdrdashd")
        return QTextFrameFormat::BorderStyle_DotDash;
    if (n == "brdrdashdd")
        return QTextFrameFormat::BorderStyle_DotDotDash;
    if (n == "brdrengrave")
        return QTextFrameFormat::BorderStyle_Groove;
    if (n == "brdremboss")
        return QTextFrameFormat::BorderStyle_Ridge;
    if (n == "brdrinset")
        return QTextFrameFormat::BorderStyle_Inset;
    if (n == "brdroutset")
        return QTextFrameFormat::BorderStyle_Outset;
    if (n == "brdrw" || n == "brdrcf" || n == "brsp")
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

} // namespace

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
    if (n == "intbl") {
        s.para.intbl = true;
        return true;
    }
    if (n == "itap") {
        s.para.intbl = !t.hasParam || t.param > 0;
        return true;
    }
    if (n == "trowd") {
        if (s.dest != Destination::Text)
            return true;
        m_rowDef = RowDef();
        m_inRowDef = true;
        s.para.intbl = true;
    } else if (!m_inRowDef || s.dest != Destination::Text || !isRowDefWord(n)) {
        return false;
    }
    rowDefWord(t);
    return true;
}

void Interpreter::rowDefWord(const Token &t)
{
    const QByteArrayView n = t.name;
    RowDef &def = m_rowDef;
    if (def.raw.size() < kMaxRowDefBytes) {
        def.raw.append('\\').append(n.data(), n.size());
        if (t.hasParam)
            def.raw.append(QByteArray::number(t.param));
    }
    const int value = t.param;
    CellDef &cell = def.next;
    if (n == "cellx") {
        if (def.cells.size() < kMaxCells) {
            cell.right = value;
            def.cells.push_back(cell);
        }
        cell = CellDef();
        def.borderSide = -1;
    } else if (n == "trgaph") {
        def.gaph = value;
    } else if (n == "trleft") {
        def.left = value;
    } else if (n == "trql") {
        def.align = 0;
    } else if (n == "trqc") {
        def.align = 1;
    } else if (n == "trqr") {
        def.align = 2;
    } else if (n.startsWith("clbrdr") && n.size() == 7) {
        static constexpr char kSides[] = "tlbr";
        def.borderSide = int(std::find(kSides, kSides + 4, n.back()) - kSides);
        if (def.borderSide == 4)
            def.borderSide = -1;
    } else if (n.startsWith("trbrdr")) {
        def.borderSide = 4; // the row's own borders: kept with the row, not shown
    } else if (n.startsWith("brdr") && def.borderSide >= 0 && def.borderSide < 4) {
        CellBorder &b = cell.borders[def.borderSide];
        if (n == "brdrw")
            b.width = std::clamp(value, 0, 1440);
        else if (n == "brdrcf")
            b.color = value;
        else if (const int style = borderStyle(n); style >= 0)
            b.style = style;
    } else if (n == "clcbpat") {
        cell.background = value;
    } else if (n == "clshdng") {
        cell.shading = std::clamp(value, 0, 10000);
    } else if (n == "clvmgf") {
        cell.vmerge = 1;
    } else if (n == "clvmrg") {
        cell.vmerge = 2;
    } else if (n == "clmgf") {
        cell.hmerge = 1;
    } else if (n == "clmrg") {
        cell.hmerge = 2;
    } else if (n == "clvertalt") {
        cell.valign = 0;
    } else if (n == "clvertalc") {
        cell.valign = 1;
    } else if (n == "clvertalb") {
        cell.valign = 2;
    }
}

void Interpreter::tableContext(bool content)
{
    if (top().dest != Destination::Text)
        return;
    if (!top().para.intbl) {
        closeTable();
        return;
    }
    m_inRowDef = false;
    if (!m_table.open) {
        startTable();
    } else if (m_table.rowDone) {
        const bool joins = m_table.gridded ? joinsGrid() : rightsOf(m_rowDef.cells) == m_table.rights;
        if (!joins) {
            closeTable();
            startTable();
        } else {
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
    }
    if (content && !m_table.cellOpen) {
        if (const int column = cellColumn(m_table.cell); column > 0)
            m_builder.moveToCell(column);
        m_table.cellOpen = true;
    }
}

bool Interpreter::joinsGrid() const
{
    const std::vector<int> rights = rightsOf(m_rowDef.cells);
    if (!risesFrom(m_rowDef.left, rights))
        return false;
    const std::vector<int> &grid = m_table.grid;
    size_t boundaries = grid.size() + !std::binary_search(grid.begin(), grid.end(), m_rowDef.left);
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
    add(m_rowDef.left);
    for (const CellDef &cell : m_rowDef.cells)
        add(cell.right);
}

/// The current row's cells: where each goes, and what it is for the merges.
void Interpreter::startRowCells()
{
    m_table.rowStarts.push_back(int(m_table.cells.size()));
    m_table.columnOf.clear();
    int left = m_rowDef.left;
    int index = 0;
    for (const CellDef &def : m_rowDef.cells) {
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
    std::vector<int> rights = rightsOf(m_rowDef.cells);
    m_table.gridded = risesFrom(m_rowDef.left, rights);
    if (m_table.gridded)
        rights.insert(rights.begin(), m_rowDef.left);
    (m_table.gridded ? m_table.grid : m_table.rights) = std::move(rights);
    const int columns = std::max<int>(1, int(m_rowDef.cells.size()));

    QTextTableFormat format;
    format.setBorderCollapse(true);
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setCellPadding(std::clamp(m_rowDef.gaph, 0, 1440) / 15.0);
    format.setAlignment(m_rowDef.align == 1 ? Qt::AlignHCenter : m_rowDef.align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    if (m_rowDef.left > 0)
        format.setLeftMargin(std::min(m_rowDef.left, docformat::kMaxShownIndent) / 15.0);
    if (!m_rowDef.cells.empty()) {
        QList<QTextLength> widths;
        int left = m_rowDef.left;
        for (const CellDef &cell : m_rowDef.cells) {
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
    const int cells = std::min<int>(int(m_table.columnOf.size()), int(m_rowDef.cells.size()));
    m_formatsFor.resize(size_t(cells));
    m_cellFormats.resize(size_t(cells));
    for (int c = 0; c < cells; ++c) {
        const CellDef &def = m_rowDef.cells[size_t(c)];
        if (row == 0 || !def.looksLike(m_formatsFor[size_t(c)])) {
            m_cellFormats[size_t(c)] = cellFormat(def);
            m_formatsFor[size_t(c)] = def;
        }
        if (const auto &format = m_cellFormats[size_t(c)])
            table->cellAt(row, m_table.columnOf[size_t(c)]).setFormat(*format);
    }
}

void Interpreter::cellWord()
{
    GroupState &s = top();
    if (s.dest != Destination::Text || s.chr.hidden)
        return;
    if (s.para.intbl || m_table.open)
        tableContext(false);
    if (!m_table.open) {
        ++m_pendingTabs; // a cell outside a table: its text apart by a tab
        return;
    }
    // Hidden text the cell ends with is the cell's.
    flushHidden();
    // \cell ends the cell's paragraph, an empty one too (its format).
    beforeBodyText();
    endCellContent();
    ++m_table.cell;
}

void Interpreter::rowWord()
{
    if (top().dest != Destination::Text)
        return;
    if (top().para.intbl || m_table.open)
        tableContext(false);
    if (!m_table.open) {
        m_pendingTabs = 0; // a row outside a table: a paragraph
        paragraphEnd();
        return;
    }
    flushHidden();
    if (m_table.cellOpen) {
        beforeBodyText();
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

/// The row's definition, once its cells are read.
void Interpreter::finishRow()
{
    m_table.rowDefs.append(m_rowDef.raw);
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
            table->mergeCells(m.row, m.column, m.rows, m.columns);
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
        if (const QStringList tables = keptTables(m_table.rowDefs.join()); !tables.isEmpty())
            format.setProperty(docformat::kKeptTables, tables);
        table->setFormat(format);
    }
    m_table = OpenTable();
}

} // namespace rtf
