/*
 * Converts between the program's CharFormat and ParaFormat values and Qt's text formats. Sizes are
 * kept twice: the exact twips in kSizeTwips and a clamped point size that Qt draws. sizeTwips
 * trusts the stored twips only while they still match the drawn size. Block indents are read and
 * written as RTF-style {li, fi, ri} twips by indents and setIndents, which follow the bullet
 * layout that setBulletLayout chooses. paraFormat and applyParaFormat turn those twips into
 * ParaFormat's whole-point first, left and right indents and back.
 */
#include "platform/docformat.h"

#include <QBrush>

#include <algorithm>

namespace docformat {

double shownPoints(qint64 twips)
{
    // For example, 240 twips give 12 pt, 0 twips give 1 pt and 40000 twips (2000 pt) give 1638 pt.
    return std::clamp(double(twips) / 20.0, kMinShownPoints, kMaxShownPoints);
}

void setSizeTwips(QTextCharFormat &qt, qint64 twips)
{
    // Both are always written, so that a merge never leaves the stored size
    // of an earlier format behind.
    qt.setFontPointSize(shownPoints(twips));
    qt.setProperty(kSizeTwips, twips);
}

qint64 sizeTwips(const QTextCharFormat &qt, double fallbackPoints)
{
    // With no point size at all, the fallback is used, e.g. 12 pt gives 240 twips.
    if (!qt.hasProperty(QTextFormat::FontPointSize))
        return qRound64(fallbackPoints * 20.0);
    const double pt = qt.fontPointSize();
    // A size set without the stored value (by Qt itself, say) wins.
    if (qt.hasProperty(kSizeTwips)) {
        const qint64 stored = qt.property(kSizeTwips).toLongLong();
        // For example, a stored 40000 is drawn at 1638 pt and is kept while pt is 1638; if pt has
        // since become 10, the stored value no longer matches and 200 is returned.
        if (shownPoints(stored) == pt)
            return stored;
    }
    return qRound64(pt * 20.0);
}

CharFormat charFormat(const QTextCharFormat &qt, const QFont &base)
{
    CharFormat f;
    const QStringList families = qt.fontFamilies().toStringList();
    // Face names are cut to kMaxFaceName (31) characters.
    f.name = (families.isEmpty() ? base.family() : families.first()).left(kMaxFaceName);
    f.sizeTwips = sizeTwips(qt, base.pointSizeF());
    // Only a brush with a style counts as an explicit colour; without one, autoColor and color
    // keep the values CharFormat starts with.
    if (qt.hasProperty(QTextFormat::ForegroundBrush) && qt.foreground().style() != Qt::NoBrush) {
        f.autoColor = false;
        f.color = qt.foreground().color();
    }
    const int weight = qt.hasProperty(QTextFormat::FontWeight) ? qt.fontWeight() : base.weight();
    if (weight >= QFont::Bold)
        f.style |= CharFormat::Bold;
    if (qt.hasProperty(QTextFormat::FontItalic) ? qt.fontItalic() : base.italic())
        f.style |= CharFormat::Italic;
    // Either underline property present means the format decides; only when both are absent does
    // the base font decide.
    if (qt.hasProperty(QTextFormat::TextUnderlineStyle) || qt.hasProperty(QTextFormat::FontUnderline)
            ? qt.fontUnderline()
            : base.underline())
        f.style |= CharFormat::Underline;
    if (qt.hasProperty(QTextFormat::FontStrikeOut) ? qt.fontStrikeOut() : base.strikeOut())
        f.style |= CharFormat::StrikeOut;
    return f;
}

void applyCharFormat(const CharFormat &format, int mask, QTextCharFormat &qt)
{
    if (mask & FName)
        qt.setFontFamilies(QStringList{format.name.left(kMaxFaceName)});
    if (mask & FSize)
        setSizeTwips(qt, format.sizeTwips);
    if (mask & FColor) {
        // Automatic colour means having no foreground brush at all, which is how charFormat reads
        // it back.
        if (format.autoColor)
            qt.clearForeground();
        else
            qt.setForeground(format.color);
    }
    if (mask & FStyle) {
        qt.setFontWeight(format.style & CharFormat::Bold ? QFont::Bold : QFont::Normal);
        qt.setFontItalic(format.style & CharFormat::Italic);
        qt.setFontUnderline(format.style & CharFormat::Underline);
        qt.setFontStrikeOut(format.style & CharFormat::StrikeOut);
    }
}

TwipIndents indents(const QTextBlockFormat &qt)
{
    // A bulleted block keeps its offset in kFirstLineOffset because its textIndent is 0. Otherwise
    // textIndent is used, e.g. -24 px gives -360 twips.
    const int fi = qt.hasProperty(kFirstLineOffset) ? qt.intProperty(kFirstLineOffset) : pxToTwips(qt.textIndent());
    return {pxToTwips(qt.leftMargin()), fi, pxToTwips(qt.rightMargin())};
}

void setIndents(QTextBlockFormat &qt, const TwipIndents &in)
{
    qt.setLeftMargin(twipsToPx(in.li));
    // A bulleted block must keep a textIndent of 0, so its offset is updated in the property
    // instead.
    if (qt.hasProperty(kFirstLineOffset))
        qt.setProperty(kFirstLineOffset, in.fi);
    else
        qt.setTextIndent(twipsToPx(in.fi));
    qt.setRightMargin(twipsToPx(in.ri));
}

void setBulletLayout(QTextBlockFormat &qt, bool bulleted)
{
    // Nothing to do when the block already has the asked-for layout; without this a second call
    // would read the offset from the wrong place.
    if (bulleted == qt.hasProperty(kFirstLineOffset))
        return;
    // The indents are read before the layout changes, so the same offset moves from one place to
    // the other.
    const TwipIndents in = indents(qt);
    if (bulleted) {
        qt.setProperty(kFirstLineOffset, in.fi);
        qt.setTextIndent(0);
    } else {
        qt.clearProperty(kFirstLineOffset);
        qt.setTextIndent(twipsToPx(in.fi));
    }
}

int alignment(const QTextBlockFormat &qt)
{
    const Qt::Alignment a = qt.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        return ParaFormat::Right;
    if (a & Qt::AlignHCenter)
        return ParaFormat::Center;
    if (a & Qt::AlignJustify)
        return ParaFormat::Justify;
    return ParaFormat::Left;
}

void setAlignment(QTextBlockFormat &qt, int alignment)
{
    switch (alignment) {
    // AlignAbsolute keeps left and right from being mirrored in right-to-left text.
    case ParaFormat::Right: qt.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case ParaFormat::Center: qt.setAlignment(Qt::AlignHCenter); break;
    case ParaFormat::Justify: qt.setAlignment(Qt::AlignJustify); break;
    default: qt.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    }
}

ParaFormat paraFormat(const QTextBlockFormat &qt, bool bullet)
{
    const TwipIndents in = indents(qt);
    ParaFormat p;
    p.alignment = alignment(qt);
    // first line at li + fi; further lines at li, i.e. -fi from the first.
    // Whole points, truncating toward zero like every conversion here.
    p.firstIndent = (in.li + in.fi) / 20;
    p.leftIndent = (-in.fi) / 20;
    p.rightIndent = in.ri / 20;
    p.numbering = bullet ? ParaFormat::Bullet : ParaFormat::None;
    return p;
}

void applyParaFormat(const ParaFormat &format, int mask, QTextBlockFormat &qt)
{
    if (mask & FAlignment)
        setAlignment(qt, format.alignment);
    // Fields left out of the mask keep the values derived from the block's current indents.
    TwipIndents in = indents(qt);
    int first = in.li + in.fi; // absolute first-line indent, twips
    int left = -in.fi;         // further lines relative to the first, twips
    if (mask & FFirstIndent)
        first = format.firstIndent * 20;
    if (mask & FLeftIndent)
        left = format.leftIndent * 20;
    if (mask & FRightIndent)
        in.ri = format.rightIndent * 20;
    // For example, first 10 pt and left 5 pt give first = 200 and left = 100, so li = 300 and fi =
    // -100.
    in.li = first + left;
    in.fi = -left;
    setIndents(qt, in);
}

} // namespace docformat
