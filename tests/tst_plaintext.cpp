/*
 * Tests plaintext::decode and plaintext::encode as a pair. Decoding picks UTF-8 with a BOM, UTF-8,
 * or Windows-1252 when the bytes are not wholly valid UTF-8, and turns each CR LF, lone CR and
 * lone LF into one LF. Encoding writes CR LF line ends and keeps the preferred encoding unless the
 * text can't be written in Windows-1252, in which case it reports UTF-8. The round-trip rows check
 * that decode followed by encode with the found encoding gives back the input bytes.
 */
#include "model/plaintext.h"

#include <QtTest>

// Registers the enum so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(TextEncoding)

class tst_plaintext : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void roundTripKeepsBytes_data();
    void roundTripKeepsBytes();
};

void tst_plaintext::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    // Empty input and plain ASCII both report Windows1252, so that is the result whenever nothing
    // marks the bytes as UTF-8.
    QTest::newRow("empty") << QByteArray() << QString() << TextEncoding::Windows1252;
    QTest::newRow("ascii") << QByteArray("abc") << QStringLiteral("abc") << TextEncoding::Windows1252;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb\n") << TextEncoding::Windows1252;
    QTest::newRow("LF") << QByteArray("a\nb") << QStringLiteral("a\nb") << TextEncoding::Windows1252;
    QTest::newRow("CR") << QByteArray("a\rb\r") << QStringLiteral("a\nb\n") << TextEncoding::Windows1252;
    // Each CR LF pair counts as one break and every other CR or LF as one: a CRLF CR gives two
    // breaks, b LF CRLF gives two and c LF CR gives two, hence a\n\nb\n\nc\n\n.
    QTest::newRow("mixed") << QByteArray("a\r\n\rb\n\r\nc\n\r") << QStringLiteral("a\n\nb\n\nc\n\n")
                           << TextEncoding::Windows1252;
    // A CR followed by a CR LF is two breaks, not three.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringLiteral("a\n\nb") << TextEncoding::Windows1252;
    QTest::newRow("1252 euro and a-umlaut") << QByteArray("\x80 \xe4") << QStringLiteral("€ ä")
                                            << TextEncoding::Windows1252;
    QTest::newRow("1252 quotes") << QByteArray("\x84Gr\xfc\xdf\x65\x93") << QStringLiteral("„Grüße“")
                                 << TextEncoding::Windows1252;
    QTest::newRow("utf-8 umlauts") << QByteArray("Gr\xc3\xbc\xc3\x9f\x65\r\n\xe2\x82\xac")
                                   << QStringLiteral("Grüße\n€") << TextEncoding::Utf8;
    QTest::newRow("utf-8 outside 1252") << QByteArray("\xd0\x96") << QStringLiteral("Ж") << TextEncoding::Utf8;
    QTest::newRow("utf-8 bom") << QByteArray("\xef\xbb\xbfz\xc3\xa4\r\n") << QStringLiteral("zä\n")
                               << TextEncoding::Utf8Bom;
    QTest::newRow("bom only ascii") << QByteArray("\xef\xbb\xbf" "abc") << QStringLiteral("abc")
                                    << TextEncoding::Utf8Bom;
    // A single invalid byte makes the whole input Windows-1252, so the valid UTF-8 pair before it
    // is read as two separate characters. The cut sequence and the overlong form below are
    // rejected the same way.
    QTest::newRow("invalid utf-8 is 1252") << QByteArray("\xc3\xa4 \xe4") << QStringLiteral("Ã¤ ä")
                                           << TextEncoding::Windows1252;
    QTest::newRow("cut utf-8 sequence at end") << QByteArray("\xc3\xa4\xe2\x82")
                                               << QStringLiteral("Ã¤â‚") << TextEncoding::Windows1252;
    // Bytes that Windows-1252 leaves unassigned decode to the code point of the same value, which
    // lets roundTripKeepsBytes write them back unchanged.
    QTest::newRow("undefined 1252 bytes") << QByteArray("\x81\x9d") << QStringLiteral("\u0081\u009d")
                                          << TextEncoding::Windows1252;
    QTest::newRow("overlong utf-8") << QByteArray("\xc0\xafx") << QStringLiteral("À¯x")
                                    << TextEncoding::Windows1252;
}

void tst_plaintext::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    const plaintext::Decoded d = plaintext::decode(bytes);
    QCOMPARE(d.text, text);
    QCOMPARE(d.encoding, encoding);
}

void tst_plaintext::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("preferred");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("used");
    // Lines end in LF inside the program and in CR LF on disk. A paragraph separator also becomes
    // CR LF, an existing CR LF is not doubled, and a lone CR becomes CR LF.
    QTest::newRow("lines get CR LF") << QStringLiteral("a\nb\n") << TextEncoding::Windows1252
                                     << QByteArray("a\r\nb\r\n") << TextEncoding::Windows1252;
    QTest::newRow("paragraph separator")
        << (QStringLiteral("a") + QChar::ParagraphSeparator + QStringLiteral("b")) << TextEncoding::Windows1252
        << QByteArray("a\r\nb") << TextEncoding::Windows1252;
    QTest::newRow("CR LF not doubled") << QStringLiteral("a\r\nb\rc") << TextEncoding::Windows1252
                                       << QByteArray("a\r\nb\r\nc") << TextEncoding::Windows1252;
    QTest::newRow("1252") << QStringLiteral("Grüße €\n") << TextEncoding::Windows1252
                          << QByteArray("Gr\xfc\xdf\x65 \x80\r\n") << TextEncoding::Windows1252;
    // One character outside Windows-1252 makes the whole text UTF-8 and the reported encoding
    // Utf8, although Windows1252 was preferred. A preferred Utf8 stays even when every character
    // would fit Windows-1252.
    QTest::newRow("outside 1252 becomes utf-8") << QStringLiteral("ä Ж\n") << TextEncoding::Windows1252
                                                << QByteArray("\xc3\xa4 \xd0\x96\r\n") << TextEncoding::Utf8;
    QTest::newRow("utf-8 stays") << QStringLiteral("ä\n") << TextEncoding::Utf8
                                 << QByteArray("\xc3\xa4\r\n") << TextEncoding::Utf8;
    QTest::newRow("utf-8 bom written back") << QStringLiteral("ä\nb") << TextEncoding::Utf8Bom
                                            << QByteArray("\xef\xbb\xbf\xc3\xa4\r\nb") << TextEncoding::Utf8Bom;
    // A surrogate pair is written as one four-byte UTF-8 sequence, not as two separate halves.
    QTest::newRow("surrogate pair utf-8") << QStringLiteral("😀") << TextEncoding::Windows1252
                                          << QByteArray("\xf0\x9f\x98\x80") << TextEncoding::Utf8;
    QTest::newRow("empty") << QString() << TextEncoding::Windows1252 << QByteArray() << TextEncoding::Windows1252;
}

void tst_plaintext::encode()
{
    QFETCH(QString, text);
    QFETCH(TextEncoding, preferred);
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, used);
    // Preset to a value that most rows don't expect, so those rows fail if encode leaves the
    // report untouched.
    TextEncoding actual = TextEncoding::Utf8Bom;
    QCOMPARE(plaintext::encode(text, preferred, &actual), bytes);
    QCOMPARE(actual, used);
    // The second call checks that leaving out the report pointer gives the same bytes.
    QCOMPARE(plaintext::encode(text, preferred), bytes); // no report wanted
}

// Every row uses CR LF line ends, since a file with lone LF or CR would come back with CR LF and
// so would not round-trip.
void tst_plaintext::roundTripKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("1252") << QByteArray("Stra\xdf\x65\r\n\x80 \x84x\x93\r\n");
    QTest::newRow("utf-8") << QByteArray("Stra\xc3\x9f\x65\r\n\xd0\x96\r\n");
    QTest::newRow("utf-8 bom") << QByteArray("\xef\xbb\xbfStra\xc3\x9f\x65\r\n");
    QTest::newRow("CR LF file") << QByteArray("a\r\nb\r\n");
    QTest::newRow("bytes 1252 leaves undefined") << QByteArray("a\x81\x8d\x8f\x90\x9d\xe4\r\n");
}

void tst_plaintext::roundTripKeepsBytes()
{
    QFETCH(QByteArray, bytes);
    const plaintext::Decoded d = plaintext::decode(bytes);
    QCOMPARE(plaintext::encode(d.text, d.encoding), bytes);
}

QTEST_GUILESS_MAIN(tst_plaintext)
#include "tst_plaintext.moc"
