#pragma once

// The table part of FlowLayout: a table as laid out, and the fixed-point
// numbers its layout counts in.

#include "widgets/flowlayout.h"

#include <QTextTable>

#include <algorithm>
#include <climits>
#include <vector>

/// A length in 1/64 pixels with the roundings, products and quotients of
/// Qt's text layout, so that column widths and row heights come out as Qt's
/// own layout gives them.
struct Fx
{
    int val = 0;

    static constexpr Fx fromFixed(int v)
    {
        Fx f;
        f.val = v;
        return f;
    }
    static constexpr Fx fromReal(qreal r) { return fromFixed(int(r * qreal(64))); }
    static constexpr Fx fromInt(int i) { return fromFixed(i * 64); }
    /// The "no limit" width Qt lays cells out at to find their widths.
    static constexpr Fx max() { return fromInt(INT_MAX / 256); }

    qreal toReal() const { return qreal(val) / qreal(64); }
    Fx round() const { return fromFixed((val + 32) & -64); }
    Fx ceil() const { return fromFixed((val + 63) & -64); }
    Fx floor() const { return fromFixed(val & -64); }

    Fx operator+(Fx o) const { return fromFixed(val + o.val); }
    Fx operator-(Fx o) const { return fromFixed(val - o.val); }
    Fx operator-() const { return fromFixed(-val); }
    Fx &operator+=(Fx o)
    {
        val += o.val;
        return *this;
    }
    Fx &operator-=(Fx o)
    {
        val -= o.val;
        return *this;
    }
    Fx operator*(int i) const { return fromFixed(val * i); }
    Fx operator/(int d) const { return fromFixed(val / d); }
    /// Products and quotients as Qt's: on the magnitudes, rounded, the
    /// sign put back.
    Fx operator*(Fx o) const
    {
        const auto [a, b, neg] = magnitudes(o);
        const int res = int((a * b + 0x20) >> 6);
        return fromFixed(neg ? -res : res);
    }
    Fx operator/(Fx o) const
    {
        if (o.val == 0)
            return fromFixed(0x7FFFFFFF);
        const auto [a, b, neg] = magnitudes(o);
        const int res = int(((a << 6) + (b >> 1)) / b);
        return fromFixed(neg ? -res : res);
    }
    bool operator==(Fx o) const { return val == o.val; }
    bool operator!=(Fx o) const { return val != o.val; }
    bool operator<(Fx o) const { return val < o.val; }
    bool operator<=(Fx o) const { return val <= o.val; }
    bool operator>(Fx o) const { return val > o.val; }
    bool operator>=(Fx o) const { return val >= o.val; }

private:
    struct Magnitudes
    {
        qint64 a;
        qint64 b;
        bool negative;
    };
    Magnitudes magnitudes(Fx o) const
    {
        const qint64 a = val;
        const qint64 b = o.val;
        return {a < 0 ? -a : a, b < 0 ? -b : b, (a < 0) != (b < 0)};
    }
};

inline Fx operator*(int i, Fx f)
{
    return f * i;
}

/// Partial sums over the paragraphs' heights (a Fenwick tree).
struct FlowLayout::Tree
{
    std::vector<int64_t> t; // 1-based

    void build(const std::vector<int64_t> &v)
    {
        const size_t n = v.size();
        t.assign(n + 1, 0);
        for (size_t i = 1; i <= n; ++i) {
            t[i] += v[i - 1];
            const size_t j = i + (i & (~i + 1));
            if (j <= n)
                t[j] += t[i];
        }
    }
    int size() const { return int(t.size()) - 1; }
    void add(int index, int64_t delta)
    {
        for (size_t i = size_t(index) + 1; i < t.size(); i += i & (~i + 1))
            t[i] += delta;
    }
    /// Sum of the first `count` heights.
    int64_t sum(int count) const
    {
        int64_t s = 0;
        for (size_t i = size_t(count); i > 0; i -= i & (~i + 1))
            s += t[i];
        return s;
    }
    /// How many heights from the start add up to no more than y.
    int countWithin(int64_t y) const
    {
        const size_t n = t.size() - 1;
        size_t step = 1;
        while (step * 2 <= n)
            step *= 2;
        size_t pos = 0;
        for (; step > 0; step /= 2) {
            if (pos + step <= n && t[pos + step] <= y) {
                pos += step;
                y -= t[pos];
            }
        }
        return int(pos);
    }
};

/// A table as laid out: its frame's margins, the columns' places and
/// widths, the rows' places and heights, and for each cell the height of
/// its text and how narrow and wide its text can be. Places are relative to
/// the table's top left corner; the table's own place is relative to what
/// holds it (the document, or the text area of a cell).
struct FlowLayout::Table
{
    QTextTable *table = nullptr;
    int rows = 0;
    int columns = 0;
    bool laidOut = false;  ///< every row laid out
    bool started = false;  ///< columns placed; rows not laid out yet count with estimates
    std::vector<uint8_t> rowLaid; ///< whether each row is laid out
    int laidCount = 0;     ///< rows laid out
    int nextRow = 0;       ///< first row from the top not laid out
    int64_t lineEstimate = 0; ///< a cell's text height until it is laid out
    Fx parentTop;          ///< the margins above the table's own
    /// Whether the cells' widths were measured broken anywhere: the table
    /// did not fit with words kept whole.
    bool measuredAnywhere = false;

    Fx x;
    Fx y;
    Fx width;
    Fx height;
    Fx frameWidth; ///< the width it was laid out for
    Fx absoluteY;  ///< its top in the document when it was laid out
    Fx effectiveTopMargin; ///< the margins above it, its own and those of the tables holding it

    Fx topMargin;
    Fx bottomMargin;
    Fx leftMargin;
    Fx rightMargin;
    Fx border;
    Fx padding;
    Fx contentsWidth;
    Fx minimumWidth;
    Fx maximumWidth;

    Fx cellSpacing;
    Fx cellPadding;
    qreal deviceScale = 1;
    bool borderCollapse = false;
    bool drawGrid = false;
    Fx borderCell;
    Fx effectiveTopBorder;
    Fx effectiveBottomBorder;
    Fx effectiveLeftBorder;
    Fx effectiveRightBorder;

    std::vector<Fx> minWidths;
    std::vector<Fx> maxWidths;
    std::vector<Fx> widths;
    std::vector<Fx> columnPositions;
    std::vector<Fx> heights;
    std::vector<Fx> rowPositions;
    std::vector<Fx> verticalOffsets; ///< per grid place (row * columns + column)

    /// Per grid place: where the cell covering it starts (row * columns +
    /// column), and for a cell's own place its spans, paddings and text.
    struct Cell
    {
        int origin = 0;
        int rowSpan = 1;
        int columnSpan = 1;
        Fx topPadding;
        Fx bottomPadding;
        Fx leftPadding;
        Fx rightPadding;
        Fx flowHeight; ///< height of its text at its width
        Fx minWidth;   ///< of its text, measured at no limit
        Fx maxWidth;
        int verticalAlignment = 0;
    };
    std::vector<Cell> cells;
    /// For each row laid out: the layout of its first cell's first
    /// paragraph, which stays the same object while that paragraph is in
    /// the document; it finds the row again after rows came or went.
    std::vector<const QTextLayout *> rowKeys;

    Fx cellWidth(int column, int span) const
    {
        return columnPositions[size_t(column + span - 1)] + widths[size_t(column + span - 1)]
               - columnPositions[size_t(column)];
    }
    bool isRowLaid(int row) const { return laidOut || (row >= 0 && size_t(row) < rowLaid.size() && rowLaid[size_t(row)]); }
    void allRowsLaid()
    {
        laidOut = true;
        rowLaid.assign(size_t(rows), 1);
        laidCount = rows;
        nextRow = rows;
    }
    /// The row at y (relative to the table), as Qt's hit test finds it.
    int rowAt(Fx y) const
    {
        auto it = std::lower_bound(rowPositions.begin(), rowPositions.end(), y);
        if (it == rowPositions.end())
            return int(rowPositions.size()) - 1;
        if (it != rowPositions.begin())
            --it;
        return int(it - rowPositions.begin());
    }
    QRectF cellRect(int origin) const
    {
        const int row = origin / columns;
        const int column = origin % columns;
        const Cell &c = cells[size_t(origin)];
        return QRectF(columnPositions[size_t(column)].toReal(), rowPositions[size_t(row)].toReal(),
                      cellWidth(column, c.columnSpan).toReal(),
                      (rowPositions[size_t(row + c.rowSpan - 1)] + heights[size_t(row + c.rowSpan - 1)]
                       - rowPositions[size_t(row)])
                          .toReal());
    }
    /// Where the text of the cell starting at `origin` begins, relative to the table.
    QPointF cellPosition(int origin) const
    {
        const int row = origin / columns;
        const int column = origin % columns;
        const Cell &c = cells[size_t(origin)];
        return QPointF((columnPositions[size_t(column)] + c.leftPadding).toReal(),
                       (rowPositions[size_t(row)] + verticalOffsets[size_t(origin)] + c.topPadding).toReal());
    }
};
