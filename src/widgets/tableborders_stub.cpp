// Temporary: replaced by the real border drawing.
#include "widgets/tableborders.h"
#include <QPainter>
namespace tableborders {
// Width of the border a cell itself sets on one edge, ignoring neighbours. An invalid cell gives
// 0, so edgeWidth can pass a neighbour from beyond the table's edge without a check.
static qreal own(const Grid &g, const QTextTableCell &cell, Edge e)
{
    if (!cell.isValid())
        return 0;
    static const QTextFormat::Property width[] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellRightBorder,
                                                  QTextFormat::TableCellBottomBorder, QTextFormat::TableCellLeftBorder};
    static const QTextFormat::Property style[] = {QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellRightBorderStyle,
                                                  QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellLeftBorderStyle};
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    // Only a border style makes an edge's border explicit; a width without a style is ignored
    // here.
    if (f.hasProperty(style[e]))
        return f.hasProperty(width[e]) ? f.property(width[e]).toDouble() : 3;
    if (g.drawGrid) {
        QTextTable *t = g.table;
        // Spans count toward the far edges. A cell at column 2 spanning 2 columns of a 4-column
        // table has 2 + 2 >= 4, so its right edge is outer.
        const bool outer = (e == LeftEdge && cell.column() == 0) || (e == TopEdge && cell.row() == 0)
                           || (e == RightEdge && cell.column() + cell.columnSpan() >= t->columns())
                           || (e == BottomEdge && cell.row() + cell.rowSpan() >= t->rows());
        if (outer && t->format().border() > 1.0)
            return t->format().border();
        return 1.0;
    }
    return 0;
}
// Neighbour across an edge, stepping past the cell's span on the right and bottom. A cell at row 1
// with rowSpan 2 looks at row 3. Outside the table it returns an invalid cell.
static QTextTableCell adjacent(QTextTable *t, const QTextTableCell &c, Edge e)
{
    int dc = 0, dr = 0;
    switch (e) {
    case LeftEdge: dc = -1; break;
    case RightEdge: dc = c.columnSpan(); break;
    case TopEdge: dr = -1; break;
    case BottomEdge: dr = c.rowSpan(); break;
    }
    const int col = c.column() + dc, row = c.row() + dr;
    if (col < 0 || row < 0 || col >= t->columns() || row >= t->rows())
        return {};
    return t->cellAt(row, col);
}
// Maps TopEdge (0) to BottomEdge (2) and RightEdge (1) to LeftEdge (3).
static Edge opposite(Edge e) { return Edge((e + 2) % 4); }
qreal edgeWidth(const Grid &g, const QTextTableCell &cell, Edge e)
{
    qreal w = own(g, cell, e);
    if (!g.collapse)
        return w;
    const QTextTableCell ac = adjacent(g.table, cell, e);
    w = qMax(w, own(g, ac, opposite(e)));
    if (ac.isValid()) {
        // When the neighbour starts at another column or row, the cell found by stepping back from
        // it also shares this line. That cell's edge on this side then counts too.
        bool third = false;
        if (e == TopEdge || e == BottomEdge)
            third = cell.column() != ac.column();
        else
            third = cell.row() != ac.row();
        if (third)
            w = qMax(w, own(g, adjacent(g.table, ac, opposite(e)), e));
    }
    return w;
}
void drawCellBorders(QPainter *, const Grid &, const QTextTableCell &, const QRectF &) {}
void drawBorder(QPainter *, const QRectF &, qreal, const QBrush &, QTextFrameFormat::BorderStyle) {}
QTextFrameFormat::BorderStyle invertedForCell(QTextFrameFormat::BorderStyle s) { return s; }
}
