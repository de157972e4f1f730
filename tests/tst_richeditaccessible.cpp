// What a screen reader learns of the rich text control: the same answers as
// Qt's own interface gives for a QTextEdit holding the same text, and for a
// paragraph laid out in pieces the same answers as when it is laid out whole.
#include "widgets/flowlayout.h"
#include "widgets/richedit.h"
#include "widgets/richeditaccessible.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <memory>

namespace {

// Checks RichEdit's accessibility interface against reference answers. makeAsQt builds a RichEdit
// and a QTextEdit, fills both through fillFormatted, gives both the same place and size through
// showFixed, and stores their text interfaces in members that each comparison slot then queries.
// textNear, differentSpans and lineOffsets ask both interfaces for the text around chosen offsets,
// and report the first difference as a message. The long-paragraph slots use PiecesAndWhole
// instead, which holds two RichEdits filled by fillLong. They first change FlowLayout's
// long-paragraph setting and restore it through a scope guard that outlives the controls. kSize is
// small enough that the fixture's paragraphs wrap and the document needs scrolling, which makeAsQt
// asserts.
const QSize kSize(320, 240);

/// Paragraphs of several formats that wrap at the control's width: runs in
/// bold, italics, another family and size, colours, underlines, raised
/// text; paragraphs centred, justified with indents, to the right, empty,
/// with a line separator, and one running right to left.
void fillFormatted(QTextDocument &doc)
{
    // The cursor starts in the empty document's only block, so the first paragraph keeps that
    // block's default block format. Only the later paragraphs get theirs from insertBlock.
    QTextCursor c(&doc);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    QTextCharFormat courier;
    courier.setFontFamilies({QStringLiteral("Courier New")});
    courier.setFontPointSize(14);
    QTextCharFormat coloured;
    coloured.setForeground(QColor(200, 30, 40));
    coloured.setBackground(QColor(255, 240, 120));
    coloured.setUnderlineStyle(QTextCharFormat::DashUnderline);
    QTextCharFormat raised;
    raised.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    wavy.setFontPointSize(8);

    // The first paragraph holds nine runs in seven character formats, so run boundaries fall
    // inside wrapped lines.
    c.insertText(QStringLiteral("Ein Absatz mit "), plain);
    c.insertText(QStringLiteral("fettem Text"), bold);
    c.insertText(QStringLiteral(", kursiven Wörtern "), italic);
    c.insertText(QStringLiteral("und einer Schrift mit festen Breiten,"), courier);
    c.insertText(QStringLiteral(" die weit genug läuft, damit sie umbricht. "), plain);
    c.insertText(QStringLiteral("Bunt unterlegt"), coloured);
    c.insertText(QStringLiteral(" und hoch"), raised);
    c.insertText(QStringLiteral("gestellt! Noch ein Satz? Ja, "), plain);
    c.insertText(QStringLiteral("klein und gewellt."), wavy);

    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCharFormat large;
    large.setFontPointSize(16);
    // The new block takes the large format as its block character format, so an empty stretch at
    // its end has the same size as its text.
    c.insertBlock(centred, large);
    c.insertText(QStringLiteral("Zentriert: ein zweiter Absatz, der auch über mehrere Zeilen geht."), large);

    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    justified.setLeftMargin(30);
    // A negative first-line indent with a left margin of 30 starts the first line at 15 and every
    // later line at 30.
    justified.setTextIndent(-15);
    justified.setRightMargin(10);
    c.insertBlock(justified, plain);
    c.insertText(QStringLiteral("Blocksatz mit Einzug: Die Wörter dieses Absatzes werden so verteilt, dass jede "
                                "Zeile bis an den rechten Rand reicht, nur die letzte nicht."),
                 plain);

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right, plain);
    c.insertText(QStringLiteral("Rechts."), bold);

    // An empty paragraph, so some offsets fall in a block of length one that holds only its
    // separator.
    c.insertBlock(QTextBlockFormat(), plain);

    c.insertBlock(QTextBlockFormat(), plain);
    // The line separator breaks the line without starting a new block, so line and paragraph
    // boundaries differ inside this paragraph.
    c.insertText(QStringLiteral("Vor dem Zeilenwechsel") + QChar(QChar::LineSeparator)
                     + QStringLiteral("danach weiter mit mehr Text, der umbricht, wenn das Fenster schmal ist."),
                 plain);

    QTextBlockFormat rtl;
    rtl.setLayoutDirection(Qt::RightToLeft);
    // Right-to-left direction is set on the block format. attributesAsQt later expects its writing
    // mode to appear among the reported attributes.
    c.insertBlock(rtl, plain);
    c.insertText(QStringLiteral("שלום עולם, זו שורה של טקסט מימין לשמאל שגם היא ארוכה מספיק כדי להישבר."), plain);
}

/// Shows a control at a fixed place and size, its vertical scroll bar
/// always there (so that the width the text wraps at does not depend on
/// the text).
bool showFixed(QTextEdit &edit)
{
    // Both controls of a pair pass through here. Equal size and position make their viewports
    // match in global coordinates, which makeAsQt checks before any rectangle is compared.
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.resize(kSize);
    edit.move(0, 0);
    edit.show();
    // Returns false when the window is not exposed in QTest's default wait. makeAsQt turns that
    // into a failed QVERIFY, and PiecesAndWhole::setUp passes it on.
    return QTest::qWaitForWindowExposed(&edit);
}

/// Qt's warnings of cursor positions out of range, which Qt's interface
/// prints when asked for the text before the document's start or at an
/// offset past its end, kept out of the test's output.
QtMessageHandler s_previousHandler = nullptr;
// Drops only warnings whose text starts with this prefix. Every other message goes on to the
// handler that was installed before the guard.
void quietCursorWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QTextCursor::setPosition: Position")))
        return;
    // s_previousHandler was set by the guard's constructor before this handler could run.
    s_previousHandler(type, context, message);
}
// Installs the filter for its own lifetime. Only one may live at a time: a nested one would save
// the filter itself as the previous handler. None of the slots nest them; differentSpans makes its
// own, and its callers make none.
struct QuietCursorWarnings
{
    QuietCursorWarnings() { s_previousHandler = qInstallMessageHandler(quietCursorWarnings); }
    ~QuietCursorWarnings() { qInstallMessageHandler(s_previousHandler); }
};

// Formats a rectangle as position and size; QRect(5, 10, 20, 30) becomes "(5,10 20x30)".
QString describe(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// One answer of a text query: the text, and the half-open range [start, end) that the interface
// reports for it.
struct Span
{
    QString text;
    int start = 0;
    int end = 0;
    // The defaulted comparison needs text, start and end to be equal; differentSpans relies on it.
    bool operator==(const Span &) const = default;
    QString toString() const
    {
        // Text longer than 60 characters is cut to its first 57 plus "...", so a 100-character
        // paragraph shows 60 characters. Text of exactly 60 is shown whole.
        const QString shown = text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
        return QStringLiteral("[%1,%2) \"%3\"").arg(start).arg(end).arg(shown);
    }
};

enum class Side { Before, At, After };

Span textNear(QAccessibleTextInterface *t, Side side, int offset, QAccessible::TextBoundaryType type)
{
    // start and end begin at 0. If an interface leaves them unwritten, the span reads 0, and the
    // two sides are still compared on that.
    Span s;
    // Each side calls the matching query, which writes its boundaries straight into the span.
    switch (side) {
    case Side::Before:
        s.text = t->textBeforeOffset(offset, type, &s.start, &s.end);
        break;
    case Side::At:
        s.text = t->textAtOffset(offset, type, &s.start, &s.end);
        break;
    case Side::After:
        s.text = t->textAfterOffset(offset, type, &s.start, &s.end);
        break;
    }
    return s;
}

// Used only to name the side in differentSpans' failure message.
const char *sideName(Side side)
{
    return side == Side::Before ? "before" : side == Side::At ? "at" : "after";
}

/// The offsets where a paragraph's lines start, in the middle of each
/// line, at its last character and at its end, from the paragraph's
/// QTextLayout or, for a paragraph laid out in pieces, the layout's lines.
QList<int> lineOffsets(const QTextBlock &block)
{
    QList<int> offsets;
    // A FlowLayout can report lines for a block whose own QTextLayout holds none, which is the
    // case for a paragraph laid out in pieces. So it is asked first, and the block's layout is
    // used only without it.
    auto *flow = qobject_cast<FlowLayout *>(block.document()->documentLayout());
    const int count = flow ? flow->lineCount(block) : block.layout()->lineCount();
    for (int i = 0; i < count; ++i) {
        int start = 0;
        int length = 0;
        if (flow) {
            const FlowLayout::LineSpan line = flow->lineAt(block, i);
            start = line.start;
            length = line.length;
        } else {
            const QTextLine line = block.layout()->lineAt(i);
            start = line.textStart();
            length = line.textLength();
        }
        const int at = block.position() + start;
        // Six offsets per line. For a 40-character line starting at document offset 100 they are
        // 100, 101, 120, 138, 139 and 140. The last one is also the next line's start, so offsets
        // repeat, and a one-character line yields at - 1. Repeats only ask the same question
        // twice.
        offsets << at << at + 1 << at + length / 2 << at + length - 2 << at + length - 1 << at + length;
    }
    return offsets;
}

/// The first offset and kind where two interfaces answer differently for
/// text around offsets (empty if none).
QString differentSpans(QAccessibleTextInterface *expected, QAccessibleTextInterface *actual, const QList<int> &offsets,
                       QAccessible::TextBoundaryType type)
{
    // Offsets may lie outside the text, where Qt's interface warns about cursor positions.
    const QuietCursorWarnings quiet;
    for (const int offset : offsets) {
        // Every offset is asked before, at and after, in this order, and the first difference ends
        // the search.
        for (const Side side : {Side::Before, Side::At, Side::After}) {
            const Span want = textNear(expected, side, offset, type);
            const Span got = textNear(actual, side, offset, type);
            // expected is always asked first, so the message shows the reference answer, then
            // ours.
            if (!(want == got))
                return QStringLiteral("text %1 offset %2: expected %3, got %4")
                    .arg(QLatin1String(sideName(side)))
                    .arg(offset)
                    .arg(want.toString(), got.toString());
        }
    }
    // An empty string means every offset and side gave equal spans.
    return {};
}

} // namespace

class tst_RichEditAccessible : public QObject
{
    Q_OBJECT

private slots:
    void interfaceOfTheControl();
    void charactersAsQt_data();
    void charactersAsQt();
    void boundariesAsQt_data();
    void boundariesAsQt();
    void attributesAsQt_data();
    void attributesAsQt();
    void editingAsQt_data();
    void editingAsQt();
    void longParagraphAsWhole_data();
    void longParagraphAsWhole();
    void scrollsToTextInLongParagraph();

private:
    /// Sets up the two controls of a comparison with Qt: ours with the
    /// paragraph layout or with Qt's.
    void makeAsQt(bool paragraphLayout);
    // Owned by the fixture and replaced by each makeAsQt call; the interface pointers below are
    // valid only while these live.
    std::unique_ptr<RichEdit> m_ours;
    std::unique_ptr<QTextEdit> m_qt;
    // Taken from the interfaces QAccessible returns for the two controls; the test does not own
    // them.
    QAccessibleTextInterface *m_ourText = nullptr;
    QAccessibleTextInterface *m_qtText = nullptr;
};

void tst_RichEditAccessible::makeAsQt(bool paragraphLayout)
{
    // Cleared before the old controls are destroyed, so no stored pointer refers to a destroyed
    // control's interface.
    m_ourText = m_qtText = nullptr;
    m_ours.reset();
    m_qt.reset();
    {
        // setParagraphLayoutAllowed is static and takes effect when a RichEdit is built, as the
        // check on its document layout below confirms. The guard sets it back to true as soon as
        // this block ends, so later controls get the paragraph layout again.
        RichEdit::setParagraphLayoutAllowed(paragraphLayout);
        const auto allowAgain = qScopeGuard([] { RichEdit::setParagraphLayoutAllowed(true); });
        m_ours = std::make_unique<RichEdit>();
    }
    m_qt = std::make_unique<QTextEdit>();
    QVERIFY(showFixed(*m_ours));
    QVERIFY(showFixed(*m_qt));
    QTextDocument *ourDoc = m_ours->document();
    QTextDocument *qtDoc = m_qt->document();
    // The QTextEdit takes the RichEdit's font and document settings, so both wrap their lines at
    // the same points. Otherwise rectangles and line boundaries could not be compared exactly.
    m_qt->setFont(m_ours->font());
    qtDoc->setDefaultFont(ourDoc->defaultFont());
    qtDoc->setDocumentMargin(ourDoc->documentMargin());
    qtDoc->setDefaultTextOption(ourDoc->defaultTextOption());
    qtDoc->setIndentWidth(ourDoc->indentWidth());
    // The same text twice (a clone would lose the first paragraph's format).
    fillFormatted(*ourDoc);
    fillFormatted(*qtDoc);
    // The FlowLayout is present exactly when it was allowed, so a row really tests the layout it
    // names.
    QCOMPARE(qobject_cast<FlowLayout *>(ourDoc->documentLayout()) != nullptr, paragraphLayout);
    QVERIFY(!qobject_cast<FlowLayout *>(qtDoc->documentLayout()));
    // Same global origin and viewport size, so the global rectangles from characterRect can be
    // compared for equality.
    QCOMPARE(m_ours->viewport()->mapToGlobal(QPoint(0, 0)), m_qt->viewport()->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(m_ours->viewport()->size(), m_qt->viewport()->size());
    // Laid out whole, so that both scroll as far.
    ourDoc->documentLayout()->documentSize();
    if (auto *flow = qobject_cast<FlowLayout *>(ourDoc->documentLayout()))
        flow->layOutThrough(ourDoc->blockCount() - 1);
    // Lets the controls update their scroll bar ranges from the new document size before they are
    // compared.
    QCoreApplication::processEvents();
    QCOMPARE(m_ours->verticalScrollBar()->maximum(), m_qt->verticalScrollBar()->maximum());
    // Without a scroll range, the scrolled rows of charactersAsQt would test nothing new.
    QVERIFY2(m_ours->verticalScrollBar()->maximum() > 0, "the text is to need scrolling");

    // Fetched once here. Each slot then reads m_ourText and m_qtText and compares answers from the
    // same two controls.
    QAccessibleInterface *ours = QAccessible::queryAccessibleInterface(m_ours.get());
    QAccessibleInterface *qt = QAccessible::queryAccessibleInterface(m_qt.get());
    QVERIFY(ours && qt);
    m_ourText = ours->textInterface();
    m_qtText = qt->textInterface();
    QVERIFY(m_ourText && m_qtText);
}

void tst_RichEditAccessible::interfaceOfTheControl()
{
    // Every RichEdit gets our interface, a plain QTextEdit keeps Qt's, and
    // ours presents the control as Qt's presents a QTextEdit.
    makeAsQt(true);
    QAccessibleInterface *ours = QAccessible::queryAccessibleInterface(m_ours.get());
    QAccessibleInterface *qt = QAccessible::queryAccessibleInterface(m_qt.get());
    // RichEdit gets RichEditAccessible from the factory, while the plain QTextEdit does not. Every
    // later comparison therefore sets our interface against Qt's.
    QVERIFY(dynamic_cast<RichEditAccessible *>(ours));
    QVERIFY(!dynamic_cast<RichEditAccessible *>(qt));
    QVERIFY(ours->editableTextInterface());
    QCOMPARE(ours->role(), qt->role());
    QCOMPARE(ours->role(), QAccessible::EditableText);
    QCOMPARE(ours->childCount(), qt->childCount());
    // The state is read after each switch, so both the editable and the read-only answers are
    // compared.
    for (const bool readOnly : {false, true}) {
        m_ours->setReadOnly(readOnly);
        m_qt->setReadOnly(readOnly);
        const QAccessible::State o = ours->state();
        const QAccessible::State q = qt->state();
        QCOMPARE(bool(o.editable), !readOnly);
        QCOMPARE(bool(o.readOnly), readOnly);
        QCOMPARE(bool(o.editable), bool(q.editable));
        QCOMPARE(bool(o.readOnly), bool(q.readOnly));
        QVERIFY(o.selectableText && q.selectableText);
        QVERIFY(o.multiLine && q.multiLine);
        QCOMPARE(o.focusable, q.focusable);
    }
    QCOMPARE(ours->text(QAccessible::Value), qt->text(QAccessible::Value));
    QCOMPARE(ours->text(QAccessible::Value), m_ours->toPlainText());
    QCOMPARE(m_ourText->characterCount(), m_qtText->characterCount());
    // QTextDocument counts the final paragraph separator, which the interface leaves out. So ours
    // reports one less.
    QCOMPARE(m_ourText->characterCount(), m_ours->document()->characterCount() - 1);
    const int count = m_ourText->characterCount();
    const QuietCursorWarnings quiet;
    // Whole, ordinary, reversed (100 to 3), negative-start and past-the-end ranges. Whatever Qt
    // returns for the odd ones, ours must return the same.
    for (const auto &[from, to] : {std::pair{0, count}, {5, 120}, {100, 3}, {-4, 9}, {count - 5, count + 3}})
        QCOMPARE(m_ourText->text(from, to), m_qtText->text(from, to));
    // Paragraph breaks come back as newlines, so the fixture's several paragraphs must show one.
    QVERIFY(m_ourText->text(0, count).contains(u'\n'));
}

void tst_RichEditAccessible::charactersAsQt_data()
{
    QTest::addColumn<bool>("paragraphLayout");
    QTest::addColumn<bool>("scrolled");
    QTest::newRow("paragraph layout, at the top") << true << false;
    QTest::newRow("paragraph layout, scrolled") << true << true;
    QTest::newRow("Qt's layout, at the top") << false << false;
    QTest::newRow("Qt's layout, scrolled") << false << true;
}

void tst_RichEditAccessible::charactersAsQt()
{
    // Each character's rectangle on the screen, and the character a point
    // inside it hits.
    QFETCH(bool, paragraphLayout);
    QFETCH(bool, scrolled);
    makeAsQt(paragraphLayout);
    if (scrolled) {
        // Both are scrolled to the same value, about half of the range. The check that follows
        // confirms that ours accepted it.
        const int to = m_qt->verticalScrollBar()->maximum() / 2 + 3;
        m_ours->verticalScrollBar()->setValue(to);
        m_qt->verticalScrollBar()->setValue(to);
        QCOMPARE(m_ours->verticalScrollBar()->value(), to);
    }
    const QuietCursorWarnings quiet;
    const int count = m_qtText->characterCount();
    int rectangles = 0;
    // From one before the text to one past the end, so that offsets without a character are
    // compared too.
    for (int offset = -1; offset <= count + 1; ++offset) {
        const QRect want = m_qtText->characterRect(offset);
        const QRect got = m_ourText->characterRect(offset);
        QVERIFY2(got == want, qPrintable(QStringLiteral("offset %1 ('%2'): expected %3, got %4")
                                             .arg(offset)
                                             .arg(m_qtText->text(offset, offset + 1), describe(want), describe(got))));
        // Only offsets with a real rectangle get a hit test; offsets outside the text give an
        // empty one.
        if (got.height() <= 0)
            continue;
        ++rectangles;
        // got equals want at this point, so its centre is a point inside the character for both
        // controls.
        const QPoint inside = got.center();
        QVERIFY2(m_ourText->offsetAtPoint(inside) == m_qtText->offsetAtPoint(inside),
                 qPrintable(QStringLiteral("hit at offset %1: expected %2, got %3")
                                .arg(offset)
                                .arg(m_qtText->offsetAtPoint(inside))
                                .arg(m_ourText->offsetAtPoint(inside))));
    }
    // Nearly every character must have had a rectangle; otherwise the hit tests above would have
    // covered little.
    QVERIFY(rectangles >= count - 1);
    // A point off the text hits nothing.
    const QPoint outside = m_ours->viewport()->mapToGlobal(QPoint(-50, -50));
    QCOMPARE(m_ourText->offsetAtPoint(outside), m_qtText->offsetAtPoint(outside));
}

void tst_RichEditAccessible::boundariesAsQt_data()
{
    QTest::addColumn<bool>("paragraphLayout");
    QTest::addColumn<int>("type");
    // Six boundary kinds times two layouts give twelve rows, named like "words, Qt's layout".
    const std::pair<const char *, QAccessible::TextBoundaryType> types[] = {
        {"characters", QAccessible::CharBoundary},   {"words", QAccessible::WordBoundary},
        {"sentences", QAccessible::SentenceBoundary}, {"lines", QAccessible::LineBoundary},
        {"paragraphs", QAccessible::ParagraphBoundary}, {"whole text", QAccessible::NoBoundary},
    };
    for (const bool paragraphLayout : {true, false}) {
        for (const auto &[name, type] : types)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name),
                                                                   paragraphLayout ? QStringLiteral("paragraph layout")
                                                                                   : QStringLiteral("Qt's layout"))))
                << paragraphLayout << int(type);
    }
}

void tst_RichEditAccessible::boundariesAsQt()
{
    // The text before, at and after every offset (line starts, middles and
    // ends among them, and offsets outside the text) by each kind of piece.
    QFETCH(bool, paragraphLayout);
    QFETCH(int, type);
    makeAsQt(paragraphLayout);
    QList<int> offsets;
    // Every offset from -1 to one past the end.
    for (int offset = -1; offset <= m_qtText->characterCount() + 1; ++offset)
        offsets << offset;
    // With the caret somewhere else too: offsets outside the text count from it.
    for (const int caret : {0, 37}) {
        // The cast gives the braced list one element type. The same caret is set in both controls
        // before each comparison.
        for (QTextEdit *edit : {static_cast<QTextEdit *>(m_ours.get()), m_qt.get()}) {
            QTextCursor c = edit->textCursor();
            c.setPosition(caret);
            edit->setTextCursor(c);
        }
        const QString difference =
            differentSpans(m_qtText, m_ourText, offsets, QAccessible::TextBoundaryType(type));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    if (type == QAccessible::LineBoundary) {
        // (The fixture's lines are wrapped: a line is less than its paragraph.)
        int start = 0;
        int end = 0;
        // At offset 3 the line starts at 0 and ends after 10 characters but at least 20 before the
        // first paragraph's end. This shows that it returned a wrapped line, not the paragraph.
        m_ourText->textAtOffset(3, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, 0);
        QVERIFY(end > 10 && end < m_ours->document()->firstBlock().length() - 20);
    }
}

void tst_RichEditAccessible::attributesAsQt_data()
{
    QTest::addColumn<bool>("paragraphLayout");
    QTest::newRow("paragraph layout") << true;
    QTest::newRow("Qt's layout") << false;
}

void tst_RichEditAccessible::attributesAsQt()
{
    // The format of the run at every offset (and at the caret, -2, and past
    // the end), where that run starts and ends.
    QFETCH(bool, paragraphLayout);
    makeAsQt(paragraphLayout);
    const int count = m_qtText->characterCount();
    QSet<QString> seen;
    // Offsets from -3 to one past the end; -2 asks for the caret's run.
    for (int offset = -3; offset <= count + 1; ++offset) {
        // -9 marks an unwritten boundary. Both sides start with it, so an interface that leaves
        // one untouched must be matched by the other.
        int wantStart = -9, wantEnd = -9, gotStart = -9, gotEnd = -9;
        const QString want = m_qtText->attributes(offset, &wantStart, &wantEnd);
        const QString got = m_ourText->attributes(offset, &gotStart, &gotEnd);
        QVERIFY2(got == want && gotStart == wantStart && gotEnd == wantEnd,
                 qPrintable(QStringLiteral("offset %1: expected [%2,%3) %4, got [%5,%6) %7")
                                .arg(offset)
                                .arg(wantStart)
                                .arg(wantEnd)
                                .arg(want)
                                .arg(gotStart)
                                .arg(gotEnd)
                                .arg(got)));
        // Collects each distinct attribute string seen.
        seen.insert(got);
    }
    // (The fixture has runs of many formats.)
    QVERIFY(seen.size() >= 10);
    // Joined into one string, so each expected fragment can be searched for across all runs.
    const QString all = QStringList(seen.values()).join(QString());
    // Each fragment comes from one fixture format: the dashed underline and background from the
    // coloured run, the wave from the small run, super from the raised run, the alignments from
    // the centred, justified and right paragraphs, and rl from the right-to-left paragraph.
    for (const char *expected : {"font-weight:bold", "font-style:italic", "text-underline-style:dash",
                                 "text-underline-style:wave", "text-position:super", "background-color:rgb(255,240,120)",
                                 "text-align:center", "text-align:justify", "text-align:right", "writing-mode:rl"})
        QVERIFY2(all.contains(QLatin1String(expected)), expected);
}

void tst_RichEditAccessible::editingAsQt_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("text");
    // The to column is unused by caret and insert, and a from of -1 stands for the end of the
    // text, resolved in the slot. 100000 lies past any end.
    QTest::newRow("caret") << "caret" << 40 << 0 << QString();
    QTest::newRow("caret past the end") << "caret" << 100000 << 0 << QString();
    QTest::newRow("select") << "select" << 12 << 70 << QString();
    QTest::newRow("select backwards") << "select" << 70 << 12 << QString();
    QTest::newRow("add a selection") << "add" << 3 << 9 << QString();
    QTest::newRow("select, then remove") << "remove" << 20 << 30 << QString();
    QTest::newRow("delete") << "delete" << 10 << 25 << QString();
    QTest::newRow("delete across paragraphs") << "delete" << 150 << 260 << QString();
    QTest::newRow("insert") << "insert" << 17 << 0 << QStringLiteral("eingefügt ");
    QTest::newRow("insert at the end") << "insert" << -1 << 0 << QStringLiteral(" Schluss");
    QTest::newRow("replace") << "replace" << 4 << 10 << QStringLiteral("Ersatz");
    QTest::newRow("set the text") << "value" << 0 << 0 << QStringLiteral("Ganz neuer Text.\nZweiter Absatz.");
}

void tst_RichEditAccessible::editingAsQt()
{
    // Caret, selections and edits through the interface change the control
    // as Qt's interface changes a QTextEdit.
    QFETCH(QString, operation);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, text);
    // Edits are compared with the paragraph layout only.
    makeAsQt(true);
    const QuietCursorWarnings quiet;
    // For example "insert at the end" gets from equal to the character count, so it appends.
    if (from < 0)
        from = m_qtText->characterCount();
    // Taken from ours before any edit, for the checks at the end that the operation had an effect.
    const QString before = m_ours->toPlainText();
    const int caretBefore = m_ours->textCursor().position();
    // The same calls go to Qt's control first, then to ours, each through its own interfaces.
    for (QAccessibleInterface *a : {QAccessible::queryAccessibleInterface(m_qt.get()),
                                    QAccessible::queryAccessibleInterface(m_ours.get())}) {
        QAccessibleTextInterface *t = a->textInterface();
        QAccessibleEditableTextInterface *e = a->editableTextInterface();
        if (operation == QLatin1String("caret")) {
            t->setCursorPosition(from);
        } else if (operation == QLatin1String("select")) {
            t->setSelection(0, from, to);
            t->setSelection(1, 0, 5); // (there is only one)
        } else if (operation == QLatin1String("add")) {
            t->addSelection(from, to);
        } else if (operation == QLatin1String("remove")) {
            t->setSelection(0, from, to);
            // Index 1 does not exist. Removing it must leave the one selection in place (checked)
            // before index 0 really removes it.
            t->removeSelection(1);
            QCOMPARE(t->selectionCount(), 1);
            t->removeSelection(0);
        } else if (operation == QLatin1String("delete")) {
            e->deleteText(from, to);
        } else if (operation == QLatin1String("insert")) {
            e->insertText(from, text);
        } else if (operation == QLatin1String("replace")) {
            e->replaceText(from, to, text);
        } else if (operation == QLatin1String("value")) {
            // Setting the Value text replaces the whole document. The new text has one newline, so
            // it makes two paragraphs.
            a->setText(QAccessible::Value, text);
        }
    }
    QAccessibleInterface *ours = QAccessible::queryAccessibleInterface(m_ours.get());
    QAccessibleInterface *qt = QAccessible::queryAccessibleInterface(m_qt.get());
    QCOMPARE(m_ours->toPlainText(), m_qt->toPlainText());
    QCOMPARE(ours->text(QAccessible::Value), qt->text(QAccessible::Value));
    QCOMPARE(m_ours->textCursor().position(), m_qt->textCursor().position());
    QCOMPARE(m_ours->textCursor().anchor(), m_qt->textCursor().anchor());
    QCOMPARE(m_ourText->cursorPosition(), m_qtText->cursorPosition());
    QCOMPARE(m_ourText->selectionCount(), m_qtText->selectionCount());
    // Selection 0 and a selection 1 that does not exist are compared with the same -9 presets.
    for (int index : {0, 1}) {
        int wantStart = -9, wantEnd = -9, gotStart = -9, gotEnd = -9;
        m_qtText->selection(index, &wantStart, &wantEnd);
        m_ourText->selection(index, &gotStart, &gotEnd);
        QCOMPARE(gotStart, wantStart);
        QCOMPARE(gotEnd, wantEnd);
    }
    QCOMPARE(m_ourText->characterCount(), m_qtText->characterCount());
    // (Each operation changed something.)
    if (operation == QLatin1String("caret"))
        QCOMPARE(m_ourText->cursorPosition(), from > m_ourText->characterCount() ? caretBefore : from);
    else if (operation == QLatin1String("select") || operation == QLatin1String("add"))
        QCOMPARE(m_ourText->selectionCount(), 1);
    else if (operation == QLatin1String("remove"))
        QCOMPARE(m_ourText->selectionCount(), 0);
    else if (operation == QLatin1String("value"))
        QCOMPARE(m_ours->document()->blockCount(), 2);
    else if (!text.isEmpty())
        QVERIFY(m_ours->toPlainText().contains(text) && !before.contains(text));
    else
        QCOMPARE(m_ours->toPlainText().size(), before.size() - (to - from));
}

namespace {

/// A paragraph of a few thousand characters between two short ones, in
/// runs of several formats, with a run of letters without a blank (broken
/// anywhere) in it.
void fillLong(QTextDocument &doc)
{
    // Words that are short, long and punctuated, so word and sentence boundaries differ in where
    // they fall.
    static const QStringList words = {
        QStringLiteral("Wort"),  QStringLiteral("Textverarbeitung"), QStringLiteral("ein"),   QStringLiteral("über"),
        QStringLiteral("Donaudampfschiff"), QStringLiteral("x"),     QStringLiteral("Hallo,"), QStringLiteral("Satz."),
    };
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat large;
    large.setFontPointSize(15);
    QTextCharFormat small;
    small.setFontPointSize(8);
    small.setFontItalic(true);
    const QTextCharFormat formats[] = {plain, bold, large, small};
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Ein kurzer Absatz davor, der auf zwei Zeilen umbricht, wenn das Fenster schmal ist."),
                 plain);
    c.insertBlock();
    // The seed is local and fixed, so each call produces the same text, and the two controls of
    // PiecesAndWhole hold equal paragraphs.
    quint32 seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        // Uses the upper bits of the state and returns a value from 0 to n - 1.
        return int((seed >> 16) % quint32(n));
    };
    int length = 0;
    int run = 0;
    // Runs are added until the paragraph holds at least 4200 characters.
    while (length < 4200) {
        QString text;
        // The tenth run is 300 letters cycling through A to Z with no blank, so its lines must
        // break inside the run.
        if (run == 9) {
            for (int i = 0; i < 300; ++i)
                text += QChar(u'A' + char16_t(i % 26));
        } else {
            // Three to fourteen words per run, each followed by a blank.
            const int count = 3 + next(12);
            for (int i = 0; i < count; ++i)
                text += words[next(int(words.size()))] + QLatin1Char(' ');
        }
        // Runs cycle through plain, bold, large and small italic, so the line heights in the
        // paragraph vary.
        c.insertText(text, formats[run % 4]);
        length += int(text.size());
        ++run;
    }
    c.insertBlock();
    c.insertText(QStringLiteral("Danach ein kurzer."), plain);
}

/// Two controls that hold the same long paragraph, one laid out in pieces,
/// one laid out whole.
struct PiecesAndWhole
{
    // Held by value, so both controls are destroyed with the struct.
    RichEdit pieces;
    RichEdit whole;
    QAccessibleTextInterface *inPieces = nullptr;
    QAccessibleTextInterface *laidWhole = nullptr;
    // The long middle paragraph (block 1) of the pieces control.
    QTextBlock longBlock;

    bool setUp()
    {
        for (RichEdit *edit : {&pieces, &whole}) {
            if (!showFixed(*edit))
                return false;
            // Both controls must have a FlowLayout. Pieces are allowed only in the first one, and
            // this is set before the text goes in.
            auto *flow = qobject_cast<FlowLayout *>(edit->document()->documentLayout());
            if (!flow)
                return false;
            flow->setPiecesAllowed(edit == &pieces);
            fillLong(*edit->document());
            // Lays out every paragraph of each control before any question is asked.
            flow->layOutThrough(edit->document()->blockCount() - 1);
        }
        QCoreApplication::processEvents();
        longBlock = pieces.document()->findBlockByNumber(1);
        inPieces = QAccessible::queryAccessibleInterface(&pieces)->textInterface();
        laidWhole = QAccessible::queryAccessibleInterface(&whole)->textInterface();
        // False if a control was not exposed, had no FlowLayout, or gave no text interface.
        return inPieces && laidWhole;
    }
    FlowLayout *flow(RichEdit &edit) const { return qobject_cast<FlowLayout *>(edit.document()->documentLayout()); }
};

} // namespace

void tst_RichEditAccessible::longParagraphAsWhole_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("scrolled");
    // Only lines are also tested scrolled, because the line rows check the rectangles that
    // scrolling moves.
    QTest::newRow("lines") << int(QAccessible::LineBoundary) << false;
    QTest::newRow("lines, scrolled") << int(QAccessible::LineBoundary) << true;
    QTest::newRow("words") << int(QAccessible::WordBoundary) << false;
    QTest::newRow("sentences") << int(QAccessible::SentenceBoundary) << false;
    QTest::newRow("paragraphs") << int(QAccessible::ParagraphBoundary) << false;
}

void tst_RichEditAccessible::longParagraphAsWhole()
{
    // A paragraph laid out in pieces: its lines, and its characters'
    // rectangles and hits, as when it is laid out whole.
    QFETCH(int, type);
    QFETCH(bool, scrolled);
    // The setting is changed before the controls exist. The guard, declared before p, runs after p
    // is destroyed, and restores the old value even when a check fails.
    const int oldLong = FlowLayout::longParagraph();
    FlowLayout::setLongParagraph(1500, 200);
    const auto restore = qScopeGuard([oldLong] { FlowLayout::setLongParagraph(oldLong); });
    PiecesAndWhole p;
    QVERIFY(p.setUp());
    const QTextBlock longBlock = p.longBlock;
    // Only the control that allows pieces treats the paragraph as long; the other keeps it whole.
    QVERIFY(p.flow(p.pieces)->isLong(longBlock));
    QVERIFY(!p.flow(p.whole)->isLong(p.whole.document()->findBlockByNumber(1)));
    // (What Qt's interface would read has no lines.)
    QCOMPARE(longBlock.layout()->lineCount(), 0);
    const int lines = p.flow(p.pieces)->lineCount(longBlock);
    // Both layouts must break the paragraph into the same number of lines.
    QCOMPARE(lines, p.flow(p.whole)->lineCount(p.whole.document()->findBlockByNumber(1)));
    QVERIFY(lines > 30);
    if (scrolled) {
        for (RichEdit *edit : {&p.pieces, &p.whole})
            edit->verticalScrollBar()->setValue(300);
        QCOMPARE(p.pieces.verticalScrollBar()->value(), 300);
        QCOMPARE(p.whole.verticalScrollBar()->value(), 300);
    }

    // Lines exactly; the other kinds by the same rules (not by lines).
    const QList<int> offsets = lineOffsets(longBlock);
    // Equal offsets mean that the pieces break every line at the same characters as the whole
    // layout.
    QCOMPARE(offsets, lineOffsets(p.whole.document()->findBlockByNumber(1)));
    // The whole layout is passed as the expected side.
    const QString difference = differentSpans(p.laidWhole, p.inPieces, offsets, QAccessible::TextBoundaryType(type));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    if (type == QAccessible::LineBoundary) {
        // A line in the middle is one line, not the paragraph.
        int start = 0;
        int end = 0;
        // An offset halfway into the long paragraph.
        const int middle = longBlock.position() + longBlock.length() / 2;
        p.inPieces->textAtOffset(middle, QAccessible::LineBoundary, &start, &end);
        // The line lies strictly inside the paragraph and is under 80 characters, so the answer is
        // one line and not the paragraph.
        QVERIFY(start > longBlock.position() && end < longBlock.position() + longBlock.length() - 1);
        QVERIFY(end - start < 80);
    }

    // Rectangles within 2 pixels (the pieces place their text apart from
    // the paragraph's), and the same character hit inside each.
    const int first = longBlock.position();
    // last is the first offset of the next paragraph, because the block's length includes its
    // separator.
    const int last = first + longBlock.length();
    for (int offset = first; offset <= last; ++offset) {
        const QRect want = p.laidWhole->characterRect(offset);
        const QRect got = p.inPieces->characterRect(offset);
        const bool close = std::abs(want.x() - got.x()) <= 2
                           && std::abs(want.y() - got.y()) <= 2 && std::abs(want.width() - got.width()) <= 2
                           && std::abs(want.height() - got.height()) <= 2;
        QVERIFY2(close, qPrintable(QStringLiteral("offset %1: expected %2, got %3")
                                       .arg(offset)
                                       .arg(describe(want), describe(got))));
        // Every offset of the paragraph must have a rectangle, including the last one.
        QVERIFY2(got.height() > 0, qPrintable(QStringLiteral("offset %1 has no rectangle").arg(offset)));
        // Only every seventh offset is hit-tested, at the centre of the whole layout's rectangle.
        if (offset % 7 == 0) {
            const QPoint inside = want.center();
            QCOMPARE(p.inPieces->offsetAtPoint(inside), p.laidWhole->offsetAtPoint(inside));
        }
    }
}

void tst_RichEditAccessible::scrollsToTextInLongParagraph()
{
    // Asked to show text far down a paragraph laid out in pieces, the
    // control scrolls to where it shows it when the paragraph is laid out
    // whole.
    const int oldLong = FlowLayout::longParagraph();
    FlowLayout::setLongParagraph(1500, 200);
    const auto restore = qScopeGuard([oldLong] { FlowLayout::setLongParagraph(oldLong); });
    PiecesAndWhole p;
    QVERIFY(p.setUp());
    QVERIFY(p.flow(p.pieces)->isLong(p.longBlock));
    // An offset 200 before the long paragraph's end, far below the first screen.
    const int from = p.longBlock.position() + p.longBlock.length() - 200;
    struct Case
    {
        int start;
        int end;
        bool farDown; ///< else in the first lines: scrolled back to (about) the top
    };
    // Three cases: near the paragraph's end, 2000 characters earlier (still far down), and near
    // the document's start. The last one must scroll back up after the first two.
    for (const Case &c : {Case{from, from + 30, true}, Case{from - 2000, from - 1990, true}, Case{10, 20, false}}) {
        p.inPieces->scrollToSubstring(c.start, c.end);
        p.laidWhole->scrollToSubstring(c.start, c.end);
        // Both controls must end at the same scroll value.
        QCOMPARE(p.pieces.verticalScrollBar()->value(), p.whole.verticalScrollBar()->value());
        const int value = p.pieces.verticalScrollBar()->value();
        // Far-down cases must scroll past 300, and the near-start case must end below 20.
        QVERIFY2(c.farDown ? value > 300 : value < 20, qPrintable(QString::number(value)));
        const QRect shown = p.inPieces->characterRect(c.start);
        const QRect view(p.pieces.viewport()->mapToGlobal(QPoint(0, 0)), p.pieces.viewport()->size());
        // The centre of the first asked character must lie inside the viewport, in global
        // coordinates.
        QVERIFY2(view.contains(shown.center()), qPrintable(describe(shown) + QStringLiteral(" in ") + describe(view)));
    }
}

// Creates the application object that the widgets need and runs the slots in their declared order.
QTEST_MAIN(tst_RichEditAccessible)
#include "tst_richeditaccessible.moc"
