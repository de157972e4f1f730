// Tables in FlowLayout: laid out, hit and drawn as Qt's document layout does
// on a page without end, with what an edit inside a cell changed laid out
// again instead of the whole table.

#include "widgets/flowtable.h"

#include "widgets/tableborders.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <unordered_map>

namespace {

// Divisor for device scaling: a device whose logicalDpiY is 144 scales every length by 144 / 96 =
// 1.5, and without a paint device lengths stay as given.
constexpr int kDefaultDpi = 96;

using tableborders::Edge;

// True for a paragraph holding only its end mark (length 1), with no trailing ruler and no
// background, when the next item is a table frame starting at the very next position. Callers
// treat such a paragraph as taking no line height of its own and never letting it take a hit.
bool isEmptyBlockBeforeTable(const QTextBlock &block, const QTextBlockFormat &format, const QTextFrame::iterator &next)
{
    return !next.atEnd() && qobject_cast<QTextTable *>(next.currentFrame()) && block.isValid() && block.length() == 1
           && !format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)
           && !format.hasProperty(QTextFormat::BackgroundBrush)
           && next.currentFrame()->firstPosition() == block.position() + 1;
}

// A frame item never counts. The iterator is copied to look one item ahead, so the caller's
// iterator stays where it was.
bool isEmptyBlockBeforeTable(const QTextFrame::iterator &it)
{
    if (it.currentFrame())
        return false;
    QTextFrame::iterator next = it;
    ++next;
    const QTextBlock block = it.currentBlock();
    return isEmptyBlockBeforeTable(block, block.blockFormat(), next);
}

// True for an empty paragraph (length 1) that directly follows a table frame, the table's last
// position being just before the paragraph. A null or non-table previous frame makes qobject_cast
// yield null, so the answer is false.
bool isEmptyBlockAfterTable(const QTextBlock &block, const QTextFrame *previous)
{
    return qobject_cast<const QTextTable *>(previous) && block.isValid() && block.length() == 1
           && previous->lastPosition() == block.position() - 1;
}

// Like the empty case, but for a paragraph whose text starts with a line separator; length > 1
// ensures the text has a first character to read.
bool isLineSeparatorBlockAfterTable(const QTextBlock &block, const QTextFrame *previous)
{
    return qobject_cast<const QTextTable *>(previous) && block.isValid() && block.length() > 1
           && block.text().at(0) == QChar::LineSeparator && previous->lastPosition() == block.position() - 1;
}

// Fills with the painter state saved and restored, so the caller's brush origin is unchanged
// afterwards. Gradient brushes keep their own coordinates; every other style has its pattern
// anchored at origin.
void fillBackground(QPainter *p, const QRectF &rect, const QBrush &brush, const QPointF &origin)
{
    p->save();
    // Relies on the linear, radial and conical gradient styles being consecutive values of
    // Qt::BrushStyle.
    if (brush.style() < Qt::LinearGradientPattern || brush.style() > Qt::ConicalGradientPattern)
        p->setBrushOrigin(origin);
    p->fillRect(rect, brush);
    p->restore();
}

using Hit = FlowLayout::Hit;
using FlowLayout::PointBefore, FlowLayout::PointAfter, FlowLayout::PointInside, FlowLayout::PointExact;

/// A point in 1/64 pixels, as Qt's hit tests take it.
struct FxPoint
{
    Fx x;
    Fx y;
    QPointF toPointF() const { return {x.toReal(), y.toReal()}; }
};

/// An item the point is not in counts as Qt's hit test counts it: one
/// before the point pulls the position back to its start, one after it
/// pushes the position on to its end.
void takeOutside(int hp, int pos, int *position, int *hit)
{
    // Example: with *position at 40, an item before the point at 30 moves it back to 30; an item
    // after the point at 25 leaves it, and only an after-item beyond 40 pushes it on.
    if ((hp == PointBefore && pos < *position) || (hp == PointAfter && pos > *position)) {
        *position = pos;
        *hit = hp;
    }
}

// Hit test of one laid-out paragraph at a point in the same coordinates as the layout's position.
// *position starts at the block's first position; a point above the top (including the top margin)
// is before, below the bounding rectangle is after with the position past the block's end.
// Otherwise the lines are scanned and *hitLayout is set.
Hit hitBlock(const QTextBlock &block, const FxPoint &point, int *position, const QTextLayout **hitLayout,
             Qt::HitTestAccuracy accuracy)
{
    const QTextLayout *tl = block.layout();
    QRectF textRect = tl->boundingRect();
    textRect.translate(tl->position());
    *position = block.position();
    // Example: a paragraph laid out from y 100 with a 12 top margin reports before only for points
    // above 88; a point at 95 falls through to the line scan.
    if (point.y.toReal() < textRect.top() - block.blockFormat().topMargin())
        return PointBefore;
    if (point.y.toReal() > textRect.bottom()) {
        *position += block.length();
        return PointAfter;
    }
    // Lines' rectangles are in the layout's own coordinates, so the point is moved into them.
    const QPointF pos = point.toPointF() - tl->position();
    Hit hit = PointInside;
    *hitLayout = tl;
    // off ends on a line boundary: each line wholly above the point pushes it to that line's end,
    // so a point in a gap between lines lands at the end of the line above; the line the point
    // crosses sets it from x and stops the scan.
    int off = 0;
    for (int i = 0; i < tl->lineCount(); ++i) {
        const QTextLine line = tl->lineAt(i);
        const QRectF lr = line.naturalTextRect();
        if (lr.top() > pos.y()) {
            off = qMin(off, line.textStart());
        } else if (lr.bottom() <= pos.y()) {
            off = qMax(off, line.textStart() + line.textLength());
        } else {
            // Exact only when the point's x is also within the line's natural text, not beside it.
            if (lr.left() <= pos.x() && lr.right() >= pos.x())
                hit = PointExact;
            // ExactHit asks for the character under x; any other accuracy asks for the nearest
            // boundary between characters.
            off = accuracy == Qt::ExactHit ? line.xToCursor(pos.x(), QTextLine::CursorOnCharacter)
                                           : line.xToCursor(pos.x(), QTextLine::CursorBetweenCharacters);
            break;
        }
    }
    *position += off;
    return hit;
}

} // namespace

// ---------------------------------------------------------------- index

void FlowLayout::indexTables()
{
    // Only tables directly in the root frame are indexed; tables inside cells are reached through
    // their top table. The list keeps childFrames' order, which topTableOf's binary search takes
    // as ascending by first block.
    m_topTables.clear();
    QTextDocument *doc = document();
    const QList<QTextFrame *> frames = doc->rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        TopTable t;
        t.table = table;
        t.first = doc->findBlock(table->firstPosition()).blockNumber();
        t.last = doc->findBlock(table->lastPosition()).blockNumber();
        // A table whose first or last block cannot be found (block number -1) or whose range is
        // reversed is left out.
        if (t.first < 0 || t.last < t.first)
            continue;
        m_topTables.push_back(t);
    }
}

// Index of the top table whose blocks include block number, or -1. upper_bound finds the first
// table starting after number; the one before it is the last starting at or before. Example with
// tables over blocks 5–9 and 20–24: 7 gives 0, 12 gives -1 (past 9), 3 gives -1 (no table starts
// at or before it).
int FlowLayout::topTableOf(int number) const
{
    const auto it = std::upper_bound(m_topTables.begin(), m_topTables.end(), number,
                                     [](int n, const TopTable &t) { return n < t.first; });
    if (it == m_topTables.begin())
        return -1;
    const auto &t = *(it - 1);
    return number <= t.last ? int(it - 1 - m_topTables.begin()) : -1;
}

// How a paragraph of the root frame relates to the top tables around it; each answer mirrors one
// of the helpers above, but by block numbers from the index.
FlowLayout::Kind FlowLayout::kindOf(const QTextBlock &block, int number) const
{
    if (m_topTables.empty())
        return Plain;
    if (topTableOf(number) >= 0)
        return InTable;
    // after is the table holding the previous block, before the table holding the next one; each
    // is -1 when there is none.
    const int after = topTableOf(number - 1);
    const int before = topTableOf(number + 1);
    // Same test as isEmptyBlockBeforeTable: empty, no ruler or background, and the table starting
    // at the next position.
    if (before >= 0 && m_topTables[size_t(before)].first == number + 1 && block.length() == 1) {
        const QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)
            && !format.hasProperty(QTextFormat::BackgroundBrush)
            && m_topTables[size_t(before)].table->firstPosition() == block.position() + 1)
            return HiddenBeforeTable;
    }
    // The paragraph right after a table's last block: empty, starting with a line separator, or
    // plain text that merely follows it.
    if (after >= 0 && m_topTables[size_t(after)].last == number - 1) {
        if (block.length() == 1)
            return HiddenAfterTable;
        // Reached only with length above 1, so the text has a first character.
        if (block.text().at(0) == QChar::LineSeparator)
            return SeparatorAfterTable;
        return AfterTable;
    }
    return Plain;
}

// Per-table layout state, made on first request and kept in m_tables under the table's pointer, so
// nested tables get state too. The destroyed connection drops the entry with the table, so a later
// table at the same address starts afresh; it is made once per new entry. The const_cast is needed
// because connect takes a non-const receiver.
FlowLayout::Table &FlowLayout::tableData(QTextTable *table) const
{
    auto &slot = m_tables[table];
    if (!slot) {
        slot = std::make_unique<Table>();
        slot->table = table;
        auto *self = const_cast<FlowLayout *>(this);
        connect(table, &QObject::destroyed, self, [self, table] { self->m_tables.erase(table); });
    }
    return *slot;
}

// ---------------------------------------------------------------- layout

namespace {

/// The table's grid: which cell covers each place, the cells' spans and
/// paddings (a collapsed border adds half its width to the padding).
void prepareCells(FlowLayout::Table &t)
{
    // Order: layOutTable sets borderCollapse, drawGrid, deviceScale and cellPadding before calling
    // this, because the grid and the padding lambda read them.
    QTextTable *table = t.table;
    t.rows = table->rows();
    t.columns = table->columns();
    // assign resets every place, so spans and paddings from an earlier layout never survive a
    // change of the grid.
    t.cells.assign(size_t(t.rows) * size_t(t.columns), {});
    const tableborders::Grid grid{table, t.borderCollapse, t.drawGrid, t.deviceScale};
    // A cell's own padding property overrides the table's cellPadding, which is already scaled;
    // the cell's value is scaled here by deviceScale.
    const auto padding = [&](const QTextFormat &format, QTextFormat::Property property) {
        const QVariant v = format.property(property);
        if (v.isNull())
            return t.cellPadding;
        return Fx::fromReal(v.toReal() * t.deviceScale);
    };
    // Example: a collapsed edge 2 wide at scale 1.5 adds 2 / 2 × 1.5 = 1.5 to that side's padding;
    // a separate border adds its full edge width.
    const auto borderWidth = [&](int r, int c, Edge edge) {
        qreal w = tableborders::edgeWidth(grid, r, c, edge);
        if (t.borderCollapse)
            w /= 2;
        return Fx::fromReal(w * t.deviceScale);
    };
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.columns; ++c) {
            const int index = r * t.columns + c;
            const QTextTableCell cell = table->cellAt(r, c);
            auto &place = t.cells[size_t(index)];
            // A place with no valid cell points at itself and keeps default spans and zero
            // paddings.
            if (!cell.isValid()) {
                place.origin = index;
                continue;
            }
            const QTextCharFormat format = cell.format();
            const int rowSpan = format.tableCellRowSpan();
            const int columnSpan = format.tableCellColumnSpan();
            // A cell of one place is where it was found (asking a cell for
            // its row and column searches the table).
            place.origin = rowSpan == 1 && columnSpan == 1 ? index : cell.row() * t.columns + cell.column();
            // A place covered by a spanning cell keeps only its origin; everything else is read
            // from the origin place.
            if (place.origin != index)
                continue;
            // Spans are clamped to the grid: a row span of 5 starting at row 3 of 5 rows becomes
            // 2, and a span below 1 becomes 1.
            place.rowSpan = std::max(1, std::min(rowSpan, t.rows - r));
            place.columnSpan = std::max(1, std::min(columnSpan, t.columns - c));
            place.topPadding = padding(format, QTextFormat::TableCellTopPadding) + borderWidth(r, c, Edge::TopEdge);
            place.bottomPadding =
                padding(format, QTextFormat::TableCellBottomPadding) + borderWidth(r, c, Edge::BottomEdge);
            place.leftPadding = padding(format, QTextFormat::TableCellLeftPadding) + borderWidth(r, c, Edge::LeftEdge);
            place.rightPadding =
                padding(format, QTextFormat::TableCellRightPadding) + borderWidth(r, c, Edge::RightEdge);
            // Stored as an int and compared with QTextCharFormat's vertical alignment values in
            // computeRows.
            place.verticalAlignment = int(format.verticalAlignment());
        }
    }
}

/// The layout of the first paragraph of the row's first cell of its own.
const QTextLayout *rowKey(const FlowLayout::Table &t, int row)
{
    for (int c = 0; c < t.columns; ++c) {
        const int index = row * t.columns + c;
        if (t.cells[size_t(index)].origin != index)
            continue;
        // (Not by the cell's first cursor position: making a cursor asks the
        // layout for the paragraph's place, which lays its row out.)
        const QTextTableCell cell = t.table->cellAt(row, c);
        return cell.isValid() ? t.table->document()->findBlock(cell.firstPosition()).layout() : nullptr;
    }
    return nullptr;
}

// Scales a fixed length for the device: 100 at 144 dpi becomes 100 × 144 / 96 = 150; no device
// leaves it as is.
Fx scaleFx(Fx value, const QPaintDevice *device)
{
    if (!device)
        return value;
    return value * Fx::fromInt(device->logicalDpiY()) / Fx::fromInt(kDefaultDpi);
}

/// The columns' widths and places from the cells' measured widths and the
/// table's width constraints; returns the width the columns take.
Fx computeColumns(FlowLayout::Table &t, const QPaintDevice *device)
{
    // Reads minWidth and maxWidth of every own cell (Fx::max() meaning no bound) and
    // t.contentsWidth, which callers set to the available width just before; fills widths,
    // minWidths, maxWidths and columnPositions.
    const int columns = t.columns;
    const int rows = t.rows;
    const QTextTableFormat fmt = t.table->format();
    QList<QTextLength> constraints = fmt.columnWidthConstraints();
    // Missing constraints become default QTextLength values, which are variable lengths.
    if (constraints.size() != columns)
        constraints.resize(columns);

    // What the columns themselves may take. Example: contentsWidth 600, 3 columns, separate border
    // 1, spacing 2: 600 − 1 × 6 − 2 × 2 − 2 × 2 = 586; collapsed borders subtract the outer halves
    // instead.
    Fx remainingWidth = t.contentsWidth;
    remainingWidth -= t.borderCell * (columns * 2);
    remainingWidth -= t.cellSpacing * (columns - 1);
    remainingWidth -= t.cellSpacing * 2;
    if (t.borderCollapse) {
        remainingWidth -= t.effectiveLeftBorder;
        remainingWidth -= t.effectiveRightBorder;
    }
    const Fx initialTotalWidth = remainingWidth;

    t.widths.assign(size_t(columns), Fx());
    // Every column needs at least Fx::fromInt(1) and starts with no upper bound.
    t.minWidths.assign(size_t(columns), Fx::fromInt(1));
    t.maxWidths.assign(size_t(columns), Fx::max());

    for (int i = 0; i < columns; ++i) {
        for (int row = 0; row < rows; ++row) {
            const int origin = t.cells[size_t(row * columns + i)].origin;
            const auto &cell = t.cells[size_t(origin)];
            const int cspan = cell.columnSpan;
            // A spanning cell contributes once, from its origin column, spreading over the columns
            // it covers.
            if (cspan > 1 && i != origin % columns)
                continue;
            const Fx widthPadding = cell.leftPadding + cell.rightPadding;
            // The cell's need (minimum plus padding) is shared over its span, each column taking
            // an even share of what is left, rounded up, and what it then needs is taken off.
            // Example: 110 over 2 fresh columns gives 55 and 55; if the first already needs 80, it
            // keeps 80 and the second gets the remaining 30.
            Fx widthToDistribute = cell.minWidth + widthPadding;
            for (int n = 0; n < cspan; ++n) {
                const int col = i + n;
                const Fx w = widthToDistribute / (cspan - n);
                t.minWidths[size_t(col)] = std::max(t.minWidths[size_t(col)], w).ceil();
                widthToDistribute -= t.minWidths[size_t(col)];
                if (widthToDistribute <= Fx())
                    break;
            }
            // The bound starts from the column's current one; an unbounded cell leaves the
            // columns' bounds as they are.
            Fx maxW = t.maxWidths[size_t(i)];
            if (cell.maxWidth != Fx::max()) {
                if (maxW == Fx::max())
                    maxW = cell.maxWidth + widthPadding;
                else
                    maxW = std::max(maxW, cell.maxWidth + widthPadding);
            }
            if (maxW == Fx::max())
                continue;
            maxW = maxW.ceil();
            widthToDistribute = maxW;
            for (int n = 0; n < cspan; ++n) {
                const int col = i + n;
                Fx w = widthToDistribute / (cspan - n);
                // Maxima are shared the same way, never below a column's minimum and never
                // lowering a bound already set.
                if (t.maxWidths[size_t(col)] != Fx::max())
                    w = std::max(t.maxWidths[size_t(col)], w);
                t.maxWidths[size_t(col)] = std::max(t.minWidths[size_t(col)], w);
                widthToDistribute -= t.maxWidths[size_t(col)];
                if (widthToDistribute <= Fx())
                    break;
            }
        }
    }

    Fx totalPercentage;
    int variableCols = 0;
    Fx totalMinWidth;
    for (int i = 0; i < columns; ++i) {
        const QTextLength &length = constraints.at(i);
        // Fixed columns take their scaled width but never less than their measured minimum, and
        // that width leaves remainingWidth; variable columns start at their minimum; percentage
        // columns are handled next.
        if (length.type() == QTextLength::FixedLength) {
            t.minWidths[size_t(i)] = t.widths[size_t(i)] =
                std::max(scaleFx(Fx::fromReal(length.rawValue()), device), t.minWidths[size_t(i)]);
            remainingWidth -= t.widths[size_t(i)];
        } else if (length.type() == QTextLength::PercentageLength) {
            totalPercentage += Fx::fromReal(length.rawValue());
        } else if (length.type() == QTextLength::VariableLength) {
            ++variableCols;
            t.widths[size_t(i)] = t.minWidths[size_t(i)];
            remainingWidth -= t.minWidths[size_t(i)];
        }
        totalMinWidth += t.minWidths[size_t(i)];
    }
    {
        // Percentages count against the initial width, split in proportion to each column's share.
        // Example: 586 wide with columns at 30% and 20%: 586 × 50 / 100 = 293 for both, the 30%
        // column getting 293 × 30 / 50 = 175.8, capped so the columns after it keep their
        // minimums.
        const Fx totalPercentagedWidth = initialTotalWidth * totalPercentage / 100;
        Fx remainingMinWidths = totalMinWidth;
        for (int i = 0; i < columns; ++i) {
            remainingMinWidths -= t.minWidths[size_t(i)];
            if (constraints.at(i).type() != QTextLength::PercentageLength)
                continue;
            const Fx allotted = Fx::fromReal(constraints.at(i).rawValue());
            const Fx percentWidth = totalPercentagedWidth * allotted / totalPercentage;
            if (percentWidth >= t.minWidths[size_t(i)])
                t.widths[size_t(i)] = std::max(t.minWidths[size_t(i)],
                                               std::min(remainingWidth - remainingMinWidths, percentWidth));
            else
                t.widths[size_t(i)] = t.minWidths[size_t(i)];
            remainingWidth -= t.widths[size_t(i)];
        }
    }
    // Variable columns with a bound grow towards it in rounds, each taking an even share of what
    // is left, until a round gives nothing more.
    if (variableCols > 0 && remainingWidth > Fx()) {
        std::vector<int> proper;
        for (int i = 0; i < columns; ++i)
            if (constraints.at(i).type() == QTextLength::VariableLength && t.maxWidths[size_t(i)] != Fx::max())
                proper.push_back(i);
        Fx lastRemainingWidth = remainingWidth;
        while (remainingWidth > Fx()) {
            for (size_t k = 0; k < proper.size(); ++k) {
                const int col = proper[k];
                // The share divisor shrinks as the round goes on, so later columns take what
                // earlier ones could not. Example: 90 left over 3 columns with room: 30, then 60 /
                // 2 = 30, then 30.
                const int colsLeft = int(proper.size() - k);
                const Fx w = std::min(t.maxWidths[size_t(col)] - t.widths[size_t(col)], remainingWidth / colsLeft);
                t.widths[size_t(col)] += w;
                remainingWidth -= w;
            }
            if (remainingWidth == lastRemainingWidth)
                break;
            lastRemainingWidth = remainingWidth;
        }
        // A table of fixed or percentage width spreads what is still left evenly over all its
        // variable columns, bounded or not; a variable-width table leaves it unused.
        if (remainingWidth > Fx() && fmt.width().type() != QTextLength::VariableLength) {
            const Fx perColumn = remainingWidth / variableCols;
            for (int col = 0; col < columns; ++col)
                if (constraints.at(col).type() == QTextLength::VariableLength)
                    t.widths[size_t(col)] += perColumn;
        }
    }
    Fx error;
    for (int i = 0; i < columns; ++i) {
        const Fx orig = t.widths[size_t(i)];
        // Rounding carries each column's error into the next, so the sum stays near the unrounded
        // sum. Example: 10.4, 10.4, 10.4 round to 10, 11, 10: total 31 against 31.2.
        t.widths[size_t(i)] = (t.widths[size_t(i)] - error).round();
        error = t.widths[size_t(i)] - orig;
    }
    // The first column starts after margin, padding, outer border, spacing and border; each next
    // one after the previous width, its two cell borders and spacing.
    const Fx leftMargin = t.leftMargin + t.padding + t.effectiveLeftBorder;
    t.columnPositions.assign(size_t(columns), Fx());
    t.columnPositions[0] = leftMargin + t.cellSpacing + t.border;
    for (int i = 1; i < columns; ++i)
        t.columnPositions[size_t(i)] = t.columnPositions[size_t(i - 1)] + t.widths[size_t(i - 1)] + t.borderCell * 2
                                       + t.cellSpacing;
    // The columns' extent plus trailing padding, border and spacing, measured from the start of
    // the left border area (margin, padding and outer left border excluded).
    return t.columnPositions.back() + t.widths.back() + t.padding + t.border + t.cellSpacing - leftMargin;
}

/// The rows' heights and places from the cells' text heights (a cell
/// spanning rows makes only the last of them higher), the cells' vertical
/// offsets, and the table's size and narrowest and widest widths.
void computeRows(FlowLayout::Table &t)
{
    // Reads each own cell's flowHeight and paddings and the column widths from computeColumns, so
    // it must run after them; fills heights, rowPositions, verticalOffsets and the table's size.
    const int rows = t.rows;
    const int columns = t.columns;
    t.heights.assign(size_t(rows), Fx());
    t.rowPositions.assign(size_t(rows), Fx());
    const Fx topMargin = t.topMargin + t.padding + t.effectiveTopBorder;
    t.rowPositions[0] = topMargin + t.cellSpacing + t.border;
    bool haveRowSpannedCells = false;
    std::vector<Fx> heightToDistribute(size_t(columns), Fx{});
    // Clamped so at least one row is not a header; a one-row table has none.
    const int headerRowCount = std::min(t.table->format().headerRowCount(), rows - 1);
    Fx effectiveTop = t.effectiveTopMargin;
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            t.rowPositions[size_t(r)] =
                t.rowPositions[size_t(r - 1)] + t.heights[size_t(r - 1)] + t.borderCell + t.cellSpacing + t.borderCell;
        // Qt's layout keeps a row below the top of its page (here the
        // document's top margin and the borders above).
        const Fx pageTop = effectiveTop - t.absoluteY + t.cellSpacing + t.border;
        if (t.rowPositions[size_t(r)] < pageTop)
            t.rowPositions[size_t(r)] = pageTop;
        for (int c = 0; c < columns; ++c) {
            const int origin = t.cells[size_t(r * columns + c)].origin;
            const auto &cell = t.cells[size_t(origin)];
            const int cellRow = origin / columns;
            if (cell.columnSpan > 1 && origin % columns != c)
                continue;
            // A row-spanning cell's height waits in heightToDistribute at its origin column and
            // only raises its last row, by what earlier rows did not cover.
            if (cell.rowSpan > 1) {
                haveRowSpannedCells = true;
                if (cellRow != r) {
                    if (cellRow + cell.rowSpan - 1 == r)
                        t.heights[size_t(r)] = std::max(t.heights[size_t(r)], heightToDistribute[size_t(c)]).round();
                    continue;
                }
            }
            // Cell heights are rounded, so row heights and positions stay whole.
            const Fx height = (cell.flowHeight + cell.bottomPadding + cell.topPadding).round();
            if (cell.rowSpan > 1)
                heightToDistribute[size_t(c)] = height;
            else
                t.heights[size_t(r)] = std::max(t.heights[size_t(r)], height);
        }
        // Each row's height with its borders and spacing is taken off the waiting spanned heights.
        // Example: a 2-row cell 100 high over a first row 40 high with borderCell 1 and spacing 2:
        // 100 − 44 = 56 waits, and the second row becomes at least 56.
        if (haveRowSpannedCells) {
            const Fx effectiveHeight = t.heights[size_t(r)] + t.borderCell + t.cellSpacing + t.borderCell;
            for (int c = 0; c < columns; ++c)
                heightToDistribute[size_t(c)] = std::max(heightToDistribute[size_t(c)] - effectiveHeight, Fx());
        }
        // After the last header row, effectiveTop grows by the header rows' total height, so later
        // rows' page top lies below them.
        if (r == headerRowCount - 1)
            effectiveTop += t.rowPositions[size_t(r)] + t.heights[size_t(r)] - t.rowPositions[0] + t.cellSpacing
                            + t.borderCell * 2;
    }
    // Top alignment leaves the offset 0; middle takes half the slack, bottom all of it. Example:
    // 60 available for a cell 40 high in the middle gives 10. Every place the cell covers gets the
    // same offset, so hits and drawing from any of them find it.
    t.verticalOffsets.assign(size_t(rows) * size_t(columns), Fx());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int index = r * columns + c;
            const auto &cell = t.cells[size_t(index)];
            if (cell.origin != index)
                continue;
            const int last = r + cell.rowSpan - 1;
            const Fx available = t.rowPositions[size_t(last)] + t.heights[size_t(last)] - t.rowPositions[size_t(r)];
            const Fx cellHeight = cell.flowHeight + cell.topPadding + cell.bottomPadding;
            Fx offset;
            if (cell.verticalAlignment == QTextCharFormat::AlignMiddle)
                offset = (available - cellHeight) / 2;
            else if (cell.verticalAlignment == QTextCharFormat::AlignBottom)
                offset = available - cellHeight;
            for (int rd = 0; rd < cell.rowSpan; ++rd)
                for (int cd = 0; cd < cell.columnSpan; ++cd)
                    t.verticalOffsets[size_t((c + cd) + (r + rd) * columns)] = offset;
        }
    }
    // The table's narrowest and widest widths: each column's minimum or maximum with its borders
    // and spacing; unbounded columns add nothing to the widest.
    const Fx rightMargin = t.rightMargin + t.padding + t.effectiveRightBorder;
    t.minimumWidth = t.columnPositions[0];
    t.maximumWidth = t.columnPositions[0];
    for (int i = 0; i < columns; ++i) {
        t.minimumWidth += t.minWidths[size_t(i)] + t.borderCell * 2 + t.cellSpacing;
        if (t.maxWidths[size_t(i)] != Fx::max())
            t.maximumWidth += t.maxWidths[size_t(i)] + t.borderCell * 2 + t.cellSpacing;
    }
    t.minimumWidth += rightMargin - t.border;
    t.maximumWidth += rightMargin - t.border;
    const Fx effectiveBottomMargin = t.bottomMargin + t.effectiveBottomBorder + t.padding;
    t.height = t.rowPositions.back() + t.heights.back() + t.padding + t.border + t.cellSpacing + effectiveBottomMargin;
    // The width follows contentsWidth, the extent computeColumns returned, not the frame width.
    t.width = t.leftMargin + t.effectiveLeftBorder + t.padding + t.contentsWidth + rightMargin;
}

} // namespace

// Lays a cell's content out top to bottom at width (1/64 units), nested tables included, and
// returns the height reached with the content's narrowest and widest widths. An unbounded width
// measures, a column width lays out for real; owner is the table the cell is in.
FlowLayout::Flow FlowLayout::layOutCellFlow(const QTextTableCell &cell, int64_t widthIn, bool anywhere,
                                            const Table *owner) const
{
    // Where the cell's text starts in the document and the margins above it,
    // for the tables in it (as far as known: the row's place from before).
    Fx cellTop;
    Fx parentTop;
    if (owner) {
        const int row = cell.row();
        cellTop = owner->absoluteY;
        if (row >= 0 && row < int(owner->rowPositions.size()))
            cellTop += owner->rowPositions[size_t(row)];
        if (owner->columns > 0 && size_t(row * owner->columns + cell.column()) < owner->cells.size())
            cellTop += owner->cells[size_t(row * owner->columns + cell.column())].topPadding;
        // The margins above nested tables: the owner's effective top margin, spacing, border and
        // cell padding.
        parentTop = owner->effectiveTopMargin + owner->cellSpacing + owner->border + owner->cellPadding;
    }
    const Fx width = Fx::fromFixed(int(widthIn));
    Flow flow;
    Fx y;
    Fx minimumWidth;
    Fx maximumWidth = Fx::max();
    Fx maximumBlockWidth;
    QTextFrame::iterator previousIt;
    bool havePrevious = false;
    QTextBlockFormat previousBlockFormat;
    // Paragraph margins are scaled like the table's lengths, by logicalDpiY / 96.
    const qreal dpiScale = paintDevice() ? qreal(paintDevice()->logicalDpiY()) / kDefaultDpi : 1;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd();) {
        if (QTextFrame *frame = it.currentFrame()) {
            // A nested table is laid out at the current y with its absolute top cellTop + y; its
            // own state keeps the place for hits and drawing.
            if (auto *inner = qobject_cast<QTextTable *>(frame)) {
                Table &n = tableData(inner);
                n.x = Fx();
                n.y = y;
                layOutTable(n, width.val, anywhere, (cellTop + y).val, parentTop.val);
                const Qt::Alignment align = inner->format().alignment() & Qt::AlignHorizontal_Mask;
                // Alignment moves a nested table only when the cell is wider than it.
                if (width > n.width) {
                    if (align & Qt::AlignRight)
                        n.x += width - n.width;
                    else if (align & Qt::AlignHCenter)
                        n.x += (width - n.width) / 2;
                }
                y += n.height;
                minimumWidth = std::max(minimumWidth, n.minimumWidth);
                maximumWidth = std::min(maximumWidth, n.maximumWidth);
            }
            // previousIt lets the paragraph after a table see it.
            previousIt = it;
            havePrevious = true;
            ++it;
            continue;
        }
        const QTextFrame::iterator lastIt = havePrevious ? previousIt : QTextFrame::iterator();
        const bool lastIsBlock = havePrevious && !lastIt.currentFrame();
        QTextFrame *lastFrame = havePrevious ? lastIt.currentFrame() : nullptr;
        previousIt = it;
        havePrevious = true;
        const QTextBlock block = it.currentBlock();
        ++it;
        const QTextBlockFormat format = block.blockFormat();
        const Fx origY = y;
        // Between two paragraphs the larger of the top margin and the previous bottom margin
        // counts, scaled. Example: 12 and 8 at 1.5 gives 18. After a frame no margin is added
        // here.
        if (lastIsBlock) {
            qreal margin = qMax(format.topMargin(), previousBlockFormat.bottomMargin());
            if (margin > 0 && paintDevice())
                margin *= dpiScale;
            y += Fx::fromReal(margin);
        }
        QTextLayout *tl = block.layout();
        const Lines lines = layOutLines(block, width.val, anywhere);
        tl->setPosition(QPointF(0, y.toReal()));
        y += Fx::fromFixed(int(lines.height));
        minimumWidth = std::max(minimumWidth, Fx::fromFixed(int(lines.minimumWidth)));
        if (lines.maximumWidth > 0)
            maximumBlockWidth = std::max(maximumBlockWidth, Fx::fromFixed(int(lines.maximumWidth)));

        // An empty paragraph before a table takes only the larger margin, not its line: y returns
        // to where it was plus that margin.
        if (isEmptyBlockBeforeTable(block, format, it)) {
            const qreal lastBottom = lastIsBlock ? lastIt.currentBlock().blockFormat().bottomMargin() : 0;
            y = origY + Fx::fromReal(qMax(lastBottom, format.topMargin()));
        } else if (auto *before = qobject_cast<QTextTable *>(lastFrame)) {
            const Table &n = tableData(before);
            // An empty paragraph after a table sits at the table's bottom-right, its bottom on the
            // table's bottom, and takes no height.
            if (isEmptyBlockAfterTable(block, before)) {
                tl->setPosition(QPointF((n.x + n.width).toReal(), (n.y + n.height).toReal() - tl->boundingRect().height()));
                y = origY;
            } else if (isLineSeparatorBlockAfterTable(block, before)) {
                const Fx height = tl->lineCount() > 0 ? Fx::fromReal(tl->lineAt(0).height()) : Fx();
                y -= height;
                tl->setPosition(tl->position() - QPointF(0, height.toReal()));
                if (tl->lineCount() > 0) {
                    const QPointF linePos((n.x + n.width).toReal(), (n.y + n.height - height).toReal());
                    tl->lineAt(0).setPosition(linePos - tl->position());
                }
            }
        }
        previousBlockFormat = format;
    }
    // With no bounded nested table, the widest paragraph gives the maximum.
    if (maximumWidth == Fx::max() && maximumBlockWidth > Fx())
        maximumWidth = maximumBlockWidth;
    else
        maximumWidth = std::max(maximumWidth, maximumBlockWidth);
    flow.y = y.val;
    flow.minimumWidth = minimumWidth.val;
    flow.maximumWidth = maximumWidth.val;
    return flow;
}

// Lays a table out as a whole, or, when lazy, starts it row by row. Format lengths are scaled for
// the device and rounded; the arguments are in 1/64 units, absoluteY being the table's top in the
// document and parentTop the margins above it.
void FlowLayout::layOutTable(Table &t, int64_t frameWidthIn, bool anywhere, int64_t absoluteY, int64_t parentTop,
                             bool lazy) const
{
    QTextTable *table = t.table;
    const QTextTableFormat fmt = table->format();
    const QPaintDevice *device = paintDevice();
    t.deviceScale = device ? qreal(device->logicalDpiY()) / kDefaultDpi : 1;
    const auto scaled = [&](qreal v) { return device ? v * device->logicalDpiY() / qreal(kDefaultDpi) : v; };
    t.topMargin = Fx::fromReal(scaled(fmt.topMargin())).round();
    t.bottomMargin = Fx::fromReal(scaled(fmt.bottomMargin())).round();
    t.leftMargin = Fx::fromReal(scaled(fmt.leftMargin())).round();
    t.rightMargin = Fx::fromReal(scaled(fmt.rightMargin())).round();
    t.border = Fx::fromReal(scaled(fmt.border())).round();
    t.padding = Fx::fromReal(scaled(fmt.padding())).round();
    t.frameWidth = Fx::fromFixed(int(frameWidthIn));
    t.absoluteY = Fx::fromFixed(int(absoluteY));
    t.parentTop = Fx::fromFixed(int(parentTop));
    // Used by computeRows and passed into nested tables through layOutCellFlow.
    t.effectiveTopMargin = t.parentTop + t.topMargin + t.border + t.padding;
    t.lineEstimate = m_lineEstimate;
    // The width the table's contents may take within the frame.
    const Fx available = t.frameWidth - (t.border + t.padding) * 2 - t.leftMargin - t.rightMargin;

    t.borderCollapse = fmt.borderCollapse();
    // Collapsed borders have no cell borders or spacing; a grid is drawn when the border is at
    // least 1.
    t.borderCell = t.borderCollapse ? Fx() : t.border;
    t.cellSpacing = Fx::fromReal(scaled(t.borderCollapse ? 0 : fmt.cellSpacing())).round();
    t.drawGrid = t.borderCollapse && fmt.border() >= 1;
    t.cellPadding = Fx::fromReal(scaled(fmt.cellPadding()));
    prepareCells(t);
    // Separate borders count their full width on each side; collapsed ones are replaced below.
    t.effectiveTopBorder = t.effectiveBottomBorder = t.effectiveLeftBorder = t.effectiveRightBorder = t.border;
    // An empty grid takes the frame width, no height and counts as fully laid.
    if (t.rows == 0 || t.columns == 0) {
        t.width = t.frameWidth;
        t.height = Fx();
        t.started = true;
        t.allRowsLaid();
        return;
    }
    // Collapsed outer borders are half the widest cell edge on each side, scaled and rounded.
    // Example: widest top edge 3 at scale 1 gives 1.5, rounded.
    if (t.borderCollapse) {
        const tableborders::Grid grid{table, true, t.drawGrid, t.deviceScale};
        qreal outer[4] = {0, 0, 0, 0};
        const auto widest = [&](int r, int c, Edge edge) {
            outer[edge] = std::max(outer[edge], tableborders::cellEdgeWidth(grid, r, c, edge));
        };
        for (int r = 0; r < t.rows; ++r) {
            if (r == 0)
                for (int c = 0; c < t.columns; ++c)
                    widest(r, c, Edge::TopEdge);
            if (r == t.rows - 1)
                for (int c = 0; c < t.columns; ++c)
                    widest(r, c, Edge::BottomEdge);
            widest(r, 0, Edge::LeftEdge);
            widest(r, t.columns - 1, Edge::RightEdge);
        }
        t.effectiveTopBorder = Fx::fromReal(scaled(outer[Edge::TopEdge] / 2)).round();
        t.effectiveBottomBorder = Fx::fromReal(scaled(outer[Edge::BottomEdge] / 2)).round();
        t.effectiveLeftBorder = Fx::fromReal(scaled(outer[Edge::LeftEdge] / 2)).round();
        t.effectiveRightBorder = Fx::fromReal(scaled(outer[Edge::RightEdge] / 2)).round();
    }

    const bool wordOrAnywhere =
        document()->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    // A table of columns of fixed widths (as word processors' files give
    // them) is laid out a row at a time: its columns can only grow wider
    // than given, when a cell measured later holds a wider word.
    if (lazy && !anywhere) {
        const QList<QTextLength> constraints = fmt.columnWidthConstraints();
        const bool fixedColumns =
            constraints.size() == t.columns && std::all_of(constraints.begin(), constraints.end(), [](const QTextLength &l) {
                return l.type() == QTextLength::FixedLength;
            });
        if (fixedColumns) {
            // Measured widths are zeroed, so the columns come from the fixed constraints alone;
            // layOutRows widens them as rows are measured.
            for (auto &cell : t.cells) {
                cell.minWidth = Fx();
                cell.maxWidth = Fx();
            }
            t.contentsWidth = available;
            const Fx contentsWidth = computeColumns(t, device);
            // Too wide with word-or-anywhere wrapping, the table is measured whole instead.
            if (!(wordOrAnywhere && contentsWidth > available)) {
                t.contentsWidth = contentsWidth;
                t.measuredAnywhere = false;
                t.started = true;
                t.laidOut = false;
                // No row is laid yet: estimateRest gives every cell lineEstimate, so computeRows
                // gives provisional positions.
                t.rowLaid.assign(size_t(t.rows), 0);
                t.rowKeys.assign(size_t(t.rows), nullptr);
                t.laidCount = 0;
                t.nextRow = 0;
                estimateRest(t);
                computeRows(t);
                return;
            }
        }
    }
    bool measureAnywhere = anywhere;
    Fx contentsWidth;
    // Each own cell is measured at unbounded width, then the columns set. At most two passes,
    // since measureAnywhere only turns on once.
    while (true) {
        for (int index = 0; index < int(t.cells.size()); ++index) {
            auto &cell = t.cells[size_t(index)];
            if (cell.origin != index)
                continue;
            const Flow measured = layOutCellFlow(table->cellAt(index / t.columns, index % t.columns), Fx::max().val,
                                                 measureAnywhere, &t);
            cell.minWidth = Fx::fromFixed(int(measured.minimumWidth));
            cell.maxWidth = Fx::fromFixed(int(measured.maximumWidth));
        }
        t.contentsWidth = available;
        contentsWidth = computeColumns(t, device);
        // A table too wide with whole words is measured again broken
        // anywhere, as Qt's layout does.
        if (!measureAnywhere && wordOrAnywhere && contentsWidth > available) {
            measureAnywhere = true;
            continue;
        }
        break;
    }
    // Records that the table was measured broken anywhere though the caller did not ask:
    // restartTopTable and relayoutCell then never reuse rows or a single cell.
    t.measuredAnywhere = measureAnywhere && !anywhere;
    t.contentsWidth = contentsWidth;
    // Widths must be known before heights: each own cell is laid out at its column width across
    // its span, less its padding.
    for (int index = 0; index < int(t.cells.size()); ++index) {
        auto &cell = t.cells[size_t(index)];
        if (cell.origin != index)
            continue;
        const int column = index % t.columns;
        const Fx width = t.cellWidth(column, cell.columnSpan) - cell.leftPadding - cell.rightPadding;
        cell.flowHeight =
            Fx::fromFixed(int(layOutCellFlow(table->cellAt(index / t.columns, column), width.val, anywhere, &t).y));
    }
    computeRows(t);
    t.started = true;
    t.rowKeys.clear(); // laid out whole: laid out whole again after a change
    t.allRowsLaid();
}

// Keeps provisional heights for rows not laid yet so positions below stay roughly right. Example:
// laid cells 40 and 60 high give 50 to each unlaid cell; with none laid, lineEstimate is used.
void FlowLayout::estimateRest(Table &t) const
{
    // The rows not laid out yet count with cells as high as the average
    // laid out so far, or a line.
    int64_t sum = 0;
    int64_t count = 0;
    for (int i = 0; i < int(t.cells.size()); ++i) {
        if (t.cells[size_t(i)].origin == i && t.isRowLaid(i / t.columns)) {
            sum += t.cells[size_t(i)].flowHeight.val;
            ++count;
        }
    }
    const Fx estimate = Fx::fromFixed(int(count > 0 ? sum / count : t.lineEstimate));
    for (int i = 0; i < int(t.cells.size()); ++i)
        if (t.cells[size_t(i)].origin == i && !t.isRowLaid(i / t.columns))
            t.cells[size_t(i)].flowHeight = estimate;
}

// Lays out rows first..last not yet laid, then continues at nextRow while the clock's budget
// lasts. Returns false when a row made the table too wide and it was laid out whole instead.
bool FlowLayout::layOutRows(Table &t, int first, int last, const QElapsedTimer *clock, qint64 budgetMs) const
{
    if (t.laidOut)
        return true;
    QTextTable *table = t.table;
    const QPaintDevice *device = paintDevice();
    const Fx available = t.frameWidth - (t.border + t.padding) * 2 - t.leftMargin - t.rightMargin;
    const bool wordOrAnywhere =
        document()->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    // Lays one own cell out at its column width, less padding, with words kept whole.
    const auto layOutCell = [&](int index) {
        auto &cell = t.cells[size_t(index)];
        const int column = index % t.columns;
        const Fx width = t.cellWidth(column, cell.columnSpan) - cell.leftPadding - cell.rightPadding;
        cell.flowHeight =
            Fx::fromFixed(int(layOutCellFlow(table->cellAt(index / t.columns, column), width.val, false, &t).y));
    };
    // Measures the row's cells (a wider word widens its column, and every
    // row laid out is laid out again), then lays them out.
    const auto layOutRow = [&](int r) {
        // Any spanning cell, or a cell whose minimum plus padding, rounded up, exceeds its column,
        // makes the columns be computed again.
        bool wider = false;
        for (int c = 0; c < t.columns; ++c) {
            const int index = r * t.columns + c;
            auto &cell = t.cells[size_t(index)];
            if (cell.origin != index)
                continue;
            const Flow measured = layOutCellFlow(table->cellAt(r, c), Fx::max().val, false, &t);
            cell.minWidth = Fx::fromFixed(int(measured.minimumWidth));
            cell.maxWidth = Fx::fromFixed(int(measured.maximumWidth));
            if (cell.columnSpan > 1 || (cell.minWidth + cell.leftPadding + cell.rightPadding).ceil() > t.widths[size_t(c)])
                wider = true;
        }
        if (wider) {
            const std::vector<Fx> old = t.widths;
            t.contentsWidth = available;
            const Fx contentsWidth = computeColumns(t, device);
            if (wordOrAnywhere && contentsWidth > available) {
                // Too wide now: measured and laid out whole, as Qt does.
                layOutTable(t, t.frameWidth.val, false, t.absoluteY.val, t.parentTop.val, false);
                return false;
            }
            t.contentsWidth = contentsWidth;
            // Changed widths change every laid row's lines, so all of them are laid out again.
            if (t.widths != old) {
                for (int i = 0; i < int(t.cells.size()); ++i)
                    if (t.cells[size_t(i)].origin == i && t.rowLaid[size_t(i / t.columns)])
                        layOutCell(i);
            }
        }
        for (int c = 0; c < t.columns; ++c) {
            const int index = r * t.columns + c;
            if (t.cells[size_t(index)].origin == index)
                layOutCell(index);
        }
        // The key lets restartTopTable find this row again after an edit.
        t.rowLaid[size_t(r)] = 1;
        t.rowKeys[size_t(r)] = rowKey(t, r);
        ++t.laidCount;
        // nextRow skips rows already laid out of order by first..last.
        while (t.nextRow < t.rows && t.rowLaid[size_t(t.nextRow)])
            ++t.nextRow;
        return true;
    };
    bool any = false;
    for (int r = std::max(0, first); r <= last && r < t.rows; ++r) {
        if (t.rowLaid[size_t(r)])
            continue;
        if (!layOutRow(r))
            return false;
        any = true;
    }
    // Without a clock no rows beyond first..last are laid.
    while (clock && t.nextRow < t.rows && clock->elapsed() < budgetMs) {
        if (!layOutRow(t.nextRow))
            return false;
        any = true;
    }
    if (t.laidCount >= t.rows)
        t.allRowsLaid();
    // Estimates and positions are recomputed only when a row was laid.
    if (any) {
        estimateRest(t);
        computeRows(t);
    }
    return true;
}

// ---------------------------------------------------------------- root frame

int64_t FlowLayout::estimateTable(int index) const
{
    // Height before layout: a line estimate per row, at least one row.
    const TopTable &tt = m_topTables[size_t(index)];
    return int64_t(std::max(1, tt.table->rows())) * m_lineEstimate;
}

void FlowLayout::placeTopTable(int index) const
{
    const TopTable &tt = m_topTables[size_t(index)];
    Table &t = tableData(tt.table);
    // The table's top is m_top plus the tree's sum for its first block number.
    t.y = Fx::fromFixed(int(m_top + m_tree->sum(tt.first)));
}

int64_t FlowLayout::layOutTopTable(int index, int first, int last, qint64 budgetMs) const
{
    const TopTable &tt = m_topTables[size_t(index)];
    Table &t = tableData(tt.table);
    placeTopTable(index);
    const bool wasStarted = t.started;
    if (!t.started) {
        const QTextTableFormat fmt = tt.table->format();
        // Percentage widths are of m_width, fixed ones scaled for the device; the table starts
        // lazily, its margins above being m_top.
        Fx width = Fx::fromReal(fmt.width().value(qMax(qreal(0), Fx::fromFixed(int(m_width)).toReal())));
        if (fmt.width().type() == QTextLength::FixedLength)
            width = scaleFx(width, paintDevice());
        layOutTable(t, width.val, false, t.y.val, m_top, true);
    }
    if (t.laidOut)
        return finishTopTable(index, !wasStarted);
    // Rows laid out above the view move the text in view: the view follows
    // the bottom of the last row wholly above it.
    const std::vector<Fx> oldPositions = wasStarted ? t.rowPositions : std::vector<Fx>();
    const std::vector<Fx> oldHeights = wasStarted ? t.heights : std::vector<Fx>();
    QElapsedTimer clock;
    clock.start();
    // computeRows' page top uses absoluteY, so it follows the table's current place.
    t.absoluteY = t.y;
    layOutRows(t, first, last, budgetMs > 0 ? &clock : nullptr, budgetMs);
    // Only for a table laid before, outside editing, with the same row count. Example: the last
    // row wholly above the view ended at 200 and now ends at 260: m_shift grows by 60.
    if (wasStarted && !m_editing && oldPositions.size() == t.rowPositions.size()) {
        const Fx viewTop = Fx::fromFixed(int(m_viewTop + m_shift));
        int above = -1;
        for (int r = 0; r < int(oldPositions.size()); ++r) {
            if (t.y + oldPositions[size_t(r)] + oldHeights[size_t(r)] > viewTop)
                break;
            above = r;
        }
        if (above >= 0)
            m_shift += (t.rowPositions[size_t(above)] + t.heights[size_t(above)]).val
                       - (oldPositions[size_t(above)] + oldHeights[size_t(above)]).val;
    }
    return finishTopTable(index, !wasStarted);
}

void FlowLayout::layOutTopTableAt(int index, qreal top, qreal bottom) const
{
    const TopTable &tt = m_topTables[size_t(index)];
    Table &t = tableData(tt.table);
    ensureTopTable(index);
    // The rows there are laid out; their real heights move what is below
    // them, so until every row there is.
    for (int round = 0; !t.laidOut && round < t.rows; ++round) {
        int first = t.rowAt(Fx::fromReal(top) - t.y);
        const int last = t.rowAt(Fx::fromReal(bottom) - t.y);
        // A cell reaching down into the rows drawn is drawn from its first row.
        for (int c = 0; c < t.columns && first >= 0; ++c)
            first = std::min(first, t.cells[size_t(first * t.columns + c)].origin / t.columns);
        bool missing = false;
        // Done when every row there is laid.
        for (int r = std::max(0, first); r <= last && !missing; ++r)
            missing = !t.rowLaid[size_t(r)];
        if (!missing)
            break;
        layOutTopTable(index, first, last, 0);
    }
}

// The rows a block's cell covers; a block in no cell of this table gives every row.
std::pair<int, int> FlowLayout::rowsOf(int index, const QTextBlock &block) const
{
    const QTextTableCell cell = m_topTables[size_t(index)].table->cellAt(block.position());
    if (!cell.isValid())
        return {0, INT_MAX};
    return {cell.row(), cell.row() + cell.rowSpan() - 1};
}

void FlowLayout::layOutTopTableRows(int index, int first, int last) const
{
    const TopTable &tt = m_topTables[size_t(index)];
    Table &t = tableData(tt.table);
    ensureTopTable(index);
    bool missing = false;
    // Rows are laid only when one in the range is missing.
    for (int r = std::max(0, first); r <= last && r < t.rows && !missing; ++r)
        missing = !t.isRowLaid(r);
    if (missing)
        layOutTopTable(index, first, last, 0);
}

// Places the table across the text area, records its height change in m_heights and m_tree, marks
// its blocks as laid and InTable, and returns the change. shiftWhole lets a first layout above the
// view keep the view still.
int64_t FlowLayout::finishTopTable(int index, bool shiftWhole) const
{
    const TopTable &tt = m_topTables[size_t(index)];
    Table &t = tableData(tt.table);
    const Fx left = Fx::fromFixed(int(m_x));
    const Fx right = Fx::fromFixed(int(m_x + m_width));
    t.x = left;
    // Placed as Qt's layout places it (right-aligned counts from the text
    // area's right end, not its width).
    const Qt::Alignment align = tt.table->format().alignment() & Qt::AlignHorizontal_Mask;
    // Example: text area 10 to 610, table 400 wide: right-aligned x = 10 + 610 − 400 = 220;
    // centered x = 10 + (610 − 400) / 2 = 115.
    if (right - left > t.width) {
        if (align & Qt::AlignRight)
            t.x += right - t.width;
        else if (align & Qt::AlignHCenter)
            t.x += (right - t.width) / 2;
    }
    const int number = tt.first;
    const int64_t height = t.height.val;
    const int64_t delta = height - m_heights[size_t(number)];
    // Only when the whole table lies above the view top.
    if (shiftWhole && delta != 0 && !m_editing && m_top + m_tree->sum(number + 1) <= m_viewTop + m_shift)
        m_shift += delta;
    if (delta != 0) {
        m_changed = true;
        m_heights[size_t(number)] = height;
        m_tree->add(number, delta);
    }
    m_margins[size_t(number)] = 0;
    for (int n = tt.first; n <= tt.last && n < int(m_laidOut.size()); ++n) {
        m_laidOut[size_t(n)] = 1;
        m_kinds[size_t(n)] = InTable;
    }
    // The first block counts as laid only when every row is.
    m_laidOut[size_t(number)] = t.laidOut ? 1 : 0;
    recordReach(number, t.width.val);
    return delta;
}

// Starts a table again after an edit at from over length, reusing rows whose first paragraph's
// layout is the same object, whose own cells and spans match and which the edit does not touch.
// Reused rows keep their measured values and lines; if the columns then change width, everything
// starts over.
void FlowLayout::restartTopTable(int index, int from, int length) const
{
    const TopTable &tt = m_topTables[size_t(index)];
    Table &t = tableData(tt.table);
    // What the rows laid out were, to find them again (rows added or
    // removed before or after them leave them as they were).
    struct OldRow
    {
        std::vector<Table::Cell> cells; ///< its own cells, by column
        std::vector<int> columns;
    };
    std::unordered_map<const QTextLayout *, OldRow> old;
    const std::vector<Fx> oldWidths = t.widths;
    const int oldColumns = t.columns;
    // Snapshot only of rows laid one by one (rowKeys is cleared when laid whole) and never for a
    // table measured broken anywhere.
    if (t.started && !t.measuredAnywhere && t.rowKeys.size() == size_t(t.rows)) {
        for (int r = 0; r < t.rows; ++r) {
            if (!t.isRowLaid(r) || !t.rowKeys[size_t(r)])
                continue;
            OldRow row;
            for (int c = 0; c < t.columns; ++c) {
                const int i = r * t.columns + c;
                if (t.cells[size_t(i)].origin == i) {
                    row.cells.push_back(t.cells[size_t(i)]);
                    row.columns.push_back(c);
                }
            }
            old.emplace(t.rowKeys[size_t(r)], std::move(row));
        }
    }
    t.started = false;
    t.laidOut = false;
    // first 0 and last −1 with no budget start the table without laying any row; a table laid
    // whole ends here.
    layOutTopTable(index, 0, -1, 0);
    if (old.empty() || t.laidOut || t.columns != oldColumns)
        return;
    QTextTable *table = tt.table;
    int reused = 0;
    for (int r = 0; r < t.rows; ++r) {
        const QTextLayout *key = rowKey(t, r);
        const auto found = old.find(key);
        // A missing key, an unknown one, or a layout with no lines is not reused.
        if (!key || found == old.end() || key->lineCount() == 0)
            continue;
        const OldRow &was = found->second;
        std::vector<int> columns;
        bool same = true;
        for (int c = 0; c < t.columns && same; ++c) {
            const int i = r * t.columns + c;
            if (t.cells[size_t(i)].origin != i)
                continue;
            const size_t k = columns.size();
            columns.push_back(c);
            // Same own-cell columns in the same order with the same spans.
            same = k < was.cells.size() && was.columns[k] == c
                   && was.cells[k].rowSpan == t.cells[size_t(i)].rowSpan
                   && was.cells[k].columnSpan == t.cells[size_t(i)].columnSpan;
            // A cell the change is in is laid out again.
            const QTextTableCell cell = table->cellAt(r, c);
            // Example: a cell over 50..60 and an edit at 49 of length 0: 49 ≥ 49, so the edit
            // touches the cell and its row is laid again.
            if (same && cell.isValid() && from <= cell.lastPosition() && from + length >= cell.firstPosition() - 1)
                same = false;
        }
        if (!same || columns.size() != was.cells.size())
            continue;
        for (size_t k = 0; k < columns.size(); ++k) {
            auto &cell = t.cells[size_t(r * t.columns + columns[k])];
            // Only measured values are copied; the lines stay in the paragraphs' layouts.
            cell.flowHeight = was.cells[k].flowHeight;
            cell.minWidth = was.cells[k].minWidth;
            cell.maxWidth = was.cells[k].maxWidth;
        }
        t.rowLaid[size_t(r)] = 1;
        t.rowKeys[size_t(r)] = key;
        ++reused;
    }
    if (reused == 0)
        return;
    // The rows found again keep their lines only if the columns keep their
    // widths.
    const Fx available = t.frameWidth - (t.border + t.padding) * 2 - t.leftMargin - t.rightMargin;
    t.contentsWidth = available;
    const Fx contentsWidth = computeColumns(t, paintDevice());
    const bool tooWide = document()->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere
                         && contentsWidth > available;
    // Changed widths would leave reused lines at the old widths: start over, lazily.
    if (tooWide || t.widths != oldWidths) {
        t.started = false;
        t.laidOut = false;
        layOutTopTable(index, 0, -1, 0);
        return;
    }
    t.contentsWidth = contentsWidth;
    // Counts and nextRow are rebuilt from the rows marked laid.
    t.laidCount = int(std::count(t.rowLaid.begin(), t.rowLaid.end(), uint8_t(1)));
    t.nextRow = 0;
    while (t.nextRow < t.rows && t.rowLaid[size_t(t.nextRow)])
        ++t.nextRow;
    if (t.laidCount >= t.rows)
        t.allRowsLaid();
    estimateRest(t);
    computeRows(t);
    finishTopTable(index, false);
}

// Starts the table if it is not started, else only refreshes its top.
void FlowLayout::ensureTopTable(int index) const
{
    const TopTable &tt = m_topTables[size_t(index)];
    if (!tableData(tt.table).started)
        layOutTopTable(index, 0, -1, 0);
    else
        placeTopTable(index);
}

// Re-lays a table after an edit wholly inside one cell; false means the caller must do more. True
// when done, or when the cell's row is not laid yet.
bool FlowLayout::relayoutCell(int index, int from, int length) const
{
    const TopTable &tt = m_topTables[size_t(index)];
    Table &t = tableData(tt.table);
    QTextTable *table = tt.table;
    // Grid changed, never started, or measured broken anywhere: not handled here.
    if (!t.started || t.measuredAnywhere || table->rows() != t.rows || table->columns() != t.columns)
        return false;
    const QTextTableCell cell = table->cellAt(from);
    if (!cell.isValid() || from < cell.firstPosition() || from + length > cell.lastPosition())
        return false;
    const int origin = cell.row() * t.columns + cell.column();
    auto &c = t.cells[size_t(origin)];
    // Spans must be as stored, so the grid still matches.
    if (c.origin != origin || cell.rowSpan() != c.rowSpan || cell.columnSpan() != c.columnSpan)
        return false;
    placeTopTable(index);
    if (!t.isRowLaid(cell.row()))
        return true; // laid out when its row is
    t.absoluteY = t.y;
    // The cell's narrowest and widest width, then the columns: when they
    // stay, only this cell is laid out again.
    const Flow measured = layOutCellFlow(cell, Fx::max().val, false, &t);
    c.minWidth = Fx::fromFixed(int(measured.minimumWidth));
    c.maxWidth = Fx::fromFixed(int(measured.maximumWidth));
    const std::vector<Fx> oldWidths = t.widths;
    const Fx available = t.frameWidth - (t.border + t.padding) * 2 - t.leftMargin - t.rightMargin;
    t.contentsWidth = available;
    const Fx contentsWidth = computeColumns(t, paintDevice());
    if (document()->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere
        && contentsWidth > available)
        return false;
    t.contentsWidth = contentsWidth;
    for (int i = 0; i < int(t.cells.size()); ++i) {
        auto &other = t.cells[size_t(i)];
        // Unchanged widths re-lay only this cell; changed ones every own cell in laid rows.
        if (other.origin != i || (i != origin && t.widths == oldWidths) || !t.isRowLaid(i / t.columns))
            continue;
        const int column = i % t.columns;
        const Fx width = t.cellWidth(column, other.columnSpan) - other.leftPadding - other.rightPadding;
        other.flowHeight =
            Fx::fromFixed(int(layOutCellFlow(table->cellAt(i / t.columns, column), width.val, false, &t).y));
    }
    // A table not yet fully laid needs its estimates for rows below.
    if (!t.laidOut)
        estimateRest(t);
    computeRows(t);
    finishTopTable(index, false);
    return true;
}

// ---------------------------------------------------------------- places

QRectF FlowLayout::tableBlockRect(const QTextBlock &block) const
{
    // A block's rectangle in document coordinates, its rows laid out first. Each table frame out
    // from the block adds its place and the cell's position; a non-table frame on the way gives an
    // empty rectangle.
    const int index = topTableOf(block.blockNumber());
    if (index < 0)
        return {};
    const auto [firstRow, lastRow] = rowsOf(index, block);
    layOutTopTableRows(index, firstRow, lastRow);
    QPointF offset;
    const int position = block.position();
    for (QTextFrame *frame = document()->frameAt(position); frame && frame->parentFrame();
         frame = frame->parentFrame()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            return {};
        const Table &t = tableData(table);
        offset += QPointF(t.x.toReal(), t.y.toReal());
        const QTextTableCell cell = table->cellAt(position);
        if (cell.isValid() && t.columns > 0)
            offset += t.cellPosition(cell.row() * t.columns + cell.column());
    }
    const QTextLayout *tl = block.layout();
    QRectF rect = tl->boundingRect();
    rect.moveTopLeft(tl->position() + offset);
    return rect;
}

QRectF FlowLayout::tableRect(QTextTable *table) const
{
    // The top table holding it, laid out where it is now.
    QTextFrame *top = table;
    // Climbs to the frame directly in the root frame.
    while (top->parentFrame() && top->parentFrame()->parentFrame())
        top = top->parentFrame();
    const int index = topTableOf(document()->findBlock(top->firstPosition()).blockNumber());
    if (index < 0)
        return {};
    ensureTopTable(index);
    // As Qt's layout answers it: the place of the table's own first cell counts.
    QPointF pos;
    // Each enclosing table adds the place of the cell holding the table's first position.
    const int framePosition = table->firstPosition();
    for (QTextFrame *frame = table; frame && frame->parentFrame(); frame = frame->parentFrame()) {
        auto *t = qobject_cast<QTextTable *>(frame);
        if (!t)
            return {};
        const Table &data = tableData(t);
        pos += QPointF(data.x.toReal(), data.y.toReal());
        const QTextTableCell cell = t->cellAt(framePosition);
        if (cell.isValid() && data.columns > 0)
            pos += data.cellPosition(cell.row() * data.columns + cell.column());
    }
    const Table &data = tableData(table);
    return QRectF(pos, QSizeF(data.width.toReal(), data.height.toReal()));
}

// ---------------------------------------------------------------- hits

int FlowLayout::hitTestTable(Table &t, const QPointF &pointIn, Qt::HitTestAccuracy accuracy, int *position,
                             const QTextLayout **hitLayout) const
{
    // Point in the coordinates the table's x and y are in. Points left of or above the table are
    // before, right of or below it after.
    const FxPoint point{Fx::fromReal(pointIn.x()), Fx::fromReal(pointIn.y())};
    QTextTable *table = t.table;
    const FxPoint rel{point.x - t.x, point.y - t.y};
    if (rel.y < Fx() || rel.x < Fx()) {
        *position = table->firstPosition() - 1;
        return PointBefore;
    }
    if (rel.y > t.height || rel.x > t.width) {
        *position = table->lastPosition() + 1;
        return PointAfter;
    }
    if (t.rows == 0 || t.columns == 0)
        return PointBefore;
    // The last row starting before the point; a point exactly on a row's top counts for the row
    // above. Example: rows at 0, 30, 60 and y 30 give row 0.
    auto rowIt = std::lower_bound(t.rowPositions.begin(), t.rowPositions.end(), rel.y);
    if (rowIt == t.rowPositions.end())
        rowIt = t.rowPositions.end() - 1;
    else if (rowIt != t.rowPositions.begin())
        --rowIt;
    auto colIt = std::lower_bound(t.columnPositions.begin(), t.columnPositions.end(), rel.x);
    if (colIt == t.columnPositions.end())
        colIt = t.columnPositions.end() - 1;
    else if (colIt != t.columnPositions.begin())
        --colIt;
    const QTextTableCell cell =
        table->cellAt(int(rowIt - t.rowPositions.begin()), int(colIt - t.columnPositions.begin()));
    if (!cell.isValid())
        return PointBefore;
    *position = cell.firstPosition();
    // A covered place is hit through its cell's origin, whose offsets and paddings apply.
    const int origin = cell.row() * t.columns + cell.column();
    const auto &c = t.cells[size_t(origin)];
    const int row = origin / t.columns;
    const int column = origin % t.columns;
    const FxPoint inCell{rel.x - (t.columnPositions[size_t(column)] + c.leftPadding),
                         rel.y - (t.rowPositions[size_t(row)] + t.verticalOffsets[size_t(origin)] + c.topPadding)};
    const int hp = hitTestCellFlow(cell, inCell.toPointF(), accuracy, position, hitLayout);
    if (hp == PointExact)
        return hp;
    // Past the cell's content gives its last position; any other non-exact result counts as inside
    // the table.
    if (hp == PointAfter)
        *position = cell.lastPosition();
    return PointInside;
}

// Hits a cell's items in order: the first that takes the point wins, unless it is an empty
// paragraph before a table; the rest move the position as Qt's hit test does. Frames other than
// tables are skipped.
int FlowLayout::hitTestCellFlow(const QTextTableCell &cell, const QPointF &pointIn, Qt::HitTestAccuracy accuracy,
                                int *position, const QTextLayout **hitLayout) const
{
    const FxPoint point{Fx::fromReal(pointIn.x()), Fx::fromReal(pointIn.y())};
    int hit = PointInside;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        int hp;
        int pos = -1;
        if (QTextFrame *frame = it.currentFrame()) {
            auto *inner = qobject_cast<QTextTable *>(frame);
            if (!inner)
                continue;
            hp = hitTestTable(tableData(inner), point.toPointF(), accuracy, &pos, hitLayout);
        } else {
            hp = hitBlock(it.currentBlock(), point, &pos, hitLayout, accuracy);
        }
        if (hp >= PointInside) {
            if (isEmptyBlockBeforeTable(it))
                continue;
            hit = hp;
            *position = pos;
            break;
        }
        takeOutside(hp, pos, position, &hit);
    }
    return hit;
}

int FlowLayout::hitTestItems(const QPointF &pointIn, Qt::HitTestAccuracy accuracy, int *positionOut,
                             const QTextLayout **hitLayout) const
{
    QTextDocument *doc = document();
    const FxPoint point{Fx::fromReal(pointIn.x()), Fx::fromReal(pointIn.y())};
    const int64_t y = point.y.val;
    // Starts at the block at y, or the first block above the text.
    int number = y < m_top ? 0 : blockAt(y);
    // Lines taller than their place (a fixed line height) reach into the
    // next paragraph's: the earlier paragraph takes the point. One not laid
    // out yet is not shown where the point is.
    // A table reaches down to its bottom edge inclusive: it takes a point
    // there too.
    while (number > 0) {
        if (const int k = topTableOf(number - 1); k >= 0) {
            ensureTopTable(k);
            const Table &t = tableData(m_topTables[size_t(k)].table);
            // Inclusive: a point on the bottom edge is still the table's.
            if (t.y + t.height < point.y)
                break;
            number = m_topTables[size_t(k)].first;
            continue;
        }
        // A block not laid out stops the walk back.
        if (!m_laidOut[size_t(number - 1)])
            break;
        const QTextBlock previous = doc->findBlockByNumber(number - 1);
        ensureLaidOut(previous, number - 1);
        const QTextLayout *tl = previous.layout();
        if (tl->position().y() + paragraphRect(previous).bottom() < point.y.toReal())
            break;
        --number;
    }
    // A block inside a table means its table, from its first block.
    if (const int k = topTableOf(number); k >= 0)
        number = m_topTables[size_t(k)].first;
    QTextBlock block = doc->findBlockByNumber(number);
    if (const int k = topTableOf(number); k >= 0)
        *positionOut = m_topTables[size_t(k)].table->firstPosition();
    else
        *positionOut = block.position();
    int hit = PointBefore;
    // Scans forward until an item takes the point.
    while (block.isValid()) {
        int hp;
        int pos = -1;
        int next = number + 1;
        const int k = topTableOf(number);
        if (k >= 0) {
            // The rows at the point's height are laid before hitting.
            layOutTopTableAt(k, point.y.toReal(), point.y.toReal());
            hp = hitTestTable(tableData(m_topTables[size_t(k)].table), point.toPointF(), accuracy, &pos, hitLayout);
            next = m_topTables[size_t(k)].last + 1;
        } else {
            ensureLaidOut(block, number);
            if (longOf(block)) {
                *hitLayout = block.layout();
                hp = hitLong(block, point.toPointF(), &pos, accuracy);
            } else {
                hp = hitBlock(block, point, &pos, hitLayout, accuracy);
            }
        }
        const Kind kind = k < 0 ? Kind(m_kinds[size_t(number)]) : InTable;
        const bool hidden = kind == HiddenBeforeTable;
        // A table moves the scan past its last block.
        block = next == number + 1 ? block.next() : doc->findBlockByNumber(next);
        number = next;
        if (hp >= PointInside) {
            // A paragraph hidden before a table never takes the point; the table after it does.
            if (hidden)
                continue;
            hit = hp;
            *positionOut = pos;
            break;
        }
        takeOutside(hp, pos, positionOut, &hit);
        // What follows a paragraph below the point lies lower still (but a
        // paragraph put beside a table lies above the next one's margin).
        if (hp == PointBefore && k < 0 && kind != HiddenAfterTable && kind != SeparatorAfterTable)
            break;
    }
    return hit;
}

// ---------------------------------------------------------------- drawing

namespace {

// selected holds four values per selection: row, column, rows, columns of a cell range in this
// table, or −1. A cell inside the range gets the whole cell selected, a cell outside none; every
// selection loses full width.
void adjustSelectionsForCell(QAbstractTextDocumentLayout::PaintContext &cellContext, const QTextTableCell &cell,
                             int r, int c, const std::vector<int> &selected)
{
    for (int i = 0; i < cellContext.selections.size(); ++i) {
        const int rowStart = selected[size_t(i) * 4];
        const int colStart = selected[size_t(i) * 4 + 1];
        const int numRows = selected[size_t(i) * 4 + 2];
        const int numCols = selected[size_t(i) * 4 + 3];
        if (rowStart != -1) {
            if (r >= rowStart && r < rowStart + numRows && c >= colStart && c < colStart + numCols) {
                const int first = cell.firstPosition();
                int last = cell.lastPosition();
                if (first == last)
                    ++last; // an empty cell shows as selected too
                cellContext.selections[i].cursor.setPosition(first);
                cellContext.selections[i].cursor.setPosition(last, QTextCursor::KeepAnchor);
            } else {
                cellContext.selections[i].cursor.clearSelection();
            }
        }
        cellContext.selections[i].format.clearProperty(QTextFormat::FullWidthSelection);
    }
}

} // namespace

void FlowLayout::drawTable(QPainter *painter, const QPointF &offset, const PaintContext &context, Table &t) const
{
    // Rounded to whole pixels; a table wholly outside the clip draws nothing.
    const QPointF off = QPointF((offset + QPointF(t.x.toReal(), t.y.toReal())).toPoint());
    const QRectF clip = context.clip;
    if (clip.isValid()
        && (off.y() > clip.bottom() || off.y() + t.height.toReal() < clip.top() || off.x() > clip.right()
            || off.x() + t.width.toReal() < clip.left()))
        return;
    if (t.rows == 0 || t.columns == 0)
        return;
    QTextTable *table = t.table;
    QTextBlock cursorBlock;
    QPointF cursorOffset = off;

    // Cell ranges are worked out once per table, not per cell.
    std::vector<int> selected(size_t(context.selections.size()) * 4, -1);
    for (int i = 0; i < context.selections.size(); ++i) {
        const Selection &s = context.selections.at(i);
        int rowStart = -1, colStart = -1, numRows = -1, numCols = -1;
        // selectedTableCells gives rows before columns; they are stored row, column, rows,
        // columns.
        if (s.cursor.currentTable() == table)
            s.cursor.selectedTableCells(&rowStart, &numRows, &colStart, &numCols);
        selected[size_t(i) * 4] = rowStart;
        selected[size_t(i) * 4 + 1] = colStart;
        selected[size_t(i) * 4 + 2] = numRows;
        selected[size_t(i) * 4 + 3] = numCols;
    }

    const QRectF frameRect(off, QSizeF(t.width.toReal(), t.height.toReal()));
    // Separate borders: the background fills inside margins and border, then the frame's border is
    // drawn.
    if (!t.borderCollapse) {
        const QTextFrameFormat format = table->frameFormat();
        const QBrush bg = format.background();
        if (bg != Qt::NoBrush) {
            const QRectF bgRect = frameRect.adjusted((t.leftMargin + t.border).toReal(), (t.topMargin + t.border).toReal(),
                                                     -(t.rightMargin + t.border).toReal(),
                                                     -(t.bottomMargin + t.border).toReal());
            fillBackground(painter, bgRect, bg, bgRect.topLeft());
        }
        tableborders::drawTableBorder(painter, table, frameRect, t.deviceScale);
    }

    int firstRow = 0;
    int lastRow = t.rows;
    if (clip.isValid()) {
        // The first row drawn is the last starting before the clip's top.
        auto rowIt = std::lower_bound(t.rowPositions.begin(), t.rowPositions.end(), Fx::fromReal(clip.top() - off.y()));
        if (rowIt != t.rowPositions.end() && rowIt != t.rowPositions.begin()) {
            --rowIt;
            firstRow = int(rowIt - t.rowPositions.begin());
        }
        // The bound is exclusive: one past the first row starting below the clip.
        rowIt = std::upper_bound(t.rowPositions.begin(), t.rowPositions.end(), Fx::fromReal(clip.bottom() - off.y()));
        if (rowIt != t.rowPositions.end()) {
            ++rowIt;
            lastRow = int(rowIt - t.rowPositions.begin());
        }
    }
    // A cell spanning down into the first row drawn is drawn from its own first row.
    for (int c = 0; c < t.columns; ++c)
        firstRow = std::min(firstRow, t.cells[size_t(firstRow * t.columns + c)].origin / t.columns);

    const tableborders::Grid grid{table, t.borderCollapse, t.drawGrid, t.deviceScale};
    for (int r = firstRow; r < lastRow; ++r) {
        for (int c = 0; c < t.columns; ++c) {
            const int index = r * t.columns + c;
            if (t.cells[size_t(index)].origin != index)
                continue;
            const QTextTableCell cell = table->cellAt(r, c);
            if (!cell.isValid())
                continue;
            const QRectF cellRect = t.cellRect(index).translated(off);
            // The clip test widens the cell by half of each collapsed edge or by the full separate
            // border.
            if (clip.isValid()) {
                QRectF test = cellRect;
                if (t.borderCollapse) {
                    test.adjust(-tableborders::edgeWidth(grid, cell, tableborders::LeftEdge) / 2,
                                -tableborders::edgeWidth(grid, cell, tableborders::TopEdge) / 2,
                                tableborders::edgeWidth(grid, cell, tableborders::RightEdge) / 2,
                                tableborders::edgeWidth(grid, cell, tableborders::BottomEdge) / 2);
                } else {
                    const qreal border = t.border.toReal();
                    test.adjust(-border, -border, border, border);
                }
                if (!test.intersects(clip))
                    continue;
            }
            // Each cell gets its own copy, so selection changes do not leak between cells.
            PaintContext cellContext = context;
            adjustSelectionsForCell(cellContext, cell, r, c, selected);
            drawCell(painter, cellRect, cellContext, t, r, c, &cursorBlock, &cursorOffset);
        }
    }
    // The cursor is drawn after all cells, so none covers it.
    if (cursorBlock.isValid()) {
        const QPen oldPen = painter->pen();
        painter->setPen(context.palette.color(QPalette::Text));
        cursorBlock.layout()->drawCursor(painter, cursorOffset, context.cursorPosition - cursorBlock.position(),
                                         m_cursorWidth);
        painter->setPen(oldPen);
    }
}

// Draws one cell: separate border (pen and brush restored), background, collapsed borders, then
// the content at its padding and vertical offset. A cursor paragraph is reported through
// cursorBlock and cursorOffset.
void FlowLayout::drawCell(QPainter *painter, const QRectF &cellRect, const PaintContext &context, Table &t, int r,
                          int c, QTextBlock *cursorBlock, QPointF *cursorOffset) const
{
    QTextTable *table = t.table;
    const QTextTableCell cell = table->cellAt(r, c);
    const int index = r * t.columns + c;
    const auto &place = t.cells[size_t(index)];
    if (!t.borderCollapse && t.border != Fx()) {
        const QBrush oldBrush = painter->brush();
        const QPen oldPen = painter->pen();
        tableborders::drawSeparateCellBorder(painter, table, cellRect, t.deviceScale);
        painter->setBrush(oldBrush);
        painter->setPen(oldPen);
    }
    const QBrush bg = cell.format().background();
    const QPointF brushOrigin = painter->brushOrigin();
    if (bg.style() != Qt::NoBrush) {
        fillBackground(painter, cellRect, bg, cellRect.topLeft());
        // Pattern brushes are anchored at the cell for the content; the origin is restored at the
        // end.
        if (bg.style() > Qt::SolidPattern)
            painter->setBrushOrigin(cellRect.topLeft());
    }
    const tableborders::Grid grid{table, t.borderCollapse, t.drawGrid, t.deviceScale};
    tableborders::drawCellBorders(painter, grid, cell, cellRect);

    const QPointF cellPos(cellRect.left() + place.leftPadding.toReal(),
                          cellRect.top() + (place.topPadding + t.verticalOffsets[size_t(index)]).toReal());
    QTextBlock repaint;
    drawCellFlow(painter, cellPos, context, cell, &repaint);
    if (repaint.isValid()) {
        *cursorBlock = repaint;
        *cursorOffset = cellPos;
    }
    if (bg.style() > Qt::SolidPattern)
        painter->setBrushOrigin(brushOrigin);
}

// Draws a cell's items: nested tables at the cell's offset, paragraphs through drawBlock. An empty
// paragraph after a table is drawn without selections.
void FlowLayout::drawCellFlow(QPainter *painter, const QPointF &offset, const PaintContext &context,
                              const QTextTableCell &cell, QTextBlock *cursorBlock) const
{
    QTextBlock previousBlock;
    QTextFrame *previousFrame = nullptr;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        QTextFrame *frame = it.currentFrame();
        if (frame) {
            if (auto *inner = qobject_cast<QTextTable *>(frame))
                drawTable(painter, offset, context, tableData(inner));
        } else if (isEmptyBlockAfterTable(it.currentBlock(), previousFrame)) {
            PaintContext pc = context;
            pc.selections.clear();
            drawBlock(painter, offset, pc, it.currentBlock(), false, true);
        } else {
            drawBlock(painter, offset, context, it.currentBlock(), false, true);
        }
        // A cursor in an empty paragraph before a table is reported, so the caller draws it after
        // the cells.
        if (isEmptyBlockBeforeTable(previousBlock, previousBlock.blockFormat(), it)
            && previousBlock.contains(context.cursorPosition))
            *cursorBlock = previousBlock;
        previousBlock = it.currentBlock();
        previousFrame = frame;
    }
}
