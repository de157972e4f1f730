// The ruler: its arithmetic, the tick caption, where the markers stand, and
// dragging them with the mouse to set the paragraph's indents.

// Mouse events go through the window, as the window system delivers them, so
// a pressed marker keeps the mouse the way it does on screen.
#define QTEST_QPA_MOUSE_HANDLING

#include "document/Unit2.h"
#include "document/documenthost.h"
#include "document/ruler.h"
#include "widgets/dialogs.h"
#include "widgets/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

/// The frame side of a document window, recording the format bar syncs.
struct FakeHost : NullDocumentHost
{
    int syncs = 0;
    bool syncingSeen = true; ///< FSyncing was set at every sync
    void ShowSelectionFormat(TForm2 *document) override
    {
        ++syncs;
        syncingSeen = syncingSeen && document->FSyncing;
    }
};

ParaFormat indents(int first, int left, int right)
{
    ParaFormat p;
    p.firstIndent = first;
    p.leftIndent = left;
    p.rightIndent = right;
    return p;
}

constexpr int AllIndents = FFirstIndent | FLeftIndent | FRightIndent;

} // namespace

class tst_Ruler : public QObject
{
    Q_OBJECT

    ScriptedDialogs m_dialogs;
    FakeHost m_host;
    std::unique_ptr<TForm2> m_form;

    /// A created document window, shown with a 600-pixel ruler.
    TForm2 *form() { return m_form.get(); }
    void setIndents(const ParaFormat &p)
    {
        form()->RichEdit1->SetParagraphFormat(p, AllIndents);
        form()->SyncFromSelection();
    }
    QList<int> markerLefts() const
    {
        return {m_form->FirstInd->x(), m_form->LeftInd->x(), m_form->RightInd->x()};
    }
    TRulerMarker *marker(const QString &name) const
    {
        return m_form->findChild<TRulerMarker *>(name);
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void placement_data();
    void placement();
    void drop_data();
    void drop();
    void tickString();
    void captionCentredWithTabStops();
    void formatRect();

    void designedLayout();
    void markersFollowTheParagraph();
    void dragWithMouse_data();
    void dragWithMouse();
    void pressedMarkerKeepsTheMouse();
    void moveWithoutPressMovesNothing();
    void dropWritesAllSelectedParagraphs();
    void dropRunsTheSync();
    void widening();
    void formPaintFitsTheRect();
    void indentsBeyondTheText_data();
    void indentsBeyondTheText();
};

void tst_Ruler::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    setDialogs(&m_dialogs);
}

void tst_Ruler::init()
{
    m_host = FakeHost();
    m_dialogs.asked.clear();
    m_form = std::make_unique<TForm2>(nullptr, &m_host);
    m_form->FormCreate();
    m_form->resize(600, 300);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->Ruler->width(), 600);
}

void tst_Ruler::cleanup()
{
    // Nothing in the ruler may end in the error display.
    QCOMPARE(m_dialogs.asked.size(), 0);
    m_form.reset();
}

// ---------------------------------------------------------------- arithmetic

void tst_Ruler::placement_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("rulerWidth");
    QTest::addColumn<QList<int>>("lefts"); // first-line, left, right marker
    QTest::addColumn<QList<int>>("shown"); // where they are drawn

    QTest::newRow("all zero") << 0 << 0 << 0 << 600 << QList<int>{2, 2, 586} << QList<int>{2, 2, 586};
    QTest::newRow("left 23") << 0 << 23 << 0 << 600 << QList<int>{2, 32, 586} << QList<int>{2, 32, 586};
    QTest::newRow("hanging first line") << 30 << -30 << 0 << 600 << QList<int>{42, 2, 586}
                                        << QList<int>{42, 2, 586};
    QTest::newRow("right 27") << 0 << 0 << 27 << 600 << QList<int>{2, 2, 550} << QList<int>{2, 2, 550};
    QTest::newRow("truncates") << 1 << 1 << 1 << 600 << QList<int>{3, 4, 585} << QList<int>{3, 4, 585};
    // Toward zero, not down: -1 pt is -1 px, -7 pt is -9 px. A marker off
    // the ruler is drawn at its nearer end (markers 10, 10 and 9 wide).
    QTest::newRow("negative first") << -1 << -6 << 0 << 600 << QList<int>{1, -7, 586} << QList<int>{1, 0, 586};
    QTest::newRow("negative right") << 0 << 0 << -20 << 600 << QList<int>{2, 2, 612} << QList<int>{2, 2, 591};
    QTest::newRow("other width") << 0 << 0 << 0 << 700 << QList<int>{2, 2, 686} << QList<int>{2, 2, 686};
    QTest::newRow("huge right") << 0 << 0 << 100000 << 600 << QList<int>{2, 2, 600 - 6 - 133341}
                                << QList<int>{2, 2, 0};
    QTest::newRow("left 40 px off the ruler") << 0 << -30 << 0 << 600 << QList<int>{2, -38, 586}
                                              << QList<int>{2, 0, 586};
    QTest::newRow("first past the end") << 1000 << -1000 << 0 << 600 << QList<int>{1335, 2, 586}
                                        << QList<int>{590, 2, 586};
    QTest::newRow("right a pixel past the end") << 0 << 0 << -4 << 600 << QList<int>{2, 2, 592}
                                                << QList<int>{2, 2, 591};
    QTest::newRow("ruler narrower than a marker") << 0 << 0 << 0 << 5 << QList<int>{2, 2, -9}
                                                  << QList<int>{0, 0, 0};
}

void tst_Ruler::placement()
{
    QFETCH(int, first);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, rulerWidth);
    QFETCH(QList<int>, lefts);
    QFETCH(QList<int>, shown);
    QCOMPARE(ruler::firstMarkerLeft(first), lefts[0]);
    QCOMPARE(ruler::leftMarkerLeft(first, left), lefts[1]);
    QCOMPARE(ruler::rightMarkerLeft(rulerWidth, right), lefts[2]);
    const QList<int> widths{10, 10, 9};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(ruler::shownMarkerLeft(lefts[i], widths[i], rulerWidth), shown[i]);
}

void tst_Ruler::drop_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("markerLeft");
    QTest::addColumn<int>("firstIndent"); // F, for the left marker
    QTest::addColumn<int>("indent");

    QTest::newRow("left at 32") << "left" << 32 << 0 << 23;
    QTest::newRow("left clicked at 35") << "left" << 35 << 0 << 25;
    QTest::newRow("left after first") << "left" << 2 << 30 << -30;
    QTest::newRow("first at 42") << "first" << 42 << 0 << 30;
    QTest::newRow("right at 550") << "right" << 550 << 0 << 27;
    // Past the start of the ruler: (-21 * 3) / 4 is -15, not -16.
    QTest::newRow("left before start") << "left" << -20 << 0 << -15;
    QTest::newRow("first before start") << "first" << -100 << 0 << -75;
    // Past the end: (600 - 700 + 4 - 2) * 3 / 4 - 12 = -73 - 12.
    QTest::newRow("right past end") << "right" << 700 << 0 << -85;
    QTest::newRow("right far left") << "right" << -5000 << 0 << 4189;
}

void tst_Ruler::drop()
{
    QFETCH(QString, marker);
    QFETCH(int, markerLeft);
    QFETCH(int, firstIndent);
    QFETCH(int, indent);
    const int W = 600;
    if (marker == QLatin1String("left")) {
        const int offset = ruler::dragOffset(10);
        QCOMPARE(ruler::leftIndentAt(markerLeft, offset, firstIndent), indent);
    } else if (marker == QLatin1String("first")) {
        QCOMPARE(ruler::firstIndentAt(markerLeft, ruler::dragOffset(10)), indent);
    } else {
        QCOMPARE(ruler::rightIndentAt(W, markerLeft, ruler::dragOffset(9)), indent);
    }
}

void tst_Ruler::tickString()
{
    const QString ticks = ruler::tickString();
    QCOMPARE(ticks.size(), 200);
    for (int i = 0; i < ticks.size(); ++i)
        QCOMPARE(ticks[i], i % 2 ? QChar(u'|') : QChar(u'\t'));
    QCOMPARE(form()->Ruler->Caption(), ticks);
}

void tst_Ruler::captionCentredWithTabStops()
{
    TRuler *r = form()->Ruler;
    const QFontMetricsF fm(r->font());
    QCOMPARE(r->TabStopDistance(), 8 * fm.averageCharWidth());
    // Each tab goes to the next stop: the last "|" starts at the 100th stop.
    const qreal expected = 100 * r->TabStopDistance() + fm.horizontalAdvance(QLatin1Char('|'));
    QVERIFY2(qAbs(r->CaptionWidth() - expected) <= 1.0,
             qPrintable(QStringLiteral("%1 vs %2").arg(r->CaptionWidth()).arg(expected)));
    // Wider than the ruler and centred: a change of width moves it by half.
    QVERIFY(r->CaptionWidth() > 2000);
    const int w = r->CaptionWidth();
    QCOMPARE(ruler::captionLeft(700, w) - ruler::captionLeft(600, w), 50);
    QCOMPARE(ruler::captionLeft(600, 400), 100);
}

void tst_Ruler::formatRect()
{
    QCOMPARE(ruler::formatRect(500, 300), QRect(6, 0, 488, 300));
    QCOMPARE(ruler::formatRect(500, 300).x() + ruler::formatRect(500, 300).width(), 494);
}

// ---------------------------------------------------------------- window

void tst_Ruler::designedLayout()
{
    TForm2 bare(nullptr, &m_host);
    QCOMPARE(bare.Ruler->height(), 36);
    QCOMPARE(bare.FirstInd->geometry(), QRect(5, 0, 10, 12));
    QCOMPARE(bare.LeftInd->geometry(), QRect(5, 20, 10, 12));
    QCOMPARE(bare.RightInd->geometry(), QRect(590, 20, 9, 12));
    QCOMPARE(bare.rulerline->geometry(), QRect(0, 15, 681, 5));
    QVERIFY(!bare.Ruler->FDragging);
    for (QWidget *m : {bare.FirstInd, bare.LeftInd, bare.RightInd}) {
        QVERIFY(!m->accessibleName().isEmpty());
        QCOMPARE(m->parentWidget(), bare.Ruler);
    }
    QCOMPARE(marker(QStringLiteral("LeftInd")), form()->LeftInd);
}

void tst_Ruler::markersFollowTheParagraph()
{
    QCOMPARE(markerLefts(), (QList<int>{2, 2, 586}));
    setIndents(indents(30, -30, 27));
    QCOMPARE(markerLefts(), (QList<int>{42, 2, 550}));
    QCOMPARE(form()->LeftInd->accessibleDescription(), QStringLiteral("0 pt"));
    QCOMPARE(form()->FirstInd->accessibleDescription(), QStringLiteral("30 pt"));
}

void tst_Ruler::dragWithMouse_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<ParaFormat>("before");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("moveBy");   // pointer travel after the press
    QTest::addColumn<ParaFormat>("after");
    QTest::addColumn<QList<int>>("lefts");

    QTest::newRow("left by 30")
        << "LeftInd" << indents(0, 0, 0) << 5 << 30 << indents(0, 23, 0) << QList<int>{2, 32, 586};
    // A click without moving: the centre jumps under the pointer.
    QTest::newRow("left clicked")
        << "LeftInd" << indents(0, 23, 0) << 8 << 0 << indents(0, 25, 0) << QList<int>{2, 35, 586};
    // The further lines keep their place while the first line moves.
    QTest::newRow("first past left")
        << "FirstInd" << indents(0, 0, 0) << 5 << 40 << indents(30, -30, 0) << QList<int>{42, 2, 586};
    QTest::newRow("first back left")
        << "FirstInd" << indents(30, -30, 0) << 5 << -40 << indents(0, 0, 0) << QList<int>{2, 2, 586};
    QTest::newRow("right in by 36")
        << "RightInd" << indents(0, 0, 0) << 4 << -36 << indents(0, 0, 27) << QList<int>{2, 2, 550};
    // Dropped off the ruler: the indent is what the drop computes, and the
    // marker stays at the ruler's nearer end, where it can be taken again.
    QTest::newRow("left before start")
        << "LeftInd" << indents(0, 0, 0) << 5 << -60 << indents(0, -44, 0) << QList<int>{2, 0, 586};
    QTest::newRow("left 40 px off the ruler")
        << "LeftInd" << indents(0, 0, 0) << 5 << -40 << indents(0, -29, 0) << QList<int>{2, 0, 586};
    QTest::newRow("right past end")
        << "RightInd" << indents(0, 0, 0) << 4 << 100 << indents(0, 0, -75) << QList<int>{2, 2, 591};
    QTest::newRow("right past the ruler's start")
        << "RightInd" << indents(0, 0, 0) << 4 << -700 << indents(0, 0, 525) << QList<int>{2, 2, 0};
    QTest::newRow("first past the end")
        << "FirstInd" << indents(0, 0, 0) << 5 << 700 << indents(525, -525, 0) << QList<int>{590, 2, 586};
    QTest::newRow("left taken again at the ruler's start")
        << "LeftInd" << indents(0, -29, 0) << 5 << 30 << indents(0, 21, 0) << QList<int>{2, 30, 586};
    QTest::newRow("right taken again at the ruler's start")
        << "RightInd" << indents(0, 0, 525) << 4 << 100 << indents(0, 0, 364) << QList<int>{2, 2, 101};
    QTest::newRow("right taken again at the ruler's end")
        << "RightInd" << indents(0, 0, -75) << 4 << -100 << indents(0, 0, 71) << QList<int>{2, 2, 492};
}

void tst_Ruler::dragWithMouse()
{
    QFETCH(QString, marker);
    QFETCH(ParaFormat, before);
    QFETCH(int, pressX);
    QFETCH(int, moveBy);
    QFETCH(ParaFormat, after);
    QFETCH(QList<int>, lefts);

    setIndents(before);
    TRulerMarker *m = this->marker(marker);
    QVERIFY(m);
    const int start = m->x();
    QTest::mousePress(m, Qt::LeftButton, {}, QPoint(pressX, 6));
    QVERIFY(form()->Ruler->FDragging);
    QCOMPARE(form()->Ruler->FDragOffset, m->width() / 2);
    QCOMPARE(m->x(), start + pressX - m->width() / 2);
    const int grabbed = m->x();
    if (moveBy) {
        // The pointer stays at the marker's centre, which follows it as far
        // as the ruler's ends.
        QTest::mouseMove(m, QPoint(m->width() / 2 + moveBy, 6));
        QCOMPARE(m->Left(), grabbed + moveBy);
        QCOMPARE(m->x(), std::clamp(grabbed + moveBy, 0, 600 - m->width()));
    }
    const int syncsBefore = m_host.syncs;
    // Released where the pointer is: at the marker's centre, or beyond the
    // ruler's end where the marker stopped.
    QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(m->Left() - m->x() + m->width() / 2, 6));
    QVERIFY(!form()->Ruler->FDragging);
    QCOMPARE(m_host.syncs, syncsBefore + 1);

    const ParaFormat now = form()->RichEdit1->ParagraphFormat();
    QCOMPARE(now.firstIndent, after.firstIndent);
    QCOMPARE(now.leftIndent, after.leftIndent);
    QCOMPARE(now.rightIndent, after.rightIndent);
    QCOMPARE(markerLefts(), lefts);
}

void tst_Ruler::pressedMarkerKeepsTheMouse()
{
    // Press the left marker, travel over the first-line marker and down into
    // the text, release there: the left marker took every event.
    setIndents(indents(30, -30, 0)); // first-line marker at 42, left at 2
    TRulerMarker *left = form()->LeftInd;
    QTest::mousePress(left, Qt::LeftButton, {}, QPoint(5, 6));
    const QPoint overFirst = left->mapFrom(form(), form()->FirstInd->mapTo(form(), QPoint(5, 6)));
    QTest::mouseMove(left, overFirst);
    QCOMPARE(left->x(), 42);
    const QPoint inText = left->mapFrom(form(), QPoint(42 + 5, 200));
    QTest::mouseMove(left, inText);
    QTest::mouseRelease(left, Qt::LeftButton, {}, left->mapFrom(form(), QPoint(42 + 5, 200)));
    QVERIFY(!form()->Ruler->FDragging);
    const ParaFormat now = form()->RichEdit1->ParagraphFormat();
    QCOMPARE(now.firstIndent, 30);
    QCOMPARE(now.leftIndent, 0); // (41 * 3) / 4 - 30
    QCOMPARE(markerLefts(), (QList<int>{42, 42, 586}));
}

void tst_Ruler::moveWithoutPressMovesNothing()
{
    const QList<int> before = markerLefts();
    for (QWidget *m : {static_cast<QWidget *>(form()->FirstInd), static_cast<QWidget *>(form()->RightInd)})
        QTest::mouseMove(m, QPoint(2, 3));
    form()->Ruler->MarkerMouseMove(form()->LeftInd, 9);
    QCOMPARE(markerLefts(), before);
    QVERIFY(!form()->Ruler->FDragging);
}

void tst_Ruler::dropWritesAllSelectedParagraphs()
{
    RichEdit *edit = form()->RichEdit1;
    edit->setPlainText(QStringLiteral("eins\nzwei\ndrei\nvier"));
    QTextDocument *doc = edit->document();
    // From inside "zwei" into "drei" (a line break counts two).
    edit->SetSelection(7, 8);
    QVERIFY(edit->SelectedText().startsWith(QStringLiteral("wei")));
    QVERIFY(edit->SelectedText().endsWith(QStringLiteral("dre")));
    form()->Ruler->MarkerMouseDown(form()->LeftInd, 5 + 30);
    form()->Ruler->MarkerMouseUp(form()->LeftInd);
    QList<int> lefts;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        edit->setTextCursor(c);
        lefts << edit->ParagraphFormat().leftIndent;
    }
    QCOMPARE(lefts, (QList<int>{0, 23, 23, 0}));
}

void tst_Ruler::dropRunsTheSync()
{
    // The drop writes through the control, then the sync places all three
    // markers from what the control reports and refreshes the format bar.
    setIndents(indents(10, 5, 20));
    m_host.syncs = 0;
    m_host.syncingSeen = true;
    form()->Ruler->MarkerMouseDown(form()->RightInd, 4 - 10);
    form()->Ruler->MarkerMouseUp(form()->RightInd);
    QCOMPARE(m_host.syncs, 1);
    QVERIFY(m_host.syncingSeen);
    QVERIFY(!form()->FSyncing);
    const ParaFormat now = form()->RichEdit1->ParagraphFormat();
    QCOMPARE(now.firstIndent, 10);
    QCOMPARE(now.leftIndent, 5);
    QCOMPARE(markerLefts(), (QList<int>{ruler::firstMarkerLeft(10), ruler::leftMarkerLeft(10, 5),
                                        ruler::rightMarkerLeft(600, now.rightIndent)}));
    QCOMPARE(now.rightIndent, 27);
}

void tst_Ruler::widening()
{
    setIndents(indents(10, 5, 20));
    const QList<int> before = markerLefts();
    m_host.syncs = 0;
    form()->resize(700, 300);
    QTRY_COMPARE(form()->Ruler->width(), 700);
    QVERIFY(m_host.syncs >= 1);
    QCOMPARE(markerLefts(), (QList<int>{before[0], before[1], before[2] + 100}));
    QCOMPARE(form()->rulerline->width(), 700);
    RichEdit *edit = form()->RichEdit1;
    QTRY_COMPARE(edit->viewport()->width(), edit->ClientWidth() - 12);
    QCOMPARE(edit->viewport()->x() - edit->contentsRect().x(), 6);
}

void tst_Ruler::formPaintFitsTheRect()
{
    RichEdit *edit = form()->RichEdit1;
    edit->SetFormatRect(QRect(0, 0, edit->ClientWidth(), edit->ClientHeight()));
    QCOMPARE(edit->viewport()->width(), edit->ClientWidth());
    form()->FormPaint();
    QCOMPARE(edit->viewport()->width(), edit->ClientWidth() - 12);
}

void tst_Ruler::indentsBeyondTheText_data()
{
    QTest::addColumn<ParaFormat>("written");
    QTest::newRow("right 100000") << indents(0, 0, 100000);
    QTest::newRow("left 100000") << indents(0, 100000, 0);
    QTest::newRow("first 100000, rest at 0") << indents(100000, -100000, 0);
    QTest::newRow("both sides 5000") << indents(5000, 0, 5000);
    QTest::newRow("negative first") << indents(-500, 600, 0);
    QTest::newRow("negative left") << indents(0, -1000, 0);
    QTest::newRow("negative right") << indents(0, 0, -3000);
    // What the right marker dropped past the ruler's start writes.
    QTest::newRow("right 525 from the ruler") << indents(0, 0, 525);
    QTest::newRow("right 696") << indents(0, 0, 696);
}

void tst_Ruler::indentsBeyondTheText()
{
    // Kept exactly as written; laid out so that every line starts inside
    // the text area, no word is broken and the view reaches the text. The
    // paragraph after it wraps at the view's edge as before.
    QFETCH(ParaFormat, written);
    RichEdit *edit = form()->RichEdit1;
    const QString paragraph = QStringLiteral("Ein Absatz mit einigen Wörtern, die umbrochen werden. ").repeated(20);
    edit->setPlainText(paragraph + QLatin1Char('\n') + paragraph);
    QTextDocument *doc = edit->document();
    const auto linesOf = [doc](const QTextBlock &b) {
        doc->documentLayout()->blockBoundingRect(b); // lay it out
        return b.layout()->lineCount();
    };
    const int otherLines = linesOf(doc->lastBlock());
    QVERIFY(otherLines >= 2);

    edit->SetSelection(0, 0);
    edit->SetParagraphFormat(written, AllIndents);
    const ParaFormat stored = edit->ParagraphFormat();
    QCOMPARE(stored.firstIndent, written.firstIndent);
    QCOMPARE(stored.leftIndent, written.leftIndent);
    QCOMPARE(stored.rightIndent, written.rightIndent);
    form()->SyncFromSelection();
    QCOMPARE(form()->RightInd->Left(), ruler::rightMarkerLeft(600, written.rightIndent));
    for (TRulerMarker *m : {form()->FirstInd, form()->LeftInd, form()->RightInd})
        QVERIFY(m->x() >= 0 && m->x() + m->width() <= 600);

    const QTextBlock block = doc->begin();
    QVERIFY(linesOf(block) >= 2);
    const QTextLayout *layout = block.layout();
    // About a word to a line (Qt breaks some words of a paragraph without
    // room in two), never a character to a line.
    const int words = int(block.text().split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    QVERIFY2(layout->lineCount() <= 2 * words, qPrintable(QString::number(layout->lineCount())));
    qreal rightEnd = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        QVERIFY(line.x() >= 0);
        rightEnd = std::max(rightEnd, line.x() + line.naturalTextWidth());
    }
    // The other paragraph is laid out at the view's width, as before.
    QCOMPARE(edit->lineWrapColumnOrWidth(), edit->viewport()->width());
    const QTextBlock other = doc->lastBlock();
    QCOMPARE(linesOf(other), otherLines);
    for (int i = 0; i < other.layout()->lineCount(); ++i) {
        const QTextLine line = other.layout()->lineAt(i);
        QVERIFY(line.x() + line.naturalTextWidth() <= edit->viewport()->width());
    }
    // The view scrolls sideways as far as the text goes (once it has taken
    // the new size).
    const auto reach = [edit] { return edit->horizontalScrollBar()->maximum() + edit->viewport()->width(); };
    QTRY_VERIFY2_WITH_TIMEOUT(rightEnd <= reach() + 1, qPrintable(QStringLiteral("%1 > %2 doc %3 tw %4 vw %5 max %6").arg(rightEnd).arg(reach()).arg(doc->documentLayout()->documentSize().width()).arg(doc->textWidth()).arg(edit->viewport()->width()).arg(edit->horizontalScrollBar()->maximum())), 1000);
    // Back to ordinary indents, the text follows the view's width again.
    edit->SetParagraphFormat(indents(0, 0, 0), AllIndents);
    QCOMPARE(edit->lineWrapColumnOrWidth(), edit->viewport()->width());
    QTRY_COMPARE(edit->horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(tst_Ruler)
#include "tst_ruler.moc"
