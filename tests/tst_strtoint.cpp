/*
 * Checks TryStrToInt and StrToInt against a table of texts, then the integer setting helpers built
 * on them. Each conversion row states whether the text is accepted and what value results. A
 * rejected text must leave the output variable untouched and make StrToInt throw Failure. The
 * setting rows store a text with WriteSetting and read it back through ReadIntegerSetting with a
 * fall-back of 100. They also check that WriteIntegerSetting writes decimal text that reads back
 * as the same number, each row starting from a fresh configuration directory set up by init.
 */
#include "system/apptitle.h"
#include "app/settings.h"
#include "system/errors.h"
#include "system/settingsstore.h"
#include "system/strtoint.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

/// The integer conversion, and the "0x" rule and fall-back that
/// ReadIntegerSetting adds on top of it.
class tst_StrToInt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void conversion_data();
    void conversion();
    void failureMessage();
    void integerSetting_data();
    void integerSetting();
    void writeIntegerSetting_data();
    void writeIntegerSetting();

private:
    // Owns the current temporary directory; replacing it in init destroys the previous
    // QTemporaryDir, which removes that directory.
    std::unique_ptr<QTemporaryDir> m_config;
};

void tst_StrToInt::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Runs before each test row, so each row's settings go to an empty configuration directory
    // wherever the store follows XDG_CONFIG_HOME; the path is converted to local 8-bit because the
    // environment holds bytes.
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
}

void tst_StrToInt::conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << "40" << true << 40;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("leading blanks") << "  40" << true << 40;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("minus") << "-7" << true << -7;
    QTest::newRow("blanks then sign") << "  -7" << true << -7;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("minus zero") << "-0" << true << 0;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("max + 1") << "2147483648" << false << 0;
    QTest::newRow("min - 1") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "99999999999999999999" << false << 0;
    // A leading '$' marks hexadecimal, with digits of either case, after optional blanks and sign.
    QTest::newRow("hex") << "$20" << true << 32;
    QTest::newRow("hex mixed case") << "$aBcD" << true << 0xABCD;
    QTest::newRow("hex blanks") << "  $20" << true << 32;
    QTest::newRow("hex minus") << "-$10" << true << -16;
    QTest::newRow("hex plus") << "+$10" << true << 16;
    QTest::newRow("hex max positive") << "$7FFFFFFF" << true << 2147483647;
    // Hex text is taken as a 32-bit pattern, so eight F digits give -1 and $80000000 gives the
    // minimum instead of overflowing; a sign is applied afterwards, so -$FFFFFFFF is -(-1) = 1.
    QTest::newRow("hex pattern -1") << "$FFFFFFFF" << true << -1;
    QTest::newRow("hex pattern min") << "$80000000" << true << int(-2147483647 - 1);
    QTest::newRow("hex minus pattern") << "-$FFFFFFFF" << true << 1;
    QTest::newRow("hex leading zeros") << "$000000000020" << true << 32;
    // A nonzero ninth hex digit needs 33 bits and fails, while extra leading zeros, as in the row
    // above, don't count.
    QTest::newRow("hex 33 bits") << "$100000000" << false << 0;
    QTest::newRow("hex no digits") << "$" << false << 0;
    QTest::newRow("hex bad digit") << "$1G" << false << 0;
    QTest::newRow("hex blank after $") << "$ 20" << false << 0;
    // Only '$' is a hex prefix for the conversion itself; the 0x form is accepted solely by
    // ReadIntegerSetting, tested below.
    QTest::newRow("0x is not ours") << "0x20" << false << 0;
    QTest::newRow("trailing blank") << "40 " << false << 0;
    QTest::newRow("trailing letter") << "40a" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("two signs") << "--5" << false << 0;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
    // Only the plain space is skipped as a leading blank: tab, no-break space and non-ASCII digits
    // are all rejected.
    QTest::newRow("leading tab") << "\t40" << false << 0;
    QTest::newRow("no-break space") << QStringLiteral("\u00A040") << false << 0;
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0663") << false << 0;
    QTest::newRow("fullwidth digits") << QStringLiteral("\uFF14\uFF10") << false << 0;
    QTest::newRow("decimal point") << "4.0" << false << 0;
    // QStringLiteral keeps the embedded zero character, so this text is three characters long and
    // fails like any trailing junk.
    QTest::newRow("zero char after") << QStringLiteral("40\0") << false << 0;
}

void tst_StrToInt::conversion()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);

    // A sentinel no row expects, so a failing TryStrToInt that wrote to its output would be
    // caught.
    int got = 12345;
    QCOMPARE(TryStrToInt(text, &got), ok);
    if (ok) {
        QCOMPARE(got, value);
        QCOMPARE(StrToInt(text), value);
    } else {
        QCOMPARE(got, 12345);  // untouched on failure
        QVERIFY_THROWS_EXCEPTION(Failure, StrToInt(text));
    }
}

void tst_StrToInt::failureMessage()
{
    // Both messages quote the rejected text exactly, trailing blank included, inside single
    // quotes.
    try {
        StrToInt(QStringLiteral("x"));
        QFAIL("no failure");
    } catch (const Failure &f) {
        QCOMPARE(f.message(), QStringLiteral("'x' ist kein gültiger Integerwert"));
    }
    try {
        StrToInt(QStringLiteral("40 "));
        QFAIL("no failure");
    } catch (const Failure &f) {
        QCOMPARE(f.message(), QStringLiteral("'40 ' ist kein gültiger Integerwert"));
    }
}

void tst_StrToInt::integerSetting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("0x20") << "0x20" << 32;
    QTest::newRow("0X20") << "0X20" << 32;
    QTest::newRow("0xff") << "0xff" << 255;
    QTest::newRow("$20") << "$20" << 32;
    QTest::newRow("blanks 40") << "  40" << 40;
    QTest::newRow("negative") << "-5" << -5;
    // After 0x only hex digits may follow: nothing, a sign or a '$' makes the whole text invalid,
    // and the read returns the default 100.
    QTest::newRow("0x alone") << "0x" << 100;
    QTest::newRow("0x with sign") << "0x-5" << 100;
    QTest::newRow("0x$20") << "0x$20" << 100;
    QTest::newRow("x20") << "x20" << 100;
    QTest::newRow("40 blank") << "40 " << 100;
    QTest::newRow("abc") << "abc" << 100;
    QTest::newRow("empty") << "" << 100;
    QTest::newRow("too big") << "2147483648" << 100;
    // The 0x form obeys the same 32-bit rule as '$': 33 bits fall back to the default, while eight
    // F digits give -1.
    QTest::newRow("0x 33 bits") << "0x100000000" << 100;
    QTest::newRow("0xFFFFFFFF") << "0xFFFFFFFF" << -1;
    // Unlike the conversion row "zero char after", which fails, this text read back through the
    // setting gives 40.
    QTest::newRow("digits then zero char") << QStringLiteral("40\0x") << 40;
}

void tst_StrToInt::integerSetting()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);

    WriteSetting(QStringLiteral("StartX"), stored);
    QCOMPARE(ReadIntegerSetting(QStringLiteral("StartX"), 100), expected);
    // A key that was never written also yields the default.
    QCOMPARE(ReadIntegerSetting(QStringLiteral("NotThere"), 100), 100);
}

void tst_StrToInt::writeIntegerSetting_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("positive") << 640 << "640";
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("negative") << -8 << "-8";
    // The minimum is written in decimal with its sign and reads back unchanged.
    QTest::newRow("min") << int(-2147483647 - 1) << "-2147483648";
}

void tst_StrToInt::writeIntegerSetting()
{
    QFETCH(int, value);
    QFETCH(QString, text);

    WriteIntegerSetting(QStringLiteral("EndX"), value);
    QCOMPARE(ReadSetting(QStringLiteral("EndX")), text);
    QCOMPARE(ReadIntegerSetting(QStringLiteral("EndX"), 1), value);
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The title is set before qExec, so it is in place for every test function.
    setApplicationTitle(QStringLiteral("Velkor-Edit 2.0"));
    tst_StrToInt t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_strtoint.moc"
