// Which words are spell-checked, and in which language: the word rules, the
// language numbers of RTF, and the RTF reader and writer keeping a text's
// language and its no-proofing mark.
#include "model/docformat.h"
#include "model/rtf/rtfreader.h"
#include "model/rtf/rtfwriter.h"
#include "model/spelling.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

// The words and languageOf tests call the spelling functions directly; the rtf tests go through
// rtf::read and rtf::write with a bare QTextDocument and no window.
class tst_Spelling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void words_data();
    void words();
    void wordsOfARange_data();
    void wordsOfARange();
    void languageOf_data();
    void languageOf();
    void rtfLanguages_data();
    void rtfLanguages();
    void rtfLanguagesSavedAsRead_data();
    void rtfLanguagesSavedAsRead();
};

namespace {

/// The words found, separated by "|".
QString found(QStringView text, qsizetype from = 0, qsizetype to = -1)
{
    // Each found word is cut from text by its start and length; from and to go straight to
    // spelling::words, with -1 as in the "to the end" row.
    QStringList out;
    for (const spelling::Word &w : spelling::words(text, from, to))
        out << text.sliced(w.start, w.length).toString();
    return out.join(QLatin1Char('|'));
}

/// Runs of the document's first paragraph: "text:lang/langfe[/noproof]".
QString runs(const QTextDocument &doc)
{
    // Walks every block and each fragment in it; a fragment is a stretch of one format, so the
    // string lists one run per format change, and a property not set reads as 0, as in
    // "Hallo:0/0".
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QString run = it.fragment().text() + QLatin1Char(':')
                          + QString::number(f.intProperty(docformat::kLanguage)) + QLatin1Char('/')
                          + QString::number(f.intProperty(docformat::kLanguageFe));
            if (f.boolProperty(docformat::kNoProof))
                run += QStringLiteral("/noproof");
            out << run;
        }
    return out.join(QLatin1Char(' '));
}

} // namespace

void tst_Spelling::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("words");

    // Punctuation next to a word is not part of it: "Fehlr." gives Fehlr.
    QTest::newRow("sentence") << "Hallo Welt, das ist ein Fehlr." << "Hallo|Welt|das|ist|ein|Fehlr";
    QTest::newRow("umlauts and sharp s stay whole") << "Größe Straße Äpfel" << "Größe|Straße|Äpfel";
    QTest::newRow("compound stays whole") << "Donaudampfschifffahrt" << "Donaudampfschifffahrt";
    QTest::newRow("hyphenated compound stays whole") << "E-Mail Max-Planck-Institut" << "E-Mail|Max-Planck-Institut";
    // A hyphen with no letter after it ends the word, so "Haus-" gives Haus.
    QTest::newRow("dangling hyphen is no part") << "Haus- und Gartenarbeit" << "Haus|und|Gartenarbeit";
    QTest::newRow("apostrophe inside") << "geht's wie’s" << "geht's|wie’s";
    QTest::newRow("quotes around") << "„Wort“ 'Wort'" << "Wort|Wort";
    // A digit anywhere drops the whole word, hyphenated parts included: A4, 3D-Drucker and 2023
    // all go.
    QTest::newRow("digits skipped") << "A4 3D-Drucker 2023 Blatt" << "Blatt";
    // Only a word all in capitals is skipped; EU-Kommission has small letters and is kept whole.
    QTest::newRow("all caps skipped") << "Die USA und die EU-Kommission" << "Die|und|die|EU-Kommission";
    QTest::newRow("mixed case checked") << "GmbH iPhone" << "GmbH|iPhone";
    // Single letters are never checked.
    QTest::newRow("one letter skipped") << "a b c Wort" << "Wort";
    QTest::newRow("e-mail address skipped") << "an max.mustermann@beispiel.de schreiben"
                                            << "an|schreiben";
    QTest::newRow("web addresses skipped")
        << "siehe https://www.beispiel.de/seite?wort=falsch und www.beispel.de oder mailto:wer@wo.de"
        << "siehe|und|oder";
    // An @ standing alone between blanks doesn't turn its neighbours into an address.
    QTest::newRow("at sign alone is no address") << "Treffen @ Haus" << "Treffen|Haus";
    QTest::newRow("soft hyphen inside") << QString::fromUtf8("Silben\u00adtrennung") << QString::fromUtf8("Silben\u00adtrennung");
    // 64 letters is the longest word checked; 65 letters are skipped, while the short word after
    // them is still found.
    QTest::newRow("too long") << QString(65, QLatin1Char('a')) + QStringLiteral(" kurz") << "kurz";
    QTest::newRow("longest checked") << QString(64, QLatin1Char('a')) << QString(64, QLatin1Char('a'));
    // Tab, the paragraph separator U+2029 and the line separator U+2028 each end a word as a blank
    // does.
    QTest::newRow("tabs and line breaks") << QString::fromUtf8("eins\tzwei\u2029drei\u2028vier") << "eins|zwei|drei|vier";
    QTest::newRow("empty") << "" << "";
}

void tst_Spelling::words()
{
    QFETCH(QString, text);
    QFETCH(QString, words);
    QCOMPARE(found(text), words);
}

void tst_Spelling::wordsOfARange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("words");

    // Offsets in "eins zwei drei vier": eins 0 to 3, zwei 5 to 8, drei 10 to 13, vier 15 to 18.
    const QString text = QStringLiteral("eins zwei drei vier");
    // Range 6 to 12 cuts into zwei and drei, and both come back whole.
    QTest::newRow("words reaching in count whole") << text << 6 << 12 << "zwei|drei";
    // 4 to 5 holds only the blank between eins and zwei.
    QTest::newRow("range in the blank") << text << 4 << 5 << "";
    // 8 is zwei's last letter.
    QTest::newRow("range at a word's last letter") << text << 8 << 9 << "zwei";
    QTest::newRow("to the end") << text << 15 << -1 << "vier";
    // An address is recognised from its start, even before the range.
    QTest::newRow("address before the range") << QStringLiteral("x https://beispiel.de/falschh y") << 25 << 27 << "";
    // A stretch without blanks read 256 characters around the range: the
    // letters cut off there are no word of their own.
    const QString run = QString(300, QLatin1Char('a')) + QStringLiteral("-Wort-") + QString(300, QLatin1Char('b'));
    // Wort is at 301 to 304, tied by hyphens to 300 a's and 300 b's into 606 characters without a
    // blank; the range 302 to 304 inside Wort finds nothing.
    QTest::newRow("cut run") << run << 302 << 304 << "";
    // Commas separate words: Wort sits at 300 to 303 between 300 commas on each side, and the
    // range 301 to 302 finds it.
    QTest::newRow("word inside a long run") << QString(300, QLatin1Char(',')) + QStringLiteral("Wort")
                                                   + QString(300, QLatin1Char(','))
                                            << 301 << 302 << "Wort";
}

void tst_Spelling::wordsOfARange()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, words);
    QCOMPARE(found(text, from, to), words);
}

void tst_Spelling::languageOf_data()
{
    QTest::addColumn<QVariant>("lang");
    QTest::addColumn<QVariant>("langfe");
    QTest::addColumn<bool>("noproof");
    QTest::addColumn<QString>("tag");

    // An invalid QVariant leaves the property unset: no language at all means German.
    QTest::newRow("none: German") << QVariant() << QVariant() << false << "de_DE";
    QTest::newRow("German") << QVariant(1031) << QVariant() << false << "de_DE";
    QTest::newRow("Swiss German") << QVariant(2055) << QVariant() << false << "de_CH";
    QTest::newRow("Austrian German") << QVariant(3079) << QVariant() << false << "de_AT";
    QTest::newRow("British English") << QVariant(2057) << QVariant() << false << "en_GB";
    // With both set, lang decides: French with 1031 as the East Asian language is fr_FR.
    QTest::newRow("French") << QVariant(1036) << QVariant(1031) << false << "fr_FR";
    QTest::newRow("East Asian language only") << QVariant() << QVariant(1041) << false << "ja_JP";
    // An empty tag means the text is not checked: 1024, the no-proofing mark and an unknown number
    // all give it.
    QTest::newRow("1024: no proofing") << QVariant(1024) << QVariant() << false << "";
    QTest::newRow("no-proofing mark") << QVariant(1031) << QVariant() << true << "";
    QTest::newRow("unknown number") << QVariant(9999) << QVariant() << false << "";
}

void tst_Spelling::languageOf()
{
    QFETCH(QVariant, lang);
    QFETCH(QVariant, langfe);
    QFETCH(bool, noproof);
    QFETCH(QString, tag);
    QTextCharFormat f;
    if (lang.isValid())
        f.setProperty(docformat::kLanguage, lang.toInt());
    if (langfe.isValid())
        f.setProperty(docformat::kLanguageFe, langfe.toInt());
    if (noproof)
        f.setProperty(docformat::kNoProof, true);
    QCOMPARE(spelling::languageOf(f), tag);
}

void tst_Spelling::rtfLanguages_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("runs");

    // No language in the RTF reads as 0 for both.
    QTest::newRow("none") << QByteArray(R"({\rtf1 Hallo})") << "Hallo:0/0";
    QTest::newRow("lang per run") << QByteArray(R"({\rtf1 {\lang1031 Hallo }{\lang2057 hello}})")
                                  << "Hallo :1031/0 hello:2057/0";
    // Language and East Asian language set at document level apply to the text after them.
    QTest::newRow("langfe") << QByteArray(R"({\rtf1\lang1031\langfe1041 Text})") << "Text:1031/1041";
    // \noproof0 switches the mark off again, so c is checked.
    QTest::newRow("noproof on and off") << QByteArray(R"({\rtf1 a\noproof b\noproof0 c})")
                                        << "a:0/0 b:0/0/noproof c:0/0";
    QTest::newRow("noproof ends with its group") << QByteArray(R"({\rtf1 {\noproof b}c})")
                                                 << "b:0/0/noproof c:0/0";
    // \deflang fills in for text with no \lang of its own, and an explicit \lang overrides it.
    QTest::newRow("deflang is the default") << QByteArray(R"({\rtf1\deflang3079 a{\lang1033 b}})")
                                            << "a:3079/0 b:1033/0";
    // \plain drops \lang and \noproof and goes back to both defaults, \deflang and \deflangfe.
    QTest::newRow("plain goes back to deflang")
        << QByteArray(R"({\rtf1\deflang1031\deflangfe2052 {\lang1033\noproof a\plain b}})") << "a:1033/2052/noproof b:1031/2052";
    // \lang0 clears the language instead of being taken as a number.
    QTest::newRow("lang0 is none") << QByteArray(R"({\rtf1\lang1031 a\lang0 b})") << "a:1031/0 b:0/0";
}

void tst_Spelling::rtfLanguages()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, runs);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, &doc));
    QCOMPARE(::runs(doc), runs);
}

void tst_Spelling::rtfLanguagesSavedAsRead_data()
{
    // Same rows and expected runs as rtfLanguages: a round trip through the writer must keep them.
    rtfLanguages_data();
}

void tst_Spelling::rtfLanguagesSavedAsRead()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, runs);
    QTextDocument first;
    QVERIFY(rtf::read(rtf, &first));
    // The written bytes are read back and compared as runs, so what counts first is what the
    // reader makes of the writer's output.
    const QByteArray saved = rtf::write(first);
    QTextDocument second;
    QVERIFY(rtf::read(saved, &second));
    QCOMPARE(::runs(second), runs);
    // A second save gives the same bytes.
    QCOMPARE(rtf::write(second), saved);
}

QTEST_MAIN(tst_Spelling)
#include "tst_spelling.moc"
