#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

/// The arithmetic of the ruler. The ruler counts 4/3 pixel per point (96
/// pixels per inch) whatever the screen, and every division truncates toward
/// zero, so a marker dropped and placed again lands where it was dropped.
/// Results that leave the int range are held at its ends.
namespace ruler {

constexpr int kHeight = 36;     ///< height of the ruler band
constexpr int kGutter = 6;      ///< text gutter left and right of the text
constexpr int kTickPairs = 100; ///< tab + "|" pairs in the tick caption

/// points × 4 / 3 and pixels × 3 / 4, truncating toward zero.
int pixelsFromPoints(qint64 points);
int pointsFromPixels(qint64 pixels);

/// Where the markers stand for a paragraph's indents (in points), in a ruler
/// whose client width is `rulerWidth`. `leftIndent` is relative to
/// `firstIndent`, as the control reports it.
int firstMarkerLeft(int firstIndent);
int leftMarkerLeft(int firstIndent, int leftIndent);
int rightMarkerLeft(int rulerWidth, int rightIndent);

/// Where a marker whose place is `left` is drawn: there, or at the nearer end
/// of the ruler when that place is off it, so that it can always be taken
/// again.
int shownMarkerLeft(int left, int markerWidth, int rulerWidth);

/// Half a marker's width: the pointer holds the marker by its centre.
int dragOffset(int markerWidth);
/// The new left of a marker pressed or moved at `x` (relative to its left).
int draggedLeft(int left, int x, int dragOffset);

/// The indents a dropped marker stands for. `leftIndentAt` gives the
/// left indent relative to `firstIndent`.
int firstIndentAt(int firstMarkerLeft, int dragOffset);
int leftIndentAt(int leftMarkerLeft, int dragOffset, int firstIndent);
int rightIndentAt(int rulerWidth, int rightMarkerLeft, int dragOffset);

/// The ruler's caption: tab, "|" a hundred times.
QString tickString();
/// Left edge of a caption `captionWidth` wide centred in the ruler; when
/// the ruler grows by d pixels the caption moves by d / 2.
int captionLeft(int rulerWidth, int captionWidth);
/// The text layout rectangle for a control of the given client size: the
/// whole height, with the gutter kept free on both sides.
QRect formatRect(int clientWidth, int clientHeight);

} // namespace ruler

/// One of the ruler's indent markers: an arrow as large as its glyph that
/// reports presses, moves and releases with x relative to its left edge.
/// A pressed marker keeps the mouse until the release, wherever the pointer
/// goes (the window system's implicit grab).
class TRulerMarker : public QWidget
{
    Q_OBJECT

public:
    enum class Shape {
        SolidDown,  ///< first-line marker, hangs above the line
        SolidUp,    ///< left marker, stands below the line
        OutlinedUp, ///< right marker, stands below the line
    };
    TRulerMarker(Shape shape, QWidget *parent);
    Shape shape() const { return m_shape; }

    /// Where the marker stands, relative to the ruler: the indent's place,
    /// which may lie off the ruler; the marker is drawn at the nearer end
    /// then (see TRuler::MoveMarker).
    int Left() const { return m_left; }

Q_SIGNALS:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class TRuler;
    Shape m_shape;
    int m_left = 0;
};

/// The etched line across the ruler: a shadow line over a highlight line.
class TRulerLine : public QWidget
{
    Q_OBJECT

public:
    explicit TRulerLine(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// The ruler band above the text (`Ruler`): it draws its caption, the tick
/// string, the way a panel draws its caption (centred, tabs expanded to
/// stops every eight average character widths) and holds the etched line
/// and the three indent markers at their designed places. It drags its
/// markers itself and reports the one dropped; the indent that marker now
/// stands for is asked of it. A marker whose place is off the ruler is
/// drawn at its nearer end, where the pointer can take it again.
class TRuler : public QWidget
{
    Q_OBJECT

public:
    explicit TRuler(QWidget *parent);

    // --- dragging a marker; x is relative to the marker ---------------------
    /// A press takes the marker by its centre.
    void MarkerMouseDown(TRulerMarker *marker, int x);
    /// A move drags the marker while one is taken.
    void MarkerMouseMove(TRulerMarker *marker, int x);
    /// A release drops it and reports IndentDropped.
    void MarkerMouseUp(TRulerMarker *marker);

    /// Puts `marker` at `left`, drawn within the ruler (shownMarkerLeft).
    void MoveMarker(TRulerMarker *marker, int left);

    /// The indents (in points) the markers stand for where they are now;
    /// `firstIndent` is the paragraph's, to which the left indent is relative.
    int FirstIndentAtMarker() const;
    int LeftIndentAtMarker(int firstIndent) const;
    int RightIndentAtMarker() const;

    int FDragOffset = 0;    // half the width of the marker pressed last
    bool FDragging = false; // a marker is being dragged

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    /// Width of the caption as drawn, tabs expanded.
    int CaptionWidth() const;
    /// Distance between tab stops: eight average character widths.
    qreal TabStopDistance() const;

    TRulerLine *rulerline = nullptr;    // etched line
    TRulerMarker *FirstInd = nullptr;   // first-line indent marker
    TRulerMarker *LeftInd = nullptr;    // left indent marker (further lines)
    TRulerMarker *RightInd = nullptr;   // right indent marker

Q_SIGNALS:
    /// `marker` was dropped: its indent is to be written.
    void IndentDropped(TRulerMarker *marker);

protected:
    void paintEvent(QPaintEvent *event) override;
    /// Keeps the markers drawn within the ruler's new width.
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_caption;
};
