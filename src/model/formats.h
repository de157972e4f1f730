#pragma once

#include <QColor>
#include <QString>

/// Character format as the program sees it. Sizes are kept in twentieths of a
/// point; `size()` reads whole points, truncating. Any whole number of points
/// can be kept (hence 64 bits of twentieths); how large or small text is
/// actually drawn is the document's business (docformat).
struct CharFormat
{
    enum StyleFlag { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    QString name;          ///< font face, at most 31 characters
    qint64 sizeTwips = 220; ///< size in twentieths of a point
    bool autoColor = true; ///< automatic colour: the window text colour
    QColor color;          ///< explicit colour when autoColor is false
    int style = 0;         ///< StyleFlag bits

    int size() const { return int(sizeTwips / 20); }
    void setSize(int points) { sizeTwips = qint64(points) * 20; }
    bool operator==(const CharFormat &) const = default;
};

/// Paragraph format in whole points. `leftIndent` is relative to `firstIndent`.
struct ParaFormat
{
    enum AlignmentValue { Left = 0, Right = 1, Center = 2, Justify = 3 };
    enum NumberingValue { None = 0, Bullet = 1 };

    int alignment = Left;
    int firstIndent = 0; ///< first line, from the left margin
    int leftIndent = 0;  ///< further lines, relative to the first line
    int rightIndent = 0; ///< from the right margin
    int numbering = None;
    bool operator==(const ParaFormat &) const = default;
};

/// Field masks for writing formats: only the named fields are written.
enum CharField { FName = 1, FSize = 2, FColor = 4, FStyle = 8 };
enum ParaField { FAlignment = 1, FFirstIndent = 2, FLeftIndent = 4, FRightIndent = 8, FNumbering = 16 };

/// How the text of a plain-text document was encoded on disk.
enum class TextEncoding { Windows1252, Utf8, Utf8Bom };
