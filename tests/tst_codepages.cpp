#include "platform/codepages.h"

#include <QtTest>

class tst_codepages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodeByte_data();
    void decodeByte();
    void encodeCp1252();
    void multiByteRun();
};

void tst_codepages::decodeByte_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1252 a-umlaut") << 0xE4 << 1252 << QStringLiteral("ä");
    QTest::newRow("1252 euro") << 0x80 << 1252 << QStringLiteral("€");
    QTest::newRow("1252 low quote") << 0x84 << 1252 << QStringLiteral("„");
    QTest::newRow("1252 S caron") << 0x8A << 1252 << QStringLiteral("Š");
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
    QCOMPARE(QString(codepages::decodeByte(static_cast<unsigned char>(byte), codePage)), expected);
    QCOMPARE(codepages::decode(QByteArray(1, static_cast<char>(byte)), codePage), expected);
}

void tst_codepages::encodeCp1252()
{
    const QString text = QStringLiteral("Grüße „€“ Ÿ—");
    QVERIFY(codepages::fitsCp1252(text));
    const QByteArray bytes = codepages::encodeCp1252(text);
    QCOMPARE(bytes.size(), text.size());
    QCOMPARE(codepages::decode(bytes, 1252), text);
    QVERIFY(!codepages::fitsCp1252(QStringLiteral("Łódź")));
    QCOMPARE(codepages::encodeCp1252(QStringLiteral("aЖb")), QByteArray("a?b"));
    // The five undefined codes survive a round trip; other C1 controls do not fit.
    const QByteArray undefined("\x81\x8d\x8f\x90\x9d");
    QCOMPARE(codepages::encodeCp1252(codepages::decode(undefined, 1252)), undefined);
    QVERIFY(!codepages::fitsCp1252(QString(QChar(0x80))));
}

void tst_codepages::multiByteRun()
{
    // "日本" in Shift JIS
    QCOMPARE(codepages::decode(QByteArray("\x93\xfa\x96\x7b"), 932), QStringLiteral("日本"));
    QCOMPARE(codepages::codePageForCharset(238), 1250);
    QCOMPARE(codepages::codePageForCharset(0), 1252);
    QCOMPARE(codepages::codePageForCharset(2), codepages::kSymbolCodePage);
    QCOMPARE(codepages::codePageForCharset(255), 0);
}

QTEST_GUILESS_MAIN(tst_codepages)
#include "tst_codepages.moc"
