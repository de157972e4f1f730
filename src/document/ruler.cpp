/*
 * Converts between paragraph indents in points and marker places in pixels, and builds the ruler
 * widget that draws its caption and lets the three indent markers be dragged. Each marker turns
 * its mouse events into signals; TRuler's connections route them to MarkerMouseDown,
 * MarkerMouseMove and MarkerMouseUp. These keep the marker's true place in m_left and draw it
 * clamped into the ruler. On release TRuler emits IndentDropped, and the receiver reads the new
 * indent back through the IndentAtMarker methods, using the drag offset the press stored.
 */
#include "document/ruler.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTextLayout>
#include <algorithm>
#include <limits>

namespace ruler {

namespace {
// Callers form sums and products in qint64 first, so nothing overflows before this clamp holds the
// result to the int range.
int clampToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

// C++ integer division truncates toward zero, as the ruler wants.
int pixelsFromPoints(qint64 points)
{
    // Example: 10 points give 40 / 3 = 13 pixels; -10 points give -13, not -14.
    return clampToInt(points * 4 / 3);
}

int pointsFromPixels(qint64 pixels)
{
    // Example: 13 pixels give 39 / 4 = 9 points.
    return clampToInt(pixels * 3 / 4);
}

int firstMarkerLeft(int firstIndent)
{
    // Example: a first indent of 30 points gives 40 + 2 = 42 pixels.
    return clampToInt(qint64(pixelsFromPoints(firstIndent)) + 2);
}

int leftMarkerLeft(int firstIndent, int leftIndent)
{
    // The left indent is relative to the first, so their sum is converted: first 30 and left 15
    // give 45 points, 60 + 2 = 62 pixels.
    return clampToInt(qint64(pixelsFromPoints(qint64(firstIndent) + leftIndent)) + 2);
}

int rightMarkerLeft(int rulerWidth, int rightIndent)
{
    // Measured back from the right edge: width 681 and right indent 0 give 681 - 6 - 8 = 667.
    return clampToInt(qint64(rulerWidth) - kGutter - pixelsFromPoints(qint64(rightIndent) + 6));
}

int shownMarkerLeft(int left, int markerWidth, int rulerWidth)
{
    // The max with 0 keeps the range valid when the ruler is narrower than the marker, which is
    // then drawn at 0. Example: width 100, marker 10, left 120 is drawn at 90.
    return std::clamp(left, 0, std::max(0, rulerWidth - markerWidth));
}

int dragOffset(int markerWidth)
{
    return markerWidth / 2;
}

int draggedLeft(int left, int x, int dragOffset)
{
    // Example: a marker at 40 pressed at x 3 with offset 5 gets left 38.
    return clampToInt(qint64(left) + x - dragOffset);
}

int firstIndentAt(int firstMarkerLeft, int dragOffset)
{
    // The offset is added back so the marker's centre is read, then the gutter removed: left 38
    // and offset 5 give 37 pixels, 27 points.
    return pointsFromPixels(qint64(firstMarkerLeft) + dragOffset - kGutter);
}

int leftIndentAt(int leftMarkerLeft, int dragOffset, int firstIndent)
{
    // Example: left 62, offset 5 and first indent 30 give 61 pixels, 45 points, and a relative
    // left indent of 15.
    return clampToInt(qint64(pointsFromPixels(qint64(leftMarkerLeft) + dragOffset - kGutter)) - firstIndent);
}

int rightIndentAt(int rulerWidth, int rightMarkerLeft, int dragOffset)
{
    // Example: width 681, left 667 and offset 4 give 16 pixels, 12 points, and a right indent of
    // 0, the value rightMarkerLeft placed there.
    return clampToInt(qint64(pointsFromPixels(qint64(rulerWidth) - rightMarkerLeft + dragOffset - 2)) - 12);
}

QString tickString()
{
    // Two hundred characters, a tab before each bar, so the bars fall on successive tab stops.
    return QStringLiteral("\t|").repeated(kTickPairs);
}

int captionLeft(int rulerWidth, int captionWidth)
{
    // Example: ruler 681, caption 600 gives 40; a caption wider than the ruler gives a negative
    // left.
    return (rulerWidth - captionWidth) / 2;
}

// Example: a client 700 wide gives x 6 and width 688; one narrower than 12 gives a negative width.
QRect formatRect(int clientWidth, int clientHeight)
{
    // Right and bottom edges are exclusive: the text ends at clientWidth - 6.
    return QRect(kGutter, 0, clientWidth - 2 * kGutter, clientHeight);
}

} // namespace ruler

// ---------------------------------------------------------------- markers

TRulerMarker::TRulerMarker(Shape shape, QWidget *parent) : QWidget(parent), m_shape(shape)
{
    // As large as the glyphs of the designed markers.
    setFixedSize(shape == Shape::OutlinedUp ? QSize(9, 12) : QSize(10, 12));
    // Moves over a marker that was not pressed reach the handler too (which
    // then does nothing).
    setMouseTracking(true);
    switch (shape) {
    case Shape::SolidDown: setAccessibleName(QStringLiteral("Einzug erste Zeile")); break;
    case Shape::SolidUp: setAccessibleName(QStringLiteral("Linker Einzug")); break;
    case Shape::OutlinedUp: setAccessibleName(QStringLiteral("Rechter Einzug")); break;
    }
}

void TRulerMarker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    switch (m_shape) {
    case Shape::SolidDown:
        // Shaft on top, head pointing down at the centre.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // Points lie in the 10 × 12 box set in the constructor.
        p.drawPolygon(QPolygon({{3, 0}, {7, 0}, {7, 6}, {10, 6}, {5, 12}, {0, 6}, {3, 6}}));
        break;
    case Shape::SolidUp:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({{5, 0}, {10, 6}, {7, 6}, {7, 12}, {3, 12}, {3, 6}, {0, 6}}));
        break;
    case Shape::OutlinedUp:
        // Width 0 is a one-pixel cosmetic pen: a black outline around a white fill in the 9 × 12
        // box.
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({{4, 0}, {8, 4}, {6, 4}, {6, 11}, {2, 11}, {2, 4}, {0, 4}}));
        break;
    }
}

void TRulerMarker::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Coordinates are relative to this marker; TRuler adds x to the marker's drawn left.
    Q_EMIT MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TRulerMarker::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    Q_EMIT MouseMove(event->modifiers(), pos.x(), pos.y());
}

void TRulerMarker::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    Q_EMIT MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

// ---------------------------------------------------------------- etched line

TRulerLine::TRulerLine(QWidget *parent) : QWidget(parent)
{
    // Presses over the line reach the ruler beneath instead of being taken by the line.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TRulerLine::paintEvent(QPaintEvent *)
{
    // Three pixels down from its top: the shadow line, then the highlight.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 3, width() - 1, 3);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 4, width() - 1, 4);
}

// ---------------------------------------------------------------- ruler band

TRuler::TRuler(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(ruler::kHeight);
    setAccessibleName(QStringLiteral("Lineal"));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    // Designed places; the first sync moves the markers to the indents, and
    // the first resize gives the line the ruler's width.
    rulerline = new TRulerLine(this);
    rulerline->setObjectName(QStringLiteral("rulerline"));
    rulerline->setGeometry(0, 15, 681, 5);
    FirstInd = new TRulerMarker(TRulerMarker::Shape::SolidDown, this);
    FirstInd->setObjectName(QStringLiteral("FirstInd"));
    FirstInd->move(5, 0);
    LeftInd = new TRulerMarker(TRulerMarker::Shape::SolidUp, this);
    LeftInd->setObjectName(QStringLiteral("LeftInd"));
    LeftInd->move(5, 20);
    RightInd = new TRulerMarker(TRulerMarker::Shape::OutlinedUp, this);
    RightInd->setObjectName(QStringLiteral("RightInd"));
    RightInd->move(590, 20);
    // Seeding m_left with the designed place lets the first resizeEvent keep the markers there.
    for (TRulerMarker *marker : {FirstInd, LeftInd, RightInd})
        marker->m_left = marker->x();

    for (TRulerMarker *marker : {FirstInd, LeftInd, RightInd}) {
        // Button, modifiers and y are dropped: any button starts a drag and only x matters.
        connect(marker, &TRulerMarker::MouseDown, this,
                [this, marker](Qt::MouseButton, Qt::KeyboardModifiers, int x, int) { MarkerMouseDown(marker, x); });
        connect(marker, &TRulerMarker::MouseMove, this,
                [this, marker](Qt::KeyboardModifiers, int x, int) { MarkerMouseMove(marker, x); });
        connect(marker, &TRulerMarker::MouseUp, this,
                [this, marker](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { MarkerMouseUp(marker); });
    }
}

// x is relative to the marker as drawn, so the pointer's place on the
// ruler is the drawn left plus x.
void TRuler::MarkerMouseDown(TRulerMarker *marker, int x)
{
    // Stored for the later read-back; markers are 10 or 9 wide, so the offset is 5 or 4.
    FDragOffset = ruler::dragOffset(marker->width());
    // The press itself moves the marker to centre it under the pointer: pressing at x 2 of a
    // 10-wide marker shifts it 3 pixels left.
    MoveMarker(marker, ruler::draggedLeft(marker->x(), x, FDragOffset));
    FDragging = true;
}

void TRuler::MarkerMouseMove(TRulerMarker *marker, int x)
{
    // With mouse tracking on, moves arrive without a press too; they are ignored until a press
    // sets FDragging.
    if (FDragging)
        MoveMarker(marker, ruler::draggedLeft(marker->x(), x, FDragOffset));
}

void TRuler::MoveMarker(TRulerMarker *marker, int left)
{
    // The true place is kept even when the drawn one is clamped, and the indent is read from it.
    marker->m_left = left;
    marker->move(ruler::shownMarkerLeft(left, marker->width(), width()), marker->y());
}

void TRuler::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Re-clamping from the stored place brings a marker held at an end back to its indent once the
    // ruler is wide enough again.
    for (TRulerMarker *marker : {FirstInd, LeftInd, RightInd})
        MoveMarker(marker, marker->Left());
}

void TRuler::MarkerMouseUp(TRulerMarker *marker)
{
    FDragging = false;
    // FDragging is cleared before the signal, so a receiver sees no drag in progress.
    Q_EMIT IndentDropped(marker);
}

int TRuler::FirstIndentAtMarker() const
{
    // Uses the offset of the marker pressed last, not necessarily FirstInd's.
    return ruler::firstIndentAt(FirstInd->Left(), FDragOffset);
}

int TRuler::LeftIndentAtMarker(int firstIndent) const
{
    return ruler::leftIndentAt(LeftInd->Left(), FDragOffset, firstIndent);
}

int TRuler::RightIndentAtMarker() const
{
    return ruler::rightIndentAt(width(), RightInd->Left(), FDragOffset);
}

void TRuler::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

qreal TRuler::TabStopDistance() const
{
    return 8 * QFontMetricsF(font()).averageCharWidth();
}

namespace {
void layOutCaption(QTextLayout &layout, qreal tabStop)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStop);
    layout.setTextOption(option);
    layout.beginLayout();
    // A single unwrapped line holds the whole caption, so its natural width is the caption's
    // width.
    layout.createLine();
    layout.endLayout();
}
} // namespace

int TRuler::CaptionWidth() const
{
    QTextLayout layout(m_caption, font());
    layOutCaption(layout, TabStopDistance());
    // Rounded up so the width covers a trailing partial pixel.
    return qCeil(layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0);
}

void TRuler::paintEvent(QPaintEvent *)
{
    // The line and markers are child widgets and paint themselves even with no caption.
    if (m_caption.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    QTextLayout layout(m_caption, font());
    layOutCaption(layout, TabStopDistance());
    // The caption is non-empty here, so the line made by layOutCaption holds text.
    const int textWidth = qCeil(layout.lineAt(0).naturalTextWidth());
    // A band as high as the font's text, centred in the ruler.
    const int band = QFontMetrics(font()).height();
    // Integer division: height 36 and a band of 16 put the text's top at 10.
    layout.draw(&p, QPointF(ruler::captionLeft(width(), textWidth), (height() - band) / 2));
}
