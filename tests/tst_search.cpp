/*
 * Qt Test cases for the document search: findInEdit and the two following tests run FindInEdit on
 * a RichEdit and check where the selection lands, whether the view scrolls and whether every kind
 * of edit is seen. Other tests call the lower-level functions directly on UTF-16 buffers taken
 * from a QString through chars(): ScanBuffer, SkipToWordStart, IsWordDelimiter and AnsiUpperCase.
 * A randomized test compares ScanBuffer with a brute-force reading of its rules. The remaining
 * tests pin down that only ASCII letters and digits are word characters and that case folding uses
 * capitals only where Windows-1252 holds them.
 */
#include "system/codepages.h"
#include "widgets/richedit.h"
#include "model/textsearch.h"
#include "search/findreplace.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QtTest>

// Registers TFindOptions with the meta-type system, which QTest::addColumn and QFETCH need to
// carry it as a data column.
Q_DECLARE_METATYPE(TFindOptions)

namespace {
// Marks an expected failed find in data rows, and is the value_or fallback when ScanBuffer returns
// an empty optional.
constexpr int NotFound = -1;

// Gives the QString's UTF-16 storage as a char16_t pointer; it stays valid only while the string
// lives unchanged, which holds for every caller here since each passes a const string that
// outlives the call.
const char16_t *chars(const QString &s)
{
    // utf16() yields 16-bit units under another pointer type; the cast changes only that type, not
    // the data.
    return reinterpret_cast<const char16_t *>(s.utf16());
}
} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name without it.
class tst_Search : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findInEdit_data();
    void findInEdit();
    void findScrollsMatchIntoView();
    void findSeesEveryChange_data();
    void findSeesEveryChange();
    void scanBuffer_data();
    void scanBuffer();
    void skipToWordStart_data();
    void skipToWordStart();
    void scanAgreesWithPlainDefinition();
    void wordDelimiters();
    void upperCaseFollowsWindows1252_data();
    void upperCaseFollowsWindows1252();
    void upperCaseTableAgreesWithCodePage();
};

// Each row: the document (paragraphs separated by "\n", which the control
// counts as CR LF), the selection before the first call, the search text, the
// options and, for each successive call, the expected start of the selected
// match or NotFound (false, selection unchanged).
void tst_Search::findInEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<TFindOptions>("options");
    QTest::addColumn<QList<int>>("expected");

    // Options without frDown search backward, so the empty set means "up".
    const TFindOptions down = frDown;
    const TFindOptions up = {};
    using L = QList<int>;

    // Direction, repeated calls and the selection as the starting point.
    QTest::newRow("cat dog cat forward") << "cat dog cat" << 0 << 0 << "cat" << down << L{0, 8, NotFound};
    // Caret 11 backward finds 8; the next call searches before the selection start 8 and finds 0;
    // before 0 nothing is left.
    QTest::newRow("cat dog cat backward") << "cat dog cat" << 11 << 0 << "cat" << up << L{8, 0, NotFound};
    // A backward match must end at or before the caret: "abc" at 0 ends at 3, which is within
    // caret 3.
    QTest::newRow("abcabc back, caret 3") << "abcabc" << 3 << 0 << "abc" << up << L{0, NotFound};
    // With caret 2 the match at 0 would end at 3, past the caret, so nothing is found.
    QTest::newRow("abcabc back, caret 2") << "abcabc" << 2 << 0 << "abc" << up << L{NotFound};
    QTest::newRow("caret right before match") << "xxabc" << 2 << 0 << "abc" << down << L{2};
    // A forward search starts at the selection end, so selection 0..3 yields 3, not 0.
    QTest::newRow("forward skips selection") << "abcabc" << 0 << 3 << "abc" << down << L{3, NotFound};
    // Matches may not overlap the selection: "aa" at 1 would start inside 0..2, so the first find
    // is 2 and then nothing after 4.
    QTest::newRow("forward not inside selection") << "aaaa" << 0 << 2 << "aa" << down << L{2, NotFound};
    QTest::newRow("backward not into selection") << "aaaa" << 2 << 1 << "aa" << up << L{0, NotFound};
    // Neither direction wraps around the document ends.
    QTest::newRow("no wrap forward") << "cat dog" << 5 << 0 << "cat" << down << L{NotFound};
    QTest::newRow("no wrap backward") << "dog cat" << 3 << 0 << "cat" << up << L{NotFound};
    QTest::newRow("not found keeps selection") << "abcdef" << 1 << 2 << "zz" << down << L{NotFound};

    // Letter case.
    QTest::newRow("ABC finds abc") << "x abc" << 0 << 0 << "ABC" << down << L{2};
    QTest::newRow("ABC finds aBc") << "x aBc" << 0 << 0 << "ABC" << down << L{2};
    QTest::newRow("ignore case all") << "abc aBc ABC" << 0 << 0 << "ABC" << down << L{0, 4, 8, NotFound};
    QTest::newRow("match case") << "abc aBc ABC" << 0 << 0 << "ABC" << (down | frMatchCase) << L{8, NotFound};
    QTest::newRow("match case lower") << "ABC abc" << 7 << 0 << "abc" << (up | frMatchCase) << L{4, NotFound};
    // Without frMatchCase both sides are upper-cased, so "ä" and "Ä" meet.
    QTest::newRow("ä finds Ä") << "ZÄHNE" << 0 << 0 << "ä" << down << L{1};
    QTest::newRow("Ä finds ä") << "Zähne" << 0 << 0 << "ÄHN" << down << L{1};
    QTest::newRow("match case ä not Ä") << "ZÄHNE zähne" << 0 << 0 << "ä" << (down | frMatchCase) << L{7, NotFound};
    // The code page has no capital for ß, so ß folds only to itself and matches neither "SS" nor
    // "ss".
    QTest::newRow("ß finds only ß") << "SS ss ß" << 0 << 0 << "ß" << down << L{6, NotFound};
    QTest::newRow("SS does not find ß") << "Straße" << 0 << 0 << "SS" << down << L{NotFound};
    QTest::newRow("é finds É") << "CAFÉ" << 0 << 0 << "café" << down << L{0};
    // These lower-case letters and their capitals are all in Windows-1252, so they fold together.
    QTest::newRow("š œ ž ÿ fold") << "ŠŒŽŸ" << 0 << 0 << "šœžÿ" << down << L{0};
    // ą and Ą lie outside Windows-1252 and are compared unfolded, so only the lower-case one at 2
    // is found.
    QTest::newRow("outside 1252 unfolded") << "Ą ą" << 0 << 0 << "ą" << down << L{2, NotFound};

    // Whole words.
    const TFindOptions ww = down | frWholeWord;
    const TFindOptions wwUp = up | frWholeWord;
    // "cat" at 0 is followed by the word character 's', so the first whole-word match is at 5.
    QTest::newRow("ww cats cat") << "cats cat" << 0 << 0 << "cat" << ww << L{5, NotFound};
    QTest::newRow("ww cat dog") << "cat dog" << 0 << 0 << "cat" << ww << L{0, NotFound};
    QTest::newRow("ww xcat") << "xcat" << 0 << 0 << "cat" << ww << L{NotFound};
    // The only "cat" is inside "cats", so the backward whole-word search finds nothing.
    QTest::newRow("ww back cats and dog") << "cats and dog" << 12 << 0 << "cat" << wwUp << L{NotFound};
    QTest::newRow("ww back blank cats and dog") << " cats and dog" << 13 << 0 << "cat" << wwUp << L{NotFound};
    // Backward from 12: 9, then "cats" at 4 is skipped because 's' follows, then 0.
    QTest::newRow("ww back repeated") << "cat cats cat" << 12 << 0 << "cat" << wwUp << L{9, 0, NotFound};
    QTest::newRow("ww at end of text") << "dog cat" << 0 << 0 << "cat" << ww << L{4};
    // The line break counts as CR LF, so the second "cat" starts at 5.
    QTest::newRow("ww before line break") << "cat\ncat" << 0 << 0 << "cat" << ww << L{0, 5, NotFound};
    QTest::newRow("ww digits are word chars") << "cat9 cat" << 0 << 0 << "cat" << ww << L{5};
    QTest::newRow("ww ignores case") << "CAT cat" << 0 << 0 << "cat" << ww << L{0, 4};
    // ü is a delimiter, so "Gr" in "Grün" counts as a whole word.
    QTest::newRow("ww Gr in Grün") << "Grün" << 0 << 0 << "Gr" << ww << L{0};
    QTest::newRow("ww b in a_b") << "a_b" << 0 << 0 << "b" << ww << L{2};
    // Ü is a delimiter, so no match can begin at a word start and whole-word search never finds
    // "Über".
    QTest::newRow("ww starting with Ü") << "Über Über" << 0 << 0 << "Über" << ww << L{NotFound};
    QTest::newRow("ww Ü backward") << "Über Über" << 9 << 0 << "Über" << wwUp << L{NotFound};
    // A match starting with a blank does not begin at a word start, so it is rejected.
    QTest::newRow("ww starting with blank") << "a cat" << 0 << 0 << " cat" << ww << L{NotFound};
    // The forward search starts after the one-character selection, so the "cat" at 0 is passed
    // over.
    QTest::newRow("ww word in selection") << "cat cat" << 0 << 1 << "cat" << ww << L{4};

    // Line breaks count two, the text is searched as one piece.
    QTest::newRow("line break counts two") << "ab\nx" << 0 << 0 << "x" << down << L{4};
    QTest::newRow("backward over line break") << "x\nab" << 5 << 0 << "x" << up << L{0};
    // A search text with an explicit CR LF matches across the paragraph break; the selection then
    // spans all four characters.
    QTest::newRow("match across line break") << "ab\ncd" << 0 << 0 << "b\r\nc" << down << L{1};
    // a at 0, two CR LF pairs at 1..4, b at 5, so "cat" starts at 6.
    QTest::newRow("positions after two breaks") << "a\n\nbcat" << 0 << 0 << "cat" << down << L{6};

    // Nothing to search.
    QTest::newRow("longer than document fwd") << "ab" << 0 << 0 << "abc" << down << L{NotFound};
    QTest::newRow("longer than document back") << "ab" << 2 << 0 << "abc" << up << L{NotFound};
    // An empty search text is never found, in either direction.
    QTest::newRow("empty search text") << "abc" << 0 << 0 << "" << down << L{NotFound};
    QTest::newRow("empty search text back") << "abc" << 3 << 0 << "" << up << L{NotFound};
    QTest::newRow("empty document") << "" << 0 << 0 << "a" << down << L{NotFound};
}

void tst_Search::findInEdit()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, searchText);
    QFETCH(TFindOptions, options);
    QFETCH(QList<int>, expected);

    RichEdit edit;
    edit.setPlainText(text);
    // Clears the modified flag so the final IsModified check sees only changes made by the finds.
    edit.SetModified(false);
    edit.SetSelection(selStart, selLength);
    // Confirms the starting selection took effect as given, so the row's expectations start from
    // it.
    QCOMPARE(edit.SelectionStart(), selStart);
    QCOMPARE(edit.SelectionLength(), selLength);
    const QString before = edit.GetText();

    // Tracks the selection the control should hold; a failed find leaves it as it was.
    int start = selStart;
    int length = selLength;
    for (int call = 0; call < expected.size(); ++call) {
        const bool found = FindInEdit(edit, searchText, options);
        const int want = expected.at(call);
        // The message names the call, counted from 1.
        QVERIFY2(found == (want != NotFound), qPrintable(QStringLiteral("call %1").arg(call + 1)));
        if (found) {
            start = want;
            // A found match becomes the selection, as long as the search text.
            length = int(searchText.size());
        }
        QCOMPARE(edit.SelectionStart(), start);
        QCOMPARE(edit.SelectionLength(), length);
    }
    // Searching never changes the document.
    QCOMPARE(edit.GetText(), before);
    QVERIFY(!edit.IsModified());
}

void tst_Search::findScrollsMatchIntoView()
{
    QStringList lines;
    // 300 lines put "needle" far below what a 120-pixel-high control shows, so the find has to
    // scroll.
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    lines << QStringLiteral("needle");
    RichEdit edit;
    edit.resize(300, 120);
    edit.setPlainText(lines.join(u'\n'));
    edit.show();
    // Waits until the window is shown so layout and scroll-bar ranges are real before scrolling is
    // checked.
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.SetSelection(0, 0);
    // Starting at the top makes any value above zero proof that the find scrolled.
    edit.verticalScrollBar()->setValue(0);

    QVERIFY(FindInEdit(edit, QStringLiteral("needle"), frDown));
    QVERIFY(edit.verticalScrollBar()->value() > 0);
    // The caret, now at the match, must lie inside the visible viewport.
    QVERIFY(edit.viewport()->rect().contains(edit.cursorRect()));
}

// Finds reuse the text of an unchanged document; every kind of change, and
// another document in the control, must be seen by the next find. Each change
// leaves "needle" somewhere else than an outdated copy of the text has it.
void tst_Search::findSeesEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("expected");
    // "xyz" inserted at 0 moves "needle" from 3 to 6.
    QTest::newRow("typed before") << "type" << 6;
    // "needle" at 3 becomes "nXXdle" of equal length, and "xxxxxx" at 13 becomes "needle", so only
    // 13 matches.
    QTest::newRow("same length replaced") << "replace" << 13;
    // After the insert moves it to 6, the undo puts it back at 3.
    QTest::newRow("undone") << "undo" << 3;
    QTest::newRow("other file loaded") << "load" << 6;
    QTest::newRow("text set anew") << "set" << 1;
    // A format change leaves the text, and so the match at 3, as it was.
    QTest::newRow("format only") << "bold" << 3;
}

void tst_Search::findSeesEveryChange()
{
    QFETCH(QString, change);
    QFETCH(int, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    RichEdit edit;
    edit.setPlainText(QStringLiteral("aa needle bb xxxxxx"));
    const QString needle = QStringLiteral("needle");
    // This first find runs on the original text, whose "needle" is at 3.
    QVERIFY(FindInEdit(edit, needle, frDown));
    QCOMPARE(edit.SelectionStart(), 3);

    // The caret goes to 0 so insertions happen at the document start.
    edit.SetSelection(0, 0);
    if (change == QLatin1String("type")) {
        edit.InsertPlainText(QStringLiteral("xyz"));
    } else if (change == QLatin1String("replace")) {
        edit.SetSelection(3, 6);
        edit.ReplaceSelection(QStringLiteral("nXXdle"));
        edit.SetSelection(13, 6);
        edit.ReplaceSelection(needle);
    } else if (change == QLatin1String("undo")) {
        edit.InsertPlainText(QStringLiteral("xyz"));
        edit.SetSelection(0, 0);
        // A find between the insert and the undo sees "needle" at 6, so after the undo a find that
        // still used that text would report 6, not 3.
        QVERIFY(FindInEdit(edit, needle, frDown));
        QCOMPARE(edit.SelectionStart(), 6);
        edit.Undo();
    } else if (change == QLatin1String("load")) {
        const QString path = tmp.filePath(QStringLiteral("other.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("zz zz needle");
        f.close();
        edit.SetPlainText(true);
        // The file "zz zz needle" replaces the document, putting "needle" at 6.
        edit.LoadFile(path);
    } else if (change == QLatin1String("set")) {
        edit.setPlainText(QStringLiteral(" needle"));
    } else if (change == QLatin1String("bold")) {
        edit.SetSelection(0, 12);
        CharFormat bold;
        bold.style = CharFormat::Bold;
        edit.SetSelectionFormat(bold, RichEdit::FStyle);
    }
    // Resets the caret, since some branches leave a selection, so the last find scans from the
    // start.
    edit.SetSelection(0, 0);
    QVERIFY(FindInEdit(edit, needle, frDown));
    QCOMPARE(edit.SelectionStart(), expected);
}

// ScanBuffer on a bare buffer: the range limits and a selection outside the
// text.
void tst_Search::scanBuffer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<TFindOptions>("options");
    QTest::addColumn<int>("expected");

    const TFindOptions down = frDown;
    // The last forward start is the text length minus the search length: 4 - 2 = 2.
    QTest::newRow("last position forward") << "xxab" << 0 << 0 << "ab" << down << 2;
    QTest::newRow("first position backward") << "abxx" << 4 << 0 << "ab" << TFindOptions() << 0;
    QTest::newRow("only the whole text") << "abc" << 0 << 0 << "abc" << down << 0;
    // A caret at the end leaves no room for a forward match.
    QTest::newRow("caret at end forward") << "abc" << 3 << 0 << "c" << down << NotFound;
    QTest::newRow("ww last word start forward") << "xx ab" << 0 << 0 << "ab" << (down | frWholeWord) << 3;
    // The word start 3 leaves only three characters, too few for "abcd".
    QTest::newRow("ww word start beyond range") << "xx abc" << 0 << 0 << "abcd" << (down | frWholeWord) << NotFound;
    // Backward from 2 the match at 0 ends exactly at the caret and is a word start.
    QTest::newRow("ww word start at range begin back") << "ab xx" << 2 << 0 << "ab" << TFindOptions(frWholeWord) << 0;
    // Selections reaching outside the text, or with negative start or length, yield no match
    // instead of reading outside the buffer.
    QTest::newRow("selection past end") << "abc" << 5 << 0 << "a" << TFindOptions() << NotFound;
    QTest::newRow("selection reaching past end") << "abcabc" << 4 << 5 << "abc" << TFindOptions() << NotFound;
    QTest::newRow("negative start") << "abc" << -2 << 0 << "a" << down << NotFound;
    QTest::newRow("negative length") << "abc" << 2 << -2 << "b" << down << NotFound;
}

void tst_Search::scanBuffer()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, searchText);
    QFETCH(TFindOptions, options);
    QFETCH(int, expected);

    // ScanBuffer gets the buffer, its length, the selection, the search text and the options, and
    // returns the match start or an empty optional.
    const std::optional<int> p =
        ScanBuffer(chars(text), int(text.size()), selStart, selLength, searchText, options);
    QCOMPARE(p.value_or(NotFound), expected);
}

void tst_Search::skipToWordStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("newPosition");
    QTest::addColumn<int>("newRemaining");

    // position and remaining are updated in place; remaining limits the moves, direction is +1 or
    // -1, and result tells whether a word start was reached.
    QTest::newRow("at word start") << "cats and" << 0 << 5 << 1 << true << 0 << 5;
    QTest::newRow("at word start, none left") << "cats and" << 5 << 0 << 1 << true << 5 << 0;
    // From 1 four moves pass "ats" and the blank to "and" at 5, leaving 10 - 4 = 6.
    QTest::newRow("forward over word and blank") << "cats and" << 1 << 10 << 1 << true << 5 << 6;
    QTest::newRow("forward reaches start with last move") << "cats and" << 1 << 4 << 1 << true << 5 << 0;
    // Three moves only reach the blank at 4, so the range ends first and the result is false.
    QTest::newRow("forward range ends first") << "cats and" << 1 << 3 << 1 << false << 4 << 0;
    QTest::newRow("forward none left, no move") << "cats and" << 2 << 0 << 1 << false << 2 << 0;
    // ü and _ are delimiters, so from ü at 1 two moves reach "b" at 3, leaving 3.
    QTest::newRow("forward over ü and _") << "aü_b" << 1 << 5 << 1 << true << 3 << 3;
    QTest::newRow("backward inside word") << " cats" << 3 << 3 << -1 << true << 1 << 1;
    // From the blank at 3 three moves reach 0, a word start because nothing precedes it.
    QTest::newRow("backward over blanks and word") << "ab  cd" << 3 << 3 << -1 << true << 0 << 0;
    QTest::newRow("backward to position 0") << "abc" << 2 << 2 << -1 << true << 0 << 0;
    // Position 0 holds a blank and no moves remain, so no word start is reached.
    QTest::newRow("backward leading blank") << " cats" << 0 << 0 << -1 << false << 0 << 0;
    // One backward move reaches the "." at 0, which is not a word character.
    QTest::newRow("backward delimiters only") << "..x" << 1 << 1 << -1 << false << 0 << 0;
}

void tst_Search::skipToWordStart()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, remaining);
    QFETCH(int, direction);
    QFETCH(bool, result);
    QFETCH(int, newPosition);
    QFETCH(int, newRemaining);

    // position and remaining are passed by reference; both are checked after the call.
    QCOMPARE(SkipToWordStart(chars(text), position, remaining, direction), result);
    QCOMPARE(position, newPosition);
    QCOMPARE(remaining, newRemaining);
}

// The scan compared with a plain reading of what it finds: the first position
// in scan order within the range at which the search text stands (upper-cased
// unless case matters) and, for whole words, which is a word start followed by
// a delimiter or the end of the text. Random small texts over an alphabet of
// word characters, delimiters, umlauts and line breaks, every option set.
void tst_Search::scanAgreesWithPlainDefinition()
{
    const QString alphabet = QStringLiteral("aAb9 _\r\näÄ");
    // A fixed seed makes every run draw the same cases, so a failure repeats.
    QRandomGenerator rng(4711);
    auto randomText = [&](int maxLen) {
        QString s;
        const int len = int(rng.bounded(maxLen + 1));
        for (int i = 0; i < len; ++i)
            s += alphabet.at(int(rng.bounded(int(alphabet.size()))));
        return s;
    };
    // Word characters are ASCII letters and digits only, as wordDelimiters asserts.
    auto isWord = [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); };
    // Upper-cases only when Unicode's capital is in Windows-1252, where unicodeToCp1252 returns a
    // non-negative value; ä becomes Ä, ß stays ß.
    auto fold = [](QChar c) {
        const QChar u = c.toUpper();
        return codepages::unicodeToCp1252(u.unicode()) >= 0 ? u : c;
    };

    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        const QString text = randomText(12);
        // Half the search texts are taken from the text itself, so that
        // longer matches and whole words come up often.
        QString pat = randomText(3);
        if (!text.isEmpty() && rng.bounded(2)) {
            const int from = int(rng.bounded(int(text.size())));
            // mid clips at the text end, so a piece near the end may be shorter than asked.
            pat = text.mid(from, 1 + int(rng.bounded(3)));
            if (rng.bounded(2))
                pat = pat.toUpper();
        }
        // An empty search text is never found, which this definition does not cover, so it is
        // replaced.
        if (pat.isEmpty())
            pat = QStringLiteral("a");
        const int n = int(text.size());
        const int L = int(pat.size());
        // Both draws keep the selection inside the text.
        const int selStart = int(rng.bounded(n + 1));
        const int selLength = int(rng.bounded(n - selStart + 1));
        // Draws 0..7 and keeps only the three flags, so every combination comes up.
        const TFindOptions options = TFindOptions::fromInt(int(rng.bounded(8))) & (frDown | frMatchCase | frWholeWord);

        auto standsAt = [&](int p) {
            for (int i = 0; i < L; ++i) {
                const QChar a = text.at(p + i), b = pat.at(i);
                if (options & frMatchCase ? a != b : fold(a) != fold(b))
                    return false;
            }
            if (!(options & frWholeWord))
                return true;
            const bool wordStart = isWord(text.at(p)) && (p == 0 || !isWord(text.at(p - 1)));
            // A whole word must also end at the text end or before a delimiter.
            return wordStart && (p + L == n || !isWord(text.at(p + L)));
        };
        int want = NotFound;
        if (options & frDown) {
            // Forward: candidates from the selection end up to the last start that fits, n - L.
            for (int p = selStart + selLength; p <= n - L && want == NotFound; ++p)
                if (standsAt(p))
                    want = p;
        } else {
            // Backward: the match must end by the selection start, so candidates run from selStart
            // - L down to 0.
            for (int p = selStart - L; p >= 0 && want == NotFound; --p)
                if (standsAt(p))
                    want = p;
        }
        found += want != NotFound;

        const int got = ScanBuffer(chars(text), n, selStart, selLength, pat, options).value_or(NotFound);
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("text \"%1\" search \"%2\" selection %3,%4 options %5: got %6, want %7")
                                 .arg(text, pat).arg(selStart).arg(selLength).arg(options.toInt()).arg(got).arg(want)));
    }
    // At least one round in ten must find a match, so agreement cannot come from both sides
    // finding nothing.
    QVERIFY2(found > 2000, qPrintable(QString::number(found))); // the random cases do find things
}

void tst_Search::wordDelimiters()
{
    // Every code below 256 except ASCII digits and letters is a delimiter, including Latin-1
    // letters.
    for (int c = 0; c < 256; ++c) {
        const bool word = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        QVERIFY2(IsWordDelimiter(char16_t(c)) == !word, qPrintable(QString::number(c)));
    }
    // Non-ASCII letters, the underscore, line breaks and code points above 255 are delimiters too.
    for (char16_t c : {u'ä', u'Ü', u'ß', u'_', u'\r', u'\n', u'\u20AC', u'\u0161', u'\u0416'})
        QVERIFY2(IsWordDelimiter(c), qPrintable(QString::number(c)));
}

void tst_Search::upperCaseFollowsWindows1252_data()
{
    QTest::addColumn<QChar>("ch");
    QTest::addColumn<QChar>("upper");

    QTest::newRow("a") << QChar(u'a') << QChar(u'A');
    QTest::newRow("z") << QChar(u'z') << QChar(u'Z');
    QTest::newRow("ä") << QChar(u'ä') << QChar(u'Ä');
    QTest::newRow("é") << QChar(u'é') << QChar(u'É');
    QTest::newRow("þ") << QChar(u'þ') << QChar(u'Þ');
    QTest::newRow("š") << QChar(u'š') << QChar(u'Š');
    QTest::newRow("œ") << QChar(u'œ') << QChar(u'Œ');
    QTest::newRow("ž") << QChar(u'ž') << QChar(u'Ž');
    QTest::newRow("ÿ") << QChar(u'ÿ') << QChar(u'Ÿ');
    // The rows whose capital equals the character have no capital in Windows-1252, are not
    // letters, or are already capitals.
    QTest::newRow("ß") << QChar(u'ß') << QChar(u'ß');
    QTest::newRow("µ") << QChar(u'µ') << QChar(u'µ');
    QTest::newRow("÷") << QChar(u'÷') << QChar(u'÷');
    QTest::newRow("7") << QChar(u'7') << QChar(u'7');
    QTest::newRow("{") << QChar(u'{') << QChar(u'{');
    QTest::newRow("Ä") << QChar(u'Ä') << QChar(u'Ä');
    QTest::newRow("ƒ") << QChar(u'ƒ') << QChar(u'ƒ');
    // A C1 control code point is not a letter, so it stays unchanged although its value lies in
    // the byte range.
    QTest::newRow("C1 control") << QChar(0x9A) << QChar(0x9A);
    // These have Unicode capitals, but outside Windows-1252, so they stay unchanged.
    QTest::newRow("ą outside") << QChar(u'ą') << QChar(u'ą');
    QTest::newRow("ж outside") << QChar(u'ж') << QChar(u'ж');
}

void tst_Search::upperCaseFollowsWindows1252()
{
    QFETCH(QChar, ch);
    QFETCH(QChar, upper);
    // AnsiUpperCase maps one UTF-16 code unit to one code unit.
    QCOMPARE(QChar(AnsiUpperCase(ch.unicode())), upper);
}

// Every character of the code page: its capital is Unicode's when the code
// page holds that capital, else the character itself; and the capital is
// again in the code page.
void tst_Search::upperCaseTableAgreesWithCodePage()
{
    for (int b = 0; b < 256; ++b) {
        const QChar ch = codepages::cp1252ToUnicode(uchar(b));
        // Bytes the code page leaves unmapped give the replacement character and are skipped.
        if (ch == QChar(0xFFFD))
            continue;
        const QChar unicodeUpper = ch.toUpper();
        // The expected capital is Unicode's only when it maps back into the code page; otherwise
        // the character itself.
        const QChar want = codepages::unicodeToCp1252(unicodeUpper.unicode()) >= 0 ? unicodeUpper : ch;
        QVERIFY2(AnsiUpperCase(ch.unicode()) == want.unicode(),
                 qPrintable(QStringLiteral("byte %1").arg(b)));
    }
}

// Generates main, which runs every private slot; the .moc include supplies the meta-object code
// that Q_OBJECT in a .cpp file needs.
QTEST_MAIN(tst_Search)
#include "tst_search.moc"
