// The marks of misspelled words over the text control, with the test
// dictionaries through Enchant: which words are marked, where the wave is
// drawn, that only the screen is checked, and that the marks leave no trace
// in the document, its undo history, its file or the clipboard.
#include "model/textdocument.h"
#include "spelltestenv.h"
#include "widgets/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <memory>

// Qt Test runs initTestCase once, then init before each test function and before each data row of
// marks, so every test starts with spelling freshly reset and switched on.
class tst_SpellCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void marks_data();
    void marks();
    void waveUnderTheWordOnly();
    void onlyTheScreenIsChecked();
    void marksLeaveNoTrace();
    void replaceKeepsFormatInOneStep();
    void replaceRefusesAChangedWord();
    void noDictionaryNoMarks();

private:
    /// A shown control holding `rtf`, its words on screen checked.
    std::unique_ptr<RichEdit> shown(const QByteArray &rtf, QSize size = QSize(600, 300));
    // Holds every RTF file that shown() writes and the two files marksLeaveNoTrace saves;
    // QTemporaryDir removes it when the fixture is destroyed.
    QTemporaryDir m_tmp;
    // Counts the files shown() has written, so each gets its own name (t1.rtf, t2.rtf, ...) and no
    // test overwrites another's file.
    int m_files = 0;
};

namespace {

// Turns marks into "word@position" joined by "|", in the list's order: marks Welt at 7 and colour
// at 12 give "Welt@7|colour@12", and no marks give the empty string the data rows use for "nothing
// marked".
QString describe(const QList<SpellUnderline::Mark> &marks)
{
    QStringList out;
    for (const SpellUnderline::Mark &m : marks)
        out << m.word + QLatin1Char('@') + QString::number(m.position);
    return out.join(QLatin1Char('|'));
}

/// The columns of `image` holding a red pixel of the wave.
QList<int> redColumns(const QImage &image)
{
    // Scans column by column and breaks at the first strong red pixel, so each column is listed
    // once and in ascending order; the thresholds (red above 200, green and blue below 60) leave
    // black text out.
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                columns << x;
                break;
            }
        }
    return columns;
}

} // namespace

// A failed temporary directory stops the whole test case here, before any test tries to write its
// file; the dictionaries are installed once for all tests.
void tst_SpellCheck::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    installTestDictionaries();
}

void tst_SpellCheck::init()
{
    // resetSpelling drops any fake checker or ignored word left by an earlier test; switching on
    // explicitly means no test depends on the default state.
    resetSpelling();
    SpellingService::instance().setOn(true);
}

std::unique_ptr<RichEdit> tst_SpellCheck::shown(const QByteArray &rtf, QSize size)
{
    // Returns nullptr if the file can't be written in full or the window is never exposed, which
    // is why every caller starts with QVERIFY(edit). The control is shown before loading and
    // repainted before checkNow, so the text is laid out on screen when the check runs, as only
    // what is shown is checked.
    const QString path = m_tmp.filePath(QStringLiteral("t%1.rtf").arg(++m_files));
    QFile f(path);
    // A short write counts as failure, so a test never loads half a document.
    if (!f.open(QIODevice::WriteOnly) || f.write(rtf) != rtf.size())
        return nullptr;
    f.close();
    auto edit = std::make_unique<RichEdit>();
    edit->resize(size);
    edit->show();
    if (!QTest::qWaitForWindowExposed(edit.get()))
        return nullptr;
    edit->LoadFile(path);
    edit->viewport()->repaint();
    edit->spelling()->checkNow();
    return edit;
}

void tst_SpellCheck::marks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("marked");

    // Each row's expected marks are "word@offset", counted in the plain text: in "Hallo Welt, das
    // ist ein Fehlr" the words before take 6+6+4+4+4 characters, so Fehlr is at 24.
    QTest::newRow("one wrong word") << QByteArray(R"({\rtf1 Hallo Welt, das ist ein Fehlr})") << "Fehlr@24";
    // \'fc is one character, so "Haustür" is 7 long and the second word starts at 8; the compound
    // is asked about as one word, not as Haus plus tür.
    QTest::newRow("compound checked whole") << QByteArray(R"({\rtf1 Haust\'fcr Haus})") << "Haus@8";
    // Plain text "Straße Größe Strasse Grösse": 7 and 6 characters with their blanks put Strasse
    // at 13, and its 7 letters plus a blank put Grösse at 21.
    QTest::newRow("umlauts and sharp s") << QByteArray(R"({\rtf1 Stra\'dfe Gr\'f6\'dfe Strasse Gr\'f6sse})")
                                         << "Strasse@13|Grösse@21";
    QTest::newRow("apostrophe and hyphen") << QByteArray(R"({\rtf1 geht's E-Mail})") << "";
    QTest::newRow("skipped: digits, capitals, addresses")
        << QByteArray(R"({\rtf1 USA A4 Text und max@fehlr.de und https://fehlr.de/fehlr und www.fehlr.de})") << "";
    QTest::newRow("mixed case is checked") << QByteArray(R"({\rtf1 GmbH GmbHs})") << "GmbHs@5";
    // The plain text is "colour Welt colour Welt": the first pair is in language 2057 and marks
    // Welt at 7, the second in 1031 and marks colour at 12, so each word is checked in its own
    // run's language.
    QTest::newRow("language per run")
        << QByteArray(R"({\rtf1 {\lang2057 colour Welt} {\lang1031 colour Welt}})") << "Welt@7|colour@12";
    // The whole run is in language 2055; only Fehlr, at 0, is marked.
    QTest::newRow("another country's dictionary") << QByteArray(R"({\rtf1 {\lang2055 Fehlr Welt}})") << "Fehlr@0";
    // Three copies of Fehlr at 0, 6 and 12: the \noproof group and the language 1024 group are
    // skipped, only the plain one at 12 is marked.
    QTest::newRow("no proofing") << QByteArray(R"({\rtf1 {\noproof Fehlr} {\lang1024 Fehlr} Fehlr})")
                                 << "Fehlr@12";
    // The first Fehlr, in language 1080, gets no mark; the one after it, at 6, is checked in the
    // default language.
    QTest::newRow("language without dictionary") << QByteArray(R"({\rtf1 {\lang1080 Fehlr} Fehlr})")
                                                 << "Fehlr@6";
    // A paragraph longer than the ones copied whole: read character by character.
    QByteArray longParagraph = R"({\rtf1 {\lang2057 colour Welt} Fehlr)";
    // 900 copies of " Hallo" add 5400 correct characters after the marked words, so the expected
    // marks are those of a short paragraph: Welt at 7, Fehlr at 12.
    for (int i = 0; i < 900; ++i)
        longParagraph += " Hallo";
    longParagraph += "}";
    QTest::newRow("long paragraph") << longParagraph << "Welt@7|Fehlr@12";
    // "Feh" plus bold "lr" is read as one word Fehlr at 0, and "Fehl" plus italic "er" as the
    // correct Fehler at 6: a change of format inside a word doesn't split it.
    QTest::newRow("word across formats")
        << QByteArray(R"({\rtf1 Feh{\b lr} Fehl{\i er}})") << "Fehlr@0";
}

void tst_SpellCheck::marks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, marked);
    const auto edit = shown(rtf);
    QVERIFY(edit);
    // Compares all visible marks at once, so an extra or missing mark fails the row as surely as a
    // wrong position.
    QCOMPARE(describe(edit->spelling()->visibleMarks()), marked);
}

void tst_SpellCheck::waveUnderTheWordOnly()
{
    const auto edit = shown(R"({\rtf1 Hallo Fehlr Welt})");
    QVERIFY(edit);
    QCOMPARE(describe(edit->spelling()->visibleMarks()), QStringLiteral("Fehlr@6"));
    QTextCursor c(edit->document());
    // Fehlr spans characters 6 to 10, so the cursor at 6 gives the word's left edge on screen and
    // the cursor at 11 its right edge.
    c.setPosition(6);
    const int left = edit->cursorRect(c).left();
    c.setPosition(11);
    const int right = edit->cursorRect(c).right();
    const QList<int> columns = redColumns(edit->viewport()->grab().toImage());
    // At least three quarters of the word's width must be red: a word 40 pixels wide needs 30 red
    // columns.
    QVERIFY2(columns.size() >= (right - left) * 3 / 4, qPrintable(QString::number(columns.size())));
    // Every red column lies under the word, with one pixel of slack on each side, so the wave
    // doesn't reach into Hallo or Welt.
    for (int x : columns)
        QVERIFY2(x >= left - 1 && x <= right + 1, qPrintable(QStringLiteral("%1 not in %2..%3").arg(x).arg(left).arg(right)));

    // Switched off: no wave, and nothing known is forgotten.
    SpellingService::instance().setOn(false);
    // grab() paints the viewport anew, so this sees the switched-off state.
    QVERIFY(redColumns(edit->viewport()->grab().toImage()).isEmpty());
    QVERIFY(edit->spelling()->visibleMarks().isEmpty());
    SpellingService::instance().setOn(true);
    // No checkNow after switching back: the very same columns return from the marks already known.
    QCOMPARE(redColumns(edit->viewport()->grab().toImage()), columns);
}

void tst_SpellCheck::onlyTheScreenIsChecked()
{
    FakeSpellChecker fake;
    fake.languages = {QStringLiteral("de_DE")};
    // Installs fake as the checker; this test reads back from fake.asked which words it was asked
    // about.
    resetSpelling(&fake);
    // Switched on again after the reset, whatever default the reset leaves.
    SpellingService::instance().setOn(true);
    // 2,000 paragraphs of a word each, every word another.
    QByteArray rtf = "{\\rtf1 ";
    // Builds "Wort" plus the base-26 digits of i, lowest first, as letters; the size check forces
    // one letter for 0. word(0) is "Worta", word(26) is "Wortab" and word(1999) is "Wortxyc", and
    // no two numbers give the same word.
    const auto word = [](int i) {
        QByteArray w = "Wort";
        for (int n = i; n > 0 || w.size() == 4; n /= 26)
            w += char('a' + n % 26);
        return w;
    };
    for (int i = 0; i < 2000; ++i)
        rtf += word(i) + "\\par ";
    rtf += "}";
    // Only the first and the last paragraph hold a wrong word, one at each end of the document.
    fake.wrong = {QString::fromLatin1(word(0)), QString::fromLatin1(word(1999))};
    const auto edit = shown(rtf);
    QVERIFY(edit);
    const int firstChecks = int(fake.asked.size());
    QVERIFY(firstChecks > 0);
    // Fewer than 200 of the 2000 words are asked about: the paragraphs near the view, not the
    // whole document.
    QVERIFY2(firstChecks < 200, qPrintable(QString::number(firstChecks)));
    QVERIFY(!fake.asked.contains(QString::fromLatin1(word(1999))));
    // Worta is the very first word, hence "@0".
    QCOMPARE(describe(edit->spelling()->visibleMarks()), QString::fromLatin1(word(0)) + QStringLiteral("@0"));

    // A word is asked about once, whatever is drawn again.
    edit->viewport()->repaint();
    edit->spelling()->checkNow();
    QCOMPARE(int(fake.asked.size()), firstChecks);

    // At the end the last word is checked, and marked, after the moment.
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    edit->viewport()->repaint();
    // QTRY_VERIFY polls until the fake has been asked about the last word, since that check
    // doesn't happen inside the repaint.
    QTRY_VERIFY(fake.asked.contains(QString::fromLatin1(word(1999))));
    // The bound, below twice the first count plus 10, shows the paragraphs scrolled past were not
    // all asked about.
    QVERIFY(int(fake.asked.size()) < 2 * firstChecks + 10);
    const QList<SpellUnderline::Mark> marks = edit->spelling()->visibleMarks();
    // Worta is off screen now, so the only visible mark is the last word.
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.first().word, QString::fromLatin1(word(1999)));
    // Back to the default checker before fake, a local, goes out of scope.
    resetSpelling();
}

void tst_SpellCheck::marksLeaveNoTrace()
{
    const QByteArray rtf = R"({\rtf1 Ein Fehlr {\b hier} und Stra\'dfe})";
    // The file and the clipboard with spelling off ...
    SpellingService::instance().setOn(false);
    // The saved file and the clipboard with spelling off are the reference; the same steps are
    // repeated with marks drawn, and any byte from the marks would make them differ.
    const auto plain = shown(rtf);
    QVERIFY(plain);
    const QString offPath = m_tmp.filePath(QStringLiteral("off.rtf"));
    plain->SaveFile(offPath);
    plain->SelectAll();
    plain->CopyToClipboard();
    QMap<QString, QByteArray> offClip;
    // Every clipboard format is copied by name with its bytes, so the comparison covers all
    // formats, not just plain text.
    for (const QString &format : QApplication::clipboard()->mimeData()->formats())
        offClip.insert(format, QApplication::clipboard()->mimeData()->data(format));
    SpellingService::instance().setOn(true);

    // ... and with the marks drawn.
    const auto edit = shown(rtf);
    QVERIFY(edit);
    int changes = 0;
    // Counts every change of the document's contents; drawing the marks must cause none.
    connect(edit->document(), &QTextDocument::contentsChange, this, [&] { ++changes; });
    edit->spelling()->checkNow();
    edit->viewport()->repaint();
    // Straße is accepted, so "Ein Fehlr hier und Straße" has a single mark, at 4.
    QCOMPARE(describe(edit->spelling()->visibleMarks()), QStringLiteral("Fehlr@4"));
    QCOMPARE(changes, 0);
    QVERIFY(!edit->IsModified());
    // No undo step and not modified: the marks never went through the document's edit history.
    QCOMPARE(edit->document()->availableUndoSteps(), 0);
    const QString onPath = m_tmp.filePath(QStringLiteral("on.rtf"));
    edit->SaveFile(onPath);
    QFile off(offPath), on(onPath);
    QVERIFY(off.open(QIODevice::ReadOnly) && on.open(QIODevice::ReadOnly));
    // The two saved files must match byte for byte.
    QCOMPARE(on.readAll(), off.readAll());
    edit->SelectAll();
    edit->CopyToClipboard();
    QMap<QString, QByteArray> onClip;
    for (const QString &format : QApplication::clipboard()->mimeData()->formats())
        onClip.insert(format, QApplication::clipboard()->mimeData()->data(format));
    // Guards against two empty clipboards comparing equal.
    QVERIFY(!onClip.isEmpty());
    QCOMPARE(onClip, offClip);
}

void tst_SpellCheck::replaceKeepsFormatInOneStep()
{
    // The word is bold and italic between plain text, so a replacement taking a neighbour's format
    // would show.
    const auto edit = shown(R"({\rtf1 Ein {\b\i Fehlr} hier})");
    QVERIFY(edit);
    const QList<SpellUnderline::Mark> marks = edit->spelling()->visibleMarks();
    QCOMPARE(describe(marks), QStringLiteral("Fehlr@4"));
    QTextCursor at(edit->document());
    // Position 6 lies inside Fehlr (characters 4 to 8), so the centre of the cursor rectangle
    // there falls on the word and markAt must find its mark.
    at.setPosition(6);
    const QTextCursor wordPlace = at;
    const QRect rect = edit->cursorRect(wordPlace);
    const std::optional<SpellUnderline::Mark> clicked = edit->spelling()->markAt(rect.center());
    QVERIFY(clicked);
    QCOMPARE(*clicked, marks.first());

    // Fehler replaces Fehlr at 4 and is one letter longer, so the word now covers characters 4 to
    // 9.
    QVERIFY(edit->spelling()->replace(*clicked, QStringLiteral("Fehler")));
    QCOMPARE(edit->GetText(), QStringLiteral("Ein Fehler hier"));
    for (int pos = 5; pos <= 10; ++pos) { // the format of the character before pos
        QTextCursor c(edit->document());
        c.setPosition(pos);
        // pos 5 to 10 reads characters 4 to 9, every letter of Fehler including the one added.
        QVERIFY2(c.charFormat().fontWeight() == QFont::Bold && c.charFormat().fontItalic(), qPrintable(QString::number(pos)));
    }
    QTextCursor after(edit->document());
    after.setPosition(11);
    // Position 11 reads character 10, the blank after the word, which keeps its normal weight.
    QCOMPARE(after.charFormat().fontWeight(), int(QFont::Normal));
    QVERIFY(edit->IsModified());
    edit->Undo(); // one step takes all of it back
    QCOMPARE(edit->GetText(), QStringLiteral("Ein Fehlr hier"));
    // Zero undo steps left and unmodified again: the replacement, text and format together, was a
    // single undo step.
    QCOMPARE(edit->document()->availableUndoSteps(), 0);
    QVERIFY(!edit->IsModified());
}

void tst_SpellCheck::replaceRefusesAChangedWord()
{
    const auto edit = shown(R"({\rtf1 Ein Fehlr})");
    QVERIFY(edit);
    const QList<SpellUnderline::Mark> marks = edit->spelling()->visibleMarks();
    QCOMPARE(marks.size(), 1);
    // The mark was taken before the text changed, so it describes Fehlr at 4; after the x goes in
    // at 4 the word there is xFehlr, and replace must refuse and leave the text as it is.
    edit->SetSelection(4, 0);
    edit->InsertPlainText(QStringLiteral("x"));
    QVERIFY(!edit->spelling()->replace(marks.first(), QStringLiteral("Fehler")));
    QCOMPARE(edit->GetText(), QStringLiteral("Ein xFehlr"));
}

void tst_SpellCheck::noDictionaryNoMarks()
{
    FakeSpellChecker none; // no dictionary at all
    resetSpelling(&none);
    QVERIFY(!SpellingService::instance().isOn()); // off by default
    SpellingService::instance().setOn(true);      // and on by choice: nothing to mark
    const auto edit = shown(R"({\rtf1 Ein Fehlr})");
    QVERIFY(edit);
    // Even switched on, with no dictionary there is no mark, no word asked about, no mark under
    // the cursor and no red drawn.
    QVERIFY(edit->spelling()->visibleMarks().isEmpty());
    QVERIFY(!edit->spelling()->markAt(edit->cursorRect().center()));
    QVERIFY(none.asked.isEmpty());
    QVERIFY(redColumns(edit->viewport()->grab().toImage()).isEmpty());
    // Back to the default checker before the local none goes out of scope.
    resetSpelling();
}

// QTEST_MAIN provides main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(tst_SpellCheck)
#include "tst_spellcheck.moc"
