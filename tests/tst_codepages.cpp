/*
 * Checks the codepages module, which decodes bytes in a given code page to text and back, encodes
 * Windows-1252 text, and maps charset numbers to code pages. A table of samples drives a
 * data-driven test over every listed page, checking both the run decoder and, for single-byte
 * pages, the per-byte decoder and encoder. A last test walks the module's own lists of code pages
 * and charsets, so each one must either appear in the samples or be listed as absent. A page added
 * to the module without such an entry makes that test fail.
 */
#include "system/codepages.h"

#include <QtTest>

namespace {

/// One characteristic character of every code page the RTF reader maps.
struct Sample
{
    // Code page number as passed to the decoder; for the last two entries it is one of the
    // module's own symbol constants.
    int codePage;
    // Raw bytes in that page, NUL-terminated, so a sample can never hold a zero byte; multi-byte
    // pages give one character's whole sequence.
    const char *bytes;
    // Text the bytes must decode to; for single-byte pages it has exactly one UTF-16 unit per
    // byte, which everyCodePage compares position by position.
    const char16_t *expected;
};

// Each entry becomes one row of everyCodePage_data, and each page listed here counts as sampled in
// everyMappedCodePageIsChecked.
const Sample kSamples[] = {
    {437, "\x81", u"ü"},      {737, "\x80", u"Α"},      {775, "\x80", u"Ć"},
    {850, "\x81", u"ü"},      {852, "\x81", u"ü"},      {855, "\x80", u"ђ"},
    {857, "\x81", u"ü"},      {860, "\x81", u"ü"},      {861, "\x81", u"ü"},
    {862, "\x80", u"א"},      {863, "\x81", u"ü"},      {864, "\x80", u"°"},
    {865, "\x81", u"ü"},      {866, "\x80", u"А"},      {869, "\xa4", u"Α"},
    {874, "\x80\xa1", u"€ก"}, // Windows' Thai page, with the euro sign IBM's lacks
    {932, "\x82\xa0", u"あ"}, {936, "\xc4\xe3", u"你"}, {949, "\xb0\xa1", u"가"},
    {950, "\xa4\xa4", u"中"}, {1361, "\x88\x61", u"가"},
    {1250, "\x9a", u"š"},     {1251, "\xc0", u"А"},     {1252, "\x80", u"€"},
    {1253, "\xe1", u"α"},     {1254, "\xf0", u"ğ"},     {1255, "\xe0", u"א"},
    {1256, "\xc7", u"ا"},     {1257, "\xe0", u"ą"},     {1258, "\xc3", u"Ă"},
    {10000, "\x8a\x9a\x9f\xa7", u"äöüß"}, // Mac Roman
    {10007, "\x80", u"А"},    {10029, "\x80", u"Ä"},    {10079, "\x80", u"Ä"},
    {codepages::kSymbolCodePage, "\x4a", u"\uf04a"},
    {codepages::kSymbolFontCodePage, "\x61\x62\xb7\xae", u"αβ•→"},
};

/// Code pages RTF names that glibc has no table for: text in them falls
/// back to the document's code page.
const int kAbsent[] = {708, 720, 10001, 10002, 10003, 10004, 10005, 10006, 10008, 10021, 10081};

// True when at least one sample uses the page; a linear scan over the table.
bool sampled(int codePage)
{
    return std::any_of(std::begin(kSamples), std::end(kSamples),
                       [codePage](const Sample &s) { return s.codePage == codePage; });
}

// True when the page is listed in kAbsent; such a page must also be reported as unsupported.
bool absent(int codePage)
{
    return std::find(std::begin(kAbsent), std::end(kAbsent), codePage) != std::end(kAbsent);
}

} // namespace

class tst_codepages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodeByte_data();
    void decodeByte();
    void encodeCp1252();
    void multiByteRun();
    void everyCodePage_data();
    void everyCodePage();
    void everyMappedCodePageIsChecked();
};

// Rows cover several Windows-1252 characters, single characters of three other Windows pages, and
// an unknown page 4711, which is expected to decode like 1252.
void tst_codepages::decodeByte_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1252 a-umlaut") << 0xE4 << 1252 << QStringLiteral("ä");
    QTest::newRow("1252 euro") << 0x80 << 1252 << QStringLiteral("€");
    QTest::newRow("1252 low quote") << 0x84 << 1252 << QStringLiteral("„");
    QTest::newRow("1252 S caron") << 0x8A << 1252 << QStringLiteral("Š");
    // An undefined byte decodes to the control character with the same number instead of being
    // dropped or replaced.
    QTest::newRow("1252 undefined keeps its code") << 0x81 << 1252 << QStringLiteral("\u0081");
    QTest::newRow("1250 s caron") << 0x9A << 1250 << QStringLiteral("š");
    QTest::newRow("1250 l stroke") << 0xB3 << 1250 << QStringLiteral("ł");
    QTest::newRow("1251 cyrillic a") << 0xE0 << 1251 << QStringLiteral("а");
    QTest::newRow("1253 alpha") << 0xE1 << 1253 << QStringLiteral("α");
    QTest::newRow("unknown falls back") << 0xE4 << 4711 << QStringLiteral("ä");
}

void tst_codepages::decodeByte()
{
    QFETCH(int, byte);
    QFETCH(int, codePage);
    QFETCH(QString, expected);
    // The single-byte and run decoders must agree, so a page handled by only one of the two paths
    // fails here.
    QCOMPARE(QString(codepages::decodeByte(static_cast<unsigned char>(byte), codePage)), expected);
    QCOMPARE(codepages::decode(QByteArray(1, static_cast<char>(byte)), codePage), expected);
}

void tst_codepages::encodeCp1252()
{
    // Each character of this text has a one-byte 1252 code, which is why the encoded size must
    // equal the text's length.
    const QString text = QStringLiteral("Grüße „€“ Ÿ—");
    QVERIFY(codepages::fitsCp1252(text));
    const QByteArray bytes = codepages::encodeCp1252(text);
    QCOMPARE(bytes.size(), text.size());
    QCOMPARE(codepages::decode(bytes, 1252), text);
    QVERIFY(!codepages::fitsCp1252(QStringLiteral("Łódź")));
    // A character outside 1252 becomes '?' and encoding carries on, keeping one byte per input
    // character.
    QCOMPARE(codepages::encodeCp1252(QStringLiteral("aЖb")), QByteArray("a?b"));
    // The five undefined codes survive a round trip; other C1 controls do not fit.
    const QByteArray undefined("\x81\x8d\x8f\x90\x9d");
    // Decoding then re-encoding must give back the same five bytes.
    QCOMPARE(codepages::encodeCp1252(codepages::decode(undefined, 1252)), undefined);
    QVERIFY(!codepages::fitsCp1252(QString(QChar(0x80))));
}

// Decodes a two-character multi-byte run, then checks a few charset-to-code-page entries,
// including charset 255, which is expected to give 0.
void tst_codepages::multiByteRun()
{
    // "日本" in Shift JIS
    QCOMPARE(codepages::decode(QByteArray("\x93\xfa\x96\x7b"), 932), QStringLiteral("日本"));
    QCOMPARE(codepages::codePageForCharset(238), 1250);
    QCOMPARE(codepages::codePageForCharset(0), 1252);
    QCOMPARE(codepages::codePageForCharset(2), codepages::kSymbolCodePage);
    QCOMPARE(codepages::codePageForCharset(255), 0);
}

void tst_codepages::everyCodePage_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Row names join the page number with its iconv name, so a failing row shows which iconv table
    // was used.
    for (const Sample &s : kSamples)
        QTest::addRow("%d %s", s.codePage, codepages::iconvName(s.codePage).constData())
            << s.codePage << QByteArray(s.bytes) << QString::fromUtf16(s.expected);
}

void tst_codepages::everyCodePage()
{
    // iconv knows the name the table gives, and the table decodes the page's
    // own characters, not Windows-1252's.
    QFETCH(int, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // Every sampled page must be supported; absent pages are checked the other way in
    // everyMappedCodePageIsChecked.
    QVERIFY(codepages::isSupported(codePage));
    QCOMPARE(codepages::decode(bytes, codePage), expected);
    // Multi-byte pages stop after the run decode, since their bytes do not line up one-to-one with
    // characters.
    if (codepages::isMultiByte(codePage))
        return;
    // For single-byte pages each byte must decode to the character at the same index and encode
    // back to that byte; the page 10000 sample's four bytes give four characters.
    QCOMPARE(bytes.size(), expected.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        QCOMPARE(codepages::decodeByte(byte, codePage), expected[i]);
        QCOMPARE(codepages::encodeByte(expected[i].unicode(), codePage), int(byte));
    }
}

void tst_codepages::everyMappedCodePageIsChecked()
{
    // Every known code page needs a sample or an absent entry, and absent ones must also be
    // unsupported.
    for (int cp : codepages::knownCodePages()) {
        QVERIFY2(sampled(cp) || absent(cp), qPrintable(QString::number(cp)));
        if (absent(cp))
            QVERIFY2(!codepages::isSupported(cp), qPrintable(QString::number(cp)));
    }
    for (int charset : codepages::knownCharsets()) {
        // Every charset must lead to a sampled or absent page, and charsetForCodePage must invert
        // the mapping, so two charsets giving the same page fail here.
        const int cp = codepages::codePageForCharset(charset);
        QVERIFY2(sampled(cp) || absent(cp), qPrintable(QString::number(charset)));
        QCOMPARE(codepages::charsetForCodePage(cp), charset);
    }
    // Besides kSymbolCodePage, which charset 2 maps to, the symbol-font page must also map back to
    // charset 2.
    QCOMPARE(codepages::charsetForCodePage(codepages::kSymbolFontCodePage), 2);
}

QTEST_GUILESS_MAIN(tst_codepages)
#include "tst_codepages.moc"
