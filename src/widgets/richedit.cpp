#include "widgets/richedit.h"

#include "model/tableedit.h"

#include "model/docformat.h"
#include "model/formatting.h"
#include "model/pasteimport.h"
#include "model/tableedit.h"
#include "model/textchars.h"
#include "model/textdocument.h"
#include "system/errors.h"
#include "widgets/busy.h"
#include "widgets/linkopener.h"
#include "widgets/flowlayout.h"
#include "widgets/linemoves.h"
#include "widgets/longlines.h"
#include "widgets/richeditaccessible.h"
#include "widgets/spellunderline.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintDevice>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <vector>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

const QString kAppendLineError = QStringLiteral("Fehler bei Einfügen von RichEdit-Zeile");

QPrinter *g_printer = nullptr;

} // namespace

/// Cumulative wrapped-line counts per paragraph, built lazily up to the
/// paragraph a caller asks about and dropped from the first paragraph a
/// change touches. Everything that relays out the whole document (width,
/// base font, wrap mode) is part of the key and drops it all.
struct LineCache
{
    struct Key
    {
        const QTextDocument *doc = nullptr;
        qreal width = -2;
        QFont font;
        int wrapMode = -1;
        qreal margin = -1;
        bool operator==(const Key &) const = default;
    };

    Key key;
    std::vector<int> cum{0}; ///< cum[i]: lines in paragraphs 0 .. i-1

    void invalidateFrom(int block)
    {
        if (block + 1 < int(cum.size()))
            cum.resize(std::max(block, 0) + 1);
    }
    void clear() { cum.assign(1, 0); }

    void check(const QTextDocument *doc)
    {
        const Key k{doc, doc->pageSize().width(), doc->defaultFont(), int(doc->defaultTextOption().wrapMode()),
                    doc->documentMargin()};
        if (!(k == key)) {
            key = k;
            clear();
        }
    }

    /// Makes cum cover paragraphs 0 .. block (inclusive).
    void extendTo(const QTextDocument *doc, int block)
    {
        const int have = int(cum.size()) - 1;
        if (have > block)
            return;
        if (auto *flow = qobject_cast<FlowLayout *>(doc->documentLayout()))
            flow->layOutThrough(block);
        else
            doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(block)); // lays out up to it
        QTextBlock b = doc->findBlockByNumber(have);
        cum.reserve(size_t(block) + 2);
        auto *flow = qobject_cast<FlowLayout *>(doc->documentLayout());
        for (int n = have; n <= block && b.isValid(); ++n, b = b.next()) {
            const QTextLayout *layout = b.layout();
            const int lines = flow && flow->isLong(b) ? flow->lineCount(b) : layout ? layout->lineCount() : 0;
            cum.push_back(cum.back() + std::max(1, lines));
        }
    }
};

/// The last SelectionFormat() of a selection, kept until the document, its
/// base font or the selection changes: the format bar asks for it several
/// times per caret move, and over a whole large document each walk costs.
struct SelectionFormatMemo
{
    const QTextDocument *doc = nullptr;
    quint64 change = 0;
    int anchor = -1;
    int position = -1;
    QFont base;
    CharFormat result;
};

/// A layout that does nothing, standing in while a large range changes.
class SetAsideLayout : public QAbstractTextDocumentLayout
{
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

/// Changes of at least this many characters run with the layout set aside.
constexpr int kDeferredLayoutChars = 100000;

/// What a format change over much text is called while it runs.
const QString kFormatting = QStringLiteral("Formatieren");

/// Whether documents of paragraphs get the paragraph layout (benchmarks
/// compare with Qt's).
static bool paragraphLayoutAllowed = true;

struct RichEdit::Private
{
    RichEdit *q = nullptr;
    TextDocument *model = nullptr;
    LineCache lines;
    quint64 changeCount = 0; ///< bumped by every change of text or format
    std::optional<SelectionFormatMemo> selectionFormatMemo;
    QList<QMetaObject::Connection> documentConnections;
    int lastAnchor = -1;
    int lastPosition = -1;
    /// The caret's place across kept over moves up and down by lines
    /// (moveByLines), and where the caret was after the last one.
    qreal lineX = 0;
    int lineXPosition = -1;
    QList<QKeySequence> routed;
    QMargins formatMargins;
    bool wrap = true;          ///< word wrap as set (the mode is a fixed width)
    SpellUnderline *spelling = nullptr;

    /// Wrapped text is laid out at the width of the view, whatever the
    /// paragraphs' indents: one paragraph's indents never change where the
    /// others wrap. A paragraph whose indents leave it no room takes one
    /// word (or, wrapped anywhere, one character) to a line at its left
    /// indent, and the view scrolls sideways as far as it reaches. The
    /// control keeps a fixed layout width and sets it itself, so that each
    /// change of width lays the text out once.
    void fitLayoutWidth()
    {
        if (!wrap) {
            if (q->lineWrapMode() != QTextEdit::NoWrap)
                q->setLineWrapMode(QTextEdit::NoWrap);
            return;
        }
        const int width = q->viewport()->width();
        if (q->lineWrapColumnOrWidth() != width)
            q->setLineWrapColumnOrWidth(width);
        if (q->lineWrapMode() != QTextEdit::FixedPixelWidth)
            q->setLineWrapMode(QTextEdit::FixedPixelWidth);
    }

    /// Whether the document gets the paragraph layout (an edit lays out what
    /// it touched, whatever the document's length): while it holds
    /// paragraphs only and lines are wrapped. Qt's layout lays it out once a
    /// table is in it or lines are not wrapped.
    bool wantsFlow(const QTextDocument &doc) const { return paragraphLayoutAllowed && wrap && FlowLayout::canLayOut(doc); }

    /// Gives the document the layout that serves it.
    void chooseLayout(QTextDocument *doc, bool fresh = false)
    {
        const bool flow = wantsFlow(*doc);
        // A document not shown yet may have no layout; asking would make one.
        const bool isFlow = !fresh && qobject_cast<FlowLayout *>(doc->documentLayout()) != nullptr;
        if (flow == isFlow)
            return;
        if (flow) {
            doc->setDocumentLayout(new FlowLayout(doc));
        } else {
            // Qt's layout wraps the whole document anywhere when it holds a
            // long run (it would measure the run again for every line).
            const QTextOption::WrapMode mode = longlines::wrapModeFor(*doc);
            if (!fresh && q->wordWrapMode() != mode)
                q->setWordWrapMode(mode);
            doc->setDocumentLayout(nullptr); // drops ours; the document makes Qt's
            doc->documentLayout();
        }
        if (flow && q->wordWrapMode() == QTextOption::WrapAnywhere)
            q->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere); // long runs are wrapped per paragraph
        lines.clear();
    }

    /// Moves to Qt's layout, after the change that brought a table in.
    void leaveFlowOnceFramed(QTextDocument *doc)
    {
        if (layoutSwitchPending || !qobject_cast<FlowLayout *>(doc->documentLayout()) || FlowLayout::canLayOut(*doc))
            return;
        layoutSwitchPending = true;
        QMetaObject::invokeMethod(q, [this, doc = QPointer<QTextDocument>(doc)] {
            layoutSwitchPending = false;
            if (doc && doc == q->document())
                chooseLayout(doc);
        }, Qt::QueuedConnection);
    }
    bool layoutSwitchPending = false;

    /// Keeps the text in view where it is while the paragraph layout
    /// replaces estimated heights above it with real ones.
    void followLayout(QTextDocument *doc)
    {
        QObject::disconnect(layoutConnection);
        auto *flow = qobject_cast<FlowLayout *>(doc->documentLayout());
        if (!flow)
            return;
        flow->setViewTop(q->verticalScrollBar()->value());
        shiftRest = 0;
        layoutConnection = QObject::connect(flow, &FlowLayout::viewShifted, q, [this](qreal dy) {
            shiftRest += dy;
            const int whole = qRound(shiftRest);
            shiftRest -= whole;
            QScrollBar *bar = q->verticalScrollBar();
            bar->setValue(bar->value() + whole);
        });
    }
    QMetaObject::Connection layoutConnection;
    qreal shiftRest = 0;

    /// Follows the document the control holds now: the line cache, and the
    /// control's own signals, which listeners keep across LoadFile.
    void watch(QTextDocument *doc)
    {
        for (const QMetaObject::Connection &c : std::as_const(documentConnections))
            QObject::disconnect(c);
        documentConnections = {
            QObject::connect(doc, &QTextDocument::contentsChange, q,
                             [this, doc](int from, int, int added) {
                                 ++changeCount;
                                 lines.invalidateFrom(doc->findBlock(from).blockNumber());
                                 leaveFlowOnceFramed(doc);
                                 wrapLongRunsAnywhere(doc, from, from + added);
                                 longlines::keepLongLayouts(*doc, from, from + added);
                             }),
            QObject::connect(doc, &QTextDocument::modificationChanged, q, &RichEdit::ModifiedChanged),
            // A new step drops the steps that could have been redone.
            QObject::connect(doc, &QTextDocument::undoCommandAdded, q,
                             [this, doc] {
                                 const int steps = doc->availableUndoSteps();
                                 std::erase_if(selectionSteps, [steps](const SelectionStep &s) { return s.steps >= steps; });
                             }),
            QObject::connect(doc, &QTextDocument::contentsChanged, q, &RichEdit::ContentsChanged),
            QObject::connect(doc, &QTextDocument::documentLayoutChanged, q, [this, doc] { followLayout(doc); }),
        };
        followLayout(doc);
        lines.clear();
        selectionSteps.clear();
        ++changeCount;
    }

    /// Wraps the document anywhere once an edit brings a long run without
    /// blanks into it; this runs before the changed paragraph is laid out.
    void wrapLongRunsAnywhere(const QTextDocument *doc, int from, int to)
    {
        if (qobject_cast<FlowLayout *>(doc->documentLayout()))
            return; // it wraps such paragraphs anywhere itself
        if (q->wordWrapMode() != QTextOption::WrapAnywhere && longlines::hasLongRunBetween(*doc, from, to))
            q->setWordWrapMode(QTextOption::WrapAnywhere);
    }

    /// Gives the control the wrap mode for `doc` before it shows it, without
    /// laying out the document it replaces once more.
    void prepareWrapMode(const QTextDocument &doc)
    {
        const QTextOption::WrapMode mode = wantsFlow(doc) ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                          : longlines::wrapModeFor(doc);
        if (mode == q->wordWrapMode())
            return;
        q->setWordWrapMode(mode); // the document shown so far has a null page size: no layout

    }

    void selectionMaybeChanged()
    {
        const QTextCursor c = q->textCursor();
        if (c.anchor() == lastAnchor && c.position() == lastPosition)
            return;
        lastAnchor = c.anchor();
        lastPosition = c.position();
        Q_EMIT q->OnSelectionChange();
    }

    /// The undo step that reverts the last change made with the layout set
    /// aside (availableUndoSteps() right after it), or -1.
    int deferredUndoStep = -1;

    /// The selection each format change formatted, by the number of undo
    /// steps right after it, so that its undo and redo select it again.
    struct SelectionStep
    {
        int steps;
        int anchor;
        int position;
    };
    std::vector<SelectionStep> selectionSteps;

    /// Runs a format change of the selection and notes what it selected.
    template<typename F> void formatStep(F change)
    {
        QTextDocument *doc = q->document();
        const QTextCursor c = q->textCursor();
        const int before = doc->availableUndoSteps();
        change();
        const int after = doc->availableUndoSteps();
        if (after > before)
            selectionSteps.push_back({after, c.anchor(), c.position()});
    }

    const SelectionStep *selectionStep(int steps) const
    {
        for (const SelectionStep &s : selectionSteps)
            if (s.steps == steps)
                return &s;
        return nullptr;
    }

    /// After an undo or redo: the step's selection again, if it had one.
    void restoreSelection(const std::optional<SelectionStep> &step)
    {
        if (!step)
            return;
        QTextDocument *doc = q->document();
        const int last = doc->characterCount() - 1;
        QTextCursor c(doc);
        c.setPosition(std::clamp(step->anchor, 0, last));
        c.setPosition(std::clamp(step->position, 0, last), QTextCursor::KeepAnchor);
        q->setTextCursor(c);
    }

    /// Runs an undo or redo and selects the step's selection again. A large
    /// one runs with the layout set aside, and its selection is not drawn
    /// again: the control would lay out all of it at once to draw it.
    template<typename F> void undoRedo(F command, std::optional<SelectionStep> step, bool large, bool redoing)
    {
        if (large) {
            withLayoutSetAside(command);
        } else {
            command();
            // A redo that did not end at the step noted redid another one.
            if (step && redoing && q->document()->availableUndoSteps() != step->steps)
                step.reset();
            restoreSelection(step);
        }
        // Reported whatever moved: the format at the caret may have changed.
        lastAnchor = lastPosition = -1;
        selectionMaybeChanged();
    }

    static std::optional<SelectionStep> copyOf(const SelectionStep *step)
    {
        return step ? std::optional<SelectionStep>(*step) : std::nullopt;
    }

    /// Runs a change of a large range with the layout set aside. Qt lays out
    /// a changed range at once, which takes seconds for megabytes of text,
    /// whereas a new layout of the whole document proceeds in steps, the
    /// visible part first.
    template<typename F> void withLayoutSetAside(F change)
    {
        QTextDocument *doc = q->document();
        doc->setDocumentLayout(new SetAsideLayout(doc)); // drops the old one
        const auto restore = qScopeGuard([this, doc] {
            // Without a layout the document makes a new one of its own,
            // which starts with the whole document.
            if (wantsFlow(*doc)) {
                doc->setDocumentLayout(new FlowLayout(doc));
            } else {
                doc->setDocumentLayout(nullptr);
                doc->documentLayout();
            }
        });
        change();
    }

    int wrappedLineOfBlockPos(const QTextBlock &b, int offset)
    {
        if (auto *flow = qobject_cast<FlowLayout *>(b.document()->documentLayout()); flow && flow->isLong(b)) {
            const int line = flow->lineForPosition(b, offset);
            return line >= 0 ? line : flow->lineCount(b) - 1;
        }
        const QTextLayout *layout = b.layout();
        if (!layout || layout->lineCount() == 0)
            return 0;
        const QTextLine line = layout->lineForTextPosition(offset);
        return line.isValid() ? line.lineNumber() : layout->lineCount() - 1;
    }
};

namespace {

/// The caret at the end of a field's result (a link's text, a date, ...):
/// what is typed there is not part of the field. QTextEdit gives typed text
/// the format of the character before the caret (at the start of a
/// paragraph, of the one after it), which would make it part of the field,
/// and of the link's target. Inside the result, typing edits it.
void leaveFieldAtItsEnd(QTextEdit *edit)
{
    const QTextCursor c = edit->textCursor();
    if (c.hasSelection())
        return;
    const QTextCharFormat typing = c.charFormat();
    if (!typing.hasProperty(docformat::kFieldNumber))
        return;
    const int number = typing.intProperty(docformat::kFieldNumber);
    auto fieldAt = [&](int position) {
        QTextCursor at(edit->document());
        at.setPosition(position);
        at.setPosition(position + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = at.charFormat();
        return at.selectedText().size() == 1 && at.selectedText() != QChar::ParagraphSeparator
                   && f.hasProperty(docformat::kFieldNumber) ? f.intProperty(docformat::kFieldNumber) : 0;
    };
    if (!c.atBlockStart() && fieldAt(c.position() - 1) == number && fieldAt(c.position()) == number)
        return;
    edit->setCurrentCharFormat(docformat::afterField(typing));
}

} // namespace

RichEdit::RichEdit(QWidget *parent) : QTextEdit(parent), d(std::make_unique<Private>())
{
    // Screen readers ask the control about lines and characters' places,
    // which Qt's own answers read from QTextLayouts that paragraphs laid
    // out in pieces do not fill.
    RichEditAccessible::install();
    d->q = this;
    d->model = new TextDocument(this);
    setDocument(d->model->textDocument());
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(11);
    setFont(f);
    document()->setDefaultFont(f);
    d->fitLayoutWidth();
    d->chooseLayout(document());
    setAcceptRichText(true);
    // The gutters of the format rectangle show the text background.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    d->watch(document());
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        leaveFieldAtItsEnd(this);
        d->selectionMaybeChanged();
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] { d->selectionMaybeChanged(); });
    const QTextCursor c = textCursor();
    d->lastAnchor = c.anchor();
    d->lastPosition = c.position();
    d->spelling = new SpellUnderline(this);
    // The caret's place as the text control works it out reads the lines of
    // its paragraph's QTextLayout, which a paragraph laid out in pieces has
    // not: scrolling to the caret and repainting it take its place from the
    // layout there.
    const bool canShow = QTextEdit::staticMetaObject.indexOfSlot("_q_ensureVisible(QRectF)") >= 0;
    for (QObject *child : children()) {
        if (!canShow || qstrcmp(child->metaObject()->className(), "QWidgetTextControl") != 0)
            continue;
        disconnect(child, SIGNAL(visibilityRequest(QRectF)), this, nullptr);
        connect(child, SIGNAL(visibilityRequest(QRectF)), this, SLOT(showCaretArea(QRectF)));
        connect(child, SIGNAL(updateRequest(QRectF)), this, SLOT(repaintCaretArea()));
    }
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (auto *flow = qobject_cast<FlowLayout *>(document()->documentLayout()))
            flow->setViewTop(value);
    });
}

RichEdit::~RichEdit() = default;

void RichEdit::setParagraphLayoutAllowed(bool allowed)
{
    paragraphLayoutAllowed = allowed;
}

// ---------------------------------------------------------------- files

void RichEdit::LoadFile(const QString &path)
{
    BusyOperation busy(QStringLiteral("Öffnen"));
    TextDocument::Loaded loaded = d->model->read(path, font(), busy.progress());
    QTextDocument *doc = loaded.document.get();

    // The document replaced is deleted below: a null page size spares it
    // the layouts that the new width and wrap mode would give it.
    if (QTextDocument *previous = document(); previous && previous != doc)
        previous->setPageSize(QSizeF(0, 0));
    d->fitLayoutWidth();
    d->prepareWrapMode(*doc);
    longlines::keepLongLayouts(*doc, 0, doc->characterCount());
    // A null page size: the document is laid out once, at the control's width,
    // rather than first without one when it gets its layout.
    doc->setPageSize(QSizeF(0, 0));
    d->chooseLayout(doc, true);
    std::unique_ptr<QTextDocument> old = d->model->adopt(std::move(loaded));
    setDocument(doc);
    old.reset(); // no longer shown
    if (doc->defaultFont() != font())
        doc->setDefaultFont(font());
    d->watch(doc);
    // The new document's own signals came before the control followed it.
    Q_EMIT ContentsChanged();
    Q_EMIT ModifiedChanged(doc->isModified());
    QTextCursor c(doc);
    setTextCursor(c);
    // A new document: the caret's format and paragraph are new even when its
    // position is the same.
    d->lastAnchor = d->lastPosition = -1;
    d->selectionMaybeChanged();
}

void RichEdit::SaveFile(const QString &path)
{
    BusyOperation busy(QStringLiteral("Speichern"));
    d->model->save(path, busy.progress());
}

TextDocument *RichEdit::model() const { return d->model; }
SpellUnderline *RichEdit::spelling() const { return d->spelling; }
bool RichEdit::PlainText() const { return d->model->isPlainText(); }
void RichEdit::SetPlainText(bool on) { d->model->setPlainText(on); }
TextEncoding RichEdit::plainTextEncoding() const { return d->model->encoding(); }

// ---------------------------------------------------------------- base font, wrap, flags

void RichEdit::SetFontName(const QString &name)
{
    QFont f = font();
    f.setFamily(name);
    setFont(f); // QTextEdit hands the widget font on as the document's default font
    if (document()->defaultFont() != f)
        document()->setDefaultFont(f);
    // Text typed from now on follows the base font.
    QTextCharFormat current = currentCharFormat();
    if (current.hasProperty(QTextFormat::FontFamilies)) {
        current.clearProperty(QTextFormat::FontFamilies);
        current.clearProperty(QTextFormat::FontFamily);
        setCurrentCharFormat(current);
    }
}

QString RichEdit::FontName() const { return font().family(); }

bool RichEdit::WordWrap() const { return lineWrapMode() != QTextEdit::NoWrap; }

void RichEdit::SetWordWrap(bool on)
{
    d->wrap = on;
    d->fitLayoutWidth();
    d->chooseLayout(document());
    d->lines.clear();
}

bool RichEdit::IsModified() const { return document()->isModified(); }
void RichEdit::SetModified(bool modified) { document()->setModified(modified); }

// ---------------------------------------------------------------- positions and text

int RichEdit::SelectionStart() const { return d->model->toOurs(TextDocument::selectionRange(textCursor()).first); }

int RichEdit::SelectionLength() const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return 0;
    const auto [start, end] = TextDocument::selectionRange(c);
    return d->model->toOurs(end) - d->model->toOurs(start);
}

void RichEdit::SetSelection(int start, int length)
{
    const int total = TextLength();
    start = std::clamp(start, 0, total);
    const int end = length < 0 ? total : int(std::clamp<qint64>(qint64(start) + length, start, total));
    QTextCursor c(document());
    c.setPosition(d->model->toQt(start));
    c.setPosition(d->model->toQt(end), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString RichEdit::SelectedText() const { return TextDocument::selectedText(textCursor()); }

void RichEdit::ReplaceSelection(const QString &text)
{
    QTextCursor c = textCursor();
    TextDocument::replaceWithoutUndo(c, text);
    setTextCursor(c);
}

void RichEdit::ReplaceSelectionWithUndo(const QString &text)
{
    QTextCursor c = textCursor();
    TextDocument::replace(c, text);
    setTextCursor(c);
}

int RichEdit::TextLength() const { return d->model->length(); }

QString RichEdit::GetText() const { return d->model->text(); }

int RichEdit::LineFromChar(int pos) const
{
    const QTextDocument *doc = document();
    const int qpos = d->model->toQt(std::clamp(pos, 0, TextLength()));
    const QTextBlock b = doc->findBlock(qpos);
    const int bn = b.isValid() ? b.blockNumber() : doc->blockCount() - 1;
    if (!WordWrap())
        return bn;
    d->lines.check(doc);
    d->lines.extendTo(doc, bn);
    doc->documentLayout()->blockBoundingRect(b);
    return d->lines.cum[size_t(bn)] + d->wrappedLineOfBlockPos(b, qpos - b.position());
}

int RichEdit::LineStart(int line) const
{
    const QTextDocument *doc = document();
    if (line == -1)
        line = LineFromChar(SelectionStart() + SelectionLength());
    if (line < 0)
        return -1;
    if (!WordWrap()) {
        const QTextBlock b = doc->findBlockByNumber(line);
        return b.isValid() ? b.position() + line : -1;
    }
    LineCache &cache = d->lines;
    cache.check(doc);
    // Every paragraph has at least one line, so the line lies in paragraph
    // `line` or before it.
    cache.extendTo(doc, std::min(line, doc->blockCount() - 1));
    const auto it = std::upper_bound(cache.cum.begin(), cache.cum.end(), line);
    if (it == cache.cum.end())
        return -1;
    const int bn = int(it - cache.cum.begin()) - 1;
    const QTextBlock b = doc->findBlockByNumber(bn);
    doc->documentLayout()->blockBoundingRect(b);
    const int inBlock = line - cache.cum[size_t(bn)];
    int offset = 0;
    if (auto *flow = qobject_cast<FlowLayout *>(doc->documentLayout()); flow && flow->isLong(b)) {
        if (inBlock < flow->lineCount(b))
            offset = flow->lineAt(b, inBlock).start;
    } else if (const QTextLayout *layout = b.layout(); layout && inBlock < layout->lineCount()) {
        offset = layout->lineAt(inBlock).textStart();
    }
    return b.position() + bn + offset;
}

// ---------------------------------------------------------------- layout rectangle

void RichEdit::SetFormatRect(const QRect &rect)
{
    const int full = ClientWidth();
    const QMargins m(std::max(0, rect.left()), std::max(0, rect.top()),
                     std::max(0, full - (rect.x() + rect.width())), 0);
    if (m == d->formatMargins)
        return;
    d->formatMargins = m;
    setViewportMargins(m);
}

int RichEdit::ClientWidth() const
{
    return viewport()->width() + d->formatMargins.left() + d->formatMargins.right();
}

int RichEdit::ClientHeight() const
{
    return viewport()->height() + d->formatMargins.top() + d->formatMargins.bottom();
}

// ---------------------------------------------------------------- editing commands

void RichEdit::Undo()
{
    QTextDocument *doc = document();
    std::optional<BusyCursor> busy;
    if (doc->characterCount() >= kDeferredLayoutChars)
        busy.emplace();
    const std::optional<Private::SelectionStep> step = Private::copyOf(d->selectionStep(doc->availableUndoSteps()));
    const bool large = d->deferredUndoStep >= 0 && doc->availableUndoSteps() == d->deferredUndoStep;
    if (large)
        d->deferredUndoStep = -1;
    d->undoRedo([this] { undo(); }, step, large, false);
}

void RichEdit::Redo()
{
    QTextDocument *doc = document();
    if (!doc->isRedoAvailable())
        return;
    std::optional<BusyCursor> busy;
    if (doc->characterCount() >= kDeferredLayoutChars)
        busy.emplace();
    // The next step to redo: the first noted beyond the steps there are now
    // (one step of the user's may be several of the document's).
    std::optional<Private::SelectionStep> step;
    for (const Private::SelectionStep &s : d->selectionSteps)
        if (s.steps > doc->availableUndoSteps() && (!step || s.steps < step->steps))
            step = s;
    const bool large = step && std::abs(step->position - step->anchor) >= kDeferredLayoutChars;
    d->undoRedo([this] { redo(); }, step, large, true);
}
void RichEdit::CutToClipboard() { cut(); }
void RichEdit::CopyToClipboard() { copy(); }
void RichEdit::PasteFromClipboard() { paste(); }

void RichEdit::ClearSelection()
{
    QTextCursor c = textCursor();
    if (!c.hasSelection())
        return;
    c.removeSelectedText();
    setTextCursor(c);
}

void RichEdit::SelectAll() { selectAll(); }

void RichEdit::InsertPlainText(const QString &text)
{
    // As a paste of plain text: one undo step that replaces the selection;
    // the new text takes the format at the insertion point, that is of the
    // character before the selection, or the caret's pending format.
    QTextCursor c = textCursor();
    c.beginEditBlock();
    if (c.hasSelection())
        c.removeSelectedText();
    c.insertText(textchars::normalize(text));
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

void RichEdit::AppendLine(const QString &text)
{
    QTextDocument *doc = document();
    const QString line = textchars::normalize(text);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    const bool lastEmpty = doc->lastBlock().length() <= 1;
    // Every line break of the text counts two positions, as the one added.
    const int expected = TextLength() + int(line.size()) + int(line.count(QLatin1Char('\n'))) + 2;
    d->model->withoutUndo([&] {
        if (lastEmpty) {
            c.insertText(line);
            c.insertBlock();
        } else {
            c.insertBlock();
            c.insertText(line);
        }
    });
    setTextCursor(c);
    if (d->model->toOurs(c.position()) != expected)
        throw Failure(kAppendLineError);
}

// ---------------------------------------------------------------- printing

QPrinter &RichEdit::currentPrinter()
{
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine([] {
            delete g_printer;
            g_printer = nullptr;
        });
    }
    return *g_printer;
}

namespace {

/// Prints `doc`, laid out on pages of its page size at `dpi`, onto
/// `printer`'s pages as QTextDocument::print does, telling `progress` how
/// many pages are done.
void printPages(const QTextDocument &doc, QPrinter &printer, qreal dpi, const Progress &progress)
{
    QPainter p(&printer);
    if (!p.isActive())
        return; // the printer's state tells
    const QSizeF page = doc.pageSize();
    // From the layout's pixels to the printer's, then onto its page.
    const qreal scaleX = printer.logicalDpiX() / dpi;
    const qreal scaleY = printer.logicalDpiY() / dpi;
    p.scale(scaleX, scaleY);
    p.scale(printer.width() / (page.width() * scaleX), printer.height() / (page.height() * scaleY));
    const int pages = doc.pageCount();
    int from = printer.fromPage();
    int to = printer.toPage();
    if (from == 0 && to == 0) {
        from = 1;
        to = pages;
    }
    from = std::max(1, from);
    to = std::min(pages, to);
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (int index = from; index <= to; ++index) {
        if (index > from && !printer.newPage())
            return;
        p.save();
        const QRectF view(0, (index - 1) * page.height(), page.width(), page.height());
        p.translate(0, -view.top());
        p.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        // Black text on paper, whatever the desktop's text colour.
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&p, context);
        p.restore();
        report(progress, index - from + 1, to - from + 1);
    }
}

} // namespace

void RichEdit::Print(const QString &title)
{
    QPrinter &printer = currentPrinter();
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        throw Failure(QStringLiteral("Kein Drucker verfügbar: Es ist kein Drucker eingerichtet und keine "
                                     "Ausgabedatei gewählt"));
    printer.setDocName(title);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFullPage(false);

    BusyOperation busy(QStringLiteral("Drucken"));
    // Laying a large document out for the page reports nothing while it runs.
    if (document()->characterCount() >= kDeferredLayoutChars)
        busy.ShowUnderWay();
    // A copy laid out for the page: the screen's wrap mode, margins and
    // layout stay as they are.
    std::unique_ptr<QTextDocument> doc(document()->clone());
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(longlines::wrapModeFor(*doc));
    doc->setDefaultTextOption(option);
    doc->setDocumentMargin(0);
    // Laid out in screen pixels; QTextDocument::print scales the page onto
    // the printable area, so the page size keeps the sizes true.
    const qreal dpi = doc->documentLayout()->paintDevice() ? doc->documentLayout()->paintDevice()->logicalDpiY()
                                                            : qt_defaultDpiY();
    const QSizeF inches = printer.pageRect(QPrinter::Inch).size();
    const QSizeF page(inches.width() * dpi, inches.height() * dpi);
    doc->setPageSize(page);
    printPages(*doc, printer, dpi, busy.progress());
    if (printer.printerState() == QPrinter::Error)
        throw Failure(formatMessage(QStringLiteral("Der Druckauftrag „%s“ ist mißlungen"), title));
}

// ---------------------------------------------------------------- formats

CharFormat RichEdit::SelectionFormat() const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return formatting::selectionFormat(c);
    const QFont base = document()->defaultFont();
    std::optional<SelectionFormatMemo> &memo = d->selectionFormatMemo;
    if (memo && memo->doc == document() && memo->change == d->changeCount && memo->anchor == c.anchor()
        && memo->position == c.position() && memo->base == base)
        return memo->result;
    const CharFormat result = formatting::selectionFormat(c);
    memo = SelectionFormatMemo{document(), d->changeCount, c.anchor(), c.position(), base, result};
    return result;
}

void RichEdit::SetSelectionFormat(const CharFormat &format, int changedFields)
{
    QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        SetDefaultFormat(format, changedFields);
        return;
    }
    if (c.selectionEnd() - c.selectionStart() >= kDeferredLayoutChars) {
        BusyOperation busy(kFormatting);
        d->formatStep([&] {
            d->withLayoutSetAside([&] { mergeSelectionFormat(format, changedFields, busy.progress()); });
        });
        d->deferredUndoStep = document()->availableUndoSteps();
        return;
    }
    d->formatStep([&] { mergeSelectionFormat(format, changedFields); });
}

void RichEdit::ToggleStyle(int flag)
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        CharFormat format = DefaultFormat();
        format.style ^= flag;
        SetDefaultFormat(format, FStyle);
    } else {
        // Only this style changes; the others stay as each character has them.
        const bool on = !(SelectionFormat().style & flag);
        if (c.selectionEnd() - c.selectionStart() >= kDeferredLayoutChars) {
            BusyOperation busy(kFormatting);
            d->formatStep([&] { d->withLayoutSetAside([&] { formatting::setStyle(c, flag, on, busy.progress()); }); });
            d->deferredUndoStep = document()->availableUndoSteps();
        } else {
            const auto change = [&] { formatting::setStyle(c, flag, on); };
            d->formatStep(change);
        }
    }
    // The format at the caret changed without the caret moving.
    d->lastAnchor = d->lastPosition = -1;
    d->selectionMaybeChanged();
}

void RichEdit::mergeSelectionFormat(const CharFormat &format, int changedFields, const Progress &progress)
{
    const QTextCursor c = textCursor();
    formatting::mergeCharFormat(c, format, changedFields, progress);
    setTextCursor(c);
}

CharFormat RichEdit::DefaultFormat() const
{
    return docformat::charFormat(currentCharFormat(), document()->defaultFont());
}

void RichEdit::SetDefaultFormat(const CharFormat &format, int changedFields)
{
    // With a selection this would format the selected text: the insertion
    // format only exists while nothing is selected.
    if (textCursor().hasSelection())
        return;
    QTextCharFormat f = currentCharFormat();
    docformat::applyCharFormat(format, changedFields, f);
    setCurrentCharFormat(f);
}

ParaFormat RichEdit::ParagraphFormat() const
{
    return formatting::paragraphFormat(textCursor());
}

void RichEdit::SetParagraphFormat(const ParaFormat &format, int changedFields)
{
    const QTextCursor sel = textCursor();
    if (sel.selectionEnd() - sel.selectionStart() >= kDeferredLayoutChars) {
        d->formatStep([&] { d->withLayoutSetAside([&] { writeParagraphFormat(format, changedFields); }); });
        d->deferredUndoStep = document()->availableUndoSteps();
        return;
    }
    d->formatStep([&] { writeParagraphFormat(format, changedFields); });
}

void RichEdit::writeParagraphFormat(const ParaFormat &format, int changedFields)
{
    formatting::setParagraphFormat(textCursor(), format, changedFields);
}

// ---------------------------------------------------------------- shortcuts and events

void RichEdit::setRoutedShortcuts(const QList<QKeySequence> &sequences) { d->routed = sequences; }
QList<QKeySequence> RichEdit::routedShortcuts() const { return d->routed; }

void RichEdit::resizeEvent(QResizeEvent *e)
{
    // Also called for the view inside the frame, whose width the text takes.
    d->fitLayoutWidth();
    QTextEdit::resizeEvent(e);
}

void RichEdit::paintEvent(QPaintEvent *e)
{
    QTextEdit::paintEvent(e);
    QPainter painter(viewport());
    d->spelling->paint(painter, e->rect());
}

bool RichEdit::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride && !d->routed.isEmpty()) {
        auto *ke = static_cast<QKeyEvent *>(e);
        const QKeySequence pressed(ke->keyCombination());
        if (d->routed.contains(pressed)) {
            // Leave the key to the window's shortcut.
            e->ignore();
            return true;
        }
    }
    return QTextEdit::event(e);
}

std::optional<QRectF> RichEdit::longCaretRect() const
{
    auto *flow = qobject_cast<FlowLayout *>(document()->documentLayout());
    const QTextCursor c = textCursor();
    if (!flow || !flow->isLong(c.block()))
        return std::nullopt;
    return linemoves::caretRect(*flow, c, cursorWidth());
}

void RichEdit::showCaretArea(const QRectF &rect)
{
    QRectF area = rect;
    if (const auto caret = longCaretRect())
        area = caret->adjusted(-5, 0, 5, 0); // as the text control widens it
    QMetaObject::invokeMethod(this, "_q_ensureVisible", Qt::DirectConnection, Q_ARG(QRectF, area));
}

void RichEdit::repaintCaretArea()
{
    if (const auto caret = longCaretRect()) {
        const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        viewport()->update(caret->translated(offset).toAlignedRect().adjusted(-2, -2, 2, 2));
    }
}

QVariant RichEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle) {
        if (const auto caret = longCaretRect(); caret && (query == Qt::ImCursorRectangle || !textCursor().hasSelection()))
            return caret->translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    }
    return QTextEdit::inputMethodQuery(query);
}

bool RichEdit::moveByLines(QKeyEvent *e)
{
    auto *flow = qobject_cast<FlowLayout *>(document()->documentLayout());
    if (!flow)
        return false;
    struct Move
    {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        QTextCursor::MoveOperation op;
        int page; ///< -1 a page up, 1 a page down
    };
    static constexpr Move kMoves[] = {
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, QTextCursor::Up, 0},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, QTextCursor::Down, 0},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine, 0},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine, 0},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, QTextCursor::Up, -1},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, QTextCursor::Down, 1},
    };
    for (const Move &m : kMoves) {
        const bool select = e->matches(m.select);
        if (!select && !e->matches(m.move))
            continue;
        QTextCursor c = textCursor();
        // Moves up and down are all made here while a paragraph is laid out
        // in pieces: they keep their place across, which the text control's
        // cursor would take from a paragraph it cannot read.
        const bool vertical = m.op == QTextCursor::Up || m.op == QTextCursor::Down;
        if (vertical ? !flow->hasLongParagraphs() : !flow->isLong(c.block()))
            return false;
        const QTextCursor::MoveMode mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        // The place across is kept over moves up and down, as QTextCursor
        // keeps it.
        if (!vertical || d->lineXPosition != c.position())
            d->lineX = linemoves::caretX(*flow, c);
        if (m.page != 0) {
            // A page as QTextEdit moves it: lines until the caret has gone
            // down (up) a view's height, then one back, and the view a page.
            const int width = cursorWidth();
            qreal lastY = linemoves::caretRect(*flow, c, width).top();
            qreal distance = 0;
            bool moved = false;
            do {
                const qreal y = linemoves::caretRect(*flow, c, width).top();
                distance += qAbs(y - lastY);
                lastY = y;
                moved = linemoves::move(*flow, c, m.op, mode, d->lineX);
            } while (moved && distance < viewport()->height());
            if (moved) {
                linemoves::move(*flow, c, m.page < 0 ? QTextCursor::Down : QTextCursor::Up, mode, d->lineX);
                verticalScrollBar()->triggerAction(m.page < 0 ? QAbstractSlider::SliderPageStepSub
                                                              : QAbstractSlider::SliderPageStepAdd);
            }
        } else if (!linemoves::move(*flow, c, m.op, mode, d->lineX)) {
            return true; // nowhere to go
        }
        setTextCursor(c);
        d->lineXPosition = vertical ? c.position() : -1;
        return true;
    }
    return false;
}

void RichEdit::keyPressEvent(QKeyEvent *e)
{
    // The document knows one kind of line break: Shift+Enter starts a new
    // paragraph as Enter does.
    if (e->matches(QKeySequence::InsertLineSeparator)) {
        const int key = e->key() == Qt::Key_Enter ? Qt::Key_Enter : Qt::Key_Return;
        QKeyEvent plain(e->type(), key, e->modifiers() & Qt::KeypadModifier, QStringLiteral("\r"),
                        e->isAutoRepeat(), ushort(e->count()));
        QTextEdit::keyPressEvent(&plain);
        e->setAccepted(plain.isAccepted());
        return;
    }
    // Tab and Shift+Tab in a table go from cell to cell; Tab in the last
    // cell adds a row.
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && !(e->modifiers() & Qt::ControlModifier)
        && !isReadOnly() && textCursor().currentTable()) {
        QTextCursor c = textCursor();
        tableedit::moveToNextCell(c, e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier));
        setTextCursor(c);
        ensureCursorVisible();
        e->accept();
        return;
    }
    // Bold, italic and underline of the selection, or of what is typed next,
    // as rich text controls on every desktop do: one undo step each.
    for (const auto &[key, flag] : {std::pair{QKeySequence::Bold, int(CharFormat::Bold)},
                                    std::pair{QKeySequence::Italic, int(CharFormat::Italic)},
                                    std::pair{QKeySequence::Underline, int(CharFormat::Underline)}}) {
        if (e->matches(key)) {
            ToggleStyle(flag);
            e->accept();
            return;
        }
    }
    // A key whose text the document cannot take as it is (a line separator,
    // a control character, an object marker): its text as a paste of it
    // would give it.
    if (const QString text = e->text(); !text.isEmpty() && (text.front().isPrint() || text.front() == u'\t')
                                         && !isReadOnly()) {
        const QString clean = textchars::normalize(text);
        if (clean != text) {
            QTextCursor c = textCursor();
            if (!clean.isEmpty())
                c.insertText(clean);
            setTextCursor(c);
            ensureCursorVisible();
            e->accept();
            return;
        }
    }
    // Undo and redo keys the window does not take go the same way as the
    // menu's command.
    if (e->matches(QKeySequence::Undo)) {
        Undo();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Redo)) {
        Redo();
        e->accept();
        return;
    }
    // Moves by lines in or into a paragraph laid out in pieces.
    if (moveByLines(e)) {
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void RichEdit::inputMethodEvent(QInputMethodEvent *e)
{
    // Text an input method commits goes in as typed text does.
    const QString commit = e->commitString();
    const QString clean = textchars::normalize(commit);
    if (clean == commit) {
        QTextEdit::inputMethodEvent(e);
        return;
    }
    QInputMethodEvent cleaned(e->preeditString(), e->attributes());
    cleaned.setCommitString(clean, e->replacementStart(), e->replacementLength());
    QTextEdit::inputMethodEvent(&cleaned);
    e->setAccepted(cleaned.isAccepted());
}

bool RichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return pasteimport::canImport(source, acceptRichText());
}

void RichEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    QTextCursor c = textCursor();
    if (!pasteimport::insert(c, source, acceptRichText(), document()->defaultFont()))
        return;
    setTextCursor(c);
    ensureCursorVisible();
}

QMimeData *RichEdit::createMimeDataFromSelection() const
{
    return pasteimport::withRtf(QTextEdit::createMimeDataFromSelection(), textCursor());
}

void RichEdit::keyReleaseEvent(QKeyEvent *e)
{
    QTextEdit::keyReleaseEvent(e);
    Q_EMIT OnKeyUp(e->key(), e->modifiers());
}

void RichEdit::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) {
        const QString target = anchorAt(e->position().toPoint());
        if (!target.isEmpty()) {
            linkopener::open(this, target);
            e->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(e);
}

void RichEdit::mouseReleaseEvent(QMouseEvent *e)
{
    QTextEdit::mouseReleaseEvent(e);
    Q_EMIT OnMouseUp(e->button(), e->modifiers(), e->position().toPoint());
}
