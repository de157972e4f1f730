// Unusual but real shapes of input read through the rich text control: long
// lines with and without blanks, a run whose format changes at every
// character, many tiny paragraphs, control characters. Their text and
// positions must be exactly what the file holds, after loading and after a
// save and reload, and a long line must still wrap at the window's edge.
#include "widgets/longlines.h"
#include "widgets/flowlayout.h"
#include "widgets/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <algorithm>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {

/// `length` characters without a blank.
QString unbroken(int length)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i)
        s += alphabet.at((i * 7) % alphabet.size());
    return s;
}

/// Words with a blank between them, `length` characters in all.
QString words(int length)
{
    QString s;
    while (s.size() < length)
        s += QStringLiteral("Wort%1 ").arg(s.size() % 97);
    s.truncate(length - 1);
    return s + QLatin1Char('x');
}

/// An RTF paragraph of `length` letters whose boldness changes at each one.
QByteArray boldEveryOther(int length, QString *text)
{
    QByteArray rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard ");
    for (int i = 0; i < length; ++i) {
        rtf += i % 2 ? "\\b0 y" : "\\b x";
        *text += QLatin1Char(i % 2 ? 'y' : 'x');
    }
    return rtf + "\\par}";
}

/// Every line of every paragraph fits the width the document is laid out in.
/// How each paragraph is wrapped: a line ends at a blank, at the end of its
/// paragraph, or inside a run without blanks too long for a line (broken
/// anywhere); never inside a word that fits. Sets `right` to whether that
/// holds; returns whether any line ends inside a long run.
/// A paragraph's lines as laid out (a long paragraph's are the layout's,
/// not in its QTextLayout).
struct Span
{
    int start;
    int length;
    qreal natural;
};
QList<Span> linesOf(const QTextBlock &b)
{
    QList<Span> lines;
    if (auto *flow = qobject_cast<FlowLayout *>(b.document()->documentLayout())) {
        for (int i = 0; i < flow->lineCount(b); ++i) {
            const FlowLayout::LineSpan l = flow->lineAt(b, i);
            lines.append({l.start, l.length, l.natural.width()});
        }
        return lines;
    }
    const QTextLayout *layout = b.layout();
    for (int i = 0; layout && i < layout->lineCount(); ++i)
        lines.append({layout->lineAt(i).textStart(), layout->lineAt(i).textLength(), layout->lineAt(i).naturalTextWidth()});
    return lines;
}

bool wrapsLongRunsAnywhere(const QTextDocument &doc, bool *right)
{
    bool any = false;
    *right = true;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        const auto runs = longlines::longRuns(text);
        auto inRun = [&](int pos) {
            return std::any_of(runs.begin(), runs.end(), [pos](const auto &r) { return r.first <= pos && pos < r.second; });
        };
        const QList<Span> lines = linesOf(b);
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const int end = lines[i].start + lines[i].length;
            if (end <= 0 || end >= text.size() || longlines::isBlank(text.at(end - 1).unicode()))
                continue;
            if (inRun(end - 1) && inRun(end)) {
                any = true;
                continue;
            }
            // The word the line ends in, from blank to blank.
            int from = end - 1, to = end;
            while (from > 0 && !longlines::isBlank(text.at(from - 1).unicode()))
                --from;
            while (to < text.size() && !longlines::isBlank(text.at(to).unicode()))
                ++to;
            if (to - from <= lines[i].length)
                *right = false;
        }
    }
    return any;
}

bool linesFit(const QTextDocument &doc, qreal width)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!b.layout())
            return false;
        for (const Span &line : linesOf(b)) {
            if (line.natural > width + 1)
                return false;
        }
    }
    return true;
}

} // namespace

class tst_InputShapes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }
    void readThroughControl_data();
    void readThroughControl();
    void typedLongRunWrapsAnywhere();
    void longParagraphsKeepTheirLayout();

private:
    QTemporaryDir m_tmp;
};

void tst_InputShapes::readThroughControl_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");       // as GetText gives it, breaks as CR LF
    QTest::addColumn<bool>("wrapsAnywhere"); // a run without blanks too long for word wrapping

    const QString line = unbroken(30000);
    QTest::newRow("line without blanks") << line.toLatin1() << line << true;
    const QString spaced = words(30000);
    QTest::newRow("line with blanks") << spaced.toLatin1() << spaced << false;
    QString bold;
    const QByteArray boldRtf = boldEveryOther(6000, &bold);
    QTest::newRow("format change at every character") << boldRtf << bold << true;
    const QString shortRun = unbroken(1500);
    QTest::newRow("run shorter than the limit") << shortRun.toLatin1() << shortRun << false;
    const QString mixed = QStringLiteral("Ein kurzer Absatz.\r\n") + unbroken(5000) + QStringLiteral("\r\nEnde");
    QTest::newRow("long run among short paragraphs") << mixed.toLatin1() << mixed << true;
    // Only the run is broken anywhere: the words before and after it in the
    // same paragraph stay whole.
    const QString inside = QStringLiteral("Ein paar Woerter vor dem Block, ") + unbroken(5000)
                           + QStringLiteral(" und einige Woerter danach, die umbrochen werden muessen, weil sie "
                                            "zusammen laenger als eine Zeile des Fensters sind.");
    QTest::newRow("words around a long run") << inside.toLatin1() << inside << true;
    QString tiny;
    for (int i = 0; i < 5000; ++i)
        tiny += i ? QStringLiteral("\r\na") : QStringLiteral("a");
    QTest::newRow("tiny paragraphs") << tiny.toLatin1() << tiny << false;
    QString empty = QStringLiteral("\r\n").repeated(3000);
    QTest::newRow("empty paragraphs") << empty.toLatin1() << empty << false;
    const QByteArray controls("a\x00" "b\x03" "c\x0c" "d\x0b" "e\x1f" "f\x01", 12);
    QTest::newRow("control characters") << controls << QString::fromLatin1(controls) << false;
}

void tst_InputShapes::readThroughControl()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(bool, wrapsAnywhere);
    const QString in = m_tmp.filePath(QStringLiteral("in"));
    {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    const int n = int(text.size());
    // A position inside the text that is not the LF of a CR LF.
    int mid = n / 2;
    if (mid > 0 && text.at(mid - 1) == QLatin1Char('\r'))
        --mid;
    // A selection of three characters, or four where it would end inside a CR LF.
    const int len = mid + 2 < n && text.at(mid + 2) == QLatin1Char('\r') ? 4 : 3;

    RichEdit edit;
    edit.resize(420, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    auto check = [&](RichEdit &e, const char *when) {
        const QByteArray what(when);
        QVERIFY2(e.GetText() == text, what.constData());
        QCOMPARE(e.TextLength(), n);
        // Only a paragraph holding a long run without blanks is broken
        // anywhere; the others keep their words whole.
        QCOMPARE(e.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        e.LineFromChar(n); // lays every paragraph out
        bool right = false;
        QCOMPARE(wrapsLongRunsAnywhere(*e.document(), &right), wrapsAnywhere);
        QVERIFY2(right, what.constData());
        e.SetSelection(n, 0);
        QCOMPARE(e.SelectionStart(), n);
        e.SetSelection(mid, len);
        QCOMPARE(e.SelectionStart(), mid);
        QCOMPARE(e.SelectedText(), text.mid(mid, len));
        QCOMPARE(e.SelectionLength(), int(text.mid(mid, len).size()));
        // Laid out at the window's width: every line fits it, and a long
        // paragraph takes many lines.
        e.document()->documentLayout()->documentSize();
        QVERIFY2(linesFit(*e.document(), e.document()->textWidth()), what.constData());
        QVERIFY(e.LineFromChar(n) >= e.document()->blockCount() - 1);
        if (e.document()->blockCount() == 1 && n > 2000)
            QVERIFY2(e.LineFromChar(n) > 20, what.constData());
        const int line = e.LineFromChar(mid);
        QVERIFY(e.LineStart(line) <= mid);
        QVERIFY(e.LineStart(line + 1) == -1 || e.LineStart(line + 1) > mid);
    };

    edit.LoadFile(in);
    check(edit, "after loading");

    // Saved as RTF and read back.
    const QString rtf = m_tmp.filePath(QStringLiteral("out.rtf"));
    edit.SaveFile(rtf);
    RichEdit again;
    again.resize(420, 300);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    again.LoadFile(rtf);
    check(again, "after saving as RTF and reloading");

    // Saved as plain text and read back.
    const QString txt = m_tmp.filePath(QStringLiteral("out.txt"));
    again.SetPlainText(true);
    again.SaveFile(txt);
    RichEdit plain;
    plain.SetPlainText(true);
    plain.resize(420, 300);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    plain.LoadFile(txt);
    check(plain, "after saving as plain text and reloading");
}

// A long run without blanks typed or pasted into an ordinary document makes
// it wrap anywhere before the paragraph is laid out; loading an ordinary
// document brings word wrapping back.
void tst_InputShapes::typedLongRunWrapsAnywhere()
{
    RichEdit edit;
    edit.resize(420, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.InsertPlainText(QStringLiteral("Ein ganz normaler Satz. "));
    const QString next = QStringLiteral("Ein zweiter Absatz mit einigen Wörtern, die umbrochen werden "
                                        "müssen, denn er ist länger als eine Zeile des Fensters.");
    edit.InsertPlainText(QStringLiteral("\r\n") + next);
    edit.SetSelection(24, 0);
    bool right = false;
    edit.LineFromChar(edit.TextLength());
    QVERIFY(!wrapsLongRunsAnywhere(*edit.document(), &right));
    edit.InsertPlainText(unbroken(4000));
    // That paragraph is broken anywhere, the next one still by words.
    QCOMPARE(edit.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(edit.TextLength(), 24 + 4000 + 2 + int(next.size()));
    QVERIFY(edit.LineFromChar(24 + 4000) > 20);
    QVERIFY(wrapsLongRunsAnywhere(*edit.document(), &right));
    QVERIFY(right);
    const QList<Span> second = linesOf(edit.document()->lastBlock());
    QVERIFY(second.size() > 1);
    for (int i = 0; i + 1 < second.size(); ++i) {
        const QString text = edit.document()->lastBlock().text();
        const int end = second[i].start + second[i].length;
        QVERIFY2(text.at(end - 1) == QLatin1Char(' '), "a line of the second paragraph ends inside a word");
    }

    const QString path = m_tmp.filePath(QStringLiteral("normal.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Nur kurze W\xf6rter hier.\r\n");
    }
    edit.LoadFile(path);
    QCOMPARE(edit.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(edit.GetText(), QStringLiteral("Nur kurze Wörter hier.\r\n"));
}

/// The lines of a paragraph's layout cover its text exactly once.
bool linesCoverBlock(const QTextBlock &b)
{
    const QList<Span> lines = linesOf(b);
    int next = 0;
    for (const Span &line : lines) {
        if (line.start != next)
            return false;
        next += line.length;
    }
    return !lines.isEmpty() && next == b.length() - 1;
}

// Long paragraphs keep their shaped text between layouts, so drawing the
// caret does not analyse the whole paragraph again; an edit still lays them
// out afresh, and short paragraphs keep Qt's default.
void tst_InputShapes::longParagraphsKeepTheirLayout()
{
    const QString path = m_tmp.filePath(QStringLiteral("lang.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(unbroken(50000).toLatin1() + "\r\nkurz");
    }
    RichEdit edit;
    edit.resize(420, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.LoadFile(path);
    QTextDocument *doc = edit.document();
    doc->documentLayout()->documentSize();
    QVERIFY(doc->firstBlock().layout()->cacheEnabled());
    QVERIFY(!doc->lastBlock().layout()->cacheEnabled());
    QVERIFY(linesCoverBlock(doc->firstBlock()));

    // Typed into the long paragraph: laid out again with the new text.
    edit.SetSelection(25000, 0);
    QTest::keyClicks(edit.viewport(), QStringLiteral("Neu"));
    doc->documentLayout()->documentSize();
    QCOMPARE(edit.GetText().mid(25000, 3), QStringLiteral("Neu"));
    QCOMPARE(doc->firstBlock().length(), 50004);
    QVERIFY(linesCoverBlock(doc->firstBlock()));

    // A short paragraph that grows long keeps its layout from then on.
    edit.SetSelection(edit.TextLength(), 0);
    edit.InsertPlainText(words(8000));
    doc->documentLayout()->documentSize();
    QVERIFY(doc->lastBlock().layout()->cacheEnabled());
    QVERIFY(linesCoverBlock(doc->lastBlock()));
    QCOMPARE(edit.TextLength(), 50003 + 2 + 4 + 8000);
}

QTEST_MAIN(tst_InputShapes)
#include "tst_inputshapes.moc"
