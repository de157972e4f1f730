/*
 * Exposes a RichEdit to assistive technology through Qt's accessibility interfaces. A factory,
 * installed once, hands out a RichEditAccessible for each RichEdit, and that object answers text,
 * selection, attribute, geometry and editing queries by working on copies of the control's text
 * cursor. Position and selection changes take effect through setTextCursor; edits made through a
 * copy reach the document directly. Offsets are QTextDocument positions, with one character per
 * paragraph break, and any out-of-range offset goes through moveTo, which leaves the cursor where
 * it was. When the document layout is a FlowLayout that lays a paragraph out in pieces, line
 * boundaries, character rectangles and caret rectangles come from that layout's lines rather than
 * from the paragraph's QTextLayout.
 */
#include "widgets/richeditaccessible.h"

#include "widgets/flowlayout.h"
#include "widgets/linemoves.h"
#include "widgets/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QMetaObject>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// Factory given to QAccessible::installFactory: it answers only for the class name "RichEdit" and
// only for objects that cast to RichEdit, and returns nullptr for everything else.
QAccessibleInterface *richEditInterface(const QString &className, QObject *object)
{
    // (Asked once per class the object is of, from its own on: a class
    // derived from RichEdit gets this interface as well.)
    if (className != QLatin1String("RichEdit"))
        return nullptr;
    if (auto *edit = qobject_cast<RichEdit *>(object))
        return new RichEditAccessible(edit);
    return nullptr;
}

/// QTextCursor::setPosition() without its warning: a position outside the
/// document leaves the cursor where it is (as setPosition() does).
void moveTo(QTextCursor &cursor, int position, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor)
{
    // characterCount() includes the final paragraph separator, so the accepted range is 0 to
    // characterCount()-1; for a single paragraph "ab", characterCount() is 3 and positions 0 to 2
    // are accepted.
    if (position >= 0 && position < cursor.document()->characterCount())
        cursor.setPosition(position, mode);
}

// A CSS-style colour value for the attribute list, with alpha dropped; for example, pure red gives
// rgb(255,0,0).
QString rgb(const QColor &c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

/// The name of a font family as a quoted value of the attribute list.
QString quotedFamily(QString family)
{
    // Backslashes are escaped first so that the backslashes added for the other characters are not
    // doubled; a:b becomes "a\:b".
    family.replace(u'\\', QLatin1String("\\\\"));
    family.replace(u':', QLatin1String("\\:"));
    family.replace(u',', QLatin1String("\\,"));
    family.replace(u'=', QLatin1String("\\="));
    family.replace(u';', QLatin1String("\\;"));
    family.replace(u'"', QLatin1String("\\\""));
    return u'"' + family + u'"';
}

} // namespace

RichEditAccessible::RichEditAccessible(QTextEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

void RichEditAccessible::install()
{
    // A function-local static is initialised only once, so repeated install() calls register the
    // factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(richEditInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

QTextEdit *RichEditAccessible::edit() const
{
    // The cast holds because the constructor takes a QTextEdit and hands it to QAccessibleWidget.
    return static_cast<QTextEdit *>(widget());
}

QTextDocument *RichEditAccessible::document() const
{
    return edit()->document();
}

// Returns a copy: moving it changes nothing on screen until it is passed back to setTextCursor,
// but editing through it changes the document.
QTextCursor RichEditAccessible::textCursor() const
{
    return edit()->textCursor();
}

// The anchor goes to startOffset and the position to endOffset. If the end is out of range, the
// cursor is left at the start with nothing selected; if the start is out of range, the anchor
// stays at the caret.
QTextCursor RichEditAccessible::cursorForRange(int startOffset, int endOffset) const
{
    QTextCursor cursor = textCursor();
    moveTo(cursor, startOffset);
    moveTo(cursor, endOffset, QTextCursor::KeepAnchor);
    return cursor;
}

// Uses the slider positions, or 0 where a scroll bar is missing; characterRect subtracts this
// value and offsetAtPoint adds it to move between viewport and document coordinates.
QPoint RichEditAccessible::scrollPosition() const
{
    const QTextEdit *e = edit();
    return QPoint(e->horizontalScrollBar() ? e->horizontalScrollBar()->sliderPosition() : 0,
                  e->verticalScrollBar() ? e->verticalScrollBar()->sliderPosition() : 0);
}

const FlowLayout *RichEditAccessible::inPieces(const QTextBlock &block) const
{
    // Only a FlowLayout lays paragraphs out in pieces; with any other layout, callers take the
    // QTextLayout path.
    auto *flow = qobject_cast<FlowLayout *>(document()->documentLayout());
    if (!flow || !block.isValid())
        return nullptr;
    // Laid out, and in its place, before it is asked about (the layout lays
    // out what is in view first, and moves the paragraphs after an edit
    // without visiting them).
    flow->blockBoundingRect(block);
    return flow->isLong(block) ? flow : nullptr;
}

// ---------------------------------------------------------------- the control

QAccessible::State RichEditAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // The control holds several lines of text whose selection can be read, and it is either
    // read-only or editable, never both.
    s.selectableText = true;
    s.multiLine = true;
    if (edit()->isReadOnly())
        s.readOnly = true;
    else
        s.editable = true;
    return s;
}

void *RichEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Hands out this object as both the text and the editable-text interface; any other type goes
    // to the base class.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString RichEditAccessible::text(QAccessible::Text type) const
{
    // The Value is the whole plain text, with paragraph breaks as QTextEdit::toPlainText gives
    // them.
    if (type == QAccessible::Value)
        return edit()->toPlainText();
    return QAccessibleWidget::text(type);
}

void RichEditAccessible::setText(QAccessible::Text type, const QString &text)
{
    if (type != QAccessible::Value) {
        QAccessibleWidget::setText(type, text);
        return;
    }
    // On a read-only control, setting the Value does nothing; otherwise it replaces the whole
    // content.
    if (!edit()->isReadOnly())
        edit()->setText(text);
}

// ---------------------------------------------------------------- caret and selection

void RichEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = textCursor();
    // QTextEdit has one selection only, so any index other than 0, or an empty selection, reports
    // 0 to 0; start is at most end whichever way the selection was made.
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int RichEditAccessible::selectionCount() const
{
    return textCursor().hasSelection() ? 1 : 0;
}

void RichEditAccessible::addSelection(int startOffset, int endOffset)
{
    // With a single selection, adding one replaces the current selection.
    setSelection(0, startOffset, endOffset);
}

void RichEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = textCursor();
    // Drops the selection but keeps the caret at the cursor's position.
    cursor.clearSelection();
    edit()->setTextCursor(cursor);
}

void RichEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    edit()->setTextCursor(cursorForRange(startOffset, endOffset));
}

int RichEditAccessible::cursorPosition() const
{
    return textCursor().position();
}

void RichEditAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = textCursor();
    // An out-of-range position leaves the caret where it was, though the cursor is still handed
    // back.
    moveTo(cursor, position);
    edit()->setTextCursor(cursor);
}

// ---------------------------------------------------------------- text

QString RichEditAccessible::text(int startOffset, int endOffset) const
{
    // selectedText() marks paragraph breaks with U+2029; replacing each with '\n' keeps one
    // character per break, so the returned length matches the offset span.
    return cursorForRange(startOffset, endOffset).selectedText().replace(QChar(QChar::ParagraphSeparator), u'\n');
}

int RichEditAccessible::characterCount() const
{
    // The position at End leaves out the final paragraph separator; the two paragraphs "ab" and
    // "cd" give 5.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    return cursor.position();
}

std::pair<int, int> RichEditAccessible::boundaries(const QTextCursor &cursor, QAccessible::TextBoundaryType type) const
{
    if (type == QAccessible::LineBoundary) {
        // The cursor's moves to a line's start and end read the lines of
        // the paragraph's QTextLayout; for a paragraph laid out in pieces
        // the same moves are made with the layout's lines.
        if (const FlowLayout *flow = inPieces(cursor.block())) {
            QTextCursor c = cursor;
            // Moves the anchor to the line's start, then extends to the line's end, so the pair is
            // that line's start and end positions in the layout.
            linemoves::move(*flow, c, QTextCursor::StartOfLine, QTextCursor::MoveAnchor, 0);
            const int start = c.position();
            linemoves::move(*flow, c, QTextCursor::EndOfLine, QTextCursor::KeepAnchor, 0);
            return {start, c.position()};
        }
    }
    // Line boundaries in ordinary paragraphs, and every other boundary type, come from Qt's
    // helper.
    return QAccessible::qAccessibleTextBoundaryHelper(cursor, type);
}

QString RichEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    Q_ASSERT(startOffset && endOffset);
    QTextCursor cursor = textCursor();
    moveTo(cursor, offset);
    const auto [start, end] = boundaries(cursor, boundaryType);
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString RichEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    Q_ASSERT(startOffset && endOffset);
    // The piece of text that holds the character before the one that
    // starts the piece at `offset` (that same piece at the document's start).
    QTextCursor cursor = textCursor();
    moveTo(cursor, offset);
    // If the piece at offset 14 starts at 10, the cursor moves to 9 and the piece holding 9 is
    // returned. At the document's start, -1 is rejected and the cursor stays where it is.
    moveTo(cursor, boundaries(cursor, boundaryType).first - 1);
    const auto [start, end] = boundaries(cursor, boundaryType);
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString RichEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const
{
    Q_ASSERT(startOffset && endOffset);
    // The piece of text at the end of the one at `offset`.
    QTextCursor cursor = textCursor();
    moveTo(cursor, offset);
    // If the piece at offset 4 ends at 10, the piece found at position 10 is returned.
    moveTo(cursor, boundaries(cursor, boundaryType).second);
    const auto [start, end] = boundaries(cursor, boundaryType);
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString RichEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // -2 asks for the caret's position; -1, and the end of the text (where
    // the caret can be), for the last character.
    if (offset == -2)
        offset = cursorPosition();
    const int count = characterCount();
    // In an empty document, count is 0 and -1 becomes -1, so the range check below returns an
    // empty string with -1 bounds.
    if (offset == -1 || offset == count)
        offset = count - 1;
    if (offset < 0 || offset > count) {
        *startOffset = -1;
        *endOffset = -1;
        return QString();
    }

    QTextCursor cursor = textCursor();
    moveTo(cursor, offset);
    const QTextBlock block = cursor.block();
    const int blockStart = block.position();
    const int blockEnd = blockStart + block.length();

    // The run of one format the character is in, or after the paragraph's
    // last run its end.
    QTextBlock::iterator it = block.begin();
    // Ends at the end of the last run before the character; it is only used when no run holds the
    // character.
    int lastRunEnd = blockStart;
    for (; !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // The paragraph-break position lies in none of the block's fragments, so for that position
        // the loop runs to the end and the else branch below applies.
        if (f.contains(offset))
            break;
        lastRunEnd = f.position() + f.length();
    }
    QTextCharFormat format;
    if (!it.atEnd()) {
        const QTextFragment f = it.fragment();
        format = f.charFormat();
        *startOffset = std::max(f.position(), blockStart);
        *endOffset = std::min(f.position() + f.length(), blockEnd);
    } else {
        format = block.charFormat();
        *startOffset = lastRunEnd;
        *endOffset = blockEnd;
    }

    const QFont font = format.font();
    QString result;
    auto add = [&result](const char *name, const QString &value) {
        result += QLatin1String(name) + u':' + value + u';';
    };
    if (const QString family = font.families().value(0); !family.isEmpty())
        add("font-family", quotedFamily(family));
    if (const int points = font.pointSize())
        add("font-size", QStringLiteral("%1pt").arg(points));
    // Any weight above Normal counts as bold, so Medium (500) is reported as bold.
    add("font-weight", QLatin1String(font.weight() > QFont::Normal ? "bold" : "normal"));
    const QFont::Style style = font.style();
    add("font-style", QLatin1String(style == QFont::StyleItalic    ? "italic"
                                    : style == QFont::StyleOblique ? "oblique"
                                                                   : "normal"));

    QTextCharFormat::UnderlineStyle underline = format.underlineStyle();
    if (underline == QTextCharFormat::NoUnderline && font.underline()) // (the base font's)
        underline = QTextCharFormat::SingleUnderline;
    QString underlineName;
    // Maps Qt's underline styles onto attribute names; styles with no name of their own share the
    // nearest one, and an unknown style logs a warning and adds no underline attributes.
    switch (underline) {
    case QTextCharFormat::NoUnderline:
        break;
    case QTextCharFormat::SingleUnderline:
        underlineName = QStringLiteral("solid");
        break;
    case QTextCharFormat::DashUnderline:
    case QTextCharFormat::DotLine:
        underlineName = QStringLiteral("dash");
        break;
    case QTextCharFormat::DashDotLine:
        underlineName = QStringLiteral("dot-dash");
        break;
    case QTextCharFormat::DashDotDotLine:
        underlineName = QStringLiteral("dot-dot-dash");
        break;
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline: // (the nearest there is)
        underlineName = QStringLiteral("wave");
        break;
    default:
        qWarning("RichEditAccessible: underline style %d has no name", int(underline));
        break;
    }
    // NoUnderline leaves the name null, so neither underline attribute is written.
    if (!underlineName.isNull()) {
        add("text-underline-style", underlineName);
        add("text-underline-type", QStringLiteral("single"));
    }

    if (block.textDirection() == Qt::RightToLeft)
        add("writing-mode", QStringLiteral("rl"));

    const QTextCharFormat::VerticalAlignment alignment = format.verticalAlignment();
    add("text-position", QLatin1String(alignment == QTextCharFormat::AlignSubScript     ? "sub"
                                       : alignment == QTextCharFormat::AlignSuperScript ? "super"
                                                                                        : "baseline"));
    // Only solid brushes report a colour; a missing brush or a gradient adds no colour attribute.
    if (const QBrush background = format.background(); background.style() == Qt::SolidPattern)
        add("background-color", rgb(background.color()));
    if (const QBrush foreground = format.foreground(); foreground.style() == Qt::SolidPattern)
        add("color", rgb(foreground.color()));

    // Masked to the horizontal alignment bits; a value that matches none of the four cases (for
    // example 0) adds no text-align entry.
    switch (cursor.blockFormat().alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) {
    case Qt::AlignLeft:
        add("text-align", QStringLiteral("left"));
        break;
    case Qt::AlignRight:
        add("text-align", QStringLiteral("right"));
        break;
    case Qt::AlignHCenter:
        add("text-align", QStringLiteral("center"));
        break;
    case Qt::AlignJustify:
        add("text-align", QStringLiteral("justify"));
        break;
    default:
        break;
    }
    return result;
}

// ---------------------------------------------------------------- places on the screen

QRect RichEditAccessible::characterRect(int offset) const
{
    const QTextBlock block = document()->findBlock(offset);
    if (!block.isValid())
        return QRect();
    // relative is the position inside the paragraph, which is what both layouts' line queries
    // take.
    const int relative = offset - block.position();
    // Where the character's line is, from top down, and where the caret
    // before the character is across, relative to the paragraph.
    qreal x = 0;
    qreal lineTop = 0;
    qreal ascent = 0;
    if (const FlowLayout *flow = inPieces(block)) {
        const int index = flow->lineForPosition(block, relative);
        const FlowLayout::LineSpan line = flow->lineAt(block, index);
        if (!line.valid)
            return QRect();
        x = flow->cursorToX(block, relative, index);
        lineTop = line.rect.y();
        ascent = line.ascent;
    } else {
        const QTextLine line = block.layout()->lineForTextPosition(relative);
        if (!line.isValid())
            return QRect();
        x = line.cursorToX(relative);
        lineTop = line.y();
        ascent = line.ascent();
    }
    // The paragraph's top-left corner in document coordinates, added to the line-relative values
    // in both layout paths.
    const QPointF at = block.layout()->position();

    // The character's font (the paragraph end's: the last character's).
    QTextCharFormat format;
    QTextBlock::iterator it = block.begin();
    // QTextCursor::charFormat gives the format of the character before the position, so offset+1
    // yields the character at offset. At the paragraph's end, offset+1 would cross into the next
    // paragraph, so offset itself is used; an empty paragraph uses the block's own format.
    if (it.atEnd()) {
        format = block.charFormat();
    } else if (relative >= block.length() - 1) {
        QTextCursor c(block);
        c.setPosition(offset);
        format = c.charFormat();
    } else {
        QTextCursor c(block);
        c.setPosition(offset + 1);
        format = c.charFormat();
    }

    QRect r;
    const QFontMetrics fm(format.font());
    // The baseline is lineTop plus ascent, and the box top is the baseline plus descent minus
    // height; with lineTop 20, ascent 12, descent 4 and height 16, the top lands at 20 within the
    // paragraph. When there is no character at offset, r stays an empty QRect.
    if (const QString ch = text(offset, offset + 1); !ch.isEmpty()) {
        const int height = fm.height();
        // As a QRect from reals: truncated.
        r = QRect(int(at.x() + x), int(at.y() + lineTop + ascent + fm.descent() - height), fm.horizontalAdvance(ch),
                  height);
        r.moveTo(edit()->viewport()->mapToGlobal(r.topLeft()));
    }
    // The rectangle was built in document coordinates; subtracting the scroll position gives the
    // same shift as converting to viewport coordinates.
    r.translate(-scrollPosition());
    return r;
}

int RichEditAccessible::offsetAtPoint(const QPoint &point) const
{
    // The reverse of characterRect: from global coordinates to viewport coordinates, then to
    // document coordinates.
    const QPoint p = edit()->viewport()->mapFromGlobal(point) + scrollPosition();
    // With Qt::ExactHit, a point that lies on no character gives -1.
    return document()->documentLayout()->hitTest(p, Qt::ExactHit);
}

QRect RichEditAccessible::caretRect(const QTextCursor &cursor) const
{
    QTextEdit *e = edit();
    const FlowLayout *flow = inPieces(cursor.block());
    if (!flow)
        return e->cursorRect(cursor);
    // As QTextEdit::cursorRect() works it out, from the layout's lines.
    QRect r = linemoves::caretRect(*flow, cursor, e->cursorWidth()).toRect();
    const QScrollBar *h = e->horizontalScrollBar();
    r.translate(-(e->isRightToLeft() ? h->maximum() - h->value() : h->value()), -e->verticalScrollBar()->value());
    return r;
}

void RichEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    QTextEdit *e = edit();
    QTextCursor cursor = textCursor();
    moveTo(cursor, startIndex);
    QRect r = caretRect(cursor);
    moveTo(cursor, endIndex);
    // The area spans from the caret rectangle at startIndex to the bottom-right of the one at
    // endIndex.
    r.setBottomRight(caretRect(cursor).bottomRight());
    // The scroll offsets are added back, so the rectangle is in document coordinates, which the
    // control's method expects.
    r.moveTo(r.x() + e->horizontalScrollBar()->value(), r.y() + e->verticalScrollBar()->value());
    // The text control's own way to show an area of the document (not
    // public; the control reaches it the same way).
    if (!QMetaObject::invokeMethod(e, "_q_ensureVisible", Q_ARG(QRectF, QRectF(r))))
        qWarning("RichEditAccessible::scrollToSubstring: the control cannot scroll to the text");
}

// ---------------------------------------------------------------- editing

void RichEditAccessible::deleteText(int startOffset, int endOffset)
{
    QTextCursor cursor = cursorForRange(startOffset, endOffset);
    // An out-of-range end leaves nothing selected, so nothing is removed.
    cursor.removeSelectedText();
}

void RichEditAccessible::insertText(int offset, const QString &text)
{
    QTextCursor cursor = textCursor();
    moveTo(cursor, offset);
    // If the offset is out of range, the text goes in at the caret instead.
    cursor.insertText(text);
}

void RichEditAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    QTextCursor cursor = cursorForRange(startOffset, endOffset);
    // With an empty range, only the insertion at startOffset takes place.
    cursor.removeSelectedText();
    cursor.insertText(text);
}
