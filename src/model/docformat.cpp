/*
 * Converts between the program's format records (CharFormat, ParaFormat, twip indents and spacing)
 * and Qt's text formats. Custom properties keep what Qt cannot hold exactly: the size in twips,
 * indents beyond the shown range, the bullet layout's first-line offset, list number codes, a
 * link's added look and enclosing fields. Sizes and indents go to Qt clamped but are stored as
 * given, so a value read and written back comes out unchanged. The file also extracts the plain
 * text of an RTF field instruction and a HYPERLINK target, and recognises blank table filler cells
 * and table gap paragraphs.
 */
#include "model/docformat.h"

#include "system/codepages.h"

#include <QBrush>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTable>
#include <QVariantList>
#include <cctype>
#include <utility>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include <algorithm>

#include <algorithm>

namespace docformat {

double shownPoints(qint64 twips)
{
    // Twips are twentieths of a point: 240 twips give 12.0 points, clamped to the shown range.
    return std::clamp(double(twips) / 20.0, kMinShownPoints, kMaxShownPoints);
}

int rtfHalfPoints(qint64 twips)
{
    // Twips of 5 and more round to at least one half point; the upper bound
    // is the last size that rounds to kMaxRtfHalfPoints.
    if (twips >= kMinRtfHalfPoints * 10 - 5 && twips < kMaxRtfHalfPoints * 10 + 5)
        return int((twips + 5) / 10);
    // Outside the range that rounds directly, the clamped shown size is doubled and rounded
    // instead; inside it, for example, 235 twips give (235+5)/10 = 24 half points.
    return qRound(shownPoints(twips) * 2);
}

void setSizeTwips(QTextCharFormat &qt, qint64 twips)
{
    // Both are always written, so that a merge never leaves the stored size
    // of an earlier format behind.
    qt.setFontPointSize(shownPoints(twips));
    // Qt keeps only the clamped points; this property keeps the exact twips for sizeTwips to read
    // back.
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
        // The stored twips count only while they still produce the point size Qt holds. If
        // something later set 14 points without the property, 14×20 = 280 is returned.
        if (shownPoints(stored) == pt)
            return stored;
    }
    return qRound64(pt * 20.0);
}

// Each field is taken from `qt` where it is set there, else from `base`.
CharFormat charFormat(const QTextCharFormat &qt, const QFont &base)
{
    CharFormat f;
    const QStringList families = qt.fontFamilies().toStringList();
    // Only the first family is used, cut to kMaxFaceName characters and trimmed, the same way
    // applyCharFormat writes it.
    f.name = (families.isEmpty() ? QString() : families.first()).left(kMaxFaceName).trimmed();
    if (f.name.isEmpty()) // a blank face is the default one, as Qt shows it
        f.name = base.family().left(kMaxFaceName).trimmed();
    f.sizeTwips = sizeTwips(qt, base.pointSizeF());
    // A foreground counts as a colour only if its brush has a style; otherwise autoColor keeps
    // CharFormat's default.
    if (qt.hasProperty(QTextFormat::ForegroundBrush) && qt.foreground().style() != Qt::NoBrush) {
        f.autoColor = false;
        f.color = qt.foreground().color();
    }
    const int weight = qt.hasProperty(QTextFormat::FontWeight) ? qt.fontWeight() : base.weight();
    // Any weight from QFont::Bold up counts as bold; anything lighter does not.
    if (weight >= QFont::Bold)
        f.style |= CharFormat::Bold;
    if (qt.hasProperty(QTextFormat::FontItalic) ? qt.fontItalic() : base.italic())
        f.style |= CharFormat::Italic;
    // Either underline property means Qt has an underline setting of its own, and fontUnderline()
    // then decides.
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
    // The charset applies only to the face it was set with: after the family changes, or without a
    // charset, the result is 0.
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
    // Only the fields named in `mask` are written; everything else in `qt` stays.
    if (mask & FName)
        qt.setFontFamilies(QStringList{format.name.left(kMaxFaceName).trimmed()});
    if (mask & FSize)
        setSizeTwips(qt, format.sizeTwips);
    // A link's added look becomes the text's own once it is changed.
    if (qt.hasProperty(kLinkLook)) {
        int look = qt.intProperty(kLinkLook);
        // This runs before the colour is written, because it compares the new colour with the
        // present foreground. Once the user's own colour or underline replaces the link's,
        // withoutLinkLook no longer strips it.
        if ((mask & FColor) && (format.autoColor || format.color != qt.foreground().color()))
            look &= ~LinkColor;
        if ((mask & FStyle) && !(format.style & CharFormat::Underline))
            look &= ~LinkUnderline;
        if (look)
            qt.setProperty(kLinkLook, look);
        else
            qt.clearProperty(kLinkLook);
    }
    if (mask & FColor) {
        if (format.autoColor)
            qt.clearForeground();
        else
            qt.setForeground(format.color);
    }
    if (mask & FStyle) {
        // All four style bits are written whenever FStyle is in the mask, so a cleared bit removes
        // its style.
        qt.setFontWeight(format.style & CharFormat::Bold ? QFont::Bold : QFont::Normal);
        qt.setFontItalic(format.style & CharFormat::Italic);
        qt.setFontUnderline(format.style & CharFormat::Underline);
        qt.setFontStrikeOut(format.style & CharFormat::StrikeOut);
    }
}

namespace {
int shown(qint64 twips)
{
    // Clamps one indent to 0..kMaxShownIndent twips for display.
    return int(std::clamp<qint64>(twips, 0, kMaxShownIndent));
}
} // namespace

TwipIndents indents(const QTextBlockFormat &qt)
{
    // Stored values, when present, are the exact ones. Otherwise they are derived from Qt's pixel
    // margins, with the first-line offset taken from kFirstLineOffset in bullet layout, else from
    // textIndent.
    if (qt.hasProperty(kStoredLeft))
        return {qt.intProperty(kStoredLeft), qt.intProperty(kStoredFirst), qt.intProperty(kStoredRight)};
    const int fi = qt.hasProperty(kFirstLineOffset) ? qt.intProperty(kFirstLineOffset) : pxToTwips(qt.textIndent());
    return {pxToTwips(qt.leftMargin()), fi, pxToTwips(qt.rightMargin())};
}

TwipIndents shownIndents(const TwipIndents &in)
{
    // fi is relative to li, so the absolute first line li+fi is clamped on its own and fi is
    // recomputed: li=-100, fi=50 gives li 0, first 0, fi 0.
    const int li = shown(in.li);
    const int first = shown(qint64(in.li) + in.fi);
    return {li, first - li, shown(in.ri)};
}

void setIndents(QTextBlockFormat &qt, const TwipIndents &in)
{
    const TwipIndents s = shownIndents(in);
    // When nothing was clamped the stored properties are removed, so only indents Qt cannot show
    // carry them.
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
    // In bullet layout the first-line offset stays in the property and textIndent stays 0.
    if (qt.hasProperty(kFirstLineOffset))
        qt.setProperty(kFirstLineOffset, s.fi);
    else
        qt.setTextIndent(twipsToPx(s.fi));
    qt.setRightMargin(twipsToPx(s.ri));
}

void setBulletLayout(QTextBlockFormat &qt, bool bulleted)
{
    // Does nothing when the layout already matches. Otherwise the indents are read in the old
    // layout and written back in the new one, so their values survive the switch.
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
    // Level 0 and below give a disc; deeper levels cycle by level % 3: level 1 gives a circle, 2 a
    // square, 3 a disc again.
    lf.setStyle(level <= 0 ? QTextListFormat::ListDisc : styles[level % 3]);
    lf.setIndent(0);
    // The level is stored only above 0; bulletLevel reads a missing level as 0 and clamps negative
    // ones to 0.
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
    // The inverse of numberedListFormat's switch; bullet and decimal styles both give 0.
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
    // The code is stored only when the style cannot give it back: code 7 becomes ListDecimal,
    // which reads back as 0, so 7 is kept in kListNfc.
    if (nfc != listNfcOfStyle(lf.style()))
        lf.setProperty(kListNfc, nfc);
    if (level > 0)
        lf.setProperty(kListLevel, level);
    return lf;
}

bool isNumbered(const QTextListFormat &list)
{
    // Every style except the three bullet shapes counts as numbered, ListStyleUndefined included.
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
        // A proportional height is in percent, and 240ths are used here: 150% gives 360 with
        // multiple set. 100% is single spacing and leaves line at 0.
        if (qt.lineHeight() != 100.0) {
            s.line = qRound(qt.lineHeight() * 240.0 / 100.0);
            s.multiple = true;
        }
        break;
    case QTextBlockFormat::MinimumHeight: s.line = pxToTwips(qt.lineHeight()); break;
    // Minimum heights come back as positive twips and fixed heights as negative ones, the sign
    // setSpacing reads.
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
    // Falls back to '.' when the locale gives an empty decimal point.
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

int alignment(const QTextBlockFormat &qt)
{
    const Qt::Alignment a = qt.alignment() & Qt::AlignHorizontal_Mask;
    // Right is tested first, then centre, then justify; anything else reads as left.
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
    // AlignAbsolute keeps left and right from swapping in right-to-left text.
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
    // For example, li=720 and fi=-360 give firstIndent 360/20 = 18 and leftIndent 360/20 = 18.
    p.leftIndent = (-in.fi) / 20;
    p.rightIndent = in.ri / 20;
    p.numbering = bullet ? ParaFormat::Bullet : ParaFormat::None;
    return p;
}

void applyParaFormat(const ParaFormat &format, int mask, QTextBlockFormat &qt)
{
    if (mask & FAlignment)
        setAlignment(qt, format.alignment);
    // Works in the record's frame: the absolute first line, and further lines relative to it;
    // fields outside the mask keep their current values.
    TwipIndents in = indents(qt);
    int first = in.li + in.fi; // absolute first-line indent, twips
    int left = -in.fi;         // further lines relative to the first, twips
    if (mask & FFirstIndent)
        first = format.firstIndent * 20;
    if (mask & FLeftIndent)
        left = format.leftIndent * 20;
    if (mask & FRightIndent)
        in.ri = format.rightIndent * 20;
    // For example, li=720 and fi=-360 with only FFirstIndent=0 give first 0 and left 360, so li
    // becomes 360 and fi -360.
    in.li = first + left;
    in.fi = -left;
    setIndents(qt, in);
}

} // namespace docformat

namespace docformat {

QString fieldInstructionText(QByteArrayView in)
{
    QString out;
    int depth = 0;
    int skipFrom = 0;    // > 0: inside a group of another destination, from this depth on
    bool star = false;   // the last control was \*
    int fallback = 0;    // characters to drop after \uN
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = in[i];
        if (c == '{') {
            ++depth;
            star = false;
            continue;
        }
        if (c == '}') {
            // Leaving the group in which skipping began ends the skipping.
            if (skipFrom && depth <= skipFrom)
                skipFrom = 0;
            // Depth never drops below 0 on an unbalanced '}'.
            depth = std::max(depth - 1, 0);
            star = false;
            continue;
        }
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (skipFrom)
                continue;
            if (fallback > 0) {
                --fallback;
                continue;
            }
            out.append(QChar::fromLatin1(c));
            star = false;
            continue;
        }
        // A lone backslash at the end ends the text.
        if (i + 1 >= n)
            break;
        const char next = in[i + 1];
        if (std::isalpha(static_cast<unsigned char>(next))) {
            qsizetype j = i + 1;
            while (j < n && std::isalpha(static_cast<unsigned char>(in[j])))
                ++j;
            const QByteArrayView word = in.sliced(i + 1, j - i - 1);
            qsizetype p = j;
            // A parameter is an optional '-' or digit followed by digits, at most 12 characters in
            // all.
            if (p < n && (in[p] == '-' || std::isdigit(static_cast<unsigned char>(in[p])))) {
                ++p;
                while (p < n && std::isdigit(static_cast<unsigned char>(in[p])) && p - j < 12)
                    ++p;
            }
            const int param = in.sliced(j, p - j).toInt();
            // One space after a control word is its delimiter and is consumed.
            if (p < n && in[p] == ' ')
                ++p;
            i = p - 1;
            // A \* before any control word but \fldinst makes the rest of its group skipped, from
            // the current depth.
            if (std::exchange(star, false) && word != "fldinst") {
                skipFrom = depth;
                continue;
            }
            if (skipFrom)
                continue;
            if (word == "u" && param >= -32768 && param <= 65535) {
                out.append(QChar(char16_t(param < 0 ? param + 65536 : param)));
                fallback = 1;
            } else if (word == "tab") {
                out.append(QLatin1Char(' '));
            }
            continue;
        }
        if (next == '*') {
            star = true;
            ++i;
            continue;
        }
        if (next == '\'') {
            if (i + 3 < n && !skipFrom) {
                const int b = QByteArray(in.sliced(i + 2, 2).data(), 2).toInt(nullptr, 16);
                if (fallback > 0)
                    --fallback;
                else
                    out.append(codepages::decodeByte(static_cast<unsigned char>(b), 1252));
            }
            // Always steps over the whole \'hh, even when it is cut short or skipped.
            i += 3;
            continue;
        }
        // Any other escaped character, such as a backslash or a brace, is kept as itself.
        ++i;
        if (!skipFrom)
            out.append(QChar::fromLatin1(next));
    }
    return out;
}

// The address is the first bare or quoted argument after HYPERLINK, and the \l argument is
// appended after '#'. For example, HYPERLINK "page.htm" \l "top" gives page.htm#top. An
// instruction that does not start with HYPERLINK gives an empty text.
QString linkTarget(QByteArrayView instruction)
{
    const QString text = fieldInstructionText(instruction);
    // The arguments of the field: quoted strings (\\ and \" inside them
    // stand for \ and "), switches (\l), bare words.
    struct Arg
    {
        QString text;
        bool isSwitch = false;
    };
    QList<Arg> args;
    const qsizetype n = text.size();
    // At most 64 arguments are read.
    for (qsizetype i = 0; i < n && args.size() < 64;) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Arg arg;
        if (c == u'"') {
            for (++i; i < n && text.at(i) != u'"'; ++i) {
                if (text.at(i) == u'\\' && i + 1 < n && (text.at(i + 1) == u'\\' || text.at(i + 1) == u'"'))
                    ++i;
                arg.text.append(text.at(i));
            }
            ++i;
        } else if (c == u'\\' && i + 1 < n && text.at(i + 1).isLetter()) {
            arg.isSwitch = true;
            // Only the first letter of a switch is kept, in lower case.
            arg.text = text.at(i + 1).toLower();
            i += 2;
        } else {
            while (i < n && !text.at(i).isSpace())
                arg.text.append(text.at(i++));
        }
        args.append(arg);
    }
    if (args.isEmpty() || args.first().isSwitch || args.first().text.compare(u"HYPERLINK", Qt::CaseInsensitive) != 0)
        return {};
    QString address, mark;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const Arg &a = args.at(i);
        if (!a.isSwitch) {
            // The first bare argument wins; later ones are ignored.
            if (address.isEmpty())
                address = a.text.trimmed();
            continue;
        }
        // \l, \o and \t consume the next argument, so theirs is never taken for the address.
        const bool takesArgument = a.text == u"l" || a.text == u"o" || a.text == u"t";
        if (takesArgument && i + 1 < args.size() && !args.at(i + 1).isSwitch) {
            if (a.text == u"l")
                mark = args.at(i + 1).text.trimmed();
            ++i;
        }
    }
    if (mark.isEmpty())
        return address;
    return address + QLatin1Char('#') + mark;
}

void setLinkLook(QTextCharFormat &qt, const QString &target, const QColor &linkColor)
{
    // Adds underline and `linkColor` only where the text has none, and records in kLinkLook what
    // was added, so withoutLinkLook removes just that.
    qt.setAnchor(true);
    qt.setAnchorHref(target);
    qt.setToolTip(target);
    int look = 0;
    if (!qt.fontUnderline()) {
        qt.setFontUnderline(true);
        look |= LinkUnderline;
    }
    if (!qt.hasProperty(QTextFormat::ForegroundBrush) || qt.foreground().style() == Qt::NoBrush) {
        qt.setForeground(linkColor);
        look |= LinkColor;
    }
    if (look)
        qt.setProperty(kLinkLook, look);
}

QTextCharFormat withoutLinkLook(const QTextCharFormat &qt)
{
    if (!qt.hasProperty(kLinkLook))
        return qt;
    QTextCharFormat f = qt;
    const int look = f.intProperty(kLinkLook);
    if (look & LinkUnderline)
        f.setFontUnderline(false);
    if (look & LinkColor)
        f.clearForeground();
    f.clearProperty(kLinkLook);
    return f;
}

QTextCharFormat afterField(const QTextCharFormat &qt)
{
    if (!qt.hasProperty(kFieldNumber))
        return qt;
    QTextCharFormat f = qt;
    // For a hyperlink field, the link look, anchor and tooltip do not carry past the field's end.
    if (!linkTarget(f.property(kFieldInstruction).toByteArray()).isEmpty()) {
        f = withoutLinkLook(f);
        f.clearProperty(QTextFormat::IsAnchor);
        f.clearProperty(QTextFormat::AnchorHref);
        f.clearProperty(QTextFormat::TextToolTip);
    }
    // kFieldOuter holds the enclosing fields as number, instruction pairs; the last pair becomes
    // the current field, and the property is dropped once it is empty.
    QVariantList outer = f.property(kFieldOuter).toList();
    if (outer.size() >= 2) {
        f.setProperty(kFieldInstruction, outer.takeLast());
        f.setProperty(kFieldNumber, outer.takeLast());
        if (outer.isEmpty())
            f.clearProperty(kFieldOuter);
        else
            f.setProperty(kFieldOuter, outer);
    } else {
        f.clearProperty(kFieldNumber);
        f.clearProperty(kFieldInstruction);
        f.clearProperty(kFieldOuter);
    }
    return f;
}

bool isTableFiller(const QTextTableCell &cell)
{
    // A filler is a cell marked kTableFiller that holds no text.
    return cell.format().boolProperty(kTableFiller) && cell.firstPosition() == cell.lastPosition();
}

bool isTableGap(const QTextBlock &block)
{
    // Formatted or typed into, it is a paragraph as any other.
    const QTextBlockFormat format = block.blockFormat();
    // Only an empty block whose sole property is kTableGap qualifies; any other property or any
    // text makes it an ordinary paragraph.
    if (block.length() != 1 || !format.boolProperty(kTableGap) || format.properties().size() != 1)
        return false;
    // Where the document needs a paragraph the file has not: before a table
    // at the start or right after another table, or after a table at the
    // end (an Enter there makes another paragraph, which is the file's). In
    // a table's cell: before a table at the cell's start or right after
    // another table in the cell (the cell's last paragraph is always the
    // file's).
    const QTextDocument *doc = block.document();
    QTextFrame *const own = doc->frameAt(block.position());
    // Whether `b` is in a table in the block's own frame (the document's
    // text, or the cell's table), however deep.
    auto inTable = [doc, own](const QTextBlock &b) {
        if (!b.isValid())
            return false;
        QTextFrame *frame = doc->frameAt(b.position());
        // A block in the own frame itself, or in a frame that is not a table, is not in a table.
        if (frame == own || !qobject_cast<QTextTable *>(frame))
            return false;
        // Walks up the parents until one sits directly in the own frame, so nested tables count
        // too.
        for (; frame; frame = frame->parentFrame())
            if (frame->parentFrame() == own)
                return true;
        return false;
    };
    const QTextBlock previous = block.previous();
    const QTextBlock next = block.next();
    if (auto *table = qobject_cast<QTextTable *>(own)) {
        // In a cell, a gap at the cell's start needs only a table after it; elsewhere a table must
        // also come before it.
        const bool first = table->cellAt(block.position()).firstPosition() == block.position();
        return inTable(next) && (first || inTable(previous));
    }
    // At the end of the text, only a table before it makes the block a gap.
    if (!next.isValid())
        return inTable(previous);
    return inTable(next) && (!previous.isValid() || inTable(previous));
}

} // namespace docformat
