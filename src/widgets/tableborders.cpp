#include "tableborders.h"

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QtMath>

namespace tableborders {

namespace {

using Style = QTextFrameFormat::BorderStyle;

/// Where a border comes from; a later kind wins over an earlier one of the
/// same width.
enum class EdgeKind {
    Missing,     ///< the cell asked for does not exist
    None,        ///< no explicit border, no grid
    GridLine,    ///< the 1 px grid of a collapsed table with a border
    TableBorder, ///< an outer edge of a collapsed table with a border wider than 1
    Explicit     ///< set in the cell's format
};

/// A cell with its place in the grid and its format, each found once:
/// QTextTableCell::row() and column() search the table every time.
struct Placed
{
    QTextTableCell cell;
    QTextTableCellFormat format;
    int row = -1;
    int column = -1;
    int rowSpan = 1;
    int columnSpan = 1;
    bool isValid() const { return cell.isValid(); }
};

Placed withFormat(const QTextTableCell &cell)
{
    Placed p;
    p.cell = cell;
    if (!cell.isValid())
        return p;
    p.format = cell.format().toTableCellFormat();
    p.rowSpan = p.format.tableCellRowSpan();
    p.columnSpan = p.format.tableCellColumnSpan();
    return p;
}

/// A cell the caller has; its place is asked of the table.
Placed placed(const QTextTableCell &cell)
{
    Placed p = withFormat(cell);
    if (p.isValid()) {
        p.row = cell.row();
        p.column = cell.column();
    }
    return p;
}

/// The cell that covers a place of the grid. A cell of one place is where it
/// was found; only a spanning one is asked where it starts.
Placed placedAt(const QTextTable *table, int row, int column)
{
    Placed p = withFormat(table->cellAt(row, column));
    if (!p.isValid())
        return p;
    if (p.rowSpan == 1 && p.columnSpan == 1) {
        p.row = row;
        p.column = column;
    } else {
        p.row = p.cell.row();
        p.column = p.cell.column();
    }
    return p;
}

/// One border that competes for an edge: its width (unscaled), the format
/// of the cell and the edge it belongs to and where it comes from.
struct EdgeData
{
    qreal width = 0;
    QTextTableCellFormat format;
    int edge = -1; ///< an Edge, or -1 for a missing cell
    EdgeKind kind = EdgeKind::Missing;
};

/// The wider border wins; of equal widths the stronger kind, then the
/// bottom edge over the top and the right over the left.
bool operator<(const EdgeData &a, const EdgeData &b)
{
    if (a.width < b.width)
        return true;
    if (a.width > b.width)
        return false;
    if (a.kind < b.kind)
        return true;
    if (a.kind > b.kind)
        return false;
    if (a.edge == TopEdge && b.edge == BottomEdge)
        return true;
    if (a.edge == BottomEdge && b.edge == TopEdge)
        return false;
    if (a.edge == LeftEdge && b.edge == RightEdge)
        return true;
    return false;
}

bool operator>(const EdgeData &a, const EdgeData &b)
{
    return b < a;
}

const EdgeData &wider(const EdgeData &a, const EdgeData &b)
{
    return a < b ? b : a;
}

QTextFormat::Property widthProperty(Edge edge)
{
    switch (edge) {
    case TopEdge: return QTextFormat::TableCellTopBorder;
    case RightEdge: return QTextFormat::TableCellRightBorder;
    case BottomEdge: return QTextFormat::TableCellBottomBorder;
    case LeftEdge: return QTextFormat::TableCellLeftBorder;
    }
    Q_UNREACHABLE();
}

QTextFormat::Property styleProperty(Edge edge)
{
    switch (edge) {
    case TopEdge: return QTextFormat::TableCellTopBorderStyle;
    case RightEdge: return QTextFormat::TableCellRightBorderStyle;
    case BottomEdge: return QTextFormat::TableCellBottomBorderStyle;
    case LeftEdge: return QTextFormat::TableCellLeftBorderStyle;
    }
    Q_UNREACHABLE();
}

QTextFormat::Property brushProperty(Edge edge)
{
    switch (edge) {
    case TopEdge: return QTextFormat::TableCellTopBorderBrush;
    case RightEdge: return QTextFormat::TableCellRightBorderBrush;
    case BottomEdge: return QTextFormat::TableCellBottomBorderBrush;
    case LeftEdge: return QTextFormat::TableCellLeftBorderBrush;
    }
    Q_UNREACHABLE();
}

/// The edge of the neighbour that lies on the same line as this edge.
Edge facingEdge(Edge edge)
{
    switch (edge) {
    case TopEdge: return BottomEdge;
    case RightEdge: return LeftEdge;
    case BottomEdge: return TopEdge;
    case LeftEdge: return RightEdge;
    }
    Q_UNREACHABLE();
}

bool isVertical(int edge)
{
    return edge % 2 > 0;
}

bool isSameAxis(int a, Edge b)
{
    return a == b || a == facingEdge(b);
}

bool isHorizontal(Edge edge)
{
    return edge == TopEdge || edge == BottomEdge;
}

/// The cell beyond an edge; for the right and bottom edges of a spanning
/// cell the one beyond its first row or column.
Placed adjacentCell(const QTextTable *table, const Placed &cell, Edge edge)
{
    int dc = 0;
    int dr = 0;
    switch (edge) {
    case LeftEdge: dc = -1; break;
    case RightEdge: dc = cell.columnSpan; break;
    case TopEdge: dr = -1; break;
    case BottomEdge: dr = cell.rowSpan; break;
    }
    const int column = cell.column + dc;
    const int row = cell.row + dr;
    if (column < 0 || row < 0 || column >= table->columns() || row >= table->rows())
        return Placed();
    return placedAt(table, row, column);
}

/// Whether an edge of one cell and an edge of another (of the same
/// direction) lie on one line of the table.
bool sharesAxis(const Placed &cell, Edge edge, const Placed &other, Edge otherEdge)
{
    switch (edge) {
    case TopEdge:
        return cell.row == other.row + (otherEdge == BottomEdge ? other.rowSpan : 0);
    case BottomEdge:
        return cell.row + cell.rowSpan == other.row + (otherEdge == TopEdge ? 0 : other.rowSpan);
    case LeftEdge:
        return cell.column == other.column + (otherEdge == RightEdge ? other.columnSpan : 0);
    case RightEdge:
        return cell.column + cell.columnSpan == other.column + (otherEdge == LeftEdge ? 0 : other.columnSpan);
    }
    Q_UNREACHABLE();
}

/// The border a cell's own format or the table's grid gives one of its edges.
EdgeData cellEdgeData(const Grid &grid, const Placed &cell, Edge edge)
{
    if (!cell.isValid())
        return EdgeData();

    const QTextTableCellFormat &format = cell.format;
    if (format.hasProperty(styleProperty(edge))) {
        qreal width = 3; // a style without a width is 3 wide, as in browsers
        if (format.hasProperty(widthProperty(edge)))
            width = format.property(widthProperty(edge)).toDouble();
        return {width, format, edge, EdgeKind::Explicit};
    }
    if (grid.drawGrid) {
        const QTextTable *table = grid.table;
        const bool outermost = (edge == LeftEdge && cell.column == 0) || (edge == TopEdge && cell.row == 0)
                               || (edge == RightEdge && cell.column + cell.columnSpan >= table->columns())
                               || (edge == BottomEdge && cell.row + cell.rowSpan >= table->rows());
        if (outermost) {
            const qreal border = table->format().border();
            if (border > 1.0)
                return {border, format, edge, EdgeKind::TableBorder};
        }
        return {1.0, format, edge, EdgeKind::GridLine};
    }
    return {0, format, edge, EdgeKind::None};
}

/// The border drawn on a cell's edge: its own, or when collapsed the widest
/// of it, the facing edge of its neighbour and, where the neighbour does not
/// start on the same line, the neighbour's neighbour back on this side.
EdgeData axisEdgeData(const Grid &grid, const Placed &cell, Edge edge)
{
    EdgeData result = cellEdgeData(grid, cell, edge);
    if (!grid.collapse)
        return result;

    const Placed neighbour = adjacentCell(grid.table, cell, edge);
    result = wider(result, cellEdgeData(grid, neighbour, facingEdge(edge)));

    // Only the first cell that differs is looked at: with a cell spanning
    // several neighbours, the ones in between do not count.
    bool checkThirdCell = false;
    if (neighbour.isValid()) {
        checkThirdCell = isHorizontal(edge) ? !sharesAxis(cell, LeftEdge, neighbour, LeftEdge)
                                            : !sharesAxis(cell, TopEdge, neighbour, TopEdge);
    }
    if (checkThirdCell)
        result = wider(result, cellEdgeData(grid, adjacentCell(grid.table, neighbour, facingEdge(edge)), edge));
    return result;
}

/// Weighs a border that meets the end of edgeData, keeping the strongest
/// competitor and the widest border across.
void checkJoinedEdge(const Grid &grid, const Placed &cell, Edge competingEdge, const EdgeData &edgeData,
                     bool couldHaveContinuation, EdgeData *maxCompeting, EdgeData *maxOrthogonal)
{
    const EdgeData competing = axisEdgeData(grid, cell, competingEdge);
    if (competing > edgeData) {
        *maxCompeting = competing;
    } else if (competing.width == edgeData.width) {
        // Of equal widths a continuation on the same line wins, and a
        // vertical edge wins over a horizontal one.
        if ((isSameAxis(edgeData.edge, competingEdge) && couldHaveContinuation)
            || (!isVertical(edgeData.edge) && isVertical(competingEdge)))
            *maxCompeting = competing;
    }
    if (maxOrthogonal && competing.width > maxOrthogonal->width)
        *maxOrthogonal = competing;
}

/// How far an edge moves out of its cell when collapsed, so that it shares
/// the line with its neighbour's.
qreal collapseOffset(const Grid &grid, const EdgeData &data)
{
    return grid.scale * data.width / 2.0;
}

/// How far one end of an edge moves along it so that it meets the edges
/// across it: a winning edge reaches over them, a losing one stops short.
/// orthogonalEdge is the cell's edge at that end; couldHaveContinuation is
/// set for the far end, where an equal edge beyond continues the line.
qreal anchorOffset(const Grid &grid, const Placed &cell, const EdgeData &edgeData, Edge orthogonalEdge,
                   bool couldHaveContinuation)
{
    EdgeData maxCompeting;
    EdgeData maxOrthogonal;

    checkJoinedEdge(grid, cell, orthogonalEdge, edgeData, false, &maxCompeting, &maxOrthogonal);

    if (grid.collapse) {
        // The neighbour at that end: its edge on the same line.
        Placed competingCell = adjacentCell(grid.table, cell, orthogonalEdge);
        if (competingCell.isValid()) {
            checkJoinedEdge(grid, competingCell, Edge(edgeData.edge), edgeData, couldHaveContinuation,
                            &maxCompeting, nullptr);
        }
        // The neighbour beyond the winning edge: its edge across, if it meets here.
        competingCell = adjacentCell(grid.table, cell, Edge(edgeData.edge));
        if (competingCell.isValid() && sharesAxis(cell, orthogonalEdge, competingCell, orthogonalEdge)) {
            checkJoinedEdge(grid, competingCell, orthogonalEdge, edgeData, false, &maxCompeting,
                            &maxOrthogonal);
        }
    }

    const bool hasPriority = edgeData > maxCompeting;
    if (grid.collapse) {
        const qreal offset = collapseOffset(grid, maxOrthogonal);
        return hasPriority ? -offset : offset;
    }
    return hasPriority ? 0 : grid.scale * maxOrthogonal.width;
}

QPen penFor(const QBrush &brush, qreal width, Style style)
{
    Qt::PenStyle penStyle = Qt::NoPen;
    switch (style) {
    case QTextFrameFormat::BorderStyle_Dotted: penStyle = Qt::DotLine; break;
    case QTextFrameFormat::BorderStyle_Dashed: penStyle = width == 1 ? Qt::DotLine : Qt::DashLine; break;
    case QTextFrameFormat::BorderStyle_DotDash: penStyle = Qt::DashDotLine; break;
    case QTextFrameFormat::BorderStyle_DotDotDash: penStyle = Qt::DashDotDotLine; break;
    case QTextFrameFormat::BorderStyle_Inset:
    case QTextFrameFormat::BorderStyle_Outset:
    case QTextFrameFormat::BorderStyle_Solid: penStyle = Qt::SolidLine; break;
    default: break;
    }
    return QPen(brush, width, penStyle, Qt::FlatCap);
}

/// Draws one edge filling the rectangle (x1, y1)–(x2, y2) in a style; its
/// width is the rectangle's height for the top and bottom edges, its width
/// for the others.
void drawEdge(QPainter *painter, qreal x1, qreal y1, qreal x2, qreal y2, Edge edge, Style style, QBrush brush)
{
    painter->save();
    const qreal width = isHorizontal(edge) ? y2 - y1 : x2 - x1;

    if (width <= 2 && style == QTextFrameFormat::BorderStyle_Double)
        style = QTextFrameFormat::BorderStyle_Solid;

    switch (style) {
    case QTextFrameFormat::BorderStyle_Inset:
    case QTextFrameFormat::BorderStyle_Outset:
        // The lit sides: top and left of a raised border, bottom and right of a sunken one.
        if ((style == QTextFrameFormat::BorderStyle_Outset && (edge == TopEdge || edge == LeftEdge))
            || (style == QTextFrameFormat::BorderStyle_Inset && (edge == BottomEdge || edge == RightEdge)))
            brush = brush.color().lighter();
        Q_FALLTHROUGH();
    case QTextFrameFormat::BorderStyle_Solid:
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        painter->drawRect(QRectF(x1, y1, x2 - x1, y2 - y1));
        break;
    case QTextFrameFormat::BorderStyle_Dotted:
    case QTextFrameFormat::BorderStyle_Dashed:
    case QTextFrameFormat::BorderStyle_DotDash:
    case QTextFrameFormat::BorderStyle_DotDotDash:
        painter->setPen(penFor(brush, width, style));
        if (width == 1)
            painter->drawLine(QLineF(x1, y1, x2 - 1, y2 - 1));
        else if (isHorizontal(edge))
            painter->drawLine(QLineF(x1 + width / 2, (y1 + y2) / 2, x2 - width / 2, (y1 + y2) / 2));
        else
            painter->drawLine(QLineF((x1 + x2) / 2, y1 + width / 2, (x1 + x2) / 2, y2 - width / 2));
        break;
    case QTextFrameFormat::BorderStyle_Double: {
        // Two solid lines of a third each, in whole pixels.
        const int third = qRound(width / 3);
        const Style solid = QTextFrameFormat::BorderStyle_Solid;
        switch (edge) {
        case TopEdge:
            drawEdge(painter, x1, y1, x2, y1 + third, edge, solid, brush);
            drawEdge(painter, x1, y2 - third, x2, y2, edge, solid, brush);
            break;
        case LeftEdge:
            drawEdge(painter, x1, y1, x1 + third, y2, edge, solid, brush);
            drawEdge(painter, x2 - third, y1, x2, y2, edge, solid, brush);
            break;
        case BottomEdge:
            drawEdge(painter, x1, y1, x2, y1 + third, edge, solid, brush);
            drawEdge(painter, x1, y2 - third, x2, y2, edge, solid, brush);
            break;
        case RightEdge:
            drawEdge(painter, x2 - third, y1, x2, y2, edge, solid, brush);
            drawEdge(painter, x1, y1, x1 + third, y2, edge, solid, brush);
            break;
        }
        break;
    }
    case QTextFrameFormat::BorderStyle_Groove:
    case QTextFrameFormat::BorderStyle_Ridge: {
        // An outer and an inner half, sunken then raised for a groove.
        const bool groove = style == QTextFrameFormat::BorderStyle_Groove;
        const Style outer = groove ? QTextFrameFormat::BorderStyle_Inset : QTextFrameFormat::BorderStyle_Outset;
        const Style inner = groove ? QTextFrameFormat::BorderStyle_Outset : QTextFrameFormat::BorderStyle_Inset;
        const int half = qRound(width / 2);
        switch (edge) {
        case TopEdge:
            drawEdge(painter, x1, y1, x2, y1 + half, edge, outer, brush);
            drawEdge(painter, x1, y1 + half, x2, y2, edge, inner, brush);
            break;
        case BottomEdge:
            drawEdge(painter, x1, y1 + half, x2, y2, edge, outer, brush);
            drawEdge(painter, x1, y1, x2, y1 + half, edge, inner, brush);
            break;
        case LeftEdge:
            drawEdge(painter, x1, y1, x1 + half, y2, edge, outer, brush);
            drawEdge(painter, x1 + half, y1, x2, y2, edge, inner, brush);
            break;
        case RightEdge:
            drawEdge(painter, x1 + half, y1, x2, y2, edge, outer, brush);
            drawEdge(painter, x1, y1, x1 + half, y2, edge, inner, brush);
            break;
        }
        break;
    }
    default:
        break;
    }
    painter->restore();
}

/// Turns antialiasing on for as long as it lives, as the borders are drawn
/// with it, and back off if it was off.
class Antialiased
{
public:
    explicit Antialiased(QPainter *painter)
        : m_painter(painter), m_wasOn(painter->renderHints() & QPainter::Antialiasing)
    {
        m_painter->setRenderHint(QPainter::Antialiasing);
    }
    ~Antialiased()
    {
        if (!m_wasOn)
            m_painter->setRenderHint(QPainter::Antialiasing, false);
    }
    Antialiased(const Antialiased &) = delete;
    Antialiased &operator=(const Antialiased &) = delete;

private:
    QPainter *m_painter;
    bool m_wasOn;
};

/// Draws one edge of a cell whose rectangle (in whole pixels) is rect.
void drawCellBorder(QPainter *painter, const Grid &grid, const Placed &cell, const QRectF &rect, Edge edge)
{
    const EdgeData edgeData = axisEdgeData(grid, cell, edge);
    if (edgeData.width == 0)
        return;

    // The winning border's look: the table's for the grid and its outer
    // edges, else that of the cell and edge the border belongs to.
    Style style;
    QBrush brush;
    if (edgeData.kind != EdgeKind::Explicit && grid.drawGrid) {
        const QTextTableFormat tableFormat = grid.table->format();
        style = tableFormat.borderStyle();
        brush = tableFormat.borderBrush();
    } else {
        style = Style(edgeData.format.intProperty(styleProperty(Edge(edgeData.edge))));
        brush = edgeData.format.brushProperty(brushProperty(Edge(edgeData.edge)));
    }
    if (style == QTextFrameFormat::BorderStyle_None)
        return;
    if (brush.style() == Qt::NoBrush)
        brush = Qt::black;

    QPointF p1;
    QPointF p2;
    qreal wh = 0;
    qreal wv = 0;
    switch (edge) {
    case TopEdge:
        wv = grid.scale * edgeData.width;
        p1 = rect.topLeft() + QPointF(qFloor(anchorOffset(grid, cell, edgeData, LeftEdge, false)), 0);
        p2 = rect.topRight() + QPointF(-qCeil(anchorOffset(grid, cell, edgeData, RightEdge, true)), 0);
        break;
    case BottomEdge:
        wv = grid.scale * edgeData.width;
        p1 = rect.bottomLeft() + QPointF(qFloor(anchorOffset(grid, cell, edgeData, LeftEdge, false)), -wv);
        p2 = rect.bottomRight() + QPointF(-qCeil(anchorOffset(grid, cell, edgeData, RightEdge, true)), -wv);
        break;
    case LeftEdge:
        wh = grid.scale * edgeData.width;
        p1 = rect.topLeft() + QPointF(0, qFloor(anchorOffset(grid, cell, edgeData, TopEdge, false)));
        p2 = rect.bottomLeft() + QPointF(0, -qCeil(anchorOffset(grid, cell, edgeData, BottomEdge, true)));
        break;
    case RightEdge:
        wh = grid.scale * edgeData.width;
        p1 = rect.topRight() + QPointF(-wh, qFloor(anchorOffset(grid, cell, edgeData, TopEdge, false)));
        p2 = rect.bottomRight() + QPointF(-wh, -qCeil(anchorOffset(grid, cell, edgeData, BottomEdge, true)));
        break;
    }

    // Collapsed, the edge moves half its width out of the cell, in whole
    // pixels, to share its line with the neighbour's.
    if (grid.collapse) {
        const qreal offset = collapseOffset(grid, edgeData);
        QPointF shift;
        switch (edge) {
        case TopEdge: shift = QPointF(0, -qCeil(offset)); break;
        case BottomEdge: shift = QPointF(0, qFloor(offset)); break;
        case LeftEdge: shift = QPointF(-qCeil(offset), 0); break;
        case RightEdge: shift = QPointF(qFloor(offset), 0); break;
        }
        p1 += shift;
        p2 += shift;
    }

    drawEdge(painter, p1.x(), p1.y(), p2.x() + wh, p2.y() + wv, edge, style, brush);
}

} // namespace

Grid gridOf(QTextTable *table, qreal scale)
{
    const QTextTableFormat format = table->format();
    Grid grid;
    grid.table = table;
    grid.collapse = format.borderCollapse();
    grid.drawGrid = grid.collapse && format.border() >= 1;
    grid.scale = scale;
    return grid;
}

qreal cellEdgeWidth(const Grid &grid, const QTextTableCell &cell, Edge edge)
{
    return cellEdgeData(grid, placed(cell), edge).width;
}

qreal cellEdgeWidth(const Grid &grid, int row, int column, Edge edge)
{
    return cellEdgeData(grid, placedAt(grid.table, row, column), edge).width;
}

qreal edgeWidth(const Grid &grid, const QTextTableCell &cell, Edge edge)
{
    return axisEdgeData(grid, placed(cell), edge).width;
}

qreal edgeWidth(const Grid &grid, int row, int column, Edge edge)
{
    return axisEdgeData(grid, placedAt(grid.table, row, column), edge).width;
}

void drawCellBorders(QPainter *painter, const Grid &grid, const QTextTableCell &cell, const QRectF &cellRect)
{
    const QRectF rect(cellRect.toRect());
    if (!rect.isValid())
        return;
    const Antialiased antialiased(painter);
    const Placed placedCell = placed(cell);
    drawCellBorder(painter, grid, placedCell, rect, TopEdge);
    drawCellBorder(painter, grid, placedCell, rect, LeftEdge);
    drawCellBorder(painter, grid, placedCell, rect, RightEdge);
    drawCellBorder(painter, grid, placedCell, rect, BottomEdge);
}

void drawBorder(QPainter *painter, const QRectF &rect, qreal border, const QBrush &brush,
                QTextFrameFormat::BorderStyle style)
{
    // The border lies outside rect on its right and bottom, inside on its
    // top and left.
    const QRectF r(rect.toRect());
    if (!r.isValid())
        return;
    const Antialiased antialiased(painter);
    drawEdge(painter, r.left(), r.top(), r.left() + border, r.bottom() + border, LeftEdge, style, brush);
    drawEdge(painter, r.left() + border, r.top(), r.right() + border, r.top() + border, TopEdge, style, brush);
    drawEdge(painter, r.right(), r.top() + border, r.right() + border, r.bottom(), RightEdge, style, brush);
    drawEdge(painter, r.left() + border, r.bottom(), r.right() + border, r.bottom() + border, BottomEdge, style,
             brush);
}

QTextFrameFormat::BorderStyle invertedForCell(QTextFrameFormat::BorderStyle style)
{
    switch (style) {
    case QTextFrameFormat::BorderStyle_Inset: return QTextFrameFormat::BorderStyle_Outset;
    case QTextFrameFormat::BorderStyle_Outset: return QTextFrameFormat::BorderStyle_Inset;
    case QTextFrameFormat::BorderStyle_Groove: return QTextFrameFormat::BorderStyle_Ridge;
    case QTextFrameFormat::BorderStyle_Ridge: return QTextFrameFormat::BorderStyle_Groove;
    default: return style;
    }
}

qreal frameLength(qreal length, qreal scale)
{
    // In 64ths of a pixel, cut towards zero and rounded half up, as the
    // layout's fixed-point lengths are.
    const int sixtyFourths = int(length * scale * 64);
    return qreal((sixtyFourths + 32) & -64) / 64;
}

void drawTableBorder(QPainter *painter, const QTextTable *table, const QRectF &frameRect, qreal scale)
{
    const QTextTableFormat format = table->format();
    if (format.borderCollapse())
        return;
    const qreal border = frameLength(format.border(), scale);
    if (border == 0)
        return;
    const qreal topMargin = frameLength(format.topMargin(), scale);
    const qreal bottomMargin = frameLength(format.bottomMargin(), scale);
    const qreal leftMargin = frameLength(format.leftMargin(), scale);
    const qreal rightMargin = frameLength(format.rightMargin(), scale);
    const qreal w = frameRect.width() - 2 * border - leftMargin - rightMargin;
    const qreal h = frameRect.height() - 2 * border - topMargin - bottomMargin;
    drawBorder(painter, QRectF(frameRect.left() + leftMargin, frameRect.top() + topMargin, w + border, h + border),
               border, format.borderBrush(), format.borderStyle());
}

void drawSeparateCellBorder(QPainter *painter, const QTextTable *table, const QRectF &cellRect, qreal scale)
{
    const QTextTableFormat format = table->format();
    if (format.borderCollapse())
        return;
    const qreal border = frameLength(format.border(), scale);
    if (border == 0)
        return;
    const QRectF rect(cellRect.left() - border, cellRect.top() - border, cellRect.width() + border,
                      cellRect.height() + border);
    drawBorder(painter, rect, border, format.borderBrush(), invertedForCell(format.borderStyle()));
}

} // namespace tableborders
