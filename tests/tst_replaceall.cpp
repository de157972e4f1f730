// Replace-all in one pass against the loop it stands for: replace the
// selection when it is the find text, then find and replace until nothing
// more is found, one FindInEdit and one ReplaceSelection at a time.

#include "widgets/richedit.h"
#include "search/findreplace.h"
#include "model/textsearch.h"

#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QtTest>

Q_DECLARE_METATYPE(TFindOptions)

namespace {

using Ranges = QList<QPair<int, int>>; // bold runs: start, length (document positions)

/// A control holding `text` ("\n" starts a paragraph) with the given runs in
/// bold, the selection set, and nothing to undo.
void fill(RichEdit &edit, const QString &text, const Ranges &bold, int selStart, int selLength)
{
    edit.setPlainText(text);
    QTextCharFormat b;
    b.setFontWeight(QFont::Bold);
    for (const auto &[start, length] : bold) {
        QTextCursor c(edit.document());
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        c.mergeCharFormat(b);
    }
    edit.document()->clearUndoRedoStacks();
    edit.SetModified(false);
    edit.SetSelection(selStart, selLength);
}

/// The loop, read straight from the rules.
int plainReplaceAll(RichEdit &edit, const QString &findText, const QString &replaceText, TFindOptions options)
{
    int replaced = 0;
    if (SelectionMatches(edit, findText)) {
        edit.ReplaceSelectionWithUndo(replaceText);
        ++replaced;
    }
    while (FindInEdit(edit, findText, options)) {
        edit.ReplaceSelectionWithUndo(replaceText);
        ++replaced;
    }
    return replaced;
}

/// Everything a user could tell apart: the text, each run of equal character
/// format with all its properties, the paragraphs' formats, the selection
/// (anchor and caret), the modified flag and whether undo is possible.
QString snapshot(const RichEdit &edit)
{
    auto props = [](const QTextFormat &f) {
        QStringList out;
        const QMap<int, QVariant> p = f.properties();
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            out << QString::number(it.key()) + QLatin1Char('=') + it.value().toString();
        return out.join(QLatin1Char(','));
    };
    QString s;
    const QTextDocument *doc = edit.document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        s += QStringLiteral("¶{") + props(b.blockFormat()) + QStringLiteral("}");
        QString lastFormat;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString format = props(f.charFormat());
            if (format != lastFormat)
                s += QStringLiteral("<") + format + QStringLiteral(">");
            lastFormat = format;
            s += f.text();
        }
    }
    const QTextCursor c = edit.textCursor();
    s += QStringLiteral(" | anchor %1 caret %2 modified %3 undo %4")
             .arg(c.anchor())
             .arg(c.position())
             .arg(edit.IsModified())
             .arg(doc->isUndoAvailable());
    return s;
}

} // namespace

class tst_ReplaceAll : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void agreesWithLoop_data();
    void agreesWithLoop();
    void agreesWithLoopOnRandomTexts();
    void changesDocumentInOneEditBlock();
    void keepsHistoryWhenNothingIsReplaced();
    void findTextWithLineBreakIsOneUndoStep();
    void findTextWithLineBreakEnds_data();
    void findTextWithLineBreakEnds();
    void scrollsLastReplacementIntoView();
    void selectionMatches_data();
    void selectionMatches();
};

// Each row: the document ("\n" between paragraphs), bold runs, the selection,
// find and replace text, options, and the text afterwards as GetText reads it.
void tst_ReplaceAll::agreesWithLoop_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ranges>("bold");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<QString>("replaceText");
    QTest::addColumn<TFindOptions>("options");
    QTest::addColumn<QString>("expected");

    const TFindOptions down = frDown | frReplaceAll;
    const TFindOptions ww = down | frWholeWord;
    const TFindOptions mc = down | frMatchCase;

    QTest::newRow("overlapping aa in aaaa") << "aaaa" << Ranges{} << 0 << 0 << "aa" << "b" << down << "bb";
    QTest::newRow("a by aa in aaa") << "aaa" << Ranges{} << 0 << 0 << "a" << "aa" << down << "aaaaaa";
    QTest::newRow("replacement holds find text") << "cat cat" << Ranges{} << 0 << 0 << "cat" << "concat" << down
                                                 << "concat concat";
    QTest::newRow("whole word") << "cat cats cat" << Ranges{} << 0 << 0 << "cat" << "dog" << ww << "dog cats dog";
    // The selection is replaced without the whole-word test; the next match
    // starts right behind the replacement, and whether it is a word start
    // depends on the replacement's last character.
    QTest::newRow("whole word behind delimiter") << "abab" << Ranges{} << 0 << 2 << "ab" << "-" << ww << "--";
    QTest::newRow("whole word behind letter") << "abab" << Ranges{} << 0 << 2 << "ab" << "x" << ww << "xab";
    QTest::newRow("whole word behind empty") << "x abab" << Ranges{} << 2 << 2 << "ab" << "" << ww << "x ";
    QTest::newRow("match case") << "Foo foo FOO" << Ranges{} << 0 << 0 << "foo" << "bar" << mc << "Foo bar FOO";
    QTest::newRow("selection in other case") << "Foo foo" << Ranges{} << 0 << 3 << "foo" << "bar" << mc
                                             << "bar bar";
    QTest::newRow("umlauts ignore case") << "Äpfel äpfel ÄPFEL" << Ranges{} << 0 << 0 << "äpfel" << "Birnen" << down
                                         << "Birnen Birnen Birnen";
    QTest::newRow("line breaks in text") << "a\nb a\na" << Ranges{} << 0 << 0 << "a" << "x" << down
                                         << "x\r\nb x\r\nx";
    QTest::newRow("line break in replacement") << "a b a" << Ranges{} << 0 << 0 << "a" << "1\n2" << down
                                               << "1\r\n2 b 1\r\n2";
    QTest::newRow("whole word behind break") << "abab" << Ranges{} << 0 << 2 << "ab" << "x\r\n" << ww
                                             << "x\r\nx\r\n";
    QTest::newRow("caret in the middle") << "a a a a" << Ranges{} << 3 << 0 << "a" << "b" << down << "a a b b";
    QTest::newRow("selection not the find text") << "a a a" << Ranges{} << 0 << 3 << "a" << "b" << down << "a a b";
    QTest::newRow("backward selection") << "xy ab ab" << Ranges{} << 5 << -2 << "AB" << "c" << down << "xy c c";
    QTest::newRow("replacement empty") << "aXaXa" << Ranges{} << 0 << 0 << "a" << "" << down << "XX";
    QTest::newRow("everything removed") << "aaa" << Ranges{} << 0 << 0 << "a" << "" << down << "";
    QTest::newRow("no match") << "abc" << Ranges{} << 0 << 0 << "x" << "y" << down << "abc";
    QTest::newRow("empty document") << "" << Ranges{} << 0 << 0 << "x" << "y" << down << "";
    // The inserted text takes the format of the match's last character.
    QTest::newRow("format of last character") << "ab ab\nab" << Ranges{{1, 1}, {3, 1}} << 0 << 0 << "ab" << "xyz"
                                              << down << "xyz xyz\r\nxyz";
    QTest::newRow("format, selected match") << "ab ab" << Ranges{{0, 1}} << 2 << -2 << "ab" << "q" << down
                                            << "q q";
}

void tst_ReplaceAll::agreesWithLoop()
{
    QFETCH(QString, text);
    QFETCH(Ranges, bold);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, findText);
    QFETCH(QString, replaceText);
    QFETCH(TFindOptions, options);
    QFETCH(QString, expected);

    // A negative length selects backwards: the caret at the start.
    auto select = [&](RichEdit &edit) {
        fill(edit, text, bold, selStart, 0);
        if (selLength < 0) {
            QTextCursor c = edit.textCursor();
            c.setPosition(selStart + 0, QTextCursor::MoveAnchor);
            c.setPosition(selStart + selLength, QTextCursor::KeepAnchor);
            edit.setTextCursor(c);
        } else {
            edit.SetSelection(selStart, selLength);
        }
    };
    RichEdit loop, fast;
    select(loop);
    select(fast);
    const int loopCount = plainReplaceAll(loop, findText, replaceText, options);
    const int fastCount = ReplaceAllInEdit(fast, findText, replaceText, options);
    QCOMPARE(fast.GetText(), expected);
    QCOMPARE(loop.GetText(), expected);
    QCOMPARE(snapshot(fast), snapshot(loop));
    QCOMPARE(fastCount, loopCount);
}

void tst_ReplaceAll::agreesWithLoopOnRandomTexts()
{
    const QString alphabet = QStringLiteral("aAb _\näÄ");
    QRandomGenerator rng(1848);
    auto pick = [&](const QString &from, int maxLen) {
        QString s;
        const int len = int(rng.bounded(maxLen + 1));
        for (int i = 0; i < len; ++i)
            s += from.at(int(rng.bounded(int(from.size()))));
        return s;
    };

    int replacedSomething = 0;
    for (int round = 0; round < 3000; ++round) {
        // Fresh controls: a control gives new text the format at its caret.
        RichEdit loop, fast;
        const QString text = pick(alphabet, 14);
        const int n = int(text.size());
        Ranges bold;
        for (int i = int(rng.bounded(3)); i > 0 && n > 0; --i) {
            const int start = int(rng.bounded(n));
            bold << qMakePair(start, 1 + int(rng.bounded(n - start)));
        }
        QString findText = pick(QStringLiteral("aAb _äÄ"), 3);
        // Half the find texts are taken from the text, so that most rounds
        // replace something.
        if (n > 0 && rng.bounded(2)) {
            findText = text.mid(int(rng.bounded(n)), 1 + int(rng.bounded(2)));
            findText.remove(QLatin1Char('\n'));
        }
        if (findText.isEmpty())
            findText = QStringLiteral("a");
        const QString replaceText = pick(QStringLiteral("aAb _\nä"), 3);
        const TFindOptions options =
            frDown | frReplaceAll | (TFindOptions::fromInt(int(rng.bounded(4)) << 1) & (frMatchCase | frWholeWord));
        RichEdit probe;
        fill(probe, text, bold, 0, 0);
        const int total = probe.TextLength();
        int selStart = int(rng.bounded(total + 1));
        int selLength = int(rng.bounded(std::min(total - selStart, 3) + 1));
        // Now and then the selection is a match, so that it is replaced first.
        if (rng.bounded(3) == 0) {
            if (FindInEdit(probe, findText, options)) {
                selStart = probe.SelectionStart();
                selLength = probe.SelectionLength();
            }
        }
        fill(loop, text, bold, selStart, selLength);
        fill(fast, text, bold, selStart, selLength);
        QString boldRuns;
        for (const auto &[start, length] : bold)
            boldRuns += QStringLiteral(" bold %1+%2").arg(start).arg(length);
        const QString before = QStringLiteral("%1 [%2,%3] find '%4' replace '%5' options %6%7")
                                   .arg(text, QString::number(selStart), QString::number(selLength), findText,
                                        replaceText, QString::number(options.toInt()), boldRuns);
        const int loopCount = plainReplaceAll(loop, findText, replaceText, options);
        const int fastCount = ReplaceAllInEdit(fast, findText, replaceText, options);
        replacedSomething += loopCount > 0;
        QVERIFY2(snapshot(fast) == snapshot(loop),
                 qPrintable(before + QStringLiteral("\nfast: ") + snapshot(fast) + QStringLiteral("\nloop: ")
                            + snapshot(loop)));
        QCOMPARE(fastCount, loopCount);
    }
    // The texts must have exercised replacing, not only finding nothing.
    QVERIFY2(replacedSomething > 600, qPrintable(QString::number(replacedSomething)));
}

void tst_ReplaceAll::changesDocumentInOneEditBlock()
{
    RichEdit edit;
    fill(edit, QStringLiteral("a a\na a"), {}, 0, 0);
    edit.InsertPlainText(QStringLiteral("a ")); // something to undo
    QVERIFY(edit.document()->isUndoAvailable());
    QSignalSpy changes(edit.document(), &QTextDocument::contentsChange);
    QCOMPARE(ReplaceAllInEdit(edit, QStringLiteral("a"), QStringLiteral("b"), frDown | frReplaceAll), 4);
    QCOMPARE(edit.GetText(), QStringLiteral("a b b\r\nb b"));
    QCOMPARE(changes.count(), 1);
    QVERIFY(edit.IsModified());
    QCOMPARE(edit.SelectionStart(), edit.TextLength());
    QCOMPARE(edit.SelectionLength(), 0);
    // One undo step takes all replacements back; the typing before stays in
    // the history, one step further back.
    edit.Undo();
    QCOMPARE(edit.GetText(), QStringLiteral("a a a\r\na a"));
    QVERIFY(edit.document()->isUndoAvailable());
    edit.Undo();
    QCOMPARE(edit.GetText(), QStringLiteral("a a\r\na a"));
    edit.document()->redo();
    edit.document()->redo();
    QCOMPARE(edit.GetText(), QStringLiteral("a b b\r\nb b"));
}

void tst_ReplaceAll::keepsHistoryWhenNothingIsReplaced()
{
    RichEdit edit;
    fill(edit, QStringLiteral("abc"), {}, 0, 0);
    edit.InsertPlainText(QStringLiteral("x"));
    edit.SetModified(false);
    QCOMPARE(ReplaceAllInEdit(edit, QStringLiteral("zz"), QStringLiteral("y"), frDown | frReplaceAll), 0);
    QVERIFY(edit.document()->isUndoAvailable());
    QVERIFY(!edit.IsModified());
    QCOMPARE(edit.SelectionStart(), 1);
}

// Replaced one match at a time, the replacements are still one undo step.
void tst_ReplaceAll::findTextWithLineBreakIsOneUndoStep()
{
    RichEdit edit;
    fill(edit, QStringLiteral("a\nb\nc"), {}, 0, 0);
    edit.InsertPlainText(QStringLiteral("x"));
    QCOMPARE(ReplaceAllInEdit(edit, QStringLiteral("\r\n"), QStringLiteral("-"), frDown | frReplaceAll), 2);
    QCOMPARE(edit.GetText(), QStringLiteral("xa-b-c"));
    edit.Undo();
    QCOMPARE(edit.GetText(), QStringLiteral("xa\r\nb\r\nc"));
    edit.Undo();
    QCOMPARE(edit.GetText(), QStringLiteral("a\r\nb\r\nc"));
}

// A find text with a line break can begin or end inside a paragraph break; a
// lone CR selects nothing, and replacing nothing again and again must not
// keep replace-all from ending.
void tst_ReplaceAll::findTextWithLineBreakEnds_data()
{
    QTest::addColumn<QString>("findText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF") << "\r\n" << "a-b-c";
    QTest::newRow("lone CR") << "\r" << "a\r\nb\r\nc";
    QTest::newRow("lone LF") << "\n" << "a-b-c";
    QTest::newRow("letter and CR") << "a\r" << "-\r\nb\r\nc";
}

void tst_ReplaceAll::findTextWithLineBreakEnds()
{
    QFETCH(QString, findText);
    QFETCH(QString, expected);
    RichEdit edit;
    fill(edit, QStringLiteral("a\nb\nc"), {}, 0, 0);
    ReplaceAllInEdit(edit, findText, QStringLiteral("-"), frDown | frReplaceAll);
    QCOMPARE(edit.GetText(), expected);
}

void tst_ReplaceAll::scrollsLastReplacementIntoView()
{
    RichEdit edit;
    edit.resize(300, 120);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("Zeile %1\n").arg(i);
    fill(edit, text + QStringLiteral("Ende"), {}, 0, 0);
    QCOMPARE(edit.verticalScrollBar()->value(), 0);
    ReplaceAllInEdit(edit, QStringLiteral("Ende"), QStringLiteral("Schluss"), frDown | frReplaceAll);
    QCoreApplication::processEvents();
    QVERIFY(edit.verticalScrollBar()->value() > 0);
    QVERIFY(edit.cursorRect().bottom() <= edit.viewport()->height());
}

void tst_ReplaceAll::selectionMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << "foo bar" << 3 << "foo" << true;
    QTest::newRow("other case") << "FoO bar" << 3 << "fOo" << true;
    QTest::newRow("umlaut other case") << "ÄRGER" << 5 << "ärger" << true;
    QTest::newRow("accent differs") << "a" << 1 << "ä" << false;
    QTest::newRow("longer selection") << "foo bar" << 4 << "foo" << false;
    QTest::newRow("nothing selected") << "foo" << 0 << "foo" << false;
    QTest::newRow("empty find text") << "foo" << 0 << "" << false;
}

void tst_ReplaceAll::selectionMatches()
{
    QFETCH(QString, text);
    QFETCH(int, selLength);
    QFETCH(QString, findText);
    QFETCH(bool, matches);
    RichEdit edit;
    fill(edit, text, {}, 0, selLength);
    QCOMPARE(SelectionMatches(edit, findText), matches);
}

QTEST_MAIN(tst_ReplaceAll)
#include "tst_replaceall.moc"
