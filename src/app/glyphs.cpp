/*
 * Draws the toolbar's pictures with QPainter on a 16-unit grid, one drawing function per icon
 * name, found through a small name table. OwnToolbarGlyph renders the chosen function into
 * transparent pixmaps of five sizes by scaling that grid. ToolbarGlyph prefers the desktop theme's
 * icon and falls back to those pixmaps. Many coordinates end in .5 so that one-unit lines at 16
 * pixels fall on pixel centres.
 */
#include "app/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace {

// Each picture is drawn on a 16×16 grid and scaled to the size asked for.
const QColor kInk(0x30, 0x30, 0x30);
const QColor kPaper(0xff, 0xff, 0xff);

void page(QPainter &p, const QRectF &r)
{
    // This is the corner cut off the top right. For r = (3.5, 1.5, 10, 13) the outline runs from
    // (9.5, 1.5) to (13.5, 5.5), and the two lines below draw the crease in that corner.
    const qreal fold = 4;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    // The paper brush stays set after return; outlines use whatever pen the caller chose.
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void textLines(QPainter &p, qreal left, qreal right, qreal top, int count)
{
    // save/restore keeps the grey pen from leaking into the caller's later drawing.
    p.save();
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + 2 * i), QPointF(right, top + 2 * i));
    p.restore();
}

void documentNew(QPainter &p)
{
    page(p, QRectF(3.5, 1.5, 10, 13));
    p.setPen(QPen(QColor(0xe0, 0xa0, 0x00), 1.5));
    p.drawLine(QPointF(3.5, 0.5), QPointF(3.5, 5.5));
    p.drawLine(QPointF(1, 3), QPointF(6, 3));
}

void documentOpen(QPainter &p)
{
    p.setBrush(QColor(0xd8, 0xa8, 0x40));
    QPainterPath back;
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 3.5);
    back.lineTo(5.5, 3.5);
    back.lineTo(6.5, 4.5);
    back.lineTo(12.5, 4.5);
    back.lineTo(12.5, 7);
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(1.5, 13.5);
    front.lineTo(4, 7.5);
    front.lineTo(15, 7.5);
    front.lineTo(12.5, 13.5);
    front.closeSubpath();
    p.setBrush(QColor(0xf0, 0xc8, 0x60));
    p.drawPath(front);
}

void documentSave(QPainter &p)
{
    p.setBrush(QColor(0x40, 0x60, 0xb0));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4, 1.5, 8, 5.5));
    p.setBrush(QColor(0xc0, 0xc0, 0xc0));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
    p.fillRect(QRectF(9, 2.5, 1.5, 3.5), kInk);
}

void documentPrint(QPainter &p)
{
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(0xa0, 0xa0, 0xa0));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.fillRect(QRectF(12, 8, 1.5, 1.5), QColor(0x30, 0xa0, 0x30));
}

void editUndo(QPainter &p)
{
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    // No brush, so the curved stroke is not filled in as a shape.
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(4, 6);
    arc.lineTo(9, 6);
    arc.cubicTo(15, 6, 15, 14, 9, 14);
    arc.lineTo(6, 14);
    p.drawPath(arc);
    // The arrowhead is filled without an outline so it keeps the exact triangle, pointing left at
    // x 0.5.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const std::array<QPointF, 3> head{QPointF(0.5, 6), QPointF(5.5, 1.5), QPointF(5.5, 10.5)};
    p.drawPolygon(head.data(), int(head.size()));
}

void editCut(QPainter &p)
{
    p.setPen(QPen(kInk, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 1), QPointF(10, 10));
    p.drawLine(QPointF(11.5, 1), QPointF(6, 10));
    p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
    p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
}

void editCopy(QPainter &p)
{
    page(p, QRectF(1.5, 1.5, 8, 10));
    page(p, QRectF(6.5, 4.5, 8, 10));
    textLines(p, 8, 12, 9, 3);
}

void editPaste(QPainter &p)
{
    p.setBrush(QColor(0xb0, 0x80, 0x40));
    p.drawRoundedRect(QRectF(1.5, 2.5, 11, 12.5), 1, 1);
    p.setBrush(QColor(0xc0, 0xc0, 0xc0));
    p.drawRoundedRect(QRectF(4.5, 1, 5, 3), 1, 1);
    page(p, QRectF(6.5, 6.5, 8, 9));
    textLines(p, 8, 12, 10, 3);
}

void editFind(QPainter &p)
{
    // A magnifying glass: a round lens, its handle to the lower right.
    p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap));
    // The handle comes first so the lens, drawn over it, hides its inner end; the lens fill is
    // partly transparent.
    p.drawLine(QPointF(10.5, 10.5), QPointF(14, 14));
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(0xc8, 0xe0, 0xff, 0xc0));
    p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
}

using Painter = void (*)(QPainter &);

Painter painterFor(const QString &name)
{
    // Built once; the loop below searches it in order and returns nullptr for a name it lacks.
    static const std::pair<const char *, Painter> table[] = {
        {"document-new", documentNew},   {"document-open", documentOpen}, {"document-save", documentSave},
        {"document-print", documentPrint}, {"edit-undo", editUndo},       {"edit-cut", editCut},
        {"edit-copy", editCopy},         {"edit-paste", editPaste},       {"edit-find", editFind},
    };
    for (const auto &[n, painter] : table)
        if (name == QLatin1String(n))
            return painter;
    return nullptr;
}

} // namespace

QIcon OwnToolbarGlyph(const QString &name)
{
    const Painter draw = painterFor(name);
    if (!draw)
        return {};
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap pm(size, size);
        // A new QPixmap's contents are uninitialized, so it is cleared to transparent before
        // drawing.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 16-unit grid onto the pixmap. At size 24 the factor is 1.5, so a point at 16
        // lands at 24, and pen widths scale with it.
        p.scale(size / 16.0, size / 16.0);
        p.setPen(QPen(kInk, 1));
        draw(p);
        // The painter is ended before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon ToolbarGlyph(const QString &name)
{
    // The fallback is built on every call, even when the theme supplies the icon.
    return QIcon::fromTheme(name, OwnToolbarGlyph(name));
}
