#pragma once
#include <QBrush>
#include <QRectF>
#include <QTextFrameFormat>
#include <QTextTable>
class QPainter;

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

qreal edgeWidth(const Grid &grid, const QTextTableCell &cell, Edge edge);
void drawCellBorders(QPainter *painter, const Grid &grid, const QTextTableCell &cell, const QRectF &cellRect);
void drawBorder(QPainter *painter, const QRectF &rect, qreal border, const QBrush &brush,
                QTextFrameFormat::BorderStyle style);
QTextFrameFormat::BorderStyle invertedForCell(QTextFrameFormat::BorderStyle style);
}
