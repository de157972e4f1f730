/*
 * Lays out a QTextDocument as one endless page for a text view. Paragraphs hold an estimated
 * height until they are laid out, and a Tree of per-paragraph heights gives each paragraph's top
 * by summing the heights before it and finds the paragraph at a given y. relayoutAll estimates
 * everything, lays out what fits in a short time budget and leaves the rest to a zero timer that
 * works in slices. documentChanged patches the per-paragraph vectors and lays out edited
 * paragraphs either at once or later. Top-level tables occupy a run of paragraph numbers whose
 * first entry carries the table's height. Height changes above the view build up in m_shift and
 * are reported through viewShifted after documentSizeChanged.
 */
#include "widgets/flowlayout.h"

#include "widgets/flowtable.h"
#include "widgets/longlines.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QPaintDevice>
#include <QPixmap>
#include <QStyle>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QTextObjectInterface>
#include <QTimerEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Qt's layout counts in 1/64 pixels and turns reals into that by cutting.
int64_t fixed(qreal r)
{
    // Cuts toward zero: 1.999 px becomes 127 (1.984375 px), and -0.01 px becomes 0.
    return int64_t(int(r * qreal(64)));
}

qreal real(int64_t f)
{
    return qreal(f) / qreal(64);
}

// Margins, indents and pictures are scaled by logicalDpiY / 96, so a 144 dpi device scales by 1.5.
constexpr int kDefaultDpi = 96;
// The length of one lazy timer slice in milliseconds. relayoutAll spends twice this before it
// shows anything.
constexpr int kLazySliceMs = 5;
using longlines::kRunRest;

/// Pictures in the text: the size the document gives them, or their own.
class ImageHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    // A missing dimension follows the picture's aspect ratio. With width 100 given and a 200×50
    // picture, the height is 25. With neither dimension given, the picture's own size is used, or
    // 16×16 when it cannot be found.
    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QTextImageFormat f = format.toImageFormat();
        const QImage image = imageOf(doc, f);
        const bool hasWidth = f.hasProperty(QTextFormat::ImageWidth);
        const bool hasHeight = f.hasProperty(QTextFormat::ImageHeight);
        QSizeF size(f.width(), f.height());
        if (!hasWidth || !hasHeight) {
            // Divides by the device pixel ratio so that a high-ratio picture counts at its logical
            // size.
            const QSizeF own = image.isNull() ? QSizeF(16, 16) : QSizeF(image.size()) / image.devicePixelRatio();
            if (hasWidth && own.width() > 0)
                size.setHeight(own.height() * size.width() / own.width());
            else if (hasHeight && own.height() > 0)
                size.setWidth(own.width() * size.height() / own.height());
            else
                size = own;
        }
        // Given sizes are scaled too, the same way margins are.
        if (QAbstractTextDocumentLayout *layout = doc->documentLayout(); layout && layout->paintDevice()) {
            const qreal scale = qreal(layout->paintDevice()->logicalDpiY()) / kDefaultDpi;
            size *= scale;
        }
        return size;
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QImage image = imageOf(doc, format.toImageFormat());
        if (!image.isNull())
            painter->drawImage(rect, image);
    }

private:
    // Looks the resource up by the format's name and accepts a QImage, a QPixmap or encoded bytes.
    // Any other resource gives a null image, which drawObject skips.
    static QImage imageOf(QTextDocument *doc, const QTextImageFormat &f)
    {
        const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
        if (data.userType() == QMetaType::QImage)
            return data.value<QImage>();
        if (data.userType() == QMetaType::QPixmap)
            return data.value<QPixmap>().toImage();
        if (data.userType() == QMetaType::QByteArray)
            return QImage::fromData(data.toByteArray());
        return {};
    }
};

} // namespace

// The layout owns m_tree and deletes it in the destructor. The picture handler is parented to the
// layout.
FlowLayout::FlowLayout(QTextDocument *doc) : QAbstractTextDocumentLayout(doc), m_tree(new Tree)
{
    registerHandler(QTextFormat::ImageObject, new ImageHandler(this));
}

FlowLayout::~FlowLayout()
{
    delete m_tree;
}

namespace {
// True when every child frame, and recursively each of its children, is an in-flow table. A frame
// with no children counts as true.
bool onlyTables(const QTextFrame *frame)
{
    const QList<QTextFrame *> children = frame->childFrames();
    return std::all_of(children.begin(), children.end(), [](const QTextFrame *child) {
        return qobject_cast<const QTextTable *>(child) && child->frameFormat().position() == QTextFrameFormat::InFlow
               && onlyTables(child);
    });
}
} // namespace

bool FlowLayout::canLayOut(const QTextDocument &doc)
{
    // Only unpaged documents (page height of zero or less) qualify.
    return doc.pageSize().height() <= 0 && onlyTables(doc.rootFrame());
}

// ---------------------------------------------------------------- heights

int64_t FlowLayout::marginBefore(const QTextBlock &block) const
{
    // Margins between paragraphs collapse to the larger of this top margin and the previous bottom
    // margin, scaled by DPI. The first paragraph gets none. A top of 6 and a previous bottom of 10
    // at 144 dpi give 15 px, which is 960 in fixed units.
    const QTextBlock previous = block.previous();
    if (!previous.isValid())
        return 0;
    qreal margin = qMax(block.blockFormat().topMargin(), previous.blockFormat().bottomMargin());
    if (margin > 0 && paintDevice())
        margin *= qreal(paintDevice()->logicalDpiY()) / kDefaultDpi;
    return fixed(margin);
}

int64_t FlowLayout::estimate(const QTextBlock &block, int number) const
{
    const qreal chars = block.length();
    // Characters per line are the width over the average character width, at least 1. With width 0
    // the whole paragraph counts as one line. At 640 px and 8 px per character that is 80, so a
    // 170-character paragraph estimates ceil(2.125) = 3 lines.
    const qreal perLine = m_width > 0 ? std::max<qreal>(1, real(m_width) / m_charEstimate) : chars;
    const int64_t lines = std::max<int64_t>(1, int64_t(std::ceil(chars / perLine)));
    // No margin: asking every paragraph for its format would cost more than
    // the estimate is worth; laying a paragraph out gives it its margin.
    m_margins[size_t(number)] = 0;
    return lines * m_lineEstimate;
}

// Gathers once per paragraph what breakLine needs. The indent comes from the block and its list,
// scaled by DPI and the document's indent width, and goes on the leading side. Room for a visible
// paragraph-end mark goes on the trailing side. The rules also carry the wrap mode, tabs and
// alignment.
FlowLayout::LineRules FlowLayout::lineRules(const QTextBlock &block, int64_t width, bool anywhere) const
{
    QTextDocument *doc = document();
    LineRules rules;
    rules.format = block.blockFormat();
    const QTextBlockFormat &format = rules.format;
    const Qt::LayoutDirection dir = block.textDirection();
    rules.direction = dir;

    qreal indentWidth = format.indent();
    if (const QTextList *list = block.textList())
        indentWidth += list->format().indent();
    const qreal dpiScale = paintDevice() ? qreal(paintDevice()->logicalDpiY()) / kDefaultDpi : 1;
    const int64_t indent = qFuzzyIsNull(indentWidth) ? 0 : fixed(indentWidth * dpiScale * doc->indentWidth());
    int64_t extra = 0;
    if (doc->defaultTextOption().flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extra = fixed(QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5)));
    rules.totalLeft = fixed(format.leftMargin()) + (dir == Qt::RightToLeft ? extra : indent);
    rules.totalRight = fixed(format.rightMargin()) + (dir == Qt::RightToLeft ? indent : extra);

    QTextOption option = doc->defaultTextOption();
    // `anywhere` forces breaking anywhere for the whole paragraph. The checks below can still
    // override it.
    if (anywhere)
        option.setWrapMode(QTextOption::WrapAnywhere);
    option.setTextDirection(dir);
    option.setTabs(format.tabPositions());
    Qt::Alignment align = doc->defaultTextOption().alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        align = format.alignment();
    option.setAlignment(QStyle::visualAlignment(dir, align));
    // Non-breakable lines, or a negative page width, mean lines end only at explicit breaks.
    if (format.nonBreakableLines() || m_pageWidth < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    rules.option = option;
    // Remembered because breakLine switches the mode for an overlong line and must restore word
    // wrapping afterwards.
    rules.wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    rules.left = rules.totalLeft;
    rules.right = width - rules.totalRight;
    // Exactly 1 at 96 dpi, so the format's line heights are left unscaled there.
    rules.scaling = (paintDevice() && paintDevice()->logicalDpiY() != kDefaultDpi)
                        ? qreal(paintDevice()->logicalDpiY()) / kDefaultDpi
                        : 1;
    return rules;
}

// Sets one line's width and position and advances `state`. The lines must come in text order
// because rules.run only moves forward.
void FlowLayout::breakLine(QTextLayout *tl, QTextLine &line, LineRules &rules, int offset, LineState &state) const
{
    const QTextBlockFormat &format = rules.format;
    QTextOption &option = rules.option;
    line.setLeadingIncluded(true);
    const int start = offset + line.textStart();
    if (!rules.runs.empty()) {
        // A run too long to look for its end again for each of its lines
        // (Qt measures a word before it breaks it anywhere) is broken
        // anywhere; the lines that start elsewhere, or near its end, keep
        // their words whole.
        auto &run = rules.run;
        while (run < rules.runs.size() && rules.runs[run].second <= start)
            ++run;
        // A line counts as inside a run only while more than kRunRest characters of that run still
        // lie after its start.
        const bool inRun = run < rules.runs.size() && rules.runs[run].first <= start
                           && rules.runs[run].second - start > kRunRest;
        const QTextOption::WrapMode mode = inRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
        if (option.wrapMode() != mode) {
            option.setWrapMode(mode);
            tl->setTextOption(option);
        }
    }
    int64_t left = rules.left;
    int64_t right = rules.right;
    // Only the first line of the paragraph gets the text indent: on the left in left-to-right
    // text, on the right otherwise.
    if (start == 0) {
        const int64_t textIndent = fixed(format.textIndent());
        if (rules.direction == Qt::LeftToRight)
            left += textIndent;
        else
            right -= textIndent;
    }
    line.setLineWidth(real(right - left));
    if (fixed(line.naturalTextWidth()) > right - left) {
        // As Qt's layout does: a line that does not fit is laid out again
        // broken anywhere, and the rest of the paragraph by words only.
        line.setLineWidth(real(right - left));
        if (fixed(line.naturalTextWidth()) > right - left) {
            if (rules.wordOrAnywhere) {
                option.setWrapMode(QTextOption::WrapAnywhere);
                tl->setTextOption(option);
            }
            line.setLineWidth(qMax<qreal>(line.naturalTextWidth(), real(right - left)));
            if (rules.wordOrAnywhere) {
                option.setWrapMode(QTextOption::WordWrap);
                tl->setTextOption(option);
            }
        }
    }
    // lineHeight is the advance to the next line under the format's line-height rule. lineBottom
    // is where this line's own box ends, and the paragraph height later takes the larger of the
    // two.
    const qreal rawHeight = std::ceil(line.ascent() + line.descent() + line.leading());
    const int64_t lineHeight = fixed(format.lineHeight(rawHeight, rules.scaling));
    const int64_t lineBottom = fixed(format.lineHeight(line.height(), rules.scaling));
    int64_t adjustment = 0;
    // A fixed height puts the line's ascent at four fifths of it. For a fixed 20 px (1280) and an
    // ascent of 12 px (768), the adjustment is 768 - 1024 = -256, so the line is drawn 4 px lower.
    if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
        adjustment = fixed(line.ascent() + qMax(line.leading(), qreal(0))) - (lineHeight * 4) / 5;
    else if (format.lineHeightType() == QTextBlockFormat::MinimumHeight)
        adjustment = fixed(line.height()) - lineHeight;
    line.setPosition(QPointF(real(left), real(state.y - adjustment)));
    state.bottom = state.y + lineBottom;
    state.y += lineHeight;
    // Reach is the right edge of the line's text plus the right margin; recordReach turns it into
    // horizontal overflow.
    state.reach = std::max(state.reach, fixed(line.x() + line.naturalTextWidth()) + rules.totalRight);
}

FlowLayout::Lines FlowLayout::layOutLines(const QTextBlock &block, int64_t width, bool anywhere) const
{
    LineRules rules = lineRules(block, width, anywhere);
    // Long runs are searched for only in paragraphs longer than kLongRun that wrap at words or
    // anywhere.
    if (rules.wordOrAnywhere && block.length() > longlines::kLongRun)
        rules.runs = longlines::longRuns(block.text());
    QTextLayout *tl = block.layout();
    tl->setTextOption(rules.option);
    LineState state;
    tl->beginLayout();
    while (true) {
        QTextLine line = tl->createLine();
        if (!line.isValid())
            break;
        breakLine(tl, line, rules, 0, state);
    }
    tl->endLayout();
    Lines lines;
    // The larger of the next line's top and the last line's bottom, so a fixed line height smaller
    // than the text still covers the text.
    lines.height = std::max(state.y, state.bottom);
    lines.reach = state.reach;
    lines.minimumWidth = fixed(tl->minimumWidth()) + rules.totalLeft + rules.totalRight;
    lines.maximumWidth = fixed(tl->maximumWidth()) + rules.totalLeft + rules.totalRight;
    return lines;
}

// Lays out one paragraph, or takes lines already made, and turns them into a height by kind. It
// updates the vectors, the tree, the view shift and the overflow, then places the layout. Returns
// the change in height.
int64_t FlowLayout::layOut(const QTextBlock &block, int number, const Lines *given) const
{
    const Kind kind = kindOf(block, number);
    m_kinds[size_t(number)] = kind;
    std::optional<Lines> laid;
    // Given lines come from the long-paragraph path. When no lines were given or made (including a
    // long layout that yielded none), any long state is dropped and the paragraph is laid out
    // whole.
    if (given)
        laid = *given;
    else if (wantsLong(block, kind))
        laid = layOutLong(block);
    if (!laid) {
        dropLong(block);
        laid = layOutLines(block, m_width, false);
    }
    const Lines &lines = *laid;
    const int64_t reach = lines.reach;
    int64_t margin = 0;
    int64_t height = 0;
    switch (kind) {
    case HiddenBeforeTable: {
        // Drawn into the table's border: it takes the margin only, as in
        // Qt's layout (unscaled, and none after a table).
        margin = marginBefore(block);
        // The margin is kept only after an ordinary paragraph. The height is the larger unscaled
        // margin, so a top of 4 after a bottom of 8 takes 8 px (512).
        const QTextBlock previous = block.previous();
        const bool afterBlock = previous.isValid() && topTableOf(number - 1) < 0;
        const qreal lastBottom = afterBlock ? previous.blockFormat().bottomMargin() : 0;
        height = fixed(qMax(lastBottom, block.blockFormat().topMargin()));
        if (!afterBlock)
            margin = 0;
        break;
    }
    // Takes no vertical space; place() puts it beside the table before it.
    case HiddenAfterTable:
        height = 0;
        break;
    // The first line sits beside the table, so its height is taken off: with three 16 px lines the
    // height is 32 and the margin is -16.
    case SeparatorAfterTable: {
        const QTextLayout *tl = block.layout();
        const int64_t first = tl->lineCount() > 0 ? fixed(tl->lineAt(0).height()) : 0;
        margin = -first;
        height = lines.height - first;
        break;
    }
    case AfterTable:
        height = lines.height;
        break;
    // An ordinary paragraph's tree entry includes its margin, and place() adds the margin back to
    // find where its text starts.
    default:
        margin = marginBefore(block);
        height = margin + lines.height;
        break;
    }
    m_margins[size_t(number)] = int32_t(margin);
    const int64_t delta = height - m_heights[size_t(number)];
    // A paragraph wholly above the view moves the text in view (the view's
    // top as it is once the moves not reported yet are).
    if (delta != 0 && !m_editing && m_top + m_tree->sum(number + 1) <= m_viewTop + m_shift)
        m_shift += delta;
    // The tree is updated by the difference only, with no rebuild.
    if (delta != 0) {
        m_changed = true;
        m_heights[size_t(number)] = height;
        m_tree->add(number, delta);
    }
    // Marked as laid out even when the height did not change. place() runs after the tree update,
    // so it uses the new sums.
    m_laidOut[size_t(number)] = 1;
    place(block, number);
    recordReach(number, reach);
    return delta;
}

void FlowLayout::recordReach(int number, int64_t reach) const
{
    // The overflow is how far the paragraph reaches past the text width, clamped to [0,
    // INT32_MAX]. At 600 px width, a reach of 650 px gives 50 px. When the widest paragraph
    // shrinks, m_widest is only marked unknown and documentSize rescans for it.
    const int32_t over = int32_t(std::clamp<int64_t>(reach - m_width, 0, INT32_MAX));
    const int32_t old = m_overflow[size_t(number)];
    if (over != old) {
        m_overflow[size_t(number)] = over;
        if (over > m_widest)
            m_widest = over;
        else if (old == m_widest)
            m_widestKnown = false;
    }
}

void FlowLayout::place(const QTextBlock &block, int number) const
{
    // Table paragraphs are positioned by the table code, not here.
    const Kind kind = Kind(m_kinds[size_t(number)]);
    if (kind == InTable)
        return;
    QTextLayout *tl = block.layout();
    // Top of the text = document top + heights of all paragraphs before it + its own margin.
    const int64_t y = m_top + m_tree->sum(number) + m_margins[size_t(number)];
    tl->setPosition(QPointF(real(m_x), real(y)));
    if (kind != HiddenAfterTable && kind != SeparatorAfterTable)
        return;
    // Beside the last row of the table before it, as in Qt's layout.
    const int index = topTableOf(number - 1);
    if (index < 0)
        return;
    ensureTopTable(index);
    const Table &t = tableData(m_topTables[size_t(index)].table);
    // A hidden paragraph's layout ends at the table's bottom-right corner. For a separator only
    // the first line moves, and QTextLine positions are relative to the layout, hence the
    // subtraction.
    if (kind == HiddenAfterTable) {
        tl->setPosition(QPointF((t.x + t.width).toReal(), (t.y + t.height).toReal() - tl->boundingRect().height()));
    } else if (tl->lineCount() > 0) {
        const Fx height = Fx::fromReal(tl->lineAt(0).height());
        const QPointF linePos((t.x + t.width).toReal(), (t.y + t.height - height).toReal());
        tl->lineAt(0).setPosition(linePos - tl->position());
    }
}

// A table paragraph lays out the table rows that hold it. Any other paragraph is laid out when it
// never was, or when its layout has lost its lines while neither longOf nor the long update in
// progress holds it. It is placed again in any case, because the tops before it may have moved.
void FlowLayout::ensureLaidOut(const QTextBlock &block, int number) const
{
    if (!m_topTables.empty()) {
        if (const int index = topTableOf(number); index >= 0) {
            const auto [first, last] = rowsOf(index, block);
            layOutTopTableRows(index, first, last);
            return;
        }
    }
    if (!m_laidOut[size_t(number)] || (block.layout()->lineCount() == 0 && !longOf(block) && block.layout() != m_updatingLong))
        layOut(block, number);
    place(block, number);
}

/// Lays out paragraph `number` (or the table it is in) if it is not yet;
/// returns the number of the item after it and the change in height.
std::pair<int, int64_t> FlowLayout::layOutItem(const QTextBlock &block, int number, qint64 budgetMs) const
{
    if (!m_topTables.empty()) {
        if (const int index = topTableOf(number); index >= 0) {
            const TopTable &tt = m_topTables[size_t(index)];
            const Table &t = tableData(tt.table);
            int64_t delta = 0;
            // A negative budget lays out the whole table. Otherwise the work is bounded by
            // budgetMs. A table left unfinished returns `number` itself, which callers take as the
            // signal to stop.
            if (!t.laidOut)
                delta = budgetMs < 0 ? layOutTopTable(index, 0, INT_MAX, 0) : layOutTopTable(index, 0, -1, budgetMs);
            return {t.laidOut ? tt.last + 1 : number, delta};
        }
    }
    int64_t delta = 0;
    if (!m_laidOut[size_t(number)] || (block.layout()->lineCount() == 0 && !longOf(block) && block.layout() != m_updatingLong))
        delta = layOut(block, number);
    return {number + 1, delta};
}

int FlowLayout::blockAt(int64_t y) const
{
    // Counts the paragraphs whose summed heights fit above y, capped at the last paragraph. The
    // height vector must not be empty.
    return std::min(m_tree->countWithin(y - m_top), int(m_heights.size()) - 1);
}

// First finishes stale long paragraphs without a time limit. Then it lays out, also without a
// limit, from m_nextLazy through paragraph `last`, so everything up to there has real heights.
void FlowLayout::layOutThrough(int last) const
{
    if (!m_staleLong.empty()) {
        continueStale(-1);
        reportLater();
    }
    if (m_nextLazy < 0 || m_nextLazy > last)
        return;
    QTextBlock block = document()->findBlockByNumber(m_nextLazy);
    int n = m_nextLazy;
    while (n <= last && block.isValid()) {
        // When the table goes on past `last`, only its rows through the row that holds `last` are
        // laid out. If that leaves the table unfinished, the loop stops.
        if (const int index = m_topTables.empty() ? -1 : topTableOf(n);
            index >= 0 && m_topTables[size_t(index)].last > last) {
            // Of a table that goes on after the paragraph, the rows through
            // the paragraph's.
            const int lastRow = rowsOf(index, document()->findBlockByNumber(last)).second;
            layOutTopTableRows(index, 0, lastRow);
            if (!tableData(m_topTables[size_t(index)].table).laidOut)
                break;
        }
        const int next = layOutItem(block, n).first; // a whole table
        if (next == n)
            break; // (a table that could not be finished)
        block = next == n + 1 ? block.next() : document()->findBlockByNumber(next);
        n = next;
    }
    // -1 means nothing is left to lay out lazily.
    m_nextLazy = n < int(m_heights.size()) ? n : -1;
    reportLater();
}

// ---------------------------------------------------------------- changes

void FlowLayout::resize(int count)
{
    // All per-paragraph vectors are indexed by paragraph number and must keep the same length.
    m_heights.assign(size_t(count), 0);
    m_laidOut.assign(size_t(count), 0);
    m_overflow.assign(size_t(count), 0);
    m_margins.assign(size_t(count), 0);
    m_kinds.assign(size_t(count), Plain);
    m_widest = 0;
    m_widestKnown = true;
}

void FlowLayout::relayoutAll()
{
    QTextDocument *doc = document();
    m_pageWidth = doc->pageSize().width();
    const QTextFrameFormat root = doc->rootFrame()->frameFormat();
    // The text width is the page width less both root margins and twice the border and padding,
    // never negative. Page 800, margins 10 and 10, border 1 and padding 4 give 770 px.
    const int64_t frame = fixed(root.border()) + fixed(root.padding());
    m_x = fixed(root.leftMargin()) + frame;
    m_top = fixed(root.topMargin()) + frame;
    m_bottom = fixed(root.bottomMargin()) + frame;
    m_width = std::max<int64_t>(0, fixed(m_pageWidth) - 2 * frame - fixed(root.leftMargin()) - fixed(root.rightMargin()));
    const QFontMetricsF metrics(doc->defaultFont());
    m_lineEstimate = fixed(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
    m_charEstimate = std::max<qreal>(1, metrics.averageCharWidth());

    resize(doc->blockCount());
    indexTables();
    // Forgets every table's progress so each one is laid out anew.
    for (auto &entry : m_tables) {
        entry.second->started = false;
        entry.second->laidOut = false;
    }
    int n = 0;
    size_t table = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next(), ++n) {
        while (table < m_topTables.size() && m_topTables[table].last < n)
            ++table;
        if (table < m_topTables.size() && m_topTables[table].first <= n) {
            m_kinds[size_t(n)] = InTable;
            if (m_topTables[table].first == n)
                m_heights[size_t(n)] = estimateTable(int(table));
            continue;
        }
        m_heights[size_t(n)] = estimate(b, n);
    }
    m_tree->build(m_heights);
    m_nextLazy = m_heights.empty() ? -1 : 0;
    // What a moment's work lays out is laid out at once: small documents
    // never show an estimate.
    QElapsedTimer t;
    t.start();
    QTextBlock b = doc->begin();
    int64_t estimated = 0;
    int64_t actual = 0;
    // Up to 2 × 5 = 10 ms are spent before anything is shown.
    for (n = 0; b.isValid() && t.elapsed() < 2 * kLazySliceMs;) {
        const bool plain = m_kinds[size_t(n)] != InTable;
        if (plain)
            estimated += m_heights[size_t(n)];
        const int next = layOutItem(b, n, 2 * kLazySliceMs - t.elapsed()).first;
        if (next == n)
            break; // a table laid out in part
        // The margin is left out because estimates never include one, so the ratio compares lines
        // with lines.
        if (plain)
            actual += m_heights[size_t(n)] - m_margins[size_t(n)];
        b = next == n + 1 ? b.next() : doc->findBlockByNumber(next);
        n = next;
    }
    m_nextLazy = b.isValid() ? n : -1;
    // The rest's estimates in lines as many as the paragraphs laid out took
    // (the font's average character is not the text's), so that the view
    // and its scroll bar move less as the real heights come in.
    constexpr int kEnough = 32;
    if (m_nextLazy >= 0 && n >= kEnough && estimated > 0 && m_lineEstimate > 0) {
        // Suppose the paragraphs laid out took 60 lines where 40 were estimated: the ratio is 1.5,
        // and a remaining paragraph estimated at 2 lines becomes 3. This is done only when 32 or
        // more paragraphs were laid out and some remain.
        const double ratio = double(actual) / double(estimated);
        for (size_t i = size_t(n); i < m_heights.size(); ++i) {
            if (m_kinds[i] == InTable)
                continue;
            const double lines = double(m_heights[i]) / double(m_lineEstimate) * ratio;
            m_heights[i] = std::max<int64_t>(1, std::llround(lines)) * m_lineEstimate;
        }
        m_tree->build(m_heights);
    }
    scheduleLazy();
}

void FlowLayout::documentChanged(int from, int oldLength, int length)
{
    QTextDocument *doc = document();
    if (doc->pageSize().isNull()) {
        // Not laid out until it has a size again, and then anew.
        resize(0);
        m_nextLazy = -1;
        m_lazyTimer.stop();
        return;
    }
    const int count = doc->blockCount();
    // Everything is laid out anew when the whole text was replaced, when nothing is known yet, or
    // when the page width changed.
    const bool whole = (oldLength == 0 && length == doc->characterCount()) || int(m_heights.size()) == 0
                       || doc->pageSize().width() != m_pageWidth;
    if (whole) {
        relayoutAll();
        reportSize();
        Q_EMIT update(QRectF(0, 0, qreal(INT_MAX), qreal(INT_MAX)));
        return;
    }
    const QTextBlock first = doc->findBlock(from);
    // The block that holds the last changed character, or the one at `from` when nothing was
    // inserted.
    QTextBlock last = doc->findBlock(std::max(from, from + length - 1));
    if (!last.isValid())
        last = doc->lastBlock();
    const int firstNumber = first.isValid() ? first.blockNumber() : 0;
    const int lastNumber = last.blockNumber();
    const int delta = count - int(m_heights.size());
    if (delta != 0) {
        // Paragraphs came or went: the entries of the changed range are
        // replaced, the tree made anew (linear, but only for such edits).
        const auto at = [&](auto &v) { return v.begin() + firstNumber; };
        if (delta > 0) {
            // New entries start at 0 and not laid out. The loop below covers them because they lie
            // in the changed range.
            m_heights.insert(at(m_heights), size_t(delta), 0);
            m_laidOut.insert(at(m_laidOut), size_t(delta), 0);
            m_overflow.insert(at(m_overflow), size_t(delta), 0);
            m_margins.insert(at(m_margins), size_t(delta), 0);
            m_kinds.insert(at(m_kinds), size_t(delta), Plain);
        } else {
            m_heights.erase(at(m_heights), at(m_heights) + (-delta));
            m_laidOut.erase(at(m_laidOut), at(m_laidOut) + (-delta));
            // If a removed paragraph held the widest overflow, the widest is looked for again
            // later.
            if (m_widest > 0
                && std::find(at(m_overflow), at(m_overflow) + (-delta), int32_t(m_widest)) != at(m_overflow) + (-delta))
                m_widestKnown = false;
            m_overflow.erase(at(m_overflow), at(m_overflow) + (-delta));
            m_margins.erase(at(m_margins), at(m_margins) + (-delta));
            m_kinds.erase(at(m_kinds), at(m_kinds) + (-delta));
        }
        m_tree->build(m_heights);
        // A lazy position after the edit moves by the change in paragraph count, but never before
        // the first changed paragraph.
        if (m_nextLazy > firstNumber)
            m_nextLazy = std::max(firstNumber, m_nextLazy + delta);
    }
    if (delta != 0 || tablesMoved())
        indexTables();
    // The top of the change before its relayout; the repaint below starts there.
    const int64_t oldTop = m_top + m_tree->sum(firstNumber);
    // While this is set, layOut does not count height changes as view shifts. The scope guard
    // clears it on every return.
    m_editing = true;
    const auto edited = qScopeGuard([this] { m_editing = false; });
    // The changed paragraphs are laid out now when they are few; a change
    // over many leaves them to the layout between events.
    QTextBlock b = first;
    constexpr int kAtOnce = 64;
    // A change over fewer than 64 paragraphs is laid out now; anything larger is estimated and
    // left to the timer.
    const bool now = lastNumber - firstNumber < kAtOnce;
    std::vector<int> tables;
    for (int n = firstNumber; n <= lastNumber && b.isValid();) {
        if (const int index = m_topTables.empty() ? -1 : topTableOf(n); index >= 0) {
            // A table's paragraphs have no height of their own: its first
            // carries the table's.
            const TopTable &tt = m_topTables[size_t(index)];
            const int end = std::min(lastNumber, tt.last);
            // Paragraphs that came in before its first may have pushed the
            // entry carrying its height inside: all of it is swept then.
            for (int i = delta != 0 ? tt.first : n; i <= (delta != 0 ? tt.last : end); ++i) {
                if (i != tt.first && m_heights[size_t(i)] != 0) {
                    m_tree->add(i, -m_heights[size_t(i)]);
                    m_heights[size_t(i)] = 0;
                }
                m_kinds[size_t(i)] = InTable;
                m_margins[size_t(i)] = 0;
                // Entries other than the first hold no overflow and count as laid out, so neither
                // the lazy loop nor documentSize treats them as paragraphs.
                m_overflow[size_t(i)] = i == tt.first ? m_overflow[size_t(i)] : 0;
                m_laidOut[size_t(i)] = i == tt.first ? m_laidOut[size_t(i)] : 1;
            }
            tables.push_back(index);
            n = end + 1;
            b = doc->findBlockByNumber(n);
            continue;
        }
        if (now) {
            // An edit inside a long paragraph lays out the lines it changed.
            std::optional<Lines> lines;
            // Only a laid-out paragraph, edited on its own without paragraphs coming or going,
            // tries the line-wise relayout. queueStale then leaves its remaining lines to
            // continueStale.
            if (delta == 0 && firstNumber == lastNumber && m_laidOut[size_t(n)])
                lines = relayoutLong(b, from, oldLength, length);
            layOut(b, n, lines ? &*lines : nullptr);
            if (lines)
                queueStale(b);
        } else {
            // The old lines are dropped and an estimate takes their place. The lazy position is
            // pulled back so that this paragraph is reached again.
            b.clearLayout();
            m_laidOut[size_t(n)] = 0;
            m_kinds[size_t(n)] = Plain;
            const int64_t e = estimate(b, n);
            m_tree->add(n, e - m_heights[size_t(n)]);
            m_heights[size_t(n)] = e;
            if (m_nextLazy < 0 || m_nextLazy > n)
                m_nextLazy = n;
        }
        ++n;
        b = b.next();
    }
    // A table just before or after the change whose rows or columns changed
    // (its last row removed, one added at its end) is laid out anew too.
    if (delta != 0) {
        for (const int n : {firstNumber - 1, lastNumber + 1}) {
            const int index = n >= 0 && n < count && !m_topTables.empty() ? topTableOf(n) : -1;
            if (index < 0 || std::find(tables.begin(), tables.end(), index) != tables.end())
                continue;
            const Table &t = tableData(m_topTables[size_t(index)].table);
            if (t.rows != m_topTables[size_t(index)].table->rows()
                || t.columns != m_topTables[size_t(index)].table->columns()) {
                const TopTable &tt = m_topTables[size_t(index)];
                for (int i = tt.first + 1; i <= tt.last; ++i) {
                    if (m_heights[size_t(i)] != 0) {
                        m_tree->add(i, -m_heights[size_t(i)]);
                        m_heights[size_t(i)] = 0;
                    }
                    m_kinds[size_t(i)] = InTable;
                    m_margins[size_t(i)] = 0;
                    m_laidOut[size_t(i)] = 1;
                }
                tables.push_back(index);
            }
        }
    }
    for (const int index : tables) {
        const TopTable &tt = m_topTables[size_t(index)];
        // True when the edit could be handled inside one cell, so the table keeps the rest of its
        // layout.
        if (relayoutCell(index, from, length))
            continue;
        // Laid out anew: its columns now, its rows as they are drawn or
        // asked for, and between events.
        Table &t = tableData(tt.table);
        if (now) {
            restartTopTable(index, from, length);
        } else {
            // The table is reset and estimated again. Its first paragraph is marked not laid out
            // so that the lazy loop returns to it.
            t.started = false;
            t.laidOut = false;
            m_laidOut[size_t(tt.first)] = 0;
            const int64_t e = estimateTable(index);
            m_tree->add(tt.first, e - m_heights[size_t(tt.first)]);
            m_heights[size_t(tt.first)] = e;
        }
        if (!t.laidOut && (m_nextLazy < 0 || m_nextLazy > tt.first))
            m_nextLazy = tt.first;
        // The paragraphs around it may now be drawn into it, or no more.
        for (const int n : {tt.first - 1, tt.last + 1}) {
            if (n >= 0 && n < count && (n < firstNumber || n > lastNumber) && m_laidOut[size_t(n)]
                && topTableOf(n) < 0)
                layOut(doc->findBlockByNumber(n), n);
        }
    }
    // The paragraph after the change keeps its lines; its margin may not.
    b = doc->findBlockByNumber(lastNumber + 1);
    if (b.isValid() && (m_topTables.empty() || topTableOf(lastNumber + 1) < 0)) {
        const int n = lastNumber + 1;
        // When the paragraph's kind is or becomes anything but Plain, it is laid out again, if it
        // was laid out before. Otherwise only its margin changes. A previous bottom margin raised
        // from 6 to 12 px, with a top margin of 6, moves the margin from 384 to 768 at 96 dpi.
        if (m_kinds[size_t(n)] != Plain || kindOf(b, n) != Plain) {
            if (m_laidOut[size_t(n)])
                layOut(b, n);
        } else {
            const int64_t margin = marginBefore(b);
            if (margin != m_margins[size_t(n)]) {
                m_tree->add(n, margin - m_margins[size_t(n)]);
                m_heights[size_t(n)] += margin - m_margins[size_t(n)];
                m_margins[size_t(n)] = int32_t(margin);
            }
        }
    }
    scheduleLazy();
    reportSize();
    const qreal top = real(oldTop);
    // Repaints from the change's old top down to the end.
    Q_EMIT update(QRectF(0, top, qreal(INT_MAX), qreal(INT_MAX) - top));
}

bool FlowLayout::continueStale(qint64 budgetMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (!m_staleLong.empty()) {
        const qint64 left = budgetMs < 0 ? -1 : budgetMs - clock.elapsed();
        if (budgetMs >= 0 && left <= 0)
            return false;
        const QTextBlock block = m_staleLong.back().block();
        bool finished = true;
        const std::optional<Lines> lines = continueLong(block, left, &finished);
        if (lines) {
            const int number = block.blockNumber();
            // Read before layOut, so the repaint starts at the paragraph's top as it was before
            // the new lines arrived.
            const qreal top = real(m_top + m_tree->sum(number));
            layOut(block, number, &*lines);
            Q_EMIT const_cast<FlowLayout *>(this)->update(QRectF(0, top, qreal(INT_MAX), qreal(INT_MAX) - top));
        }
        // A paragraph leaves the list only once continueLong reports it finished; otherwise the
        // next call goes on with it.
        if (finished)
            m_staleLong.pop_back();
    }
    return true;
}

bool FlowLayout::tablesMoved() const
{
    // Any difference in count, order or identity between the root's child frames and the known
    // tables counts as moved.
    const QList<QTextFrame *> frames = document()->rootFrame()->childFrames();
    if (frames.size() != qsizetype(m_topTables.size()))
        return true;
    for (qsizetype i = 0; i < frames.size(); ++i)
        if (frames[i] != m_topTables[size_t(i)].table)
            return true;
    return false;
}

void FlowLayout::scheduleLazy() const
{
    // A zero-interval timer runs one slice each time the event loop turns. const_cast is needed
    // because start() wants a non-const receiver.
    if ((m_nextLazy >= 0 || !m_staleLong.empty()) && !m_lazyTimer.isActive())
        m_lazyTimer.start(0, const_cast<FlowLayout *>(this));
}

void FlowLayout::reportLater() const
{
    // Collects any number of changes into one size report on the next turn of the event loop.
    if ((m_changed || m_shift != 0) && !m_reportTimer.isActive())
        m_reportTimer.start(0, const_cast<FlowLayout *>(this));
}

void FlowLayout::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_reportTimer.timerId()) {
        m_reportTimer.stop();
        reportSize();
        return;
    }
    if (event->timerId() != m_lazyTimer.timerId()) {
        QAbstractTextDocumentLayout::timerEvent(event);
        return;
    }
    if (!m_staleLong.empty()) {
        // Lines of an edited paragraph first: they are near the view.
        const bool done = continueStale(kLazySliceMs);
        reportSize();
        if (!done)
            return;
    }
    if (m_nextLazy < 0) {
        m_lazyTimer.stop();
        return;
    }
    QElapsedTimer t;
    t.start();
    int n = m_nextLazy;
    QTextBlock b = document()->findBlockByNumber(n);
    // What moved lies below the first paragraph whose height changed; the
    // view repaints only what of that it shows.
    int firstMoved = -1;
    while (b.isValid() && t.elapsed() < kLazySliceMs) {
        // Each item gets what is left of the slice, so a table can stop part way through and be
        // resumed at the same number.
        const auto [next, moved] = layOutItem(b, n, kLazySliceMs - t.elapsed());
        if (moved != 0 && firstMoved < 0)
            firstMoved = n;
        if (next == n)
            break; // a table laid out in part
        b = next == n + 1 ? b.next() : document()->findBlockByNumber(next);
        n = next;
    }
    m_nextLazy = b.isValid() ? n : -1;
    if (m_nextLazy < 0)
        m_lazyTimer.stop();
    // Read before reportSize clears m_shift. After a shift the whole view is repainted from 0.
    const bool shifted = m_shift != 0;
    reportSize();
    if (firstMoved >= 0) {
        const qreal top = shifted ? 0 : real(m_top + m_tree->sum(firstMoved));
        Q_EMIT update(QRectF(0, top, qreal(INT_MAX), qreal(INT_MAX) - top));
    }
}

void FlowLayout::reportSize() const
{
    // Emits only when the size really changed, and reports any pending shift afterwards.
    m_changed = false;
    const QSizeF size = documentSize();
    if (size != m_reportedSize) {
        m_reportedSize = size;
        Q_EMIT const_cast<FlowLayout *>(this)->documentSizeChanged(size);
    }
    reportShift();
}

void FlowLayout::reportShift() const
{
    if (m_shift == 0)
        return;
    const int64_t shift = m_shift;
    // m_viewTop moves with the reported shift, so layOut keeps comparing against the view's new
    // top.
    m_shift = 0;
    auto *self = const_cast<FlowLayout *>(this);
    self->m_viewTop += shift;
    Q_EMIT self->viewShifted(real(shift));
}

void FlowLayout::setViewTop(qreal y)
{
    m_viewTop = fixed(y);
}

// ---------------------------------------------------------------- questions

QSizeF FlowLayout::documentSize() const
{
    // Finding an unknown widest is a linear scan over all overflows.
    if (!m_widestKnown) {
        m_widest = m_overflow.empty() ? 0 : *std::max_element(m_overflow.begin(), m_overflow.end());
        m_widestKnown = true;
    }
    const QTextFrameFormat root = document()->rootFrame()->frameFormat();
    // Height = top offset + every paragraph's height (estimates included) + bottom offset. The
    // width adds the widest overflow to the text area.
    const int64_t height = m_top + m_tree->sum(int(m_heights.size())) + m_bottom;
    const int64_t width = m_x + m_width + m_widest + fixed(root.rightMargin()) + fixed(root.border())
                          + fixed(root.padding());
    return {real(width), real(height)};
}

int FlowLayout::pageCount() const
{
    // The document is one endless page.
    return 1;
}

QRectF FlowLayout::frameBoundingRect(QTextFrame *frame) const
{
    if (frame == document()->rootFrame())
        return QRectF(QPointF(0, 0), documentSize());
    auto *table = qobject_cast<QTextTable *>(frame);
    // Other frames, and any table before there is a layout or a page size, give an empty
    // rectangle.
    if (!table || m_heights.empty() || document()->pageSize().isNull())
        return {};
    const QRectF rect = tableRect(table);
    reportLater();
    return rect;
}

QRectF FlowLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (document()->pageSize().isNull() || !block.isValid() || m_heights.empty())
        return {};
    const int number = block.blockNumber();
    // Paragraphs past the known count give an empty rectangle instead of being laid out.
    if (number >= int(m_heights.size()))
        return {};
    if (!m_topTables.empty() && topTableOf(number) >= 0) {
        const QRectF rect = tableBlockRect(block);
        reportLater();
        return rect;
    }
    ensureLaidOut(block, number);
    reportLater();
    const QTextLayout *tl = block.layout();
    QRectF rect = paragraphRect(block);
    rect.moveTopLeft(tl->position());
    return rect;
}

int FlowLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    QTextDocument *doc = document();
    if (m_heights.empty())
        return -1;
    int position = 0;
    const QTextLayout *hitLayout = nullptr;
    const int hit = hitTestItems(point, accuracy, &position, &hitLayout);
    reportLater();
    if (accuracy == Qt::ExactHit && hit < 3 /* exact */)
        return -1;
    // Text being composed counts, as in Qt's layout.
    int last = doc->rootFrame()->lastPosition();
    if (hitLayout && !hitLayout->preeditAreaText().isEmpty())
        last += int(hitLayout->preeditAreaText().size());
    // The position is clamped to the document, whose end is extended by the length of any text
    // being composed.
    return std::clamp(position, 0, last);
}

// ---------------------------------------------------------------- drawing

void FlowLayout::draw(QPainter *painter, const PaintContext &context)
{
    QTextDocument *doc = document();
    if (m_heights.empty() || doc->pageSize().isNull())
        return;
    const QRectF clip = context.clip;
    // The start follows the clip's top. Without a valid clip the whole document is drawn, so it is
    // all laid out first.
    int number = clip.isValid() ? blockAt(fixed(clip.top())) : 0;
    if (!clip.isValid())
        layOutThrough(int(m_heights.size()) - 1);
    if (!m_topTables.empty()) {
        // The paragraph before a table lies in its border: it is drawn first.
        number = std::max(0, number - 1);
        // If the paragraph before lies in a table, drawing starts at the table's first paragraph
        // so the whole table is drawn.
        if (const int index = topTableOf(number); index >= 0)
            number = m_topTables[size_t(index)].first;
    }
    QTextBlock cursorBlock;
    QTextBlock previous;
    bool previousHidden = false;
    for (QTextBlock block = doc->findBlockByNumber(number); block.isValid();) {
        if (const int index = m_topTables.empty() ? -1 : topTableOf(number); index >= 0) {
            const TopTable &tt = m_topTables[size_t(index)];
            ensureTopTable(index);
            Table &t = tableData(tt.table);
            // Stops at a table that starts below the clip. Otherwise only the rows in the clip are
            // laid out before drawing.
            if (clip.isValid() && t.y.toReal() > clip.bottom())
                break;
            if (clip.isValid())
                layOutTopTableAt(index, clip.top(), clip.bottom());
            else
                layOutTopTable(index, 0, INT_MAX, 0);
            drawTable(painter, QPointF(), context, t);
            // The caret in the paragraph drawn into the table's border goes
            // over the table.
            if (previousHidden && previous.contains(context.cursorPosition))
                cursorBlock = previous;
            previous = QTextBlock();
            previousHidden = false;
            number = tt.last + 1;
            block = doc->findBlockByNumber(number);
            continue;
        }
        ensureLaidOut(block, number);
        // Paragraphs come in order of y, so the first one below the clip ends the loop.
        if (clip.isValid() && block.layout()->position().y() > clip.bottom())
            break;
        const Kind kind = Kind(m_kinds[size_t(number)]);
        // An empty paragraph right after a table shows no selection (also
        // when it is drawn into the next table's border).
        const bool emptyAfterTable =
            kind == HiddenAfterTable
            || (kind == HiddenBeforeTable && number > 0 && topTableOf(number - 1) >= 0);
        if (emptyAfterTable) {
            PaintContext pc = context;
            pc.selections.clear();
            // A paragraph drawn into a table's border gets no caret here. Its caret is drawn after
            // the table, so it lies over it.
            drawBlock(painter, QPointF(), pc, block, true, kind != HiddenBeforeTable);
        } else {
            drawBlock(painter, QPointF(), context, block, true, kind != HiddenBeforeTable);
        }
        previous = block;
        previousHidden = kind == HiddenBeforeTable;
        block = block.next();
        ++number;
    }
    // Drawn last so that the caret lies over the table that followed the paragraph.
    if (cursorBlock.isValid()) {
        const QPen oldPen = painter->pen();
        painter->setPen(context.palette.color(QPalette::Text));
        cursorBlock.layout()->drawCursor(painter, QPointF(), context.cursorPosition - cursorBlock.position(),
                                         m_cursorWidth);
        painter->setPen(oldPen);
    }
    reportLater();
}

void FlowLayout::drawBlock(QPainter *painter, const QPointF &offset, const PaintContext &context,
                           const QTextBlock &block, bool inRoot, bool withCursor) const
{
    const QTextLayout *tl = block.layout();
    const bool isLong = longOf(block) != nullptr;
    QRectF r = paragraphRect(block);
    r.translate(offset + tl->position());
    // Hidden paragraphs, and any paragraph wholly outside the clip, are skipped.
    if (!block.isVisible() || (context.clip.isValid() && (r.bottom() < context.clip.y() || r.top() > context.clip.bottom())))
        return;
    const QTextBlockFormat format = block.blockFormat();
    const QBrush background = format.background();
    // A ruler paragraph uses its background brush as the ruler's colour, not as a fill.
    if (background != Qt::NoBrush && !format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        QRectF rect = r;
        // Without a page width, a paragraph's background reaches the document's right edge less
        // the right margin, so it also covers overflowing text.
        if (inRoot && m_pageWidth <= 0)
            rect.setRight(documentSize().width() - document()->rootFrame()->frameFormat().rightMargin());
        painter->save();
        painter->setBrushOrigin(r.topLeft());
        painter->fillRect(rect, background);
        painter->restore();
    }
    QList<QTextLayout::FormatRange> selections;
    const int blpos = block.position();
    const int bllen = block.length();
    const QTextCharFormat *selectionFormat = nullptr;
    // Converts each selection to block-relative offsets. For a block at 100 with length 20, a
    // selection from 95 to 110 gives start -5 and length 15.
    for (const Selection &range : context.selections) {
        const int selStart = range.cursor.selectionStart() - blpos;
        const int selEnd = range.cursor.selectionEnd() - blpos;
        if (selStart < bllen && selEnd > 0 && selEnd > selStart) {
            QTextLayout::FormatRange o;
            o.start = selStart;
            o.length = selEnd - selStart;
            o.format = range.format;
            selections.append(o);
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection)
                   && block.contains(range.cursor.position())) {
            QTextLayout::FormatRange o;
            const LineSpan l = lineAt(block, lineForPosition(block, range.cursor.position() - blpos));
            o.start = l.start;
            o.length = l.length;
            // A full-width line that ends at the paragraph's last character also takes the
            // separator after it.
            if (o.start + o.length == bllen - 1)
                ++o.length;
            o.format = range.format;
            selections.append(o);
        }
        // A selection that starts before this block and reaches into it marks the list marker as
        // selected.
        if (selStart < 0 && selEnd >= 1)
            selectionFormat = &range.format;
    }
    if (const QTextList *list = block.textList(); list && list->format().style() != QTextListFormat::ListStyleUndefined)
        drawListItem(painter, offset, context, block, selectionFormat);

    const QPen oldPen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    // Within the document's text area, as Qt's layout clips.
    const QTextFrameFormat root = document()->rootFrame()->frameFormat();
    // Drawing is clipped to the document's width without its root left and right margins.
    const QRectF all = QRectF(QPointF(0, 0), documentSize()).adjusted(real(fixed(root.leftMargin())), 0,
                                                                      -real(fixed(root.rightMargin())), 0);
    // Long paragraphs are drawn by drawLong, which also draws their caret; the caret code below is
    // for the others.
    if (isLong) {
        drawLong(painter, offset, context, block, selections, context.clip.isValid() ? (context.clip & all) : all,
                 withCursor);
    } else {
        tl->draw(painter, offset, selections, context.clip.isValid() ? (context.clip & all) : all);
    }
    if (!isLong && withCursor
        && ((context.cursorPosition >= blpos && context.cursorPosition < blpos + bllen)
            || (context.cursorPosition < -1 && !tl->preeditAreaText().isEmpty()))) {
        int cpos = context.cursorPosition;
        // A position below -1 stands for a place in the text being composed. -3, for example,
        // gives the composing position plus 1.
        if (cpos < -1)
            cpos = tl->preeditAreaPosition() - (cpos + 2);
        else
            cpos -= blpos;
        tl->drawCursor(painter, offset, cpos, m_cursorWidth);
    }
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        const qreal width = format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth).value(r.width());
        const QColor color = format.hasProperty(QTextFormat::BackgroundBrush)
                                 ? qvariant_cast<QBrush>(format.property(QTextFormat::BackgroundBrush)).color()
                                 : context.palette.color(QPalette::Dark);
        painter->setPen(color);
        // An empty paragraph draws its ruler through its middle, any other along its bottom. The
        // ruler is centred at the format's width.
        const qreal y = block.length() == 1 ? r.top() + r.height() / 2 : r.bottom();
        const qreal middle = r.left() + r.width() / 2;
        painter->drawLine(QLineF(middle - width / 2, y, middle + width / 2, y));
    }
    painter->setPen(oldPen);
}

// Draws the list marker beside the paragraph's first line: left of it in left-to-right text, at
// its right end otherwise. It is centred vertically on the font height and kept one space away
// from the text.
void FlowLayout::drawListItem(QPainter *painter, const QPointF &offset, const PaintContext &context,
                              const QTextBlock &block, const QTextCharFormat *selectionFormat) const
{
    const QTextBlockFormat blockFormat = block.blockFormat();
    const QTextCharFormat charFormat = block.charFormat();
    QFont font(charFormat.font());
    if (paintDevice())
        font = QFont(font, paintDevice());
    const QFontMetrics metrics(font);
    QTextList *list = block.textList();
    int style = list->format().style();
    // A style on the paragraph itself overrides the list's style.
    if (blockFormat.hasProperty(QTextFormat::ListStyle))
        style = QTextListFormat::Style(blockFormat.intProperty(QTextFormat::ListStyle));
    const QTextLayout *layout = block.layout();
    if (lineCount(block) == 0)
        return;
    QPointF pos = (offset + layout->position()).toPoint();
    const Qt::LayoutDirection dir = block.textDirection();
    {
        const QRectF textRect = firstLineRect(block);
        pos += textRect.topLeft().toPoint();
        if (dir == Qt::RightToLeft)
            pos.rx() += textRect.width();
    }
    QString itemText;
    QSizeF size;
    switch (style) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        itemText = list->itemText(block);
        size.setWidth(metrics.horizontalAdvance(itemText));
        size.setHeight(metrics.height());
        break;
    case QTextListFormat::ListSquare:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListDisc:
        // Bullets are squares a third of the line spacing wide.
        size.setWidth(metrics.lineSpacing() / 3);
        size.setHeight(size.width());
        break;
    // Any other style draws no marker.
    default:
        return;
    }
    QRectF r(pos, size);
    qreal xoff = metrics.horizontalAdvance(QLatin1Char(' '));
    if (dir == Qt::LeftToRight)
        xoff = -xoff - size.width();
    r.translate(xoff, (metrics.height() / 2) - (size.height() / 2));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A selected marker takes the selection's pen and fill; otherwise the pen comes from the
    // character colour, or the palette's text colour when none is set.
    if (selectionFormat) {
        painter->setPen(QPen(selectionFormat->foreground(), 0));
        painter->fillRect(r, selectionFormat->background());
    } else {
        QBrush fg = charFormat.foreground();
        if (fg == Qt::NoBrush)
            fg = context.palette.text();
        painter->setPen(QPen(fg, 0));
    }
    const QBrush brush = context.palette.brush(QPalette::Text);
    switch (style) {
    case QTextListFormat::ListSquare:
        painter->fillRect(r, brush);
        break;
    case QTextListFormat::ListCircle:
        painter->setPen(QPen(brush, 0));
        painter->drawEllipse(r.translated(0.5, 0.5));
        break;
    case QTextListFormat::ListDisc:
        painter->setBrush(brush);
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(r);
        break;
    default: {
        // The number is laid out as one line of its own and drawn at the marker's left, on the top
        // of the first line.
        QTextLayout number(itemText, font, paintDevice());
        number.setCacheEnabled(true);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(dir);
        number.setTextOption(option);
        number.beginLayout();
        QTextLine line = number.createLine();
        if (line.isValid())
            line.setLeadingIncluded(true);
        number.endLayout();
        number.draw(painter, QPointF(r.left(), pos.y()));
        break;
    }
    }
    painter->restore();
}

#include "flowlayout.moc"
