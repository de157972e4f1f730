// Long paragraphs: laid out in pieces.
//
// Qt shapes a paragraph's text whole each time the paragraph is laid out,
// and a paragraph's QTextLayout can only be laid out whole: typing in a
// paragraph of a megabyte costs a sixth of a second a key. A paragraph at
// least longParagraph() characters long (of text running left to right,
// without pictures) is therefore laid out here in pieces: each piece is a
// QTextLayout of a few thousand characters of the paragraph's text, with
// its formats, whose lines are broken by the same rules as any paragraph's
// (breakLine()). Lines are broken greedily, so a line depends only on where
// it starts and the text after it: a line of a piece is the line of the
// whole paragraph as long as the piece holds the text its breaking looks at
// (the word after it; for a line in a long run, where the run ends or
// enough of it). Lines near a piece's end are laid out again in the next
// piece, which starts where the last line kept ends.
//
// An edit lays out again from two lines before the one it is in, piece by
// piece, until a line starts where a line started before the edit (moved by
// the characters the edit added or took): from there on the lines are the
// old ones, moved. A keystroke thus shapes one piece, not the paragraph.
//
// The paragraph's own QTextLayout holds no lines. The lines, their text
// and the formats of the paragraph are kept with the paragraph
// (QTextBlockUserData: they go when it goes); drawing, hit tests and the
// caret lay out again the piece of the lines in question (the one drawn
// last is kept), and FlowLayout's line questions (lineCount(), lineAt(),
// cursorToX(), xToCursor()) answer for such paragraphs as QTextLayout
// answers for the others.

#include "widgets/flowlayout.h"

#include "widgets/longlines.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int64_t fixed(qreal r)
{
    return int64_t(int(r * qreal(64)));
}

qreal real(int64_t f)
{
    return qreal(f) / qreal(64);
}

/// Paragraphs this long are laid out in pieces: below it a keystroke
/// costs less than a millisecond of layout either way.
int s_longParagraph = 20000;
/// Characters a piece holds at first: a keystroke shapes about this much
/// (a whole paragraph is laid out in pieces 32 times as long).
int s_piece = 2048;
/// Text after a piece's last line that redrawing it takes along, so that
/// its lines break as before (the word after a line; a long run's rest).
constexpr int kTail = longlines::kRunRest + 256;
/// Pieces after an edit laid out at once when the lines after it do not
/// meet the old ones again (some 12,000 characters: more than a screenful
/// of lines).
constexpr int kFreshPieces = 6;
/// How far back an edit looks for the start of the word it is in.
constexpr int kWordBack = 16384;
/// Edits inserting more than this many characters read the formats of the
/// whole paragraph again rather than character by character.
constexpr int kFormatsByCharacter = 1024;

/// Whether text holds a character that is laid out right to left, an
/// embedding, an object (a picture) or a tab: such paragraphs are laid out
/// whole. (Qt keeps a tab's width with the tab and sets it each time a line
/// is laid out over it, also while it measures the word after a line: what
/// it draws depends on the lines laid out before.)
bool needsWholeLayout(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t')
            return true;
        if (u < 0x0590)
            continue;
        if (u == QChar::ObjectReplacementCharacter)
            return true;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirAN:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

/// A line of a long paragraph as laid out; rectangles relative to the
/// paragraph's layout position, as QTextLine gives them.
struct FlowLayout::LongLine
{
    int start = 0;
    int length = 0;
    int64_t top = 0;    ///< LineState::y before the line
    int64_t after = 0;  ///< ... and after it
    int64_t bottom = 0; ///< LineState::bottom after it
    int64_t reach = 0;  ///< how far it reaches across, with the right margin
    QRectF rect;        ///< QTextLine::rect()
    QRectF natural;     ///< QTextLine::naturalTextRect()
    qreal height = 0;   ///< QTextLine::height()
    qreal ascent = 0;   ///< QTextLine::ascent()
    QTextOption::WrapMode mode = QTextOption::WrapAtWordBoundaryOrAnywhere; ///< in effect when it was begun

    void moveDown(int64_t dy)
    {
        top += dy;
        after += dy;
        bottom += dy;
        rect.translate(0, real(dy));
        natural.translate(0, real(dy));
    }
};

/// What is kept with a long paragraph.
struct FlowLayout::LongBlock : QTextBlockUserData
{
    /// Counted by the layout that laid it out (it goes with its paragraph,
    /// which may outlive the layout).
    std::shared_ptr<int> count;
    ~LongBlock() override
    {
        if (count)
            --*count;
    }
    void countIn(const std::shared_ptr<int> &counter)
    {
        if (count == counter)
            return;
        if (count)
            --*count;
        count = counter;
        ++*count;
    }

    QString text;
    /// The formats of the text: each run's start and its format's index in
    /// `formats`.
    std::vector<int> runStarts;
    std::vector<int> runFormats;
    QList<QTextCharFormat> formats;
    /// The same with every font property set: a piece's own font (which
    /// formats are resolved against) is the paragraph's, as a paragraph's
    /// QTextLayout takes an empty line's height from it.
    QList<QTextCharFormat> pieceFormats;
    std::vector<LongLine> lines;
    /// Lines from number `stale` on are not laid out for the text as it is
    /// yet: an edit in a run broken anywhere changes every line after it up
    /// to the run's end, and lays out the lines a screen after it at once,
    /// the rest between events (continueLong()). Until then they are the
    /// old lines, moved (the first one reaching back to `staleStart`, where
    /// the lines laid out end; `staleState` and `staleMode` as they are
    /// there). SIZE_MAX: all lines are laid out.
    size_t stale = SIZE_MAX;
    int staleStart = 0;
    LineState staleState;
    QTextOption::WrapMode staleMode = QTextOption::WrapAtWordBoundaryOrAnywhere;
    /// Whether the text holds a long run: the lines of a paragraph that
    /// does are each begun in the wrap mode their place calls for.
    bool hasRuns = false;
    int64_t width = 0; ///< the text area the lines are for
    QFont font;        ///< the paragraph's character format's
    QRectF bounds;     ///< as QTextLayout::boundingRect()
    quint64 revision = 0;
    /// The piece laid out last (drawn, hit): its lines from `pieceFirst`.
    std::unique_ptr<QTextLayout> piece;
    int pieceStart = 0;
    size_t pieceFirst = 0;
    size_t pieceCount = 0;
    quint64 pieceRevision = ~quint64(0);

    int formatIndex(const QTextCharFormat &format)
    {
        for (qsizetype i = formats.size() - 1; i >= 0; --i)
            if (formats[i] == format)
                return int(i);
        formats.append(format);
        QTextCharFormat whole = format;
        whole.setFont(format.font(), QTextCharFormat::FontPropertiesAll);
        pieceFormats.append(whole);
        return int(formats.size() - 1);
    }

    /// The run that holds position `pos`.
    size_t runAt(int pos) const
    {
        const auto it = std::upper_bound(runStarts.begin(), runStarts.end(), pos);
        return it == runStarts.begin() ? 0 : size_t(it - runStarts.begin() - 1);
    }

    /// The line that holds position `pos` (the last one for the end).
    size_t lineAt(int pos) const
    {
        const auto it = std::upper_bound(lines.begin(), lines.end(), pos,
                                         [](int p, const LongLine &l) { return p < l.start; });
        return it == lines.begin() ? 0 : size_t(it - lines.begin() - 1);
    }

    void readFormats(const QTextBlock &block)
    {
        runStarts.clear();
        runFormats.clear();
        formats.clear();
        pieceFormats.clear();
        const int base = block.position();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int index = formatIndex(fragment.charFormat());
            if (!runFormats.empty() && runFormats.back() == index)
                continue;
            runStarts.push_back(fragment.position() - base);
            runFormats.push_back(index);
        }
        if (runStarts.empty()) {
            runStarts.push_back(0);
            runFormats.push_back(formatIndex(block.charFormat()));
        }
        runStarts.front() = 0;
    }

    void computeBounds()
    {
        if (lines.empty()) {
            bounds = QRectF();
            return;
        }
        qreal xmin = lines.front().rect.x();
        qreal ymin = lines.front().rect.y();
        qreal xmax = 0;
        qreal ymax = 0;
        for (const LongLine &l : lines) {
            xmin = std::min(xmin, l.rect.x());
            ymin = std::min(ymin, l.rect.y());
            xmax = std::max(xmax, l.rect.x() + std::max(l.rect.width(), l.natural.width()));
            ymax = std::max(ymax, l.rect.y() + l.height);
        }
        bounds = QRectF(xmin, ymin, xmax - xmin, ymax - ymin);
    }
};

int FlowLayout::longParagraph()
{
    return s_longParagraph;
}

void FlowLayout::setLongParagraph(int characters, int pieceCharacters)
{
    s_longParagraph = std::max(1, characters);
    s_piece = std::max(16, pieceCharacters);
}

FlowLayout::LongBlock *FlowLayout::longOf(const QTextBlock &block) const
{
    auto *lb = dynamic_cast<LongBlock *>(block.userData());
    if (!lb || lb->text.size() + 1 != block.length() || lb->width != m_width)
        return nullptr;
    return lb;
}

bool FlowLayout::isLong(const QTextBlock &block) const
{
    return longOf(block) != nullptr;
}

bool FlowLayout::hasLongParagraphs() const
{
    return *m_longCount > 0;
}

void FlowLayout::dropLong(const QTextBlock &block) const
{
    if (dynamic_cast<LongBlock *>(block.userData()))
        QTextBlock(block).setUserData(nullptr);
}

bool FlowLayout::wantsLong(const QTextBlock &block, int kind, int minimum) const
{
    if (!m_piecesAllowed || block.length() < minimum || (kind != Plain && kind != AfterTable) || m_pageWidth < 0)
        return false;
    const QTextLayout *tl = block.layout();
    // Text being composed and formats laid over the text are the
    // paragraph's QTextLayout's: such a paragraph is laid out whole.
    if (!tl->preeditAreaText().isEmpty() || !tl->formats().isEmpty())
        return false;
    const QTextBlockFormat format = block.blockFormat();
    if (block.textDirection() != Qt::LeftToRight || format.nonBreakableLines())
        return false;
    // A right, centred or delimiter tab is as wide as the text after it up
    // to the next tab (or the delimiter), wherever that is.
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    if (std::any_of(tabs.begin(), tabs.end(), [](const QTextOption::Tab &t) { return t.type != QTextOption::LeftTab; }))
        return false;
    const QTextOption::WrapMode mode = document()->defaultTextOption().wrapMode();
    return mode != QTextOption::NoWrap && mode != QTextOption::ManualWrap;
}

std::unique_ptr<QTextLayout> FlowLayout::makePiece(const LongBlock &lb, int from, int to) const
{
    auto piece = std::make_unique<QTextLayout>(lb.text.mid(from, to - from), lb.font, paintDevice());
    QList<QTextLayout::FormatRange> ranges;
    for (size_t r = lb.runAt(from); r < lb.runStarts.size() && lb.runStarts[r] < to; ++r) {
        const int start = std::max(lb.runStarts[r], from);
        const int end = std::min(r + 1 < lb.runStarts.size() ? lb.runStarts[r + 1] : int(lb.text.size()), to);
        if (end > start)
            ranges.append({start - from, end - start, lb.pieceFormats[lb.runFormats[r]]});
    }
    piece->setFormats(ranges);
    piece->setCacheEnabled(true);
    return piece;
}

template<typename Take>
void FlowLayout::breakLongLines(const QTextBlock &block, LongBlock &lb, int pos, LineState state,
                                QTextOption::WrapMode mode, int pieceSize, Take take) const
{
    const int n = int(lb.text.size());
    LineRules rules = lineRules(block, m_width, false);
    int size = pieceSize;
    while (pos < n) {
        const int end = int(std::min<qint64>(n, qint64(pos) + size));
        const bool toEnd = end == n;
        const std::unique_ptr<QTextLayout> piece = makePiece(lb, pos, end);
        rules.option.setWrapMode(mode);
        setRuns(rules, lb, pos, end);
        piece->setTextOption(rules.option);
        piece->beginLayout();
        int taken = 0;
        int next = pos;
        bool stopped = false;
        while (true) {
            QTextLine line = piece->createLine();
            if (!line.isValid())
                break;
            const QTextOption::WrapMode before = rules.option.wrapMode();
            const LineState was = state;
            const size_t run = rules.run;
            breakLine(piece.get(), line, rules, pos, state);
            const int start = pos + line.textStart();
            const int stop = start + line.textLength();
            if (!toEnd && !safeLine(lb.text, rules, run, start, stop, end)) {
                state = was;
                break;
            }
            if (!take(line, start, before, was, state)) {
                stopped = true;
                break;
            }
            ++taken;
            mode = rules.option.wrapMode();
            next = stop;
        }
        piece->endLayout();
        if (stopped || (toEnd && taken > 0 && next >= n))
            return;
        if (taken == 0 || next <= pos) {
            if (toEnd)
                return; // nothing more to lay out (cannot happen with text left)
            size *= 2;  // a line longer than the piece allows
            continue;
        }
        // (A piece that gave less than half its text as lines is too short
        // for its lines: the next one is longer.)
        if (next - pos < size / 2)
            size = std::min(size * 2, 1 << 20);
        pos = next;
    }
}

void FlowLayout::setRuns(LineRules &rules, const LongBlock &lb, int from, int to)
{
    rules.runs.clear();
    rules.run = 0;
    if (!rules.wordOrAnywhere || !lb.hasRuns)
        return;
    // Runs as the whole paragraph has them: one that begins before the
    // piece is seen from far enough back to count as long, one that goes
    // on after it far enough on (else the lines near the piece's end would
    // be measured to its end, as near a run's end, only to be laid out
    // again in the next piece).
    const int scan = std::max(0, from - longlines::kLongRun);
    const int scanEnd = int(std::min<qint64>(lb.text.size(), qint64(to) + longlines::kRunRest + 1));
    rules.runs = longlines::longRuns(QStringView(lb.text).mid(scan, scanEnd - scan));
    for (auto &run : rules.runs) {
        run.first += scan;
        run.second += scan;
    }
    // A paragraph with runs has each line begun in the mode its place calls
    // for, also where the piece holds none.
    rules.runs.emplace_back(INT_MAX - 1, INT_MAX);
}

bool FlowLayout::safeLine(const QString &text, const LineRules &rules, size_t run, int start, int stop, int end)
{
    constexpr int kMargin = 8;
    if (stop + kMargin >= end)
        return false;
    // A line in a run that goes on past the piece: whether it is broken
    // anywhere depends on how much of the run is left.
    bool anywhere = false;
    for (size_t r = run; r < rules.runs.size(); ++r) {
        const auto &[first, last] = rules.runs[r];
        if (first > start)
            break;
        if (last <= start)
            continue;
        if (last >= end && end - start <= longlines::kRunRest + 1)
            return false;
        anywhere = last - start > longlines::kRunRest;
    }
    if (anywhere)
        return true;
    // Broken by words, the word after the line was measured: it must be
    // whole in the piece.
    for (int i = stop; i < end - kMargin; ++i)
        if (longlines::isBlank(text[i].unicode()))
            return true;
    return false;
}

std::optional<FlowLayout::Lines> FlowLayout::layOutLong(const QTextBlock &block) const
{
    QString text = block.text();
    if (needsWholeLayout(text)) {
        dropLong(block);
        return std::nullopt;
    }
    auto *lb = dynamic_cast<LongBlock *>(block.userData());
    if (!lb) {
        lb = new LongBlock;
        QTextBlock(block).setUserData(lb);
    }
    lb->countIn(m_longCount);
    lb->text = std::move(text);
    lb->font = block.charFormat().font();
    lb->hasRuns = lb->text.size() > longlines::kLongRun && longlines::hasLongRun(lb->text);
    lb->readFormats(block);
    lb->width = m_width;
    ++lb->revision;
    // The paragraph's own layout keeps no lines (nothing is to find stale
    // ones there).
    block.layout()->clearLayout();
    lb->lines.clear();
    lb->stale = SIZE_MAX;
    const LineRules rules = lineRules(block, m_width, false);
    breakLongLines(block, *lb, 0, LineState(), rules.option.wrapMode(), 32 * s_piece,
                   [&](const QTextLine &line, int start, QTextOption::WrapMode mode, const LineState &was,
                       const LineState &now) {
                       lb->lines.push_back(longLine(line, start, mode, was, now, rules.totalRight));
                       return true;
                   });
    return finishLong(*lb, rules);
}

FlowLayout::LongLine FlowLayout::longLine(const QTextLine &line, int start, QTextOption::WrapMode mode,
                                          const LineState &was, const LineState &now, int64_t right)
{
    LongLine l;
    l.start = start;
    l.length = line.textLength();
    l.top = was.y;
    l.after = now.y;
    l.bottom = now.bottom;
    l.reach = fixed(line.x() + line.naturalTextWidth()) + right;
    l.rect = line.rect();
    l.natural = line.naturalTextRect();
    l.height = line.height();
    l.ascent = line.ascent();
    l.mode = mode;
    return l;
}

FlowLayout::Lines FlowLayout::finishLong(LongBlock &lb, const LineRules &rules) const
{
    lb.computeBounds();
    Lines lines;
    if (!lb.lines.empty()) {
        lines.height = std::max(lb.lines.back().after, lb.lines.back().bottom);
        lines.reach = 0;
        for (const LongLine &l : lb.lines)
            lines.reach = std::max(lines.reach, l.reach);
    }
    lines.minimumWidth = rules.totalLeft + rules.totalRight;
    lines.maximumWidth = lines.reach;
    return lines;
}

std::optional<FlowLayout::Lines> FlowLayout::relayoutLong(const QTextBlock &block, int from, int oldLength,
                                                         int length) const
{
    auto *lb = dynamic_cast<LongBlock *>(block.userData());
    const int delta = length - oldLength;
    if (!lb || lb->width != m_width || lb->text.size() + 1 + delta != block.length() || lb->lines.empty())
        return std::nullopt;
    const int at = from - block.position();
    if (at < 0 || at + oldLength > lb->text.size())
        return std::nullopt;
    m_updatingLong = block.layout();
    const auto done = qScopeGuard([this] { m_updatingLong = nullptr; });
    QString inserted;
    if (length > 0) {
        QTextCursor c(document());
        c.setPosition(from);
        c.setPosition(from + length, QTextCursor::KeepAnchor);
        inserted = c.selectedText();
        if (inserted.size() != length || inserted.contains(QChar::ParagraphSeparator) || needsWholeLayout(inserted))
            return std::nullopt;
    }
    if (!wantsLong(block, Plain, s_longParagraph / 2))
        return std::nullopt;
    lb->text.replace(at, oldLength, inserted);
    lb->font = block.charFormat().font();
    // A run the text gained holds the edit; one it lost may be anywhere
    // (runs only grow by inserting what has no blank).
    const bool noBlank = std::none_of(inserted.begin(), inserted.end(),
                                      [](QChar c) { return longlines::isBlank(c.unicode()); });
    if (!lb->hasRuns) {
        const int scan = std::max(0, at - longlines::kLongRun);
        const int scanEnd = int(std::min<qint64>(lb->text.size(), qint64(at) + length + longlines::kLongRun));
        lb->hasRuns = longlines::hasLongRun(QStringView(lb->text).mid(scan, scanEnd - scan));
    } else if (oldLength > 0 || !noBlank) {
        lb->hasRuns = longlines::hasLongRun(lb->text);
    }
    updateFormats(*lb, block, at, oldLength, length);
    ++lb->revision;
    const LineRules rules = lineRules(block, m_width, false);

    // From two lines before the edit: a word shortened at a line's start
    // may go back up to the line before, and that one's first word... A
    // line inside a long word was measured with the whole word (Qt
    // measures a word before it breaks it anywhere): the lines of the word
    // the edit is in are laid out again too.
    // (Measured, the word's fonts make the line as high as the highest of
    // them: where the word has one format the line before it keeps its
    // height, and a keystroke in a long run lays out what is around it.)
    int wordStart = at;
    for (const int stop = std::max(0, at - kWordBack);
         wordStart > stop && !longlines::isBlank(lb->text[wordStart - 1].unicode());)
        --wordStart;
    const int wordEnd = int(std::min<qint64>(lb->text.size(), qint64(at) + length + longlines::kRunRest));
    const bool oneFormat = lb->runAt(wordStart) == lb->runAt(std::max(wordStart, wordEnd - 1));
    size_t first = lb->lineAt(oneFormat ? at : wordStart);
    first = first >= 2 ? first - 2 : 0;
    LineState state;
    QTextOption::WrapMode mode = lb->lines[first].mode;
    int begin = lb->lines[first].start;
    // Lines not laid out yet for the text before the edit are laid out
    // from where the lines laid out end (an edit among them changes none
    // of those).
    const size_t oldStale = lb->stale;
    if (oldStale != SIZE_MAX && first >= oldStale) {
        first = oldStale;
        state = lb->staleState;
        mode = lb->staleMode;
        begin = lb->staleStart;
    } else {
        state.y = lb->lines[first].top;
        state.bottom = first > 0 ? lb->lines[first - 1].bottom : 0;
        state.reach = first > 0 ? lb->lines[first - 1].reach : 0;
    }
    std::vector<LongLine> old = std::move(lb->lines);
    lb->lines.assign(old.begin(), old.begin() + qsizetype(first));
    lb->stale = SIZE_MAX;
    // Old lines after the edit, by where they start now; those not laid
    // out for the text before the edit are no lines to meet.
    const int editEnd = at + length;
    const auto oldAfter = std::lower_bound(old.begin(), old.end(), at + oldLength + 1,
                                           [](const LongLine &l, int p) { return l.start < p; });
    const auto oldLaid = oldStale == SIZE_MAX ? old.end() : old.begin() + qsizetype(std::min(oldStale, old.size()));
    const int n = int(lb->text.size());
    // From where the old lines, moved, stand in for the rest (until laid
    // out between events).
    const auto keepOld = [&](std::vector<LongLine>::const_iterator it, int start, int64_t dy) {
        lb->lines.reserve(lb->lines.size() + size_t(old.end() - it));
        for (; it != old.end(); ++it) {
            LongLine l = *it;
            l.start += delta;
            l.moveDown(dy);
            if (l.start < start) {
                // (The part of it before `start` is laid out already.)
                const int cut = std::min(start - l.start, l.length);
                l.start += cut;
                l.length -= cut;
                if (l.length <= 0 && l.start < n)
                    continue;
            }
            if (lb->lines.size() >= lb->stale && !lb->lines.empty()
                && lb->lines.back().start + lb->lines.back().length < l.start) {
                // (Reaching back to where the one before ends.)
                const int gap = l.start - (lb->lines.back().start + lb->lines.back().length);
                l.start -= gap;
                l.length += gap;
            }
            lb->lines.push_back(l);
        }
    };
    breakLongLines(block, *lb, begin, state, mode, s_piece,
                   [&](const QTextLine &line, int start, QTextOption::WrapMode lineMode, const LineState &was,
                       const LineState &now) {
                       if (start > editEnd) {
                           const auto same = std::lower_bound(std::min(oldAfter, oldLaid), oldLaid, start - delta,
                                                              [](const LongLine &l, int p) { return l.start < p; });
                           if (same != oldLaid && same->start == start - delta && same->mode == lineMode) {
                               // The lines from here are the old ones, moved.
                               const int64_t dy = was.y - same->top;
                               const size_t kept = lb->lines.size();
                               keepOld(same, start, dy);
                               if (oldStale != SIZE_MAX) {
                                   // (Those not laid out yet stay so, moved.)
                                   lb->stale = kept + size_t(oldLaid - same);
                                   lb->staleStart += delta;
                                   lb->staleState.y += dy;
                                   lb->staleState.bottom += dy;
                                   if (lb->stale >= lb->lines.size())
                                       lb->stale = SIZE_MAX;
                               }
                               return false;
                           }
                           if (start > editEnd + kFreshPieces * s_piece && n - start > kFreshPieces * s_piece) {
                               // Far enough: the rest between events.
                               const auto rest = std::lower_bound(old.begin(), old.end(), start - delta,
                                                                  [](const LongLine &l, int p) { return l.start < p; });
                               const auto back = rest == old.begin() ? rest : rest - 1;
                               lb->stale = lb->lines.size();
                               lb->staleStart = start;
                               lb->staleState = was;
                               lb->staleMode = lineMode;
                               keepOld(back, start, was.y - back->top);
                               if (lb->lines.size() > lb->stale)
                                   return false;
                               lb->stale = SIZE_MAX; // (no old lines to stand in)
                           }
                       }
                       lb->lines.push_back(longLine(line, start, lineMode, was, now, rules.totalRight));
                       return true;
                   });
    if (lb->lines.empty())
        return std::nullopt;
    return finishLong(*lb, rules);
}

bool FlowLayout::hasStaleLines(const QTextBlock &block) const
{
    const LongBlock *lb = longOf(block);
    return lb && lb->stale != SIZE_MAX;
}

std::optional<FlowLayout::Lines> FlowLayout::continueLong(const QTextBlock &block, qint64 budgetMs, bool *finished) const
{
    *finished = true;
    LongBlock *lb = longOf(block);
    if (!lb || lb->stale == SIZE_MAX)
        return std::nullopt;
    if (lb->stale > lb->lines.size()) {
        lb->stale = SIZE_MAX;
        return std::nullopt;
    }
    QElapsedTimer clock;
    clock.start();
    const LineRules rules = lineRules(block, m_width, false);
    std::vector<LongLine> fresh;
    int at = int(lb->text.size());
    LineState end;
    QTextOption::WrapMode endMode = lb->staleMode;
    bool done = true;
    breakLongLines(block, *lb, lb->staleStart, lb->staleState, lb->staleMode, s_piece,
                   [&](const QTextLine &line, int start, QTextOption::WrapMode mode, const LineState &was,
                       const LineState &now) {
                       if (budgetMs >= 0 && !fresh.empty() && clock.elapsed() >= budgetMs) {
                           done = false;
                           at = start;
                           end = was;
                           endMode = mode;
                           return false;
                       }
                       fresh.push_back(longLine(line, start, mode, was, now, rules.totalRight));
                       return true;
                   });
    // The old lines after those laid out now still stand in for the rest.
    std::vector<LongLine> rest;
    if (!done) {
        auto it = std::upper_bound(lb->lines.begin() + qsizetype(lb->stale), lb->lines.end(), at,
                                   [](int p, const LongLine &l) { return p < l.start + l.length; });
        const int64_t dy = it == lb->lines.end() ? 0 : end.y - it->top;
        for (; it != lb->lines.end(); ++it) {
            LongLine l = *it;
            if (rest.empty() && l.start != at) {
                l.length += l.start - at;
                l.start = at;
            }
            l.moveDown(dy);
            rest.push_back(l);
        }
        if (rest.empty())
            done = true; // (nothing stands in: what is laid out is all)
    }
    lb->lines.resize(lb->stale);
    lb->lines.insert(lb->lines.end(), fresh.begin(), fresh.end());
    if (done) {
        lb->stale = SIZE_MAX;
    } else {
        lb->stale = lb->lines.size();
        lb->staleStart = at;
        lb->staleState = end;
        lb->staleMode = endMode;
        lb->lines.insert(lb->lines.end(), rest.begin(), rest.end());
    }
    ++lb->revision;
    *finished = done;
    return finishLong(*lb, rules);
}

void FlowLayout::queueStale(const QTextBlock &block) const
{
    if (!hasStaleLines(block))
        return;
    for (const QTextCursor &c : m_staleLong)
        if (c.block() == block)
            return;
    m_staleLong.emplace_back(block);
    scheduleLazy();
}

void FlowLayout::updateFormats(LongBlock &lb, const QTextBlock &block, int at, int oldLength, int length) const
{
    if (length > kFormatsByCharacter) {
        lb.readFormats(block);
        return;
    }
    // (lb.text is already the new text; run starts are still the old ones.)
    const int delta = length - oldLength;
    const int oldSize = int(lb.text.size()) - delta;
    const bool textAfter = at + oldLength < oldSize;
    const int afterFormat = lb.runFormats[lb.runAt(at + oldLength)];
    // Runs that start in the changed text go; those after it move.
    const auto firstGone = std::lower_bound(lb.runStarts.begin(), lb.runStarts.end(), at) - lb.runStarts.begin();
    const auto firstKept =
        std::upper_bound(lb.runStarts.begin(), lb.runStarts.end(), at + oldLength) - lb.runStarts.begin();
    std::vector<int> starts;
    std::vector<int> formats;
    QTextCursor c(document());
    const int base = block.position();
    for (int i = 0; i < length; ++i) {
        c.setPosition(base + at + i + 1);
        const int index = lb.formatIndex(c.charFormat());
        if (!formats.empty() && formats.back() == index)
            continue;
        starts.push_back(at + i);
        formats.push_back(index);
    }
    if (textAfter) {
        starts.push_back(at + length);
        formats.push_back(afterFormat);
    }
    for (auto i = firstKept; i < qsizetype(lb.runStarts.size()); ++i)
        lb.runStarts[size_t(i)] += delta;
    lb.runStarts.erase(lb.runStarts.begin() + firstGone, lb.runStarts.begin() + firstKept);
    lb.runFormats.erase(lb.runFormats.begin() + firstGone, lb.runFormats.begin() + firstKept);
    lb.runStarts.insert(lb.runStarts.begin() + firstGone, starts.begin(), starts.end());
    lb.runFormats.insert(lb.runFormats.begin() + firstGone, formats.begin(), formats.end());
    // Neighbouring runs of one format are one.
    const size_t seamEnd = std::min(lb.runStarts.size(), size_t(firstGone) + starts.size() + 1);
    for (size_t i = std::max<qsizetype>(1, firstGone); i < seamEnd && i < lb.runStarts.size();) {
        if (lb.runFormats[i] == lb.runFormats[i - 1]) {
            lb.runStarts.erase(lb.runStarts.begin() + qsizetype(i));
            lb.runFormats.erase(lb.runFormats.begin() + qsizetype(i));
            continue;
        }
        ++i;
    }
    if (lb.runStarts.empty()) {
        lb.runStarts.push_back(0);
        lb.runFormats.push_back(lb.formatIndex(block.charFormat()));
    }
    lb.runStarts.front() = 0;
}

const QTextLayout *FlowLayout::longPiece(const QTextBlock &block, LongBlock &lb, size_t first, size_t count) const
{
    count = std::max<size_t>(1, count);
    if (lb.piece && lb.pieceRevision == lb.revision && first >= lb.pieceFirst
        && first + count <= lb.pieceFirst + lb.pieceCount)
        return lb.piece.get();
    first = std::min(first, lb.lines.size() - 1);
    // One line more than asked for: a justified line is so only when
    // another line follows it in its layout.
    const size_t last = std::min(lb.lines.size(), first + count + 1);
    const LongLine &firstLine = lb.lines[first];
    const LongLine &lastLine = lb.lines[last - 1];
    const int from = firstLine.start;
    const int to = int(std::min<qint64>(lb.text.size(), qint64(lastLine.start) + lastLine.length + kTail));
    std::unique_ptr<QTextLayout> piece = makePiece(lb, from, to);
    LineRules rules = lineRules(block, m_width, false);
    rules.option.setWrapMode(firstLine.mode);
    setRuns(rules, lb, from, to);
    piece->setTextOption(rules.option);
    LineState state;
    state.y = firstLine.top;
    piece->beginLayout();
    for (size_t i = first; i < last; ++i) {
        QTextLine line = piece->createLine();
        if (!line.isValid())
            break;
        breakLine(piece.get(), line, rules, from, state);
    }
    piece->endLayout();
    lb.piece.reset(piece.release());
    lb.pieceStart = from;
    lb.pieceFirst = first;
    // (Its last line is not justified as in the paragraph unless it is the
    // paragraph's last.)
    lb.pieceCount = last == lb.lines.size() ? last - first : last - first - 1;
    lb.pieceRevision = lb.revision;
    return lb.piece.get();
}

int FlowLayout::lineCount(const QTextBlock &block) const
{
    if (const LongBlock *lb = laidLong(block))
        return int(lb->lines.size());
    return block.layout() ? block.layout()->lineCount() : 0;
}

int FlowLayout::lineForPosition(const QTextBlock &block, int offset) const
{
    if (const LongBlock *lb = laidLong(block)) {
        if (offset < 0 || offset > lb->text.size())
            return -1;
        return int(lb->lineAt(offset));
    }
    const QTextLine line = block.layout() ? block.layout()->lineForTextPosition(offset) : QTextLine();
    return line.isValid() ? line.lineNumber() : -1;
}

FlowLayout::LineSpan FlowLayout::lineAt(const QTextBlock &block, int index) const
{
    LineSpan span;
    if (const LongBlock *lb = laidLong(block)) {
        if (index < 0 || size_t(index) >= lb->lines.size())
            return span;
        const LongLine &l = lb->lines[size_t(index)];
        span.start = l.start;
        span.length = l.length;
        span.rect = l.rect;
        span.natural = l.natural;
        span.height = l.height;
        span.ascent = l.ascent;
        span.valid = true;
        return span;
    }
    const QTextLayout *tl = block.layout();
    if (!tl || index < 0 || index >= tl->lineCount())
        return span;
    const QTextLine line = tl->lineAt(index);
    span.start = line.textStart();
    span.length = line.textLength();
    span.rect = line.rect();
    span.natural = line.naturalTextRect();
    span.height = line.height();
    span.ascent = line.ascent();
    span.valid = true;
    return span;
}

qreal FlowLayout::cursorToX(const QTextBlock &block, int offset, int lineIndex) const
{
    if (LongBlock *lb = laidLong(block)) {
        const size_t index = lineIndex >= 0 && size_t(lineIndex) < lb->lines.size() ? size_t(lineIndex) : lb->lineAt(offset);
        const QTextLayout *piece = longPiece(block, *lb, index, 1);
        const QTextLine line = piece->lineAt(int(index - lb->pieceFirst));
        return line.isValid() ? line.cursorToX(offset - lb->pieceStart) : 0;
    }
    const QTextLayout *tl = block.layout();
    const QTextLine line = lineIndex >= 0 && lineIndex < tl->lineCount() ? tl->lineAt(lineIndex) : tl->lineForTextPosition(offset);
    return line.isValid() ? line.cursorToX(offset) : 0;
}

int FlowLayout::xToCursor(const QTextBlock &block, int index, qreal x, bool onCharacter) const
{
    const auto edge = onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters;
    if (LongBlock *lb = laidLong(block)) {
        if (lb->lines.empty())
            return 0;
        const size_t i = std::min(size_t(std::max(index, 0)), lb->lines.size() - 1);
        const QTextLayout *piece = longPiece(block, *lb, i, 1);
        const QTextLine line = piece->lineAt(int(i - lb->pieceFirst));
        return line.isValid() ? lb->pieceStart + line.xToCursor(x, edge) : lb->lines[i].start;
    }
    const QTextLayout *tl = block.layout();
    if (!tl || tl->lineCount() == 0)
        return 0;
    return tl->lineAt(std::clamp(index, 0, tl->lineCount() - 1)).xToCursor(x, edge);
}

FlowLayout::LongBlock *FlowLayout::laidLong(const QTextBlock &block) const
{
    if (!block.isValid())
        return nullptr;
    if (LongBlock *lb = longOf(block))
        return lb;
    // Asked before it was laid out (or after it changed): laid out now.
    blockBoundingRect(block);
    return longOf(block);
}

QRectF FlowLayout::paragraphRect(const QTextBlock &block) const
{
    if (const LongBlock *lb = longOf(block))
        return lb->bounds;
    return block.layout()->boundingRect();
}

QRectF FlowLayout::firstLineRect(const QTextBlock &block) const
{
    if (const LongBlock *lb = longOf(block))
        return lb->lines.empty() ? QRectF() : lb->lines.front().natural;
    const QTextLayout *tl = block.layout();
    return tl->lineCount() > 0 ? tl->lineAt(0).naturalTextRect() : QRectF();
}

int FlowLayout::hitLong(const QTextBlock &block, const QPointF &point, int *position, Qt::HitTestAccuracy accuracy) const
{
    LongBlock *lb = longOf(block);
    const QTextLayout *tl = block.layout();
    const QRectF textRect = lb->bounds.translated(tl->position());
    *position = block.position();
    if (point.y() < textRect.top() - block.blockFormat().topMargin())
        return PointBefore;
    if (point.y() > textRect.bottom()) {
        *position += block.length();
        return PointAfter;
    }
    const QPointF pos = point - tl->position();
    // The first line whose text reaches below the point.
    const auto it = std::upper_bound(lb->lines.begin(), lb->lines.end(), pos.y(),
                                     [](qreal y, const LongLine &l) { return y < l.natural.bottom(); });
    int hit = PointInside;
    if (it == lb->lines.end()) {
        *position += lb->lines.back().start + lb->lines.back().length;
        return hit;
    }
    if (it->natural.top() > pos.y()) {
        *position += it == lb->lines.begin() ? 0 : (it - 1)->start + (it - 1)->length;
        return hit;
    }
    if (it->natural.left() <= pos.x() && it->natural.right() >= pos.x())
        hit = PointExact;
    *position += xToCursor(block, int(it - lb->lines.begin()), pos.x(), accuracy == Qt::ExactHit);
    return hit;
}

void FlowLayout::drawLong(QPainter *painter, const QPointF &offset, const PaintContext &context,
                          const QTextBlock &block, const QList<QTextLayout::FormatRange> &selections,
                          const QRectF &clip, bool withCursor) const
{
    LongBlock *lb = longOf(block);
    if (!lb || lb->lines.empty())
        return;
    const QTextLayout *tl = block.layout();
    const QPointF origin = offset + tl->position();
    // The lines in the clip.
    size_t first = 0;
    size_t last = lb->lines.size();
    if (clip.isValid()) {
        const qreal top = clip.top() - origin.y();
        const qreal bottom = clip.bottom() - origin.y();
        first = size_t(std::upper_bound(lb->lines.begin(), lb->lines.end(), top,
                                        [](qreal y, const LongLine &l) { return y < l.rect.bottom(); })
                       - lb->lines.begin());
        last = size_t(std::upper_bound(lb->lines.begin(), lb->lines.end(), bottom,
                                       [](qreal y, const LongLine &l) { return y < l.rect.top(); })
                      - lb->lines.begin());
        // And one more on each side: selections and glyphs reach past a
        // line's rectangle by a pixel (the painter clips them).
        first = first > 0 ? first - 1 : 0;
        last = std::min(lb->lines.size(), last + 1);
        if (first >= last)
            return;
    }
    const QTextLayout *piece = longPiece(block, *lb, first, last - first);
    const int start = lb->pieceStart;
    QList<QTextLayout::FormatRange> moved;
    for (QTextLayout::FormatRange range : selections) {
        range.start -= start;
        const int end = range.start + range.length;
        range.start = std::max(range.start, 0);
        range.length = std::min<int>(end, int(piece->text().size()) + 1) - range.start;
        if (range.length > 0)
            moved.append(range);
    }
    piece->draw(painter, origin, moved, clip);
    if (withCursor) {
        int cpos = context.cursorPosition - block.position();
        if (cpos >= start && cpos <= start + piece->text().size() && cpos >= lb->lines[first].start
            && cpos <= lb->lines[last - 1].start + lb->lines[last - 1].length)
            piece->drawCursor(painter, origin, cpos - start, cursorWidth());
    }
}
