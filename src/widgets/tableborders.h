#pragma once

#include <QBrush>
#include <QRectF>
#include <QTextFrameFormat>
#include <QTextTable>

class QPainter;

/// The borders of tables and their cells, drawn to the pixel as Qt's own
/// document layout draws them on a document without pages.
///
/// Everything comes from the table's formats and the arguments; nothing here
/// keeps layout state, so the layout asks for a cell's edge widths while it
/// places the cells and calls the drawing functions while it paints them.
namespace tableborders {

/// The edges of a cell, in the order of Qt's CSS edges.
enum Edge { TopEdge, RightEdge, BottomEdge, LeftEdge };

/// What the border rules need to know about a table as it is laid out.
struct Grid
{
    QTextTable *table = nullptr;
    bool collapse = false; ///< the table format's borderCollapse()
    bool drawGrid = false; ///< collapse and a table border of at least 1: a 1 px grid
    qreal scale = 1;       ///< logical dpi of the paint device / 96
};

/// The grid of a table as its format gives it, for a paint device of the
/// given scale.
Grid gridOf(QTextTable *table, qreal scale = 1);

/// The width (as the formats give it, not scaled) of the border on a cell's
/// own edge: an explicit border of its format (3 when only a style is set),
/// else in a drawn grid the table's border on an outer edge wider than 1 or
/// the grid's 1, else 0. The widest of these over the outer cells is how far
/// a collapsed table's outer borders reach out.
qreal cellEdgeWidth(const Grid &grid, const QTextTableCell &cell, Edge edge);
/// The same for the cell that covers a place of the table's grid (a cell of
/// one place needs no search of the table for where it is).
qreal cellEdgeWidth(const Grid &grid, int row, int column, Edge edge);

/// The width (as the formats give it, not scaled) of the border on a cell's
/// edge: its own, or in collapse mode the widest of it and its neighbours' (Qt's axisEdgeData).
qreal edgeWidth(const Grid &grid, const QTextTableCell &cell, Edge edge);
/// The same for the cell that covers a place of the table's grid.
qreal edgeWidth(const Grid &grid, int row, int column, Edge edge);

/// Draws a cell's four borders around cellRect (the cell's rectangle in painter coordinates, as
/// Qt's QTextTableData::cellRect translated by the table's floored offset), as Qt does on a single page.
void drawCellBorders(QPainter *painter, const Grid &grid, const QTextTableCell &cell, const QRectF &cellRect);

/// Draws a frame border of the given width and style around rect as Qt's drawBorder does
/// (used for a table's own border and, with the style inverted, each cell's border when not collapsed).
void drawBorder(QPainter *painter, const QRectF &rect, qreal border, const QBrush &brush,
                QTextFrameFormat::BorderStyle style);

/// The style a cell's border takes from its table's when borders are not collapsed (inset ↔ outset, groove ↔ ridge).
QTextFrameFormat::BorderStyle invertedForCell(QTextFrameFormat::BorderStyle style);

/// A length of a frame format (border, margin, padding) as the layout keeps
/// it: scaled to the paint device and rounded to whole pixels.
qreal frameLength(qreal length, qreal scale);

/// Draws the table's own border when its borders are not collapsed (a
/// collapsed table's outer border is its outer cells' edges): frameRect is
/// the table's rectangle with its margins, at the table's floored offset.
void drawTableBorder(QPainter *painter, const QTextTable *table, const QRectF &frameRect, qreal scale = 1);

/// Draws the border that each cell of a table with separate borders has
/// around it: the table's border width and brush in the inverted style, its
/// top and left side outside cellRect. Nothing for collapsed borders or a
/// table border of 0. Drawn before the cell's background and its own borders.
void drawSeparateCellBorder(QPainter *painter, const QTextTable *table, const QRectF &cellRect,
                            qreal scale = 1);

} // namespace tableborders
