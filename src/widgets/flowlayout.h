#pragma once

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QTextFormat>
#include <QTextOption>

#include <QTextCursor>
#include <QTextLayout>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QElapsedTimer;
class QTextTable;
class QTextTableCell;

/// The layout of a document of paragraphs and tables.
///
/// Each paragraph is laid out alone, at the same places, line breaks and
/// heights as Qt's own document layout gives it; where it lies follows from
/// the heights of the paragraphs before it, kept as partial sums. An edit
/// therefore lays out the paragraphs it touched and moves all later ones by
/// the change in height without visiting them, where Qt's layout walks every
/// paragraph after the edit (half a second in the middle of a million
/// paragraphs).
///
/// Paragraphs not laid out yet count with an estimated height: the layout
/// of a whole document is made between events, from the top, a few
/// milliseconds at a time, and what is drawn, hit or asked for is laid out
/// first. A long run without blanks (a base64 block, a minified file) is
/// wrapped anywhere, the run only; the words around it keep their word
/// wrapping.
///
/// A table in the document counts as one item of the document's flow; its
/// cells are laid out as Qt lays them out (column widths from the formats
/// and the cells' widest words, rows as high as their highest cell). Typing
/// in a cell lays out that cell again and moves the rows below it; the rest
/// of the table is laid out again only when its column widths change.
class FlowLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

public:
    explicit FlowLayout(QTextDocument *doc);
    ~FlowLayout() override;

    /// Whether this layout can lay out the document: no frames but tables
    /// (also in table cells), and no pages.
    static bool canLayOut(const QTextDocument &doc);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    int cursorWidth() const { return m_cursorWidth; }
    void setCursorWidth(int width) { m_cursorWidth = width; }

    /// Lays out every paragraph up to number `last` whose height is still an
    /// estimate, so that the places of all of them are final.
    void layOutThrough(int last) const;
    /// Hit test outcomes (hitTestItems()).
    enum Hit { PointBefore, PointAfter, PointInside, PointExact };
    /// Whether every paragraph is laid out.
    bool isComplete() const { return m_nextLazy < 0 && m_staleLong.empty(); }

    /// Paragraphs at least this many characters long are laid out in
    /// pieces (flowlong.cpp); their QTextLayout holds no lines, and the
    /// line questions below answer for them.
    static int longParagraph();
    /// (`pieceCharacters`: how much text a piece holds at first.)
    static void setLongParagraph(int characters, int pieceCharacters = 2048);
    /// Whether a paragraph is laid out in pieces.
    bool isLong(const QTextBlock &block) const;
    /// Whether any paragraph of the document is.
    bool hasLongParagraphs() const;
    /// Whether this layout lays long paragraphs out in pieces (tests
    /// compare with one that does not).
    void setPiecesAllowed(bool allowed) { m_piecesAllowed = allowed; }

    /// A paragraph's lines, for any paragraph, as its QTextLayout gives
    /// them for the others: how many, the one a position in it is on (-1
    /// none), each one's text and rectangles (relative to the paragraph's
    /// layout position), where the caret at a position is across and the
    /// position nearest a place across in a line.
    struct LineSpan
    {
        int start = 0;
        int length = 0;
        QRectF rect;    ///< QTextLine::rect()
        QRectF natural; ///< QTextLine::naturalTextRect()
        qreal height = 0; ///< QTextLine::height()
        qreal ascent = 0; ///< QTextLine::ascent()
        bool valid = false;
    };
    int lineCount(const QTextBlock &block) const;
    int lineForPosition(const QTextBlock &block, int offset) const;
    LineSpan lineAt(const QTextBlock &block, int index) const;
    /// (`lineIndex`: the line to take it in, for a position at a line's end;
    /// -1 the one it is on.)
    qreal cursorToX(const QTextBlock &block, int offset, int lineIndex = -1) const;
    int xToCursor(const QTextBlock &block, int index, qreal x, bool onCharacter = false) const;

    /// The top of the view, in document coordinates. When paragraphs above
    /// it are laid out and their real heights replace the estimates, the
    /// layout reports by how much the text in view moved (viewShifted), so
    /// that the view can follow it and nothing in it seems to move.
    void setViewTop(qreal y);

Q_SIGNALS:
    void viewShifted(qreal dy);

protected:
    void documentChanged(int from, int oldLength, int length) override;
    void timerEvent(QTimerEvent *event) override;

public:
    struct Table; // a table as laid out (flowtable.h)

private:
    struct Tree; // partial sums of the paragraphs' heights
    /// A table in the root frame: the numbers of its first and last paragraph.
    struct TopTable
    {
        int first = 0;
        int last = 0;
        QTextTable *table = nullptr;
    };
    /// How a paragraph of the root frame stands next to a table.
    enum Kind : uint8_t {
        Plain,               ///< not next to a table
        HiddenBeforeTable,   ///< empty, right before a table: drawn into its border
        HiddenAfterTable,    ///< empty, right after a table: put beside its last row
        SeparatorAfterTable, ///< begins with a line separator after a table: its first line beside the table
        AfterTable,          ///< right after a table: no margin before it
        InTable              ///< in a cell of a table
    };

    void relayoutAll();
    void resize(int count);
    /// Lays out one paragraph and records its height; returns the change.
    /// `given`: its lines, laid out already.
    struct Lines;
    int64_t layOut(const QTextBlock &block, int number, const Lines *given = nullptr) const;
    int64_t estimate(const QTextBlock &block, int number) const;
    int64_t marginBefore(const QTextBlock &block) const;
    /// Lays out a paragraph's lines for a text area of the given width,
    /// from y = 0; returns their height and how wide they are.
    struct Lines
    {
        int64_t height = 0;
        int64_t reach = 0;        ///< right end of the widest line, with the right margin
        int64_t minimumWidth = 0; ///< widest word, with the margins
        int64_t maximumWidth = 0; ///< widest line unbroken, with the margins
    };
    Lines layOutLines(const QTextBlock &block, int64_t width, bool anywhere) const;
    /// How a paragraph's lines are broken and placed (layOutLines()).
    struct LineRules
    {
        QTextOption option;
        QTextBlockFormat format;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        int64_t totalLeft = 0;  ///< margin and indent
        int64_t totalRight = 0;
        int64_t left = 0;       ///< where lines start
        int64_t right = 0;      ///< where they end
        qreal scaling = 1;
        bool wordOrAnywhere = false;
        std::vector<std::pair<int, int>> runs; ///< long runs (paragraph positions), broken anywhere
        size_t run = 0;
    };
    /// Where the lines laid out so far end.
    struct LineState
    {
        int64_t y = 0;
        int64_t bottom = 0;
        int64_t reach = 0;
    };
    LineRules lineRules(const QTextBlock &block, int64_t width, bool anywhere) const;
    /// Breaks and places a line just created in tl, whose text starts at
    /// `offset` in the paragraph.
    void breakLine(QTextLayout *tl, QTextLine &line, LineRules &rules, int offset, LineState &state) const;

    // Long paragraphs (flowlong.cpp).
    struct LongLine;
    struct LongBlock;
    bool wantsLong(const QTextBlock &block, int kind, int minimum = longParagraph()) const;
    LongBlock *longOf(const QTextBlock &block) const;
    /// longOf() after laying the paragraph out if it is not.
    LongBlock *laidLong(const QTextBlock &block) const;
    void dropLong(const QTextBlock &block) const;
    /// Lays out a long paragraph whole; none when it is to be laid out as
    /// any other (text right to left, pictures).
    std::optional<Lines> layOutLong(const QTextBlock &block) const;
    /// Lays out again what an edit inside a long paragraph changed; none
    /// when it cannot, and the paragraph is to be laid out whole.
    std::optional<Lines> relayoutLong(const QTextBlock &block, int from, int oldLength, int length) const;
    /// Lays out lines of a long paragraph left for later (LongBlock::stale)
    /// for about budgetMs (all of them for < 0); `finished` when none are
    /// left.
    /// (Its lines so far; none when it has none left.)
    std::optional<Lines> continueLong(const QTextBlock &block, qint64 budgetMs, bool *finished) const;
    bool hasStaleLines(const QTextBlock &block) const;
    /// Keeps a paragraph with lines left for later to be laid out between
    /// events.
    void queueStale(const QTextBlock &block) const;
    /// Lays out lines left for later for about budgetMs (all of them for
    /// < 0) and places their paragraphs; true when none are left.
    bool continueStale(qint64 budgetMs) const;
    void updateFormats(LongBlock &lb, const QTextBlock &block, int at, int oldLength, int length) const;
    std::unique_ptr<QTextLayout> makePiece(const LongBlock &lb, int from, int to) const;
    template<typename Take>
    void breakLongLines(const QTextBlock &block, LongBlock &lb, int pos, LineState state, QTextOption::WrapMode mode,
                        int pieceSize, Take take) const;
    static void setRuns(LineRules &rules, const LongBlock &lb, int from, int to);
    static bool safeLine(const QString &text, const LineRules &rules, size_t run, int start, int stop, int end);
    static LongLine longLine(const QTextLine &line, int start, QTextOption::WrapMode mode, const LineState &was,
                             const LineState &now, int64_t right);
    Lines finishLong(LongBlock &lb, const LineRules &rules) const;
    /// The lines from `first` laid out again in a piece (kept: the one
    /// asked for last is reused while it holds the lines and nothing changed).
    const QTextLayout *longPiece(const QTextBlock &block, LongBlock &lb, size_t first, size_t count) const;
    /// A paragraph's QTextLayout::boundingRect(), also for a long one.
    QRectF paragraphRect(const QTextBlock &block) const;
    QRectF firstLineRect(const QTextBlock &block) const;
    int hitLong(const QTextBlock &block, const QPointF &point, int *position, Qt::HitTestAccuracy accuracy) const;
    void drawLong(QPainter *painter, const QPointF &offset, const PaintContext &context, const QTextBlock &block,
                  const QList<QTextLayout::FormatRange> &selections, const QRectF &clip, bool withCursor) const;

    // Tables (flowtable.cpp).
    void indexTables();
    /// Whether the root frame's tables are other ones than indexed.
    bool tablesMoved() const;
    /// The index in m_topTables of the table paragraph `number` is in, or -1.
    int topTableOf(int number) const;
    Kind kindOf(const QTextBlock &block, int number) const;
    Table &tableData(QTextTable *table) const;
    /// Lays out a table of the root frame: its columns, then its rows
    /// through `through` and more while the budget lasts; returns the
    /// change in height.
    int64_t layOutTopTable(int index, int first, int last, qint64 budgetMs) const;
    /// Lays out the rows between top and bottom (document coordinates).
    void layOutTopTableAt(int index, qreal top, qreal bottom) const;
    void layOutTopTableRows(int index, int first, int last) const;
    /// The rows of the cell of table `index` that holds the paragraph.
    std::pair<int, int> rowsOf(int index, const QTextBlock &block) const;
    /// Places a table laid out (its place across, its height in the flow).
    int64_t finishTopTable(int index, bool shiftWhole) const;
    /// Lays a table out anew after a change of its rows, columns or formats
    /// (from, length: the change), keeping the rows laid out that the
    /// change left as they were.
    void restartTopTable(int index, int from, int length) const;
    /// Starts a table's layout (columns, estimated rows) if it is not yet.
    void ensureTopTable(int index) const;
    /// Lays out again what an edit inside a laid-out table changed; false
    /// when it cannot tell, and the table is to be laid out whole.
    bool relayoutCell(int index, int from, int length) const;
    void placeTopTable(int index) const;
    int64_t estimateTable(int index) const;
    QRectF tableBlockRect(const QTextBlock &block) const;
    QRectF tableRect(QTextTable *table) const;
    int hitTestItems(const QPointF &point, Qt::HitTestAccuracy accuracy, int *position,
                     const QTextLayout **hitLayout) const;
    int hitTestTable(Table &t, const QPointF &point, Qt::HitTestAccuracy accuracy, int *position,
                     const QTextLayout **hitLayout) const;
    int hitTestCellFlow(const QTextTableCell &cell, const QPointF &point, Qt::HitTestAccuracy accuracy,
                        int *position, const QTextLayout **hitLayout) const;
    void drawTable(QPainter *painter, const QPointF &offset, const PaintContext &context, Table &t) const;
    void drawCell(QPainter *painter, const QRectF &cellRect, const PaintContext &context, Table &t, int row,
                  int column, QTextBlock *cursorBlock, QPointF *cursorOffset) const;
    void drawCellFlow(QPainter *painter, const QPointF &offset, const PaintContext &context,
                      const QTextTableCell &cell, QTextBlock *cursorBlock) const;
    /// Lays out the flow of a cell (paragraphs and tables) for a width.
    struct Flow
    {
        int64_t y = 0;
        int64_t minimumWidth = 0;
        int64_t maximumWidth = 0;
    };
    Flow layOutCellFlow(const QTextTableCell &cell, int64_t width, bool anywhere, const Table *owner = nullptr) const;
    void layOutTable(Table &t, int64_t frameWidth, bool anywhere, int64_t absoluteY, int64_t parentTop,
                     bool lazy = false) const;
    /// Lays out rows of a table started a row at a time: those from first
    /// to last, then from the top on while the clock is within the budget.
    /// False when the table had to be laid out whole instead.
    bool layOutRows(Table &t, int first, int last, const QElapsedTimer *clock, qint64 budgetMs) const;
    void estimateRest(Table &t) const;
    void place(const QTextBlock &block, int number) const;
    /// Records how far item `number` reaches across (for the document's width).
    void recordReach(int number, int64_t reach) const;
    /// The number of the first paragraph whose text ends at or below y.
    int blockAt(int64_t y) const;
    void ensureLaidOut(const QTextBlock &block, int number) const;
    /// Lays out paragraph `number` (or the table it is in, within the
    /// budget; all of it for a budget < 0); returns the number of the item
    /// after it (the same number for a table not finished) and the change
    /// in height.
    std::pair<int, int64_t> layOutItem(const QTextBlock &block, int number, qint64 budgetMs = -1) const;
    void reportSize() const;
    void drawBlock(QPainter *painter, const QPointF &offset, const PaintContext &context, const QTextBlock &block,
                   bool inRoot, bool withCursor) const;
    void drawListItem(QPainter *painter, const QPointF &offset, const PaintContext &context,
                      const QTextBlock &block, const QTextCharFormat *selectionFormat) const;
    void scheduleLazy() const;
    void reportShift() const;
    /// Reports size and shift from the event loop: the questions that lay
    /// paragraphs out come while the view draws or scrolls.
    void reportLater() const;

    // In 1/64 pixels, as Qt's layout counts.
    int64_t m_x = 0;      ///< left end of the text area
    int64_t m_width = 0;  ///< width of the text area
    int64_t m_top = 0;    ///< top of the first paragraph
    int64_t m_bottom = 0; ///< below the last paragraph
    qreal m_pageWidth = 0;

    mutable std::vector<int64_t> m_heights;  ///< margin before plus the lines, per paragraph
    mutable std::vector<uint8_t> m_laidOut;  ///< whether the height is the real one
    mutable std::vector<int32_t> m_overflow; ///< how far a paragraph's lines reach past the text area
    mutable std::vector<int32_t> m_margins;  ///< the margin before each paragraph
    mutable std::vector<uint8_t> m_kinds;    ///< Kind of each paragraph, once laid out
    std::vector<TopTable> m_topTables;       ///< the root frame's tables, in order
    mutable std::unordered_map<const QTextTable *, std::unique_ptr<Table>> m_tables;
    mutable Tree *m_tree = nullptr;
    /// The QTextLayout of the long paragraph being laid out again after an
    /// edit: asked for while its text is read (a QTextCursor asks for the
    /// place of the position it is put at), it counts as laid out.
    mutable const QTextLayout *m_updatingLong = nullptr;
    bool m_piecesAllowed = true;
    std::shared_ptr<int> m_longCount = std::make_shared<int>(0); ///< paragraphs laid out in pieces
    mutable int64_t m_widest = 0;       ///< largest m_overflow
    mutable bool m_widestKnown = true;
    mutable int m_nextLazy = -1;        ///< first paragraph that may still be an estimate, or -1
    /// Long paragraphs with lines left for later (at their start).
    mutable std::vector<QTextCursor> m_staleLong;
    mutable QSizeF m_reportedSize;
    int64_t m_viewTop = 0;
    mutable int64_t m_shift = 0; ///< how far the text in view moved, not reported yet
    bool m_editing = false;      ///< in documentChanged: an edit moves the text, not the layout
    mutable QBasicTimer m_lazyTimer;
    mutable QBasicTimer m_reportTimer;
    mutable bool m_changed = false; ///< a height changed since the last report
    int m_cursorWidth = 1;
    int64_t m_lineEstimate = 0;
    qreal m_charEstimate = 0;
};
