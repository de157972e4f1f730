// Reading RTF tables: the row definitions (\trowd ... \cellx) and the rows
// of cells (\intbl ... \cell ... \row) become QTextTables.
//
// Consecutive rows with the same cell boundaries make one table; a row with
// other boundaries starts a table of its own, right below (the empty
// paragraph between the two is the document's, marked kTableGap and not
// written). Each row's definition is kept as read, for the writer; the
// widths, borders, shading, vertical alignment and merges are shown.
// Tables in a table's cells (\itap2, \nestcell, \nestrow) are read as the
// outer cell's text: each nested row a paragraph (its end is the \nestrow,
// which files put inside the row's {\*\nesttableprops ...} group), its cells
// apart by tabs.
#include "model/docformat.h"
#include "model/rtf/rtfdocumentbuilder.h"
#include "model/rtf/rtfinterpreter.h"

#include <QTextTable>
#include <algorithm>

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
        if (rightsOf(m_rowDef.cells) != m_table.rights) {
            // Other cell boundaries: a table of its own.
            closeTable();
            startTable();
        } else {
            m_builder.startRow();
            ++m_table.row;
            m_table.cell = 0;
            m_table.rowDone = false;
            m_table.cellOpen = false;
            applyRowFormats();
        }
    }
    if (content && !m_table.cellOpen) {
        if (m_table.cell > 0)
            m_builder.moveToCell(m_table.cell);
        m_table.cellOpen = true;
    }
}

void Interpreter::startTable()
{
    m_table = OpenTable();
    m_table.open = true;
    m_table.rights = rightsOf(m_rowDef.cells);
    const int columns = std::max<int>(1, int(m_rowDef.cells.size()));
    m_table.vmerges.assign(size_t(columns), {-1, -1});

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
    const int columns = std::min<int>(table->columns(), int(m_rowDef.cells.size()));
    m_formatsFor.resize(size_t(columns));
    m_cellFormats.resize(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        const CellDef &def = m_rowDef.cells[size_t(c)];
        if (row == 0 || !def.looksLike(m_formatsFor[size_t(c)])) {
            m_cellFormats[size_t(c)] = cellFormat(def);
            m_formatsFor[size_t(c)] = def;
        }
        if (const auto &format = m_cellFormats[size_t(c)])
            table->cellAt(row, c).setFormat(*format);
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

/// The row's merges and definition, once its cells are read.
void Interpreter::finishRow()
{
    const int row = m_table.row;
    const auto &cells = m_rowDef.cells;
    for (size_t c = 0; c < m_table.vmerges.size(); ++c) {
        auto &run = m_table.vmerges[c];
        const int vmerge = c < cells.size() ? cells[c].vmerge : 0;
        if (vmerge == 2 && run.first >= 0) {
            run.second = row;
            continue;
        }
        if (run.first >= 0 && run.second > run.first)
            m_table.merges.push_back({run.first, int(c), run.second - run.first + 1, 1});
        run = vmerge == 1 ? std::pair(row, row) : std::pair(-1, -1);
    }
    for (size_t c = 0; c < cells.size(); ++c) {
        if (cells[c].hmerge != 1 || cells[c].vmerge != 0)
            continue;
        size_t end = c + 1;
        while (end < cells.size() && cells[end].hmerge == 2 && cells[end].vmerge == 0)
            ++end;
        if (end > c + 1)
            m_table.merges.push_back({row, int(c), 1, int(end - c)});
    }
    m_table.rowDefs.append(m_rowDef.raw);
    m_table.rowDone = true;
    m_table.cellOpen = false;
    m_table.cell = 0;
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
    for (size_t c = 0; c < m_table.vmerges.size(); ++c) {
        const auto &run = m_table.vmerges[c];
        if (run.first >= 0 && run.second > run.first)
            m_table.merges.push_back({run.first, int(c), run.second - run.first + 1, 1});
    }
    QTextTable *table = m_builder.table();
    m_builder.endTable();
    if (table) {
        for (const OpenTable::Merge &m : m_table.merges)
            if (m.row + m.rows <= table->rows() && m.column + m.columns <= table->columns())
                table->mergeCells(m.row, m.column, m.rows, m.columns);
        QTextTableFormat format = table->format();
        format.setProperty(docformat::kTableRowDefs, QVariant::fromValue(m_table.rowDefs));
        if (const QStringList tables = keptTables(m_table.rowDefs.join()); !tables.isEmpty())
            format.setProperty(docformat::kKeptTables, tables);
        table->setFormat(format);
    }
    m_table = OpenTable();
}

} // namespace rtf
