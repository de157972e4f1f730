/*
 * Keeps one program-wide cache of spelling verdicts and dictionary answers (SpellingService) and
 * uses it to draw red wavy underlines in a QTextEdit (SpellUnderline). forEachWord walks the
 * blocks and lines in a vertical band of document coordinates, reads a window of text around them,
 * splits it into words and hands each word with its language to a callback, stopping when the
 * callback returns false. paint, visibleMarks and checkNow all go through that walk: painting uses
 * only cached answers and starts the timer when any are missing, and the timer's checkNow asks the
 * checker in slices of about 30 ms and then repaints. markAt checks the one word under a point
 * directly, and contextActions and replace build on it. Every change the service signals repaints
 * the viewport.
 */
#include "widgets/spellunderline.h"

#include "model/spelling.h"
#include "system/spellchecker.h"
#include "widgets/errordisplay.h"
#include "widgets/flowlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// ------------------------------------------------------------- the service

SpellingService &SpellingService::instance()
{
    // A function-local static, created on first use and shared by every SpellUnderline; the
    // private constructor leaves this as the only instance.
    static SpellingService service;
    return service;
}

bool SpellingService::isOn()
{
    // Unset means nothing has switched it yet: the first call stores whether the default language
    // has a dictionary, and later calls reuse that until setOn or reset.
    if (!m_on)
        m_on = hasDictionary(spelling::kDefaultLanguage);
    return *m_on;
}

void SpellingService::setOn(bool on)
{
    // An unset m_on never equals a bool, so the first setOn always stores and emits.
    if (m_on == on)
        return;
    m_on = on;
    Q_EMIT changed();
}

std::optional<bool> SpellingService::known(const QString &word, const QString &language) const
{
    // nullopt means "not asked yet", unlike false, which means misspelled; a missing language and
    // a missing word both give it.
    const auto lang = m_words.constFind(language);
    if (lang == m_words.constEnd())
        return std::nullopt;
    const auto it = lang->constFind(word);
    if (it == lang->constEnd())
        return std::nullopt;
    return *it;
}

bool SpellingService::check(const QString &word, const QString &language)
{
    if (const std::optional<bool> k = known(word, language))
        return *k;
    // The checker is asked with spelling::forDictionary(word), but the cache is keyed by the word
    // as it appears in the text.
    const bool right = spellChecker().check(spelling::forDictionary(word), language);
    m_words[language].insert(word, right);
    return right;
}

std::optional<bool> SpellingService::knownDictionary(const QString &language) const
{
    const auto it = m_dictionaries.constFind(language);
    return it == m_dictionaries.constEnd() ? std::nullopt : std::optional<bool>(*it);
}

bool SpellingService::hasDictionary(const QString &language)
{
    if (const std::optional<bool> k = knownDictionary(language))
        return *k;
    // An empty language is recorded as having no dictionary without asking the checker.
    const bool has = !language.isEmpty() && spellChecker().hasDictionary(language);
    m_dictionaries.insert(language, has);
    return has;
}

void SpellingService::addToPersonal(const QString &word, const QString &language)
{
    spellChecker().addToPersonal(spelling::forDictionary(word), language);
    // Recording the word as right at once makes its underline vanish on the repaint that changed
    // triggers, without asking the checker again.
    m_words[language].insert(word, true);
    Q_EMIT changed();
}

void SpellingService::ignore(const QString &word, const QString &language)
{
    spellChecker().ignore(spelling::forDictionary(word), language);
    m_words[language].insert(word, true);
    Q_EMIT changed();
}

void SpellingService::reset()
{
    m_words.clear();
    m_dictionaries.clear();
    // With m_on unset, isOn works out its default again from the current checker.
    m_on.reset();
    Q_EMIT changed();
}

// ------------------------------------------------------------- the marks

namespace {

/// A moment after the view changed, so that typing and scrolling go on
/// undisturbed.
constexpr int kCheckDelayMs = 150;
/// The longest the timer's work runs at a time before it lets events in.
constexpr qint64 kCheckSliceMs = 30;

/// Reading around a range of a paragraph: spelling::words reads up to 256
/// characters beyond it and must see where that stretch ends.
constexpr int kReadAround = 257;
/// Paragraphs up to this length are copied whole rather than character by
/// character.
constexpr int kCopyWhole = 4096;

QPointF scrollOffset(const QTextEdit *edit)
{
    return QPointF(edit->horizontalScrollBar()->value(), edit->verticalScrollBar()->value());
}

/// The text of [from, to) of a paragraph: an ordinary one is copied whole,
/// of a long one (a megabyte on one line) only the characters asked for. A
/// cursor is no help: moving it lays out where the caret would be drawn,
/// which in a long paragraph costs more than all else here.
QString textOf(const QTextBlock &block, int from, int to)
{
    // Callers clamp `to` to block.length() - 1, which leaves out the paragraph separator, so the
    // slice stays inside block.text().
    if (block.length() <= kCopyWhole)
        return block.text().sliced(from, to - from);
    const QTextDocument *doc = block.document();
    QString text;
    text.reserve(to - from);
    // characterAt takes document positions, hence the offset by block.position().
    for (int p = block.position() + from, end = block.position() + to; p < end; ++p)
        text.append(doc->characterAt(p));
    return text;
}

QTextCharFormat formatAt(QTextCursor &c, int position)
{
    c.setPosition(position + 1); // the format of the character before the cursor
    return c.charFormat();
}

/// The languages of a paragraph's words, asked for from its start on: its
/// fragments are walked along. (A cursor would find a format faster far
/// into a paragraph of many formats, but each move of one lays out where the
/// caret would be drawn, which after an edit costs more than the walk.)
class LanguageWalker
{
public:
    explicit LanguageWalker(const QTextBlock &block) : m_it(block.begin()) {}

    // The iterator only moves forward, so positions must not decrease between calls; a fragment's
    // language is worked out once and reused while later positions fall in the same fragment, and
    // a position past the last fragment gets the default language.
    QString at(int position)
    {
        for (; !m_it.atEnd(); ++m_it) {
            const QTextFragment f = m_it.fragment();
            if (position < f.position() + f.length()) {
                if (f.position() != m_cachedAt) {
                    m_cachedAt = f.position();
                    m_cached = spelling::languageOf(f.charFormat());
                }
                return m_cached;
            }
        }
        return spelling::kDefaultLanguage;
    }

private:
    QTextBlock::iterator m_it;
    int m_cachedAt = -1;
    QString m_cached;
};

/// A paragraph's lines, as the layout has them: the paragraph layout keeps
/// a long paragraph's lines itself (its QTextLayout has none).
struct Line
{
    int start = 0;
    int length = 0;
    // Relative to the top of the paragraph's bounding rectangle; callers add rect.top().
    qreal y = 0;
    qreal height = 0;
    qreal ascent = 0;
};

int linesOf(QAbstractTextDocumentLayout *layout, const QTextBlock &block)
{
    if (auto *flow = qobject_cast<FlowLayout *>(layout))
        return flow->lineCount(block);
    // A block not yet laid out counts as having no lines, and forEachWord skips it.
    return block.layout() ? block.layout()->lineCount() : 0;
}

Line lineOf(QAbstractTextDocumentLayout *layout, const QTextBlock &block, int i)
{
    if (auto *flow = qobject_cast<FlowLayout *>(layout)) {
        const FlowLayout::LineSpan l = flow->lineAt(block, i);
        return {l.start, l.length, l.rect.y(), l.height, l.ascent};
    }
    const QTextLine l = block.layout()->lineAt(i);
    return {l.textStart(), l.textLength(), l.y(), l.height(), l.ascent()};
}

/// The line a position of the paragraph is on.
int firstLineAt(QAbstractTextDocumentLayout *layout, const QTextBlock &block, int position)
{
    if (auto *flow = qobject_cast<FlowLayout *>(layout))
        return flow->lineForPosition(block, position);
    const QTextLine line = block.layout()->lineForTextPosition(position);
    // An invalid line gives 0, so paint then scans from the paragraph's first line.
    return line.isValid() ? line.lineNumber() : 0;
}

qreal xOf(QAbstractTextDocumentLayout *layout, const QTextBlock &block, int line, int position)
{
    if (auto *flow = qobject_cast<FlowLayout *>(layout))
        return flow->cursorToX(block, position, line);
    return block.layout()->lineAt(line).cursorToX(position);
}

} // namespace

SpellUnderline::SpellUnderline(QTextEdit *edit) : QObject(edit), m_edit(edit)
{
    m_timer.setSingleShot(true);
    // Single-shot: checkNow restarts it with 0 when its time slice ran out, and paint starts it
    // only when it is idle.
    m_timer.setInterval(kCheckDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { runGuarded([this] { checkNow(); }); });
    // Any service change repaints, and paint then reads the new answers.
    connect(&SpellingService::instance(), &SpellingService::changed, this, [this] { m_edit->viewport()->update(); });
}

template<typename F> void SpellUnderline::forEachWord(qreal top, qreal bottom, F f) const
{
    QTextDocument *doc = m_edit->document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    if (doc->pageSize().isNull())
        return; // not laid out (a document being put in place)
    // Qt's hit test goes astray in the document's margin: ask within the
    // text, then step back to the first block that reaches the range.
    const qreal margin = doc->documentMargin();
    // The point is kept at least one pixel inside the margin; a failed hit test (-1) is clamped to
    // 0, the first block.
    const int hit = layout->hitTest(QPointF(margin + 1, std::max(top, margin + 1)), Qt::FuzzyHit);
    QTextBlock first = doc->findBlock(std::max(hit, 0));
    // The hit block may start below `top` while its predecessors still reach into the band.
    while (first.previous().isValid() && layout->blockBoundingRect(first.previous()).bottom() >= top)
        first = first.previous();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QRectF rect = layout->blockBoundingRect(block);
        // A null rectangle: the layout is set aside while a large change runs.
        if (rect.isNull() || rect.top() > bottom)
            break;
        const int lineCount = linesOf(layout, block);
        // Blocks wholly above the band are skipped, but the first block below it ends the loop,
        // since blocks come in vertical order.
        if (rect.bottom() < top || lineCount == 0)
            continue;
        // The characters of the lines in the range.
        int from = -1;
        int to = -1;
        // From the first line reaching into the range (a long paragraph has
        // thousands).
        int firstLine = 0;
        // Line bottoms rise with the index, so firstLine ends as the number of lines whose bottom
        // is above `top`. With 20-high lines at y 0, 20, 40, rect.top() 100 and top 145, the
        // bottoms are 120, 140 and 160, so firstLine is 2.
        for (int low = 0, high = lineCount - 1; low <= high;) {
            const int mid = (low + high) / 2;
            const Line line = lineOf(layout, block, mid);
            if (rect.top() + line.y + line.height < top) {
                firstLine = mid + 1;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        for (int i = firstLine; i < lineCount; ++i) {
            const Line line = lineOf(layout, block, i);
            const qreal y = rect.top() + line.y;
            if (y + line.height < top)
                continue;
            if (y > bottom)
                break;
            if (from < 0)
                from = line.start;
            // `from` is fixed by the first line in the band, and `to` follows each later one,
            // ending at the last line's end.
            to = line.start + line.length;
        }
        if (from < 0 || to <= from)
            continue;
        const int blockPos = block.position();
        // For from 1000, to 1200 and a block length of 1300, the window is [743, 1299), clamped
        // before the separator.
        const int readFrom = std::max(0, from - kReadAround);
        const int readTo = std::min(block.length() - 1, to + kReadAround);
        const QString text = textOf(block, readFrom, readTo);
        // Offsets are relative to the window, and w.start is converted back by adding readFrom.
        const QList<spelling::Word> words = spelling::words(text, from - readFrom, to - readFrom);
        LanguageWalker languages(block);
        for (const spelling::Word &w : words) {
            const int start = readFrom + int(w.start);
            const QString language = languages.at(blockPos + start);
            // A false from the callback ends the whole walk, not just this paragraph.
            if (!f(block, rect.topLeft(), start, int(w.length), text.sliced(w.start, w.length), language))
                return;
        }
    }
}

QList<SpellUnderline::Mark> SpellUnderline::visibleMarks() const
{
    QList<Mark> marks;
    SpellingService &service = SpellingService::instance();
    if (!service.isOn())
        return marks;
    const qreal top = scrollOffset(m_edit).y();
    const qreal bottom = top + m_edit->viewport()->height();
    forEachWord(top, bottom,
                [&](const QTextBlock &block, QPointF, int start, int length, const QString &word,
                    const QString &language) {
                    // Only words with a dictionary known to exist and a cached false verdict;
                    // unasked words are left out, as paint leaves them.
                    if (!language.isEmpty() && service.knownDictionary(language) == true
                        && service.known(word, language) == false)
                        marks.append({block.position() + start, length, word, language});
                    return true;
                });
    return marks;
}

void SpellUnderline::checkNow()
{
    SpellingService &service = SpellingService::instance();
    if (!service.isOn())
        return;
    const qreal height = m_edit->viewport()->height();
    // One viewport height above the view to one below it: three heights in all.
    const qreal top = scrollOffset(m_edit).y() - height;
    QElapsedTimer clock;
    clock.start();
    bool more = false;
    bool asked = false;
    forEachWord(top, top + 3 * height,
                [&](const QTextBlock &, QPointF, int, int, const QString &word, const QString &language) {
                    // The optional is true whenever any verdict is cached, right or wrong, so only
                    // unasked words go on.
                    if (language.isEmpty() || service.known(word, language))
                        return true;
                    // The budget is checked before each ask. Once it is spent, the walk stops and
                    // the zero-delay restart resumes it on a later turn of the event loop; the
                    // words it skipped are still unknown then.
                    if (clock.elapsed() > kCheckSliceMs) {
                        more = true;
                        return false;
                    }
                    asked = true;
                    // Words of a language without a dictionary never enter the cache, so each run
                    // reaches them again, and hasDictionary answers from its cache then.
                    if (service.hasDictionary(language))
                        service.check(word, language);
                    return true;
                });
    if (more)
        m_timer.start(0);
    // The repaint lets paint draw the verdicts just obtained.
    if (asked)
        m_edit->viewport()->update();
}

void SpellUnderline::paint(QPainter &painter, const QRect &area)
{
    SpellingService &service = SpellingService::instance();
    if (!service.isOn())
        return;
    const QPointF offset = scrollOffset(m_edit);
    const qreal top = offset.y() + area.top();
    // QRect::bottom() is top + height - 1, so the +1 covers the last row; both ends are shifted by
    // the scroll to document coordinates.
    const qreal bottom = offset.y() + area.bottom() + 1;
    bool unknown = false;
    QPainterPath waves;
    forEachWord(top, bottom,
                [&](const QTextBlock &block, QPointF origin, int start, int length, const QString &word,
                    const QString &language) {
                    if (language.isEmpty())
                        return true;
                    const std::optional<bool> dictionary = service.knownDictionary(language);
                    const std::optional<bool> right = dictionary == true ? service.known(word, language)
                                                                         : std::nullopt;
                    // `!right` also holds when no verdict is cached, so a missing dictionary
                    // answer or a missing word verdict both mean unknown: no mark yet, and the
                    // timer is started below.
                    if (!dictionary || (*dictionary && !right)) {
                        unknown = true;
                        return true;
                    }
                    // No dictionary, or the word is right: nothing to draw.
                    if (!*dictionary || *right)
                        return true;
                    QAbstractTextDocumentLayout *layout = block.document()->documentLayout();
                    const int end = start + length;
                    const int lineCount = linesOf(layout, block);
                    // A wrapped word spans several lines, and each line gets its own stretch of
                    // wave.
                    for (int i = std::max(0, firstLineAt(layout, block, start)); i < lineCount; ++i) {
                        const Line line = lineOf(layout, block, i);
                        const int lineStart = line.start;
                        const int lineEnd = lineStart + line.length;
                        if (lineStart >= end)
                            break;
                        if (lineEnd <= start)
                            continue;
                        // min and max below order x1 and x2, which can run right to left.
                        const qreal x1 = xOf(layout, block, i, std::max(start, lineStart));
                        const qreal x2 = xOf(layout, block, i, std::min(end, lineEnd));
                        // origin is the paragraph's top-left in document coordinates; subtracting
                        // the scroll gives viewport coordinates.
                        const QPointF at = origin - offset;
                        // Two pixels below the baseline.
                        const qreal y = at.y() + line.y + line.ascent + 2;
                        const qreal left = at.x() + std::min(x1, x2);
                        const qreal right = at.x() + std::max(x1, x2);
                        // A wave of two pixels' height, four to a period.
                        waves.moveTo(left, y + 1);
                        bool up = true;
                        // Steps of 2 px alternate between y - 1 and y + 1, and the last step is
                        // cut at `right`: for left 10 and right 15 the points are (12, y-1), (14,
                        // y+1), (15, y-1).
                        for (qreal x = left; x < right; up = !up) {
                            x = std::min(x + 2, right);
                            waves.lineTo(x, up ? y - 1 : y + 1);
                        }
                    }
                    return true;
                });
    if (!waves.isEmpty()) {
        painter.save();
        // Without antialiasing the one-pixel zigzag lands on whole pixels; save and restore hand
        // the painter back as it was.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(255, 0, 0), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(waves);
        painter.restore();
    }
    // Started only when idle, so repeated paints do not keep putting off the 150 ms delay.
    if (unknown && !m_timer.isActive())
        m_timer.start();
}

std::optional<SpellUnderline::Mark> SpellUnderline::markAt(const QPoint &viewportPos)
{
    SpellingService &service = SpellingService::instance();
    if (!service.isOn())
        return std::nullopt;
    QTextDocument *doc = m_edit->document();
    // cursorForPosition takes viewport coordinates, as viewportPos is.
    const int position = m_edit->cursorForPosition(viewportPos).position();
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    const int inBlock = position - block.position();
    const int readFrom = std::max(0, inBlock - kReadAround);
    const int readTo = std::min(block.length() - 1, inBlock + kReadAround);
    QTextCursor cursor(doc);
    const QString text = textOf(block, readFrom, readTo);
    const int at = inBlock - readFrom;
    // The range [at-1, at+1] takes in a word that ends or starts right at the point, and the test
    // below counts at == start + length as inside, so a click just after the last letter finds the
    // word.
    for (const spelling::Word &w : spelling::words(text, std::max(0, at - 1), std::min(int(text.size()), at + 1))) {
        if (at < w.start || at > w.start + w.length)
            continue;
        const int start = block.position() + readFrom + int(w.start);
        const QString word = text.sliced(w.start, w.length);
        const QString language = spelling::languageOf(formatAt(cursor, start));
        // Unlike painting, this asks the checker at once (check caches the answer), so a word not
        // yet checked can still give a menu.
        if (language.isEmpty() || !service.hasDictionary(language) || service.check(word, language))
            return std::nullopt;
        return Mark{start, int(w.length), word, language};
    }
    return std::nullopt;
}

QList<QAction *> SpellUnderline::contextActions(const QPoint &viewportPos, QObject *parent)
{
    QList<QAction *> actions;
    const std::optional<Mark> mark = markAt(viewportPos);
    if (!mark)
        return actions;
    // At most seven suggestions, asked for in the dictionary's form of the word.
    const QStringList suggestions = spellChecker().suggest(spelling::forDictionary(mark->word), mark->language, 7);
    int n = 0;
    for (const QString &s : suggestions) {
        auto *a = new QAction(s, parent);
        a->setObjectName(QStringLiteral("SpellSuggestion%1").arg(++n));
        // The Mark is copied into the lambda, and replace checks that the text still matches it
        // when the action fires.
        connect(a, &QAction::triggered, this, [this, m = *mark, s] { runGuarded([&] { replace(m, s); }); });
        actions << a;
    }
    if (suggestions.isEmpty()) {
        auto *none = new QAction(QStringLiteral("(Keine Vorschläge)"), parent);
        none->setObjectName(QStringLiteral("SpellNoSuggestion"));
        none->setEnabled(false);
        actions << none;
    }
    auto *add = new QAction(QStringLiteral("Zum Wörterbuch hinzufügen"), parent);
    add->setObjectName(QStringLiteral("SpellAddToDictionary"));
    connect(add, &QAction::triggered, this, [m = *mark] {
        runGuarded([&] { SpellingService::instance().addToPersonal(m.word, m.language); });
    });
    auto *ignore = new QAction(QStringLiteral("Ignorieren"), parent);
    ignore->setObjectName(QStringLiteral("SpellIgnore"));
    connect(ignore, &QAction::triggered, this, [m = *mark] {
        runGuarded([&] { SpellingService::instance().ignore(m.word, m.language); });
    });
    auto *separator = new QAction(parent);
    separator->setObjectName(QStringLiteral("SpellSeparator"));
    separator->setSeparator(true);
    actions << add << ignore << separator;
    return actions;
}

bool SpellUnderline::replace(const Mark &mark, const QString &text)
{
    QTextDocument *doc = m_edit->document();
    QTextCursor c(doc);
    const QTextBlock block = doc->findBlock(mark.position);
    // Rejected when the range leaves the document or crosses the paragraph's end, or when the text
    // there no longer equals the word because the document changed after the menu was built.
    if (mark.position < 0 || mark.position + mark.length >= doc->characterCount()
        || mark.position + mark.length >= block.position() + block.length()
        || textOf(block, mark.position - block.position(), mark.position - block.position() + mark.length)
               != mark.word)
        return false;
    // Taken before the selection is made, so the replacement gets the format of the word's first
    // character.
    const QTextCharFormat format = formatAt(c, mark.position);
    c.setPosition(mark.position);
    c.setPosition(mark.position + mark.length, QTextCursor::KeepAnchor);
    // The edit block makes the replacement one undo step.
    c.beginEditBlock();
    c.insertText(text, format);
    c.endEditBlock();
    // The caret ends after the inserted text.
    m_edit->setTextCursor(c);
    return true;
}
