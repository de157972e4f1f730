#include "model/docformat.h"

#include <QBrush>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include <algorithm>

#include <algorithm>

namespace docformat {

double shownPoints(qint64 twips)
{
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
    if (!qt.hasProperty(QTextFormat::FontPointSize))
        return qRound64(fallbackPoints * 20.0);
    const double pt = qt.fontPointSize();
    // A size set without the stored value (by Qt itself, say) wins.
    if (qt.hasProperty(kSizeTwips)) {
        const qint64 stored = qt.property(kSizeTwips).toLongLong();
        if (shownPoints(stored) == pt)
            return stored;
    }
    return qRound64(pt * 20.0);
}

CharFormat charFormat(const QTextCharFormat &qt, const QFont &base)
{
    CharFormat f;
    const QStringList families = qt.fontFamilies().toStringList();
    f.name = (families.isEmpty() ? base.family() : families.first()).left(kMaxFaceName);
    f.sizeTwips = sizeTwips(qt, base.pointSizeF());
    if (qt.hasProperty(QTextFormat::ForegroundBrush) && qt.foreground().style() != Qt::NoBrush) {
        f.autoColor = false;
        f.color = qt.foreground().color();
    }
    const int weight = qt.hasProperty(QTextFormat::FontWeight) ? qt.fontWeight() : base.weight();
    if (weight >= QFont::Bold)
        f.style |= CharFormat::Bold;
    if (qt.hasProperty(QTextFormat::FontItalic) ? qt.fontItalic() : base.italic())
        f.style |= CharFormat::Italic;
    if (qt.hasProperty(QTextFormat::TextUnderlineStyle) || qt.hasProperty(QTextFormat::FontUnderline)
            ? qt.fontUnderline()
            : base.underline())
        f.style |= CharFormat::Underline;
    if (qt.hasProperty(QTextFormat::FontStrikeOut) ? qt.fontStrikeOut() : base.strikeOut())
        f.style |= CharFormat::StrikeOut;
    return f;
}

namespace {
QString face(const QTextCharFormat &qt)
{
    const QStringList families = qt.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}
} // namespace

int fontCharset(const QTextCharFormat &qt)
{
    if (!qt.hasProperty(kFontCharset) || qt.stringProperty(kFontCharsetFace) != face(qt))
        return 0;
    return qt.intProperty(kFontCharset);
}

void setFontCharset(QTextCharFormat &qt, int charset)
{
    qt.setProperty(kFontCharset, charset);
    qt.setProperty(kFontCharsetFace, face(qt));
}

void applyCharFormat(const CharFormat &format, int mask, QTextCharFormat &qt)
{
    if (mask & FName)
        qt.setFontFamilies(QStringList{format.name.left(kMaxFaceName)});
    if (mask & FSize)
        setSizeTwips(qt, format.sizeTwips);
    if (mask & FColor) {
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

namespace {
int shown(qint64 twips)
{
    return int(std::clamp<qint64>(twips, 0, kMaxShownIndent));
}
} // namespace

TwipIndents indents(const QTextBlockFormat &qt)
{
    if (qt.hasProperty(kStoredLeft))
        return {qt.intProperty(kStoredLeft), qt.intProperty(kStoredFirst), qt.intProperty(kStoredRight)};
    const int fi = qt.hasProperty(kFirstLineOffset) ? qt.intProperty(kFirstLineOffset) : pxToTwips(qt.textIndent());
    return {pxToTwips(qt.leftMargin()), fi, pxToTwips(qt.rightMargin())};
}

TwipIndents shownIndents(const TwipIndents &in)
{
    const int li = shown(in.li);
    const int first = shown(qint64(in.li) + in.fi);
    return {li, first - li, shown(in.ri)};
}

void setIndents(QTextBlockFormat &qt, const TwipIndents &in)
{
    const TwipIndents s = shownIndents(in);
    if (s.li == in.li && s.fi == in.fi && s.ri == in.ri) {
        qt.clearProperty(kStoredLeft);
        qt.clearProperty(kStoredFirst);
        qt.clearProperty(kStoredRight);
    } else {
        qt.setProperty(kStoredLeft, in.li);
        qt.setProperty(kStoredFirst, in.fi);
        qt.setProperty(kStoredRight, in.ri);
    }
    qt.setLeftMargin(twipsToPx(s.li));
    if (qt.hasProperty(kFirstLineOffset))
        qt.setProperty(kFirstLineOffset, s.fi);
    else
        qt.setTextIndent(twipsToPx(s.fi));
    qt.setRightMargin(twipsToPx(s.ri));
}

double shownIndentExtent(const QTextBlockFormat &qt)
{
    const double left = std::max(0.0, qt.leftMargin());
    const double first = left + (qt.hasProperty(kFirstLineOffset) ? 0.0 : qt.textIndent());
    return std::max(left, first) + std::max(0.0, qt.rightMargin());
}

void setBulletLayout(QTextBlockFormat &qt, bool bulleted)
{
    if (bulleted == qt.hasProperty(kFirstLineOffset))
        return;
    const TwipIndents in = indents(qt);
    if (bulleted) {
        qt.setProperty(kFirstLineOffset, 0);
        qt.setTextIndent(0);
    } else {
        qt.clearProperty(kFirstLineOffset);
    }
    setIndents(qt, in);
}

QTextListFormat bulletListFormat(int level)
{
    static const QTextListFormat::Style styles[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                    QTextListFormat::ListSquare};
    QTextListFormat lf;
    lf.setStyle(level <= 0 ? QTextListFormat::ListDisc : styles[level % 3]);
    lf.setIndent(0);
    if (level > 0)
        lf.setProperty(kListLevel, level);
    return lf;
}

int bulletLevel(const QTextListFormat &list)
{
    return list.hasProperty(kListLevel) ? std::max(0, list.intProperty(kListLevel)) : 0;
}

static int listNfcOfStyle(int style)
{
    switch (style) {
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    case QTextListFormat::ListStyleUndefined: return 255;
    default: return 0;
    }
}

QTextListFormat numberedListFormat(int nfc, int level, const QString &prefix, const QString &suffix)
{
    QTextListFormat lf;
    switch (nfc) {
    case 1: lf.setStyle(QTextListFormat::ListUpperRoman); break;
    case 2: lf.setStyle(QTextListFormat::ListLowerRoman); break;
    case 3: lf.setStyle(QTextListFormat::ListUpperAlpha); break;
    case 4: lf.setStyle(QTextListFormat::ListLowerAlpha); break;
    case 255: lf.setStyle(QTextListFormat::ListStyleUndefined); break;
    default: lf.setStyle(QTextListFormat::ListDecimal); break;
    }
    lf.setIndent(0);
    lf.setNumberPrefix(prefix);
    lf.setNumberSuffix(suffix);
    if (nfc != listNfcOfStyle(lf.style()))
        lf.setProperty(kListNfc, nfc);
    if (level > 0)
        lf.setProperty(kListLevel, level);
    return lf;
}

bool isNumbered(const QTextListFormat &list)
{
    switch (list.style()) {
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare:
        return false;
    default:
        return true;
    }
}

int listNfc(const QTextListFormat &list)
{
    if (list.hasProperty(kListNfc))
        return list.intProperty(kListNfc);
    return listNfcOfStyle(list.style());
}

TwipSpacing spacing(const QTextBlockFormat &qt)
{
    TwipSpacing s;
    s.before = pxToTwips(qt.topMargin());
    s.after = pxToTwips(qt.bottomMargin());
    switch (qt.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (qt.lineHeight() != 100.0) {
            s.line = qRound(qt.lineHeight() * 240.0 / 100.0);
            s.multiple = true;
        }
        break;
    case QTextBlockFormat::MinimumHeight: s.line = pxToTwips(qt.lineHeight()); break;
    case QTextBlockFormat::FixedHeight: s.line = -pxToTwips(qt.lineHeight()); break;
    default: break;
    }
    return s;
}

void setSpacing(QTextBlockFormat &qt, const TwipSpacing &s)
{
    // Zero values leave no property behind, so that a format without
    // spacing compares equal to one that never had any.
    if (s.before)
        qt.setTopMargin(twipsToPx(s.before));
    else
        qt.clearProperty(QTextFormat::BlockTopMargin);
    if (s.after)
        qt.setBottomMargin(twipsToPx(s.after));
    else
        qt.clearProperty(QTextFormat::BlockBottomMargin);
    if (s.line == 0) {
        qt.clearProperty(QTextFormat::LineHeight);
        qt.clearProperty(QTextFormat::LineHeightType);
    } else if (s.multiple)
        qt.setLineHeight(std::abs(s.line) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (s.line > 0)
        qt.setLineHeight(twipsToPx(s.line), QTextBlockFormat::MinimumHeight);
    else
        qt.setLineHeight(twipsToPx(-s.line), QTextBlockFormat::FixedHeight);
}

QChar decimalTabChar()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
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
    TwipIndents in = indents(qt);
    int first = in.li + in.fi; // absolute first-line indent, twips
    int left = -in.fi;         // further lines relative to the first, twips
    if (mask & FFirstIndent)
        first = format.firstIndent * 20;
    if (mask & FLeftIndent)
        left = format.leftIndent * 20;
    if (mask & FRightIndent)
        in.ri = format.rightIndent * 20;
    in.li = first + left;
    in.fi = -left;
    setIndents(qt, in);
}

} // namespace docformat
