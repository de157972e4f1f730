// The borders of tables and their cells against Qt's own document layout:
// documents with one table of empty cells are drawn by Qt's layout and, on
// the cell rectangles that layout painted, by tableborders; the two images
// must be the same to the pixel. The edge widths are checked against the
// paddings the layout gave the cells, and against a reading of the rules.
#include "widgets/tableborders.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <climits>
#include <map>
#include <optional>

using tableborders::Edge;
using Style = QTextFrameFormat::BorderStyle;

namespace {

/// An explicit border on one edge of one cell; a width below 0 sets the
/// style alone.
struct CellBorder
{
    int row = 0;
    int column = 0;
    Edge edge = tableborders::TopEdge;
    // A negative width leaves the cell's width unset; setBorder then sets only the style and, if
    // valid, the colour.
    qreal width = 1;
    Style style = QTextFrameFormat::BorderStyle_Solid;
    // An invalid (default) colour leaves the edge's brush unset.
    QColor color;
};

/// A document with one table of empty cells.
struct TableSpec
{
    // Rows and columns of the table; the span rows set both to 4, as their merge rectangles reach
    // index 3.
    int rows = 3;
    int columns = 3;
    QTextTableFormat format;
    QList<CellBorder> borders;
    QList<QRect> merges;       ///< x: column, y: row, width: columns, height: rows
    QList<QPoint> backgrounds; ///< x: column, y: row
    int dpi = 96;              ///< of the layout's paint device
    // Passed to setDocumentMargin; 4.5 puts the table off the pixel grid.
    qreal documentMargin = 4;
};

} // namespace

// Registered so TableSpec, Edge and Style can serve as QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(TableSpec)
Q_DECLARE_METATYPE(Edge)
Q_DECLARE_METATYPE(Style)

namespace {

// Every border style except None; the data loops below run over these.
const Style allStyles[] = {
    QTextFrameFormat::BorderStyle_Solid,   QTextFrameFormat::BorderStyle_Dashed,
    QTextFrameFormat::BorderStyle_Dotted,  QTextFrameFormat::BorderStyle_Double,
    QTextFrameFormat::BorderStyle_Groove,  QTextFrameFormat::BorderStyle_Ridge,
    QTextFrameFormat::BorderStyle_Inset,   QTextFrameFormat::BorderStyle_Outset,
    QTextFrameFormat::BorderStyle_DotDash, QTextFrameFormat::BorderStyle_DotDotDash,
};

// Gives the names used in data tags, and so in saved image file names; any other value gives "?".
const char *styleName(Style style)
{
    switch (style) {
    case QTextFrameFormat::BorderStyle_None: return "none";
    case QTextFrameFormat::BorderStyle_Dotted: return "dotted";
    case QTextFrameFormat::BorderStyle_Dashed: return "dashed";
    case QTextFrameFormat::BorderStyle_Solid: return "solid";
    case QTextFrameFormat::BorderStyle_Double: return "double";
    case QTextFrameFormat::BorderStyle_DotDash: return "dot-dash";
    case QTextFrameFormat::BorderStyle_DotDotDash: return "dot-dot-dash";
    case QTextFrameFormat::BorderStyle_Groove: return "groove";
    case QTextFrameFormat::BorderStyle_Ridge: return "ridge";
    case QTextFrameFormat::BorderStyle_Inset: return "inset";
    case QTextFrameFormat::BorderStyle_Outset: return "outset";
    }
    return "?";
}

// Mixes a fixed, a percentage and a variable column constraint, so each kind of column appears in
// a three-column table.
QTextTableFormat tableFormat(bool collapse, qreal border, Style style = QTextFrameFormat::BorderStyle_Solid,
                             qreal spacing = 2, QColor color = QColor(40, 80, 160))
{
    QTextTableFormat format;
    format.setBorderCollapse(collapse);
    format.setBorder(border);
    format.setBorderStyle(style);
    format.setBorderBrush(color);
    format.setCellSpacing(spacing);
    // Wide and high cells with edges at fractions of a pixel: long edges
    // show the dashes, and the rounding to whole pixels counts.
    format.setCellPadding(9.3);
    format.setWidth(QTextLength(QTextLength::FixedLength, 451.7));
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 120.4),
                                      QTextLength(QTextLength::PercentageLength, 30),
                                      QTextLength(QTextLength::VariableLength, 0)});
    return format;
}

// Keeps the defaults of 3 x 3 cells, 96 dpi and margin 4; callers change those fields on the
// result.
TableSpec spec(const QTextTableFormat &format, QList<CellBorder> borders = {}, QList<QRect> merges = {})
{
    TableSpec s;
    s.format = format;
    s.borders = std::move(borders);
    s.merges = std::move(merges);
    return s;
}

/// Borders of several widths and colours in one style, meeting at corners,
/// on outer edges and on both sides of one line.
QList<CellBorder> mixedBorders(Style style)
{
    // Some entries face each other across one line: cell (1, 0)'s right of 4 against (1, 1)'s left
    // of 3, which a collapsed table resolves to 4. The entry on (1, 2)'s left has a style and no
    // width.
    return {
        {0, 0, tableborders::BottomEdge, 4, style, Qt::red},
        {1, 1, tableborders::TopEdge, 6, style, Qt::blue},
        {1, 1, tableborders::LeftEdge, 3, style, Qt::darkGreen},
        {1, 0, tableborders::RightEdge, 4, style, QColor(255, 140, 0)},
        {2, 2, tableborders::RightEdge, 5, style, Qt::magenta},
        {0, 2, tableborders::TopEdge, 2, style, QColor(120, 60, 0)},
        {1, 2, tableborders::LeftEdge, -1, style, QColor()},
        {2, 0, tableborders::BottomEdge, 1, style, Qt::darkCyan},
        {2, 1, tableborders::TopEdge, 7, style, QColor(90, 90, 90)},
        {2, 1, tableborders::LeftEdge, 7, style, QColor(200, 0, 100)},
    };
}

/// One border of each style on one table, and two of equal width and
/// different styles on one line.
QList<CellBorder> manyStyles()
{
    return {
        {0, 0, tableborders::RightEdge, 5, QTextFrameFormat::BorderStyle_Double, Qt::red},
        {0, 1, tableborders::LeftEdge, 5, QTextFrameFormat::BorderStyle_Groove, Qt::blue},
        {0, 1, tableborders::BottomEdge, 6, QTextFrameFormat::BorderStyle_Ridge, Qt::darkGreen},
        {1, 1, tableborders::RightEdge, 4, QTextFrameFormat::BorderStyle_Dashed, Qt::black},
        {1, 2, tableborders::BottomEdge, 3, QTextFrameFormat::BorderStyle_Dotted, Qt::darkRed},
        {2, 0, tableborders::TopEdge, 8, QTextFrameFormat::BorderStyle_Inset, QColor(0, 120, 120)},
        {2, 1, tableborders::TopEdge, 8, QTextFrameFormat::BorderStyle_Outset, QColor(120, 0, 120)},
        {1, 0, tableborders::LeftEdge, 2, QTextFrameFormat::BorderStyle_None, Qt::red},
    };
}

/// Borders around cells that span rows and columns: a 4 x 4 table whose
/// first row's first two cells, third column's rows 1 and 2 and the last
/// row's last three cells are merged.
QList<QRect> spanMerges()
{
    return {QRect(0, 0, 2, 1), QRect(2, 1, 1, 2), QRect(1, 3, 3, 1)};
}

QList<CellBorder> spanBorders()
{
    // Cell (1, 0)'s top of 5 lies under the span in row 0, so edgeWidth reports 5 for it, for (1,
    // 1)'s top and for the spanning cell's bottom. (3, 1) is the origin of the last row's span.
    return {
        {0, 0, tableborders::BottomEdge, 2, QTextFrameFormat::BorderStyle_Solid, Qt::red},
        {1, 0, tableborders::TopEdge, 5, QTextFrameFormat::BorderStyle_Solid, Qt::blue},
        {1, 1, tableborders::BottomEdge, 3, QTextFrameFormat::BorderStyle_Solid, Qt::darkGreen},
        {1, 2, tableborders::LeftEdge, 4, QTextFrameFormat::BorderStyle_Double, QColor(255, 140, 0)},
        {2, 3, tableborders::LeftEdge, 6, QTextFrameFormat::BorderStyle_Solid, Qt::magenta},
        {3, 1, tableborders::TopEdge, 3, QTextFrameFormat::BorderStyle_Groove, Qt::darkCyan},
        {3, 0, tableborders::RightEdge, 2, QTextFrameFormat::BorderStyle_Solid, Qt::black},
        {0, 3, tableborders::BottomEdge, 7, QTextFrameFormat::BorderStyle_Solid, QColor(90, 90, 90)},
    };
}

/// The documents every drawing and width test runs on.
void tableRows()
{
    // Each row carries a whole TableSpec, and the data tags are built from the parameters that
    // vary.
    QTest::addColumn<TableSpec>("spec");

    // A table's own border and its cells' borders, separate.
    for (const qreal border : {1.0, 2.0, 5.0}) {
        // Separate borders in every style at widths 1, 2 and 5, with the default cell spacing of
        // 2.
        for (const Style style : allStyles) {
            QTest::addRow("separate border %g %s", border, styleName(style))
                << spec(tableFormat(false, border, style));
        }
    }
    for (const bool collapse : {false, true}) {
        // Nothing but the backgrounds.
        TableSpec s = spec(tableFormat(collapse, 0, QTextFrameFormat::BorderStyle_Solid, 0));
        s.backgrounds = {QPoint(0, 0), QPoint(1, 1), QPoint(2, 2)};
        QTest::addRow("%s border 0", collapse ? "collapse" : "separate") << s;
    }
    QTest::newRow("separate border 2 spacing 0") << spec(tableFormat(false, 2, QTextFrameFormat::BorderStyle_Solid, 0));
    QTest::newRow("separate border 5 spacing 7 inset")
        << spec(tableFormat(false, 5, QTextFrameFormat::BorderStyle_Inset, 7));
    QTest::newRow("separate border 1.4") << spec(tableFormat(false, 1.4));
    QTest::newRow("separate border 2.5 outset") << spec(tableFormat(false, 2.5, QTextFrameFormat::BorderStyle_Outset));
    // A default format: Qt's own border, spacing and padding, and no fixed widths.
    QTest::newRow("separate default format") << spec(QTextTableFormat());
    {
        QTextTableFormat format = tableFormat(false, 3, QTextFrameFormat::BorderStyle_Ridge);
        // setMargin sets all four sides before the left and bottom ones are overridden, so
        // layoutGeometry has to add each side's margin separately.
        format.setMargin(5);
        format.setLeftMargin(11);
        format.setBottomMargin(2);
        format.setPadding(4);
        QTest::newRow("separate margins and padding") << spec(format);
    }
    {
        TableSpec s = spec(tableFormat(false, 2, QTextFrameFormat::BorderStyle_Groove));
        s.documentMargin = 4.5;
        QTest::newRow("separate document margin 4.5") << s;
    }

    // Explicit cell borders in every style, separate and collapsed.
    for (const Style style : allStyles) {
        QTest::addRow("separate cells %s", styleName(style))
            << spec(tableFormat(false, 1, QTextFrameFormat::BorderStyle_Solid), mixedBorders(style));
        // Border 0 with spacing 4: the explicit cell borders are drawn without any table border.
        QTest::addRow("separate cells border 0 %s", styleName(style))
            << spec(tableFormat(false, 0, QTextFrameFormat::BorderStyle_Solid, 4), mixedBorders(style));
        QTest::addRow("collapse cells %s", styleName(style))
            << spec(tableFormat(true, 1, QTextFrameFormat::BorderStyle_Solid), mixedBorders(style));
        QTest::addRow("collapse cells border 0 %s", styleName(style))
            << spec(tableFormat(true, 0), mixedBorders(style));
        // A dashed collapsed table border of 4 around explicit cell borders, some of them thinner
        // on the outer edge.
        QTest::addRow("collapse cells border 4 %s", styleName(style))
            << spec(tableFormat(true, 4, QTextFrameFormat::BorderStyle_Dashed), mixedBorders(style));
    }
    QTest::newRow("separate many styles")
        << spec(tableFormat(false, 2, QTextFrameFormat::BorderStyle_Outset), manyStyles());
    QTest::newRow("collapse many styles") << spec(tableFormat(true, 1), manyStyles());
    QTest::newRow("collapse many styles border 3")
        << spec(tableFormat(true, 3, QTextFrameFormat::BorderStyle_Ridge), manyStyles());

    // A collapsed table's grid: 1 px inside, the table's border outside.
    for (const qreal border : {1.0, 2.0, 5.0}) {
        for (const Style style : allStyles) {
            QTest::addRow("collapse border %g %s", border, styleName(style))
                << spec(tableFormat(true, border, style));
        }
    }
    QTest::newRow("collapse border 3.5") << spec(tableFormat(true, 3.5));
    // Spacing 9 on a collapsed table, where the images must still match.
    QTest::newRow("collapse spacing ignored") << spec(tableFormat(true, 2, QTextFrameFormat::BorderStyle_Solid, 9));

    // Cells spanning rows and columns.
    for (const bool collapse : {false, true}) {
        // For each mode and border there is one row with the span borders and, for borders above
        // 0, one with the merges alone.
        for (const qreal border : {0.0, 1.0, 3.0}) {
            TableSpec s = spec(tableFormat(collapse, border, QTextFrameFormat::BorderStyle_Solid), spanBorders(),
                               spanMerges());
            s.rows = s.columns = 4;
            QTest::addRow("%s spans border %g", collapse ? "collapse" : "separate", border) << s;
            if (border > 0) {
                s.borders.clear();
                QTest::addRow("%s spans only border %g", collapse ? "collapse" : "separate", border) << s;
            }
        }
    }

    // Cell backgrounds lie under the cell borders, over the separate cell border.
    for (const bool collapse : {false, true}) {
        // The collapsed table gets a border of 3 and the separate one 4, both outset.
        TableSpec s = spec(tableFormat(collapse, collapse ? 3 : 4, QTextFrameFormat::BorderStyle_Outset),
                           mixedBorders(QTextFrameFormat::BorderStyle_Solid));
        s.backgrounds = {QPoint(0, 1), QPoint(1, 1), QPoint(2, 1), QPoint(2, 2)};
        QTest::addRow("%s backgrounds", collapse ? "collapse" : "separate") << s;
    }

    // Paint devices of other resolutions scale the borders.
    for (const int dpi : {144, 192}) {
        for (const bool collapse : {false, true}) {
            TableSpec s = spec(tableFormat(collapse, 3, QTextFrameFormat::BorderStyle_Groove),
                               mixedBorders(collapse ? QTextFrameFormat::BorderStyle_Double
                                                     : QTextFrameFormat::BorderStyle_Ridge));
            s.dpi = dpi;
            QTest::addRow("%s dpi %d", collapse ? "collapse" : "separate", dpi) << s;
            s = spec(tableFormat(collapse, 1.5, QTextFrameFormat::BorderStyle_Solid), spanBorders(), spanMerges());
            s.rows = s.columns = 4;
            s.dpi = dpi;
            QTest::addRow("%s spans dpi %d", collapse ? "collapse" : "separate", dpi) << s;
        }
    }
}

/// Tables with a header row: it changes none of the borders without pages
/// (the text of a collapsed table's header cells may lie lower, though).
void headerRows()
{
    // Used only by the drawing test; edgeWidthsAreTheLayoutsPaddings leaves these rows out because
    // header text may lie lower.
    for (const bool collapse : {false, true}) {
        QTextTableFormat format = tableFormat(collapse, 2, QTextFrameFormat::BorderStyle_Solid);
        format.setHeaderRowCount(1);
        QTest::addRow("%s header row", collapse ? "collapse" : "separate")
            << spec(format, mixedBorders(QTextFrameFormat::BorderStyle_Solid));
    }
}

QColor backgroundColor()
{
    // One colour for every background; probe documents then replace it with a colour per cell.
    return QColor(255, 236, 160);
}

void setBorder(QTextTableCellFormat &format, const CellBorder &b)
{
    const QBrush brush = b.color.isValid() ? QBrush(b.color) : QBrush();
    switch (b.edge) {
    case tableborders::TopEdge:
        // Only the chosen edge's width, style and brush change; the other edges keep what the
        // format already had.
        if (b.width >= 0)
            format.setTopBorder(b.width);
        format.setTopBorderStyle(b.style);
        if (b.color.isValid())
            format.setTopBorderBrush(brush);
        break;
    case tableborders::RightEdge:
        if (b.width >= 0)
            format.setRightBorder(b.width);
        format.setRightBorderStyle(b.style);
        if (b.color.isValid())
            format.setRightBorderBrush(brush);
        break;
    case tableborders::BottomEdge:
        if (b.width >= 0)
            format.setBottomBorder(b.width);
        format.setBottomBorderStyle(b.style);
        if (b.color.isValid())
            format.setBottomBorderBrush(brush);
        break;
    case tableborders::LeftEdge:
        if (b.width >= 0)
            format.setLeftBorder(b.width);
        format.setLeftBorderStyle(b.style);
        if (b.color.isValid())
            format.setLeftBorderBrush(brush);
        break;
    }
}

/// Colours that tell the cells and the table apart in a probe drawing.
QColor probeColor(int index)
{
    // Alpha is forced to 255 and the other bits come from the index; layoutGeometry needs every
    // index used in one table to give a different colour.
    return QColor::fromRgb(QRgb(0xff000000u | quint32(index + 1) * 7919u));
}

/// A document with the table of a spec, laid out by Qt's layout.
struct Document
{
    QTextDocument doc;
    QImage device{1, 1, QImage::Format_ARGB32_Premultiplied}; ///< the layout's paint device: its resolution
    QTextTable *table = nullptr;

    /// probe: every cell and the table get a background of their own colour.
    explicit Document(const TableSpec &s, bool probe = false)
    {
        // At 96 dpi this is qRound(3779.5) = 3780 dots per meter, which QImage reports back as 96
        // logical dpi.
        const int dotsPerMeter = qRound(s.dpi / 0.0254);
        device.setDotsPerMeterX(dotsPerMeter);
        device.setDotsPerMeterY(dotsPerMeter);
        // The layout measures against this image, so its resolution scales the borders and
        // paddings of everything laid out.
        doc.documentLayout()->setPaintDevice(&device);
        doc.setDocumentMargin(s.documentMargin);
        // 600 leaves room for the fixed table width of 451.7 plus the margins.
        doc.setTextWidth(600);

        QTextCursor cursor(&doc);
        QTextTableFormat format = s.format;
        // The table's index is rows * columns, one past the last cell's, so its colour differs
        // from every cell's.
        if (probe)
            format.setBackground(probeColor(s.rows * s.columns));
        table = cursor.insertTable(s.rows, s.columns, format);
        // A QRect's y and x are the row and column, and its height and width the spans, in
        // mergeCells' order (row, column, rows, columns).
        for (const QRect &m : s.merges)
            table->mergeCells(m.y(), m.x(), m.height(), m.width());
        for (const CellBorder &b : s.borders) {
            QTextTableCell cell = table->cellAt(b.row, b.column);
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            setBorder(f, b);
            cell.setFormat(f);
        }
        // Backgrounds are applied after the borders by reading the current cell format and writing
        // it back, so the borders set above are kept.
        for (const QPoint &p : s.backgrounds) {
            QTextTableCell cell = table->cellAt(p.y(), p.x());
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            f.setBackground(backgroundColor());
            cell.setFormat(f);
        }
        if (probe) {
            for (int r = 0; r < s.rows; ++r) {
                for (int c = 0; c < s.columns; ++c) {
                    QTextTableCell cell = table->cellAt(r, c);
                    // cellAt on a covered position returns the merged cell; skipping those paints
                    // each cell once, in the colour of its top-left position's index.
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    QTextTableCellFormat f = cell.format().toTableCellFormat();
                    f.setBackground(probeColor(r * s.columns + c));
                    cell.setFormat(f);
                }
            }
        }
    }

    // logicalDpiY is an int, so 144 dpi gives 1.5 and 192 gives 2.
    qreal scale() const { return device.logicalDpiY() / 96.0; }
};

/// A paint engine that keeps the rectangles it is asked to fill, with their
/// colour: the layout fills a cell's background on the very rectangle it
/// draws the cell's borders around.
class RectRecorder : public QPaintEngine
{
public:
    // With every feature claimed, QPainter has nothing to emulate before handing fills to the
    // engine.
    RectRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // The key is the fill colour; a multimap keeps every rectangle, so a colour filled twice shows
    // up as two entries.
    std::multimap<QRgb, QRectF> rects;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Only the brush is tracked, and only when the painter marks it changed; pen, transform and
    // clip are ignored.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyBrush)
            m_brush = state.brush();
    }
    // Each rectangle is stored with the brush colour current at the call.
    void drawRects(const QRectF *r, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.emplace(m_brush.color().rgba(), r[i]);
    }
    void drawRects(const QRect *r, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.emplace(m_brush.color().rgba(), QRectF(r[i]));
    }
    // Everything else is drawn nowhere (the default ones call each other).
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawLines(const QLineF *, int) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    QBrush m_brush;
};

class RecordingDevice : public QPaintDevice
{
public:
    // paintEngine is const in QPaintDevice, hence the mutable engine.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const RectRecorder &recorder() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        // 4000 px at 96 dpi come to about 1058 mm, so the millimetre sizes agree with the
        // resolution.
        case PdmWidth: case PdmHeight: return 4000;
        case PdmWidthMM: case PdmHeightMM: return 1058;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: break;
        }
        return 0;
    }

private:
    mutable RectRecorder m_engine;
};

/// Where Qt's layout paints the table and its cells.
struct Geometry
{
    QRectF frame; ///< the table's frame rectangle (margins included); only for separate borders
    // Keyed by the (row, column) of each cell's top-left position; covered positions have no
    // entry.
    std::map<std::pair<int, int>, QRectF> cells;
};

Geometry layoutGeometry(const TableSpec &s)
{
    // A probe document of the same spec, so the layout places its cells where it places those of
    // the unprobed document the tests draw.
    Document probe(s, true);
    RecordingDevice device;
    {
        QPainter painter(&device);
        probe.doc.drawContents(&painter);
    }
    const auto &rects = device.recorder().rects;
    // Returns the one rectangle of that colour, or an empty QRectF when there is none or more than
    // one; drawsAsQtsLayout then fails on the invalid rectangle.
    const auto only = [&](const QColor &color) {
        const auto [first, last] = rects.equal_range(color.rgba());
        if (first == last || std::next(first) != last)
            return QRectF();
        return first->second;
    };
    Geometry g;
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.columns; ++c) {
            const QTextTableCell cell = probe.table->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                g.cells[{r, c}] = only(probeColor(r * s.columns + c));
        }
    }
    // Collapsed tables have no separate frame to draw, so frame stays empty for them.
    if (!s.format.borderCollapse()) {
        // The frame's background lies inside its margins and border.
        const qreal scale = probe.scale();
        // Each margin and the border are rounded with frameLength at the device scale; a border of
        // 2.5 at scale 1, for example, widens each side by 3.
        const qreal border = tableborders::frameLength(s.format.border(), scale);
        g.frame = only(probeColor(s.rows * s.columns))
                      .adjusted(-tableborders::frameLength(s.format.leftMargin(), scale) - border,
                                -tableborders::frameLength(s.format.topMargin(), scale) - border,
                                tableborders::frameLength(s.format.rightMargin(), scale) + border,
                                tableborders::frameLength(s.format.bottomMargin(), scale) + border);
    }
    return g;
}

QImage whiteImage(const QTextDocument &doc)
{
    // toSize rounds the document size, and the two spare pixels keep its lowest and rightmost
    // pixels inside the image.
    const QSize size = doc.size().toSize() + QSize(2, 2);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

/// The first pixel where two images differ, or an empty text.
QString firstDifference(const QImage &a, const QImage &b)
{
    // Pixels are compared in row order; the message names both colours as #AARRGGBB.
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return QStringLiteral("first difference at (%1, %2): Qt %3, ours %4")
                    .arg(x)
                    .arg(y)
                    .arg(QColor::fromRgba(a.pixel(x, y)).name(QColor::HexArgb),
                         QColor::fromRgba(b.pixel(x, y)).name(QColor::HexArgb));
            }
        }
    }
    return {};
}

// Blank means every pixel is opaque white, the colour whiteImage fills with.
bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
        }
    }
    return true;
}

} // namespace

class tst_TableBorders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsAsQtsLayout_data()
    {
        tableRows();
        headerRows();
    }
    void drawsAsQtsLayout();
    void edgeWidthsAreTheLayoutsPaddings_data() { tableRows(); }
    void edgeWidthsAreTheLayoutsPaddings();
    void edgeWidth_data();
    void edgeWidth();
    void cellEdgeWidth_data();
    void cellEdgeWidth();
    void invertedForCell_data();
    void invertedForCell();
    void frameLength_data();
    void frameLength();
    void fractionalRectanglesAreRounded_data();
    void fractionalRectanglesAreRounded();
    void drawingRestoresThePainter();
};

void tst_TableBorders::drawsAsQtsLayout()
{
    QFETCH(TableSpec, spec);

    // The geometry comes from the probe document; d is a second document of the same spec, drawn
    // plainly by Qt.
    const Geometry geometry = layoutGeometry(spec);
    Document d(spec);
    const qreal scale = d.scale();

    QImage qt = whiteImage(d.doc);
    {
        QPainter painter(&qt);
        d.doc.drawContents(&painter);
    }
    // A blank image would make the comparison pass without testing anything.
    QVERIFY2(!isBlank(qt), "Qt's layout drew nothing");

    QImage ours = whiteImage(d.doc);
    {
        QPainter painter(&ours);
        // gridOf keeps the scale it was given, which the next line checks.
        const tableborders::Grid grid = tableborders::gridOf(d.table, scale);
        QCOMPARE(grid.scale, scale);
        if (!grid.collapse) {
            // The probe's frame, margins and border included, must be exactly as big as the
            // layout's own bounding rectangle of the table.
            QCOMPARE(geometry.frame.size(), d.doc.documentLayout()->frameBoundingRect(d.table).size());
            tableborders::drawTableBorder(&painter, d.table, geometry.frame, scale);
        }
        for (int r = 0; r < spec.rows; ++r) {
            for (int c = 0; c < spec.columns; ++c) {
                const QTextTableCell cell = d.table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                const QRectF cellRect = geometry.cells.at({r, c});
                QVERIFY2(cellRect.isValid(), qPrintable(QStringLiteral("cell %1, %2 not found").arg(r).arg(c)));
                // The order follows the rule stated for backgrounds in tableRows: separate cell
                // border first, then the background over it, then the cell's own borders on top.
                tableborders::drawSeparateCellBorder(&painter, d.table, cellRect, scale);
                const QBrush background = cell.format().background();
                if (background.style() != Qt::NoBrush)
                    painter.fillRect(cellRect, background);
                tableborders::drawCellBorders(&painter, grid, cell, cellRect);
            }
        }
    }

    const QString difference = firstDifference(qt, ours);
    // When the variable is set, both images are saved there, named after the data tag with blanks
    // turned into underscores, as "-qt.png" and "-ours.png".
    if (!difference.isEmpty() && qEnvironmentVariableIsSet("VELKOR_TABLEBORDERS_IMAGES")) {
        const QString base = qEnvironmentVariable("VELKOR_TABLEBORDERS_IMAGES") + QLatin1Char('/')
                             + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        qt.save(base + QStringLiteral("-qt.png"));
        ours.save(base + QStringLiteral("-ours.png"));
    }
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_TableBorders::edgeWidthsAreTheLayoutsPaddings()
{
    // The layout pads each cell's text by the cell padding and the border on
    // its left and top edges (half of it when collapsed): where the first
    // paragraph of a cell lies tells the width of those edges.
    QFETCH(TableSpec, spec);

    const Geometry geometry = layoutGeometry(spec);
    Document d(spec);
    const qreal scale = d.scale();
    const tableborders::Grid grid = tableborders::gridOf(d.table, scale);
    const qreal share = grid.collapse ? 0.5 : 1.0;
    // edgeWidth returns unscaled widths, so both padding and widths are multiplied by the device
    // scale.
    const qreal padding = spec.format.cellPadding() * scale;
    // The layout keeps lengths in 64ths of a pixel, cut off.
    const qreal tolerance = 2.5 / 64;

    // The cells were painted at the table's offset rounded to whole pixels,
    // the paragraphs lie at its exact offset: what remains after the
    // paddings is that one rounding, the same for every cell.
    std::optional<QPointF> rounding;
    // std::map iterates in (row, column) order, so the first rest, the one every other cell is
    // compared with, is cell (0, 0)'s.
    for (const auto &[at, cellRect] : geometry.cells) {
        const QTextTableCell cell = d.table->cellAt(at.first, at.second);
        const QRectF block = d.doc.documentLayout()->blockBoundingRect(d.doc.findBlock(cell.firstPosition()));
        const QPointF paddings(padding + share * scale * tableborders::edgeWidth(grid, cell, tableborders::LeftEdge),
                               padding + share * scale * tableborders::edgeWidth(grid, cell, tableborders::TopEdge));
        // For example, a table at an exact offset of 12.3 with cells painted from 12 would leave a
        // rest of 0.3 in every cell.
        const QPointF rest = block.topLeft() - cellRect.topLeft() - paddings;
        if (!rounding)
            rounding = rest;
        const QString where = QStringLiteral("cell %1, %2: %3, %4 beyond the paddings, cell 0, 0: %5, %6")
                                  .arg(at.first)
                                  .arg(at.second)
                                  .arg(rest.x())
                                  .arg(rest.y())
                                  .arg(rounding->x())
                                  .arg(rounding->y());
        // The rest must be at most half a pixel, as one rounding is, and the same in every cell
        // within the tolerance.
        QVERIFY2(qAbs(rest.x()) <= 0.5 + tolerance && qAbs(rest.y()) <= 0.5 + tolerance, qPrintable(where));
        QVERIFY2(qAbs(rest.x() - rounding->x()) <= tolerance && qAbs(rest.y() - rounding->y()) <= tolerance,
                 qPrintable(where));
    }
}

void tst_TableBorders::edgeWidth_data()
{
    QTest::addColumn<TableSpec>("spec");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<qreal>("width");

    // A separate table with border 4: edgeWidth gives only the cell's own edge, so neither the
    // table border nor a neighbour's border counts.
    const TableSpec separate = spec(tableFormat(false, 4), mixedBorders(QTextFrameFormat::BorderStyle_Solid));
    QTest::newRow("separate own") << separate << 1 << 1 << tableborders::TopEdge << 6.0;
    QTest::newRow("separate not the neighbour's") << separate << 0 << 1 << tableborders::BottomEdge << 0.0;
    // An edge given a style and no width counts as 3.
    QTest::newRow("separate style only is 3") << separate << 1 << 2 << tableborders::LeftEdge << 3.0;
    QTest::newRow("separate no table border") << separate << 0 << 0 << tableborders::TopEdge << 0.0;

    // Collapsed with border 1: a 1 px grid everywhere, widened where an explicit border on either
    // side of the line is wider.
    const TableSpec grid1 = spec(tableFormat(true, 1), mixedBorders(QTextFrameFormat::BorderStyle_Solid));
    QTest::newRow("grid line") << grid1 << 0 << 0 << tableborders::RightEdge << 1.0;
    QTest::newRow("grid outer edge of 1") << grid1 << 0 << 0 << tableborders::LeftEdge << 1.0;
    QTest::newRow("neighbour's wider") << grid1 << 0 << 1 << tableborders::BottomEdge << 6.0;
    QTest::newRow("own wider") << grid1 << 1 << 1 << tableborders::TopEdge << 6.0;
    QTest::newRow("wider of both sides") << grid1 << 1 << 0 << tableborders::RightEdge << 4.0;
    QTest::newRow("wider of both sides, other side") << grid1 << 1 << 1 << tableborders::LeftEdge << 4.0;
    QTest::newRow("style only is 3") << grid1 << 1 << 1 << tableborders::RightEdge << 3.0;
    QTest::newRow("explicit outer edge") << grid1 << 2 << 2 << tableborders::RightEdge << 5.0;

    const TableSpec grid5 = spec(tableFormat(true, 5), mixedBorders(QTextFrameFormat::BorderStyle_Solid));
    // With border 5 the table's border lies outside; an explicit outer edge replaces it even when
    // thinner (2 on (0, 2)), and inner lines stay at 1.
    QTest::newRow("table border outside") << grid5 << 0 << 0 << tableborders::TopEdge << 5.0;
    QTest::newRow("explicit outer edge thinner than the table border")
        << grid5 << 0 << 2 << tableborders::TopEdge << 2.0;
    QTest::newRow("grid inside") << grid5 << 0 << 0 << tableborders::RightEdge << 1.0;

    // A table border of 0.5 gives no grid, so lines without explicit borders have width 0.
    const TableSpec noGrid = spec(tableFormat(true, 0.5), mixedBorders(QTextFrameFormat::BorderStyle_Solid));
    QTest::newRow("no grid below 1") << noGrid << 0 << 0 << tableborders::RightEdge << 0.0;
    QTest::newRow("no grid, explicit") << noGrid << 2 << 0 << tableborders::BottomEdge << 1.0;

    TableSpec spans = spec(tableFormat(true, 1), spanBorders(), spanMerges());
    spans.rows = spans.columns = 4;
    // Under the cell spanning columns 0 and 1 of row 0, cell (1, 1) does not
    // start on that cell's left line: the top edge of the cell under the
    // span's start, (1, 0), counts too.
    QTest::newRow("span: third cell") << spans << 1 << 1 << tableborders::TopEdge << 5.0;
    QTest::newRow("span: under the span's start") << spans << 1 << 0 << tableborders::TopEdge << 5.0;
    // A spanning cell meets only the cell under its first column.
    QTest::newRow("span: spanning cell's bottom") << spans << 0 << 0 << tableborders::BottomEdge << 5.0;
    QTest::newRow("span: row-spanning cell's left") << spans << 1 << 2 << tableborders::LeftEdge << 4.0;
    QTest::newRow("span: beside a row span") << spans << 2 << 3 << tableborders::LeftEdge << 6.0;
    // ... and a row-spanning cell only the cell beside its first row.
    QTest::newRow("span: row span's right") << spans << 1 << 2 << tableborders::RightEdge << 1.0;
    QTest::newRow("span: explicit over the grid") << spans << 1 << 1 << tableborders::BottomEdge << 3.0;
    // (2, 1)'s bottom meets the last row's span starting at (3, 1), whose top of 3 counts.
    QTest::newRow("span: over a column span") << spans << 2 << 1 << tableborders::BottomEdge << 3.0;
    QTest::newRow("span: column span's top") << spans << 3 << 1 << tableborders::TopEdge << 3.0;
    QTest::newRow("span: outer edge") << spans << 0 << 3 << tableborders::BottomEdge << 7.0;
}

void tst_TableBorders::edgeWidth()
{
    QFETCH(TableSpec, spec);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(Edge, edge);
    QFETCH(qreal, width);

    Document d(spec);
    // Without a scale argument; widths here are compared unscaled.
    const tableborders::Grid grid = tableborders::gridOf(d.table);
    QCOMPARE(tableborders::edgeWidth(grid, d.table->cellAt(row, column), edge), width);
}

void tst_TableBorders::cellEdgeWidth_data()
{
    QTest::addColumn<TableSpec>("spec");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<qreal>("width");

    // cellEdgeWidth gives only the cell's own side: below (0, 1) edgeWidth reports the neighbour's
    // 6, while this stays at the grid's 1.
    const TableSpec grid5 = spec(tableFormat(true, 5), mixedBorders(QTextFrameFormat::BorderStyle_Solid));
    QTest::newRow("own, not the neighbour's") << grid5 << 0 << 1 << tableborders::BottomEdge << 1.0;
    // An explicit outer border of 1 replaces the table's 5 on (2, 0)'s bottom, while (2, 1), with
    // no explicit border, gets the 5.
    QTest::newRow("explicit under the table border") << grid5 << 2 << 0 << tableborders::BottomEdge << 1.0;
    QTest::newRow("table border") << grid5 << 2 << 1 << tableborders::BottomEdge << 5.0;
    const TableSpec grid1 = spec(tableFormat(true, 1));
    QTest::newRow("outer edge of a border of 1") << grid1 << 0 << 0 << tableborders::TopEdge << 1.0;
    // A separate table has no shared grid, so its cells report 0.
    const TableSpec separate = spec(tableFormat(false, 5));
    QTest::newRow("separate: none") << separate << 0 << 0 << tableborders::TopEdge << 0.0;
}

void tst_TableBorders::cellEdgeWidth()
{
    QFETCH(TableSpec, spec);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(Edge, edge);
    QFETCH(qreal, width);

    Document d(spec);
    const tableborders::Grid grid = tableborders::gridOf(d.table);
    QCOMPARE(tableborders::cellEdgeWidth(grid, d.table->cellAt(row, column), edge), width);
}

void tst_TableBorders::invertedForCell_data()
{
    QTest::addColumn<Style>("style");
    QTest::addColumn<Style>("inverted");
    // Inset and outset swap, as do groove and ridge; the other styles stay unchanged.
    QTest::newRow("inset") << QTextFrameFormat::BorderStyle_Inset << QTextFrameFormat::BorderStyle_Outset;
    QTest::newRow("outset") << QTextFrameFormat::BorderStyle_Outset << QTextFrameFormat::BorderStyle_Inset;
    QTest::newRow("groove") << QTextFrameFormat::BorderStyle_Groove << QTextFrameFormat::BorderStyle_Ridge;
    QTest::newRow("ridge") << QTextFrameFormat::BorderStyle_Ridge << QTextFrameFormat::BorderStyle_Groove;
    QTest::newRow("solid") << QTextFrameFormat::BorderStyle_Solid << QTextFrameFormat::BorderStyle_Solid;
    QTest::newRow("double") << QTextFrameFormat::BorderStyle_Double << QTextFrameFormat::BorderStyle_Double;
    QTest::newRow("none") << QTextFrameFormat::BorderStyle_None << QTextFrameFormat::BorderStyle_None;
}

void tst_TableBorders::invertedForCell()
{
    QFETCH(Style, style);
    QFETCH(Style, inverted);
    QCOMPARE(tableborders::invertedForCell(style), inverted);
}

void tst_TableBorders::frameLength_data()
{
    QTest::addColumn<qreal>("length");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("result");
    QTest::newRow("whole") << 2.0 << 1.0 << 2.0;
    // The length times the scale is rounded to whole pixels, halves up: 1.5 * 1.5 = 2.25 gives 2,
    // and 3 * 1.5 = 4.5 gives 5.
    QTest::newRow("half up") << 2.5 << 1.0 << 3.0;
    QTest::newRow("below half") << 1.4 << 1.0 << 1.0;
    QTest::newRow("scaled") << 1.5 << 1.5 << 2.0;
    QTest::newRow("scaled up") << 3.0 << 1.5 << 5.0;
    QTest::newRow("zero") << 0.0 << 2.0 << 0.0;
}

void tst_TableBorders::frameLength()
{
    QFETCH(qreal, length);
    QFETCH(qreal, scale);
    QFETCH(qreal, result);
    QCOMPARE(tableborders::frameLength(length, scale), result);
}

void tst_TableBorders::fractionalRectanglesAreRounded_data()
{
    // Qt's layout gives its cells whole pixels; a rectangle with fractions
    // is drawn as if rounded first, as Qt draws one.
    QTest::addColumn<bool>("collapse");
    QTest::addColumn<QRectF>("rect");
    QTest::newRow("separate") << false << QRectF(20.4, 20.6, 140.3, 30.5);
    QTest::newRow("separate, up") << false << QRectF(20.5, 21.7, 139.6, 31.5);
    QTest::newRow("collapse") << true << QRectF(20.4, 20.6, 140.3, 30.5);
    QTest::newRow("collapse, up") << true << QRectF(20.5, 21.7, 139.6, 31.5);
}

void tst_TableBorders::fractionalRectanglesAreRounded()
{
    QFETCH(bool, collapse);
    QFETCH(QRectF, rect);

    // Groove border 3 with the many-styles borders, so each drawing call below has something to
    // draw.
    Document d(spec(tableFormat(collapse, 3, QTextFrameFormat::BorderStyle_Groove), manyStyles()));
    const tableborders::Grid grid = tableborders::gridOf(d.table);
    const auto draw = [&](const QRectF &r) {
        QImage image(200, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // A ridge of 3 inset by 4 px, so drawBorder's rounding is checked along with the cell
        // drawing.
        tableborders::drawBorder(&painter, r.adjusted(4, 4, -4, -4), 3, Qt::red, QTextFrameFormat::BorderStyle_Ridge);
        tableborders::drawSeparateCellBorder(&painter, d.table, r);
        tableborders::drawCellBorders(&painter, grid, d.table->cellAt(1, 1), r);
        return image;
    };
    const QImage fractional = draw(rect);
    QVERIFY(!isBlank(fractional));
    // The image drawn on the rounded rectangle must match the fractional one pixel for pixel.
    const QString difference = firstDifference(draw(QRectF(rect.toRect())), fractional);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_TableBorders::drawingRestoresThePainter()
{
    TableSpec s = spec(tableFormat(false, 3, QTextFrameFormat::BorderStyle_Groove), manyStyles());
    Document d(s);
    QImage image = whiteImage(d.doc);
    QPainter painter(&image);
    // A pen, brush and pattern no border uses, set beforehand and compared after the drawing
    // calls.
    const QPen pen(Qt::green, 3);
    const QBrush brush(Qt::cyan, Qt::Dense4Pattern);
    painter.setPen(pen);
    painter.setBrush(brush);

    const tableborders::Grid grid = tableborders::gridOf(d.table);
    // Each run checks that all four drawing functions give back the antialiasing hint, pen and
    // brush as they found them.
    for (const bool antialiasing : {false, true}) {
        painter.setRenderHint(QPainter::Antialiasing, antialiasing);
        tableborders::drawBorder(&painter, QRectF(10, 10, 50, 30), 3, Qt::red, QTextFrameFormat::BorderStyle_Ridge);
        tableborders::drawTableBorder(&painter, d.table, QRectF(5, 5, 200, 100));
        tableborders::drawSeparateCellBorder(&painter, d.table, QRectF(20, 20, 40, 30));
        tableborders::drawCellBorders(&painter, grid, d.table->cellAt(1, 1), QRectF(20, 20, 40, 30));
        QCOMPARE(painter.testRenderHint(QPainter::Antialiasing), antialiasing);
        QCOMPARE(painter.pen(), pen);
        QCOMPARE(painter.brush(), brush);
    }
    painter.end();
    // The calls must also have drawn something.
    QVERIFY(!isBlank(image));
}

// QTEST_MAIN creates the application object the text layout needs before running the tests.
QTEST_MAIN(tst_TableBorders)
#include "tst_tableborders.moc"
