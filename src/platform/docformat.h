#pragma once

#include "platform/formats.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

/// How the program's formats live inside a QTextDocument. The RTF reader and
/// writer and the rich text control all go through these helpers, so there is
/// one convention:
///  - font face: the first of fontFamilies(); size: kSizeTwips, the size as
///    written, with fontPointSize() the size the text is drawn at: the same,
///    but kept between kMinShownPoints and kMaxShownPoints (see setSizeTwips);
///    colour: the foreground brush, no brush meaning
///    automatic; bold is a weight of QFont::Bold or more.
///  - indents: block margins in pixels at 96 dpi, i.e. twips / 15. The left
///    margin is the indent of the second and further lines (FirstIndent +
///    LeftIndent), textIndent the first line's offset from it (-LeftIndent).
///  - bullets: the block belongs to a QTextList of style ListDisc. Qt draws a
///    bullet just left of the first line's text, whereas the bullet belongs at
///    the first-line indent with the text hanging at the left indent; so a
///    bulleted block keeps its first-line offset in kFirstLineOffset (twips)
///    and a textIndent of 0 (see setBulletLayout).
namespace docformat {

/// First-line offset in twips of a bulleted block (its textIndent is 0).
constexpr int kFirstLineOffset = QTextFormat::UserProperty + 1;

/// The size a format was given, in twips (qint64), when fontPointSize() is
/// only the size it is drawn at.
constexpr int kSizeTwips = QTextFormat::UserProperty + 16;

constexpr int kMaxFaceName = 31;

/// Text is drawn no smaller and no larger than this, whatever size it holds:
/// a font size of 0 or less is invalid to Qt, and glyphs of thousands of
/// points take the rasterizer minutes and push the text out of reach.
constexpr double kMinShownPoints = 1.0;
constexpr double kMaxShownPoints = 1638.0;

/// The size text of `twips` is drawn at, in points.
double shownPoints(qint64 twips);
/// Gives `qt` a size: kept exactly (kSizeTwips) and drawn at shownPoints().
void setSizeTwips(QTextCharFormat &qt, qint64 twips);
/// The size `qt` was given, in twips; `fallbackPoints` when it has none.
qint64 sizeTwips(const QTextCharFormat &qt, double fallbackPoints);

inline double twipsToPx(int twips) { return twips / 15.0; }
inline int pxToTwips(double px) { return qRound(px * 15.0); }

/// Reads a Qt character format; properties it lacks come from `base` (the
/// document's default font).
CharFormat charFormat(const QTextCharFormat &qt, const QFont &base);
/// Writes the fields named by `mask` (CharField bits) into `qt`.
void applyCharFormat(const CharFormat &format, int mask, QTextCharFormat &qt);

/// Indents of a block in twips: {li, fi, ri} as RTF names them
/// (li: left indent of all lines, fi: first-line offset from li).
struct TwipIndents
{
    int li = 0;
    int fi = 0;
    int ri = 0;
};
TwipIndents indents(const QTextBlockFormat &qt);
void setIndents(QTextBlockFormat &qt, const TwipIndents &indents);
/// Lays a block out for being bulleted (`bulleted` true: first-line offset
/// moved into kFirstLineOffset, text starting at the left indent, the bullet
/// left of it) or not (the offset back in textIndent). The indents that
/// indents() reports stay the same.
void setBulletLayout(QTextBlockFormat &qt, bool bulleted);

/// Alignment value (ParaFormat::AlignmentValue) of a block and back.
int alignment(const QTextBlockFormat &qt);
void setAlignment(QTextBlockFormat &qt, int alignment);

/// The block format fields in points (numbering is read from the block's list).
ParaFormat paraFormat(const QTextBlockFormat &qt, bool bullet);
/// Writes the fields named by `mask` except FNumbering (lists are the caller's).
void applyParaFormat(const ParaFormat &format, int mask, QTextBlockFormat &qt);

} // namespace docformat
