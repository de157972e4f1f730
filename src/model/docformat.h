#pragma once

#include "model/formats.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextListFormat>

class QTextTableCell;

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
class QTextBlock;

namespace docformat {

/// First-line offset in twips of a bulleted block (its textIndent is 0).
constexpr int kFirstLineOffset = QTextFormat::UserProperty + 1;
/// List format: the level of a nested bullet list (1 the first below the
/// outermost); absent for the outermost level.
constexpr int kListLevel = QTextFormat::UserProperty + 3;
/// Image format of a picture read from RTF: its PNG or JPEG data
/// (QByteArray) and which of the two it is ("png", "jpeg").
constexpr int kPictureData = QTextFormat::UserProperty + 4;
constexpr int kPictureType = QTextFormat::UserProperty + 5;
/// Image format of a picture in a form the program does not show: the RTF
/// group it was read as (QByteArray), written back unchanged.
constexpr int kPictureRtf = QTextFormat::UserProperty + 6;
/// Image format of a part of an RTF file the program keeps without showing
/// or editing it (a header, a comment, a shape, an object, ...): what kind it
/// is (KeptKind). Its group is in kPictureRtf and is written back unchanged;
/// the character is the part's place in the text.
constexpr int kKeptKind = QTextFormat::UserProperty + 17;
enum class KeptKind { Other = 1, Header, Footer, Comment, Shape, Object, Formula, Field, Drawing };
/// Image format of a kept part: the fonts and colours its group names, as
/// the file it was read from numbered them (QStringList, one entry each:
/// "f<number>\t<charset>\t<face>" or "c<number>\t<#rrggbb>", an empty
/// colour for "automatic"). A writer with tables of its own renumbers them.
constexpr int kKeptTables = QTextFormat::UserProperty + 30;

/// Character format of a field's result (the text a field shows, e.g. a
/// link's text or a date): the field's RTF before its result, i.e. its
/// flags and its whole instruction group ("\fldlock{\*\fldinst DATE}"),
/// as read (QByteArray), and a number unique to the field in the document,
/// so that two fields side by side stay two. A field inside another's result
/// also has the enclosing fields as kFieldOuter: number and instruction in
/// turn, the outermost first (QVariantList). A field that shows no result
/// (PAGE without one, ...) is a kept character (KeptKind::Field) instead.
constexpr int kFieldInstruction = QTextFormat::UserProperty + 18;
constexpr int kFieldNumber = QTextFormat::UserProperty + 19;
constexpr int kFieldOuter = QTextFormat::UserProperty + 20;
/// Character format of a link: what of its look was added for showing it as
/// a link and is not the file's own formatting (LinkLook bits). The file
/// keeps its own formatting; the added look is not written.
constexpr int kLinkLook = QTextFormat::UserProperty + 21;
enum LinkLook { LinkUnderline = 1, LinkColor = 2 };

/// The target of a HYPERLINK field, from its instruction as stored in
/// kFieldInstruction: the address, "#mark" for a place in the document
/// (\l "mark"), "address#mark" for both; empty for other fields.
QString linkTarget(QByteArrayView instruction);
/// The field instruction's text without RTF ("HYPERLINK \"x\"").
QString fieldInstructionText(QByteArrayView instruction);
/// Makes `qt` a link to `target`: anchor, target as tooltip, and the look of
/// a link in `linkColor` (underline and colour, each only where `qt` has
/// none of its own; what was added is noted in kLinkLook).
void setLinkLook(QTextCharFormat &qt, const QString &target, const QColor &linkColor);
/// `qt` without the look setLinkLook() added: the formatting to save.
QTextCharFormat withoutLinkLook(const QTextCharFormat &qt);
/// The format for text typed right after the end of a field's result: the
/// field (the innermost, when it sits in another's result) and its link are
/// left behind.
QTextCharFormat afterField(const QTextCharFormat &qt);

/// List format of a numbered list read from RTF: the list (\ls) it belongs
/// to, so that its levels are written back as one list; the level's number
/// type as RTF names it (\levelnfc) and its first number (\levelstartat).
constexpr int kListGroup = QTextFormat::UserProperty + 40;
constexpr int kListNfc = QTextFormat::UserProperty + 41;
constexpr int kListStart = QTextFormat::UserProperty + 42;
/// Block format: the section break (\sect) that ends this paragraph, with
/// the section's properties written after it (QByteArray, written back as
/// it is).
constexpr int kSectionBreak = QTextFormat::UserProperty + 43;
/// List format of a numbered list read from RTF: the level's \leveltext as
/// read (QString; level numbers as characters 0-8), written back while the
/// list's number type, prefix and suffix are still the ones read from it.
constexpr int kListLevelText = QTextFormat::UserProperty + 44;

/// Footnotes and endnotes, shown after the document's text: the separator
/// paragraph before them (kNoteSeparator, true), each note's paragraphs
/// (kNoteBlock: the note's number; kNoteKind: 1 footnote, 2 endnote) and
/// the note's mark "[n]" in the text and at the note's start (character
/// format kNoteMark: the number). The writer takes all after the last
/// separator paragraph as notes, each starting at its own mark, and writes
/// each at its mark in the text; without a separator, or without a note
/// whose mark is still in the text, everything is written as the text it
/// shows.
constexpr int kNoteMark = QTextFormat::UserProperty + 45;
constexpr int kNoteBlock = QTextFormat::UserProperty + 46;
constexpr int kNoteKind = QTextFormat::UserProperty + 47;
constexpr int kNoteSeparator = QTextFormat::UserProperty + 48;

/// Tables read from RTF. Table format: each row's definition as read
/// (kTableRowDefs, QByteArrayList of its control words, \trowd to the last
/// \cellx) and the fonts and colours they name (kKeptTables); the writer
/// writes a row with its definition while the row has as many cells as it
/// defines, and makes one up from the table's formats otherwise. Cell
/// merges always come from the table itself. Block format kTableGap (true):
/// the empty paragraph the document needs before a table at its start or
/// between two tables, written only once something is typed into it.
constexpr int kTableRowDefs = QTextFormat::UserProperty + 50;
constexpr int kTableGap = QTextFormat::UserProperty + 51;
/// Rows of other cell boundaries in one table: the table's columns lie
/// between all the boundaries, and where a row starts after the table's
/// left end (or ends before its right end, in a cell merged down into) an
/// empty cell marked kTableFiller (true; cell format) takes the place, which
/// is none of the file's: it is written only once something is typed into
/// it. kTableGrid (table format, QList<int>, twips): the bounds of the
/// columns as the file has them, one more than there are columns; a row
/// the writer makes up takes its cells' bounds from there.
constexpr int kTableFiller = QTextFormat::UserProperty + 52;
constexpr int kTableGrid = QTextFormat::UserProperty + 53;
/// An empty paragraph marked kTableGap (and formatted no further) before a
/// table at the document's start or right after another table, or after a
/// table at the document's end; in a cell, before a table at the cell's
/// start or right after another table in the cell: none of the file's.
bool isTableGap(const QTextBlock &block);
/// An empty cell marked kTableFiller: a place no cell of the file takes.
bool isTableFiller(const QTextTableCell &cell);

/// Character format: the text's language as RTF numbers it (\lang and, for
/// East Asian text, \langfe: Windows language numbers, 1031 German, 1024
/// none), absent where the file names none; kNoProof (true) for text the
/// file marks as not to be proofed (\noproof). All three are written back
/// as read, and spell checking follows them (spelling::languageOf).
constexpr int kLanguage = QTextFormat::UserProperty + 60;
constexpr int kLanguageFe = QTextFormat::UserProperty + 61;
constexpr int kNoProof = QTextFormat::UserProperty + 62;

/// The list format of a numbered level: `nfc` as RTF numbers it (0 decimal,
/// 1 upper roman, 2 lower roman, 3 upper letter, 4 lower letter, 255 no
/// number; others are shown as decimal), with the text before and after the
/// number.
QTextListFormat numberedListFormat(int nfc, int level, const QString &prefix, const QString &suffix);
/// True for a list whose items are numbered (not a bullet list).
bool isNumbered(const QTextListFormat &list);
/// The RTF number type (\levelnfc) of a numbered list.
int listNfc(const QTextListFormat &list);

/// Character format: the RTF character set (\fcharset) of a font that is not
/// an ANSI font (2 symbol, 204 Cyrillic, 77 Mac, ...), and the face it
/// belongs to (see fontCharset()).
constexpr int kFontCharset = QTextFormat::UserProperty + 2;
constexpr int kFontCharsetFace = QTextFormat::UserProperty + 7;

/// The indents as written (twips), kept when the shown ones differ.
constexpr int kStoredLeft = QTextFormat::UserProperty + 8;
constexpr int kStoredFirst = QTextFormat::UserProperty + 9;
constexpr int kStoredRight = QTextFormat::UserProperty + 10;

/// Largest indent a paragraph is shown with: 22 inches (1584 points), in
/// twips. Indents are kept as written, whatever their size or sign, but a
/// paragraph is laid out with each indent (first line, further lines, right)
/// held between 0 and this: negative indents start the text at the left
/// edge of the text area, and no indent pushes text out of reach (a
/// paragraph whose indents leave it no room is laid out narrow, at its left
/// indent, and the view scrolls to it; see RichEdit).
constexpr int kMaxShownIndent = 1584 * 20;

/// The size a format was given, in twips (qint64), when fontPointSize() is
/// only the size it is drawn at.
constexpr int kSizeTwips = QTextFormat::UserProperty + 16;

constexpr int kMaxFaceName = 31;

/// Text is drawn no smaller and no larger than this, whatever size it holds:
/// a font size of 0 or less is invalid to Qt, and glyphs of thousands of
/// points take the rasterizer minutes and push the text out of reach.
constexpr double kMinShownPoints = 1.0;
constexpr double kMaxShownPoints = 1638.0;

/// The sizes an RTF file holds: \fs counts half points, and readers (this
/// program's among them) take 1 to 3276 of them. Whole points from 1 to 1638
/// thus come back from saving as they were; the size box takes no others.
constexpr int kMinRtfHalfPoints = 1;
constexpr int kMaxRtfHalfPoints = 3276;
constexpr int kMinSizePoints = 1;
constexpr int kMaxSizePoints = kMaxRtfHalfPoints / 2;

/// The half points a size of `twips` is saved as: its own, rounded, where
/// RTF holds it, else those of the size the text is drawn at; so a size
/// reads back as it was kept or, beyond what RTF holds, as it was drawn.
int rtfHalfPoints(qint64 twips);

/// The size text of `twips` is drawn at, in points.
double shownPoints(qint64 twips);
/// Gives `qt` a size: kept exactly (kSizeTwips) and drawn at shownPoints().
void setSizeTwips(QTextCharFormat &qt, qint64 twips);
/// The size `qt` was given, in twips; `fallbackPoints` when it has none.
qint64 sizeTwips(const QTextCharFormat &qt, double fallbackPoints);

inline double twipsToPx(int twips) { return twips / 15.0; }
inline int pxToTwips(double px) { return qRound(px * 15.0); }

/// The character set of a format's font: 0 (ANSI) unless the format still
/// has the face its character set was read with. Choosing another face thus
/// ends the character set, even where formats are merged.
int fontCharset(const QTextCharFormat &qt);
/// Gives the format's current face the character set `charset`.
void setFontCharset(QTextCharFormat &qt, int charset);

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
/// The indents as written (kStored* when present, else the margins).
TwipIndents indents(const QTextBlockFormat &qt);
/// Keeps `indents` and lays the block out with them held in the shown range.
void setIndents(QTextBlockFormat &qt, const TwipIndents &indents);
/// The indents a block is laid out with (between 0 and kMaxShownIndent).
TwipIndents shownIndents(const TwipIndents &indents);
/// Lays a block out for being bulleted (`bulleted` true: first-line offset
/// moved into kFirstLineOffset, text starting at the left indent, the bullet
/// left of it) or not (the offset back in textIndent). The indents that
/// indents() reports stay the same.
void setBulletLayout(QTextBlockFormat &qt, bool bulleted);

/// The list format of a bulleted paragraph at `level` (0 outermost): a disc,
/// then circle and square for deeper levels. The list indents nothing itself;
/// the block's margins place the text.
QTextListFormat bulletListFormat(int level);
/// Level of a bullet list (0 when it is no nested list).
int bulletLevel(const QTextListFormat &list);

/// Space before and after a paragraph in twips, and its line spacing as RTF
/// holds it: \sl (0 single, > 0 at least, < 0 exactly, in twips; with
/// \slmult a multiple of single spacing in 240ths).
struct TwipSpacing
{
    int before = 0;
    int after = 0;
    int line = 0;
    bool multiple = false;
    bool operator==(const TwipSpacing &) const = default;
};
TwipSpacing spacing(const QTextBlockFormat &qt);
void setSpacing(QTextBlockFormat &qt, const TwipSpacing &spacing);

/// The character a decimal tab stop aligns numbers on (the locale's decimal
/// separator).
QChar decimalTabChar();

/// Alignment value (ParaFormat::AlignmentValue) of a block and back.
int alignment(const QTextBlockFormat &qt);
void setAlignment(QTextBlockFormat &qt, int alignment);

/// The block format fields in points (numbering is read from the block's list).
ParaFormat paraFormat(const QTextBlockFormat &qt, bool bullet);
/// Writes the fields named by `mask` except FNumbering (lists are the caller's).
void applyParaFormat(const ParaFormat &format, int mask, QTextBlockFormat &qt);

} // namespace docformat
