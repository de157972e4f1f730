/*
 * Tests DateTimeText, which writes a moment as its date and, unless the whole seconds are all
 * zero, the time after it, following a RegionalDateTimeFormat. The text rows build formats by hand
 * so results do not depend on the machine's locale. fromLocale derives formats from named QLocale
 * objects with RegionalFormatOf and checks both the derived fields and the text they produce. The
 * date pattern uses '/' as a placeholder that dateSeparator replaces in the output.
 */
#include "document/datetimetext.h"

#include <QDateTime>
#include <QtTest>

/// The date-and-time text of "Einfügen > Datum+Zeit" with injected regional
/// settings, and the settings derived from real locales.
class tst_DateTimeText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data();
    void text();
    void fromLocale_data();
    void fromLocale();
};

namespace {

// Day-first pattern with two-digit fields and a 24-hour clock with a leading zero; the slashes
// become '.', so the test date reads 05.03.2024.
RegionalDateTimeFormat german()
{
    RegionalDateTimeFormat f;
    f.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    f.dateSeparator = QStringLiteral(".");
    f.timeSeparator = QStringLiteral(":");
    f.twelveHourClock = false;
    f.leadingZeroInHours = true;
    return f;
}

// Month-first and unpadded, with a 12-hour clock and suffixes: 13:05:09 on the test date gives
// 3/5/2024 1:05:09 PM.
RegionalDateTimeFormat american()
{
    RegionalDateTimeFormat f;
    f.shortDateFormat = QStringLiteral("M/d/yyyy");
    f.dateSeparator = QStringLiteral("/");
    f.timeSeparator = QStringLiteral(":");
    f.twelveHourClock = true;
    f.leadingZeroInHours = false;
    f.amDesignator = QStringLiteral("AM");
    f.pmDesignator = QStringLiteral("PM");
    return f;
}

// 24 hours without a leading zero, "." between the time fields, "-" in the date.
RegionalDateTimeFormat finnishLike()
{
    RegionalDateTimeFormat f;
    // The pattern's slashes become '-', so the test date reads 5-3-2024.
    f.shortDateFormat = QStringLiteral("d/M/yyyy");
    f.dateSeparator = QStringLiteral("-");
    f.timeSeparator = QStringLiteral(".");
    f.twelveHourClock = false;
    f.leadingZeroInHours = false;
    return f;
}

// A 12-hour clock with a leading zero and its own designators.
RegionalDateTimeFormat twelveWithZero()
{
    // Starts from american() so only the padding and designators differ: 13:05:09 becomes 01:05:09
    // nachm.
    RegionalDateTimeFormat f = american();
    f.leadingZeroInHours = true;
    f.amDesignator = QStringLiteral("vorm.");
    f.pmDesignator = QStringLiteral("nachm.");
    return f;
}

// Every row uses 5 March 2024 as local time, so rows differ only in the time and the format.
QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2024, 3, 5), QTime(h, m, s, ms));
}

} // namespace

// Lets RegionalDateTimeFormat be a QTest data column; it has to be declared before text_data adds
// the column.
Q_DECLARE_METATYPE(RegionalDateTimeFormat)

void tst_DateTimeText::text_data()
{
    QTest::addColumn<RegionalDateTimeFormat>("format");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");

    // Exactly midnight drops the time part.
    QTest::newRow("de midnight: date alone") << german() << at(0, 0, 0) << "05.03.2024";
    // Milliseconds do not count as past midnight and never show in the text.
    QTest::newRow("de midnight+500ms: fraction ignored") << german() << at(0, 0, 0, 500) << "05.03.2024";
    // One second after midnight is enough to bring the time back.
    QTest::newRow("de one second past midnight") << german() << at(0, 0, 1) << "05.03.2024 00:00:01";
    QTest::newRow("de 13:05:09") << german() << at(13, 5, 9) << "05.03.2024 13:05:09";
    QTest::newRow("de 09:05:09 leading zero") << german() << at(9, 5, 9) << "05.03.2024 09:05:09";
    QTest::newRow("us midnight: date alone") << american() << at(0, 0, 0) << "3/5/2024";
    QTest::newRow("us 13:05:09") << american() << at(13, 5, 9) << "3/5/2024 1:05:09 PM";
    QTest::newRow("us 09:05:09") << american() << at(9, 5, 9) << "3/5/2024 9:05:09 AM";
    // Hour 0 shows as 12 AM and hour 12 as 12 PM, while 11:59:59 is still AM.
    QTest::newRow("us 00:30:00 is 12 AM") << american() << at(0, 30, 0) << "3/5/2024 12:30:00 AM";
    QTest::newRow("us 12:00:00 is 12 PM") << american() << at(12, 0, 0) << "3/5/2024 12:00:00 PM";
    QTest::newRow("us 11:59:59 still AM") << american() << at(11, 59, 59) << "3/5/2024 11:59:59 AM";
    QTest::newRow("us 23:59:59") << american() << at(23, 59, 59) << "3/5/2024 11:59:59 PM";
    QTest::newRow("fi 09:05:09 no zero") << finnishLike() << at(9, 5, 9) << "5-3-2024 9.05.09";
    QTest::newRow("fi 13:05:09") << finnishLike() << at(13, 5, 9) << "5-3-2024 13.05.09";
    QTest::newRow("12h with zero 01:02:03") << twelveWithZero() << at(1, 2, 3) << "3/5/2024 01:02:03 vorm.";
    QTest::newRow("12h with zero 13:05:09") << twelveWithZero() << at(13, 5, 9) << "3/5/2024 01:05:09 nachm.";
}

void tst_DateTimeText::text()
{
    QFETCH(RegionalDateTimeFormat, format);
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    QCOMPARE(DateTimeText(when, format), expected);
}

void tst_DateTimeText::fromLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("dateSeparator");
    QTest::addColumn<QString>("timeSeparator");
    QTest::addColumn<bool>("twelveHour");
    QTest::addColumn<bool>("leadingZero");
    QTest::addColumn<QString>("afternoon"); // the text at 2024-03-05 13:05:09
    QTest::addColumn<QString>("morning");   // the text at 2024-03-05 09:05:09

    // de_DE's short date has a two-digit year, so the locale's own pattern is used rather than a
    // fixed four-digit year.
    QTest::newRow("de_DE") << "de_DE" << "." << ":" << false << true
                           << "05.03.24 13:05:09" << "05.03.24 09:05:09";
    QTest::newRow("en_US") << "en_US" << "/" << ":" << true << false
                           << "3/5/24 1:05:09 PM" << "3/5/24 9:05:09 AM";
    QTest::newRow("en_GB") << "en_GB" << "/" << ":" << false << true
                           << "05/03/2024 13:05:09" << "05/03/2024 09:05:09";
    QTest::newRow("fi_FI") << "fi_FI" << "." << "." << false << false
                           << "5.3.2024 13.05.09" << "5.3.2024 9.05.09";
    // The separator here is two characters, a dot and a space, and the whole string must be
    // inserted between the fields.
    QTest::newRow("sk_SK two-char separator") << "sk_SK" << ". " << ":" << false << false
                                              << "5. 3. 2024 13:05:09" << "5. 3. 2024 9:05:09";
    // The quoted literal after the year must come out unquoted in the text.
    QTest::newRow("bg_BG quoted literal") << "bg_BG" << "." << ":" << false << false
                                          << "5.03.24 г. 13:05:09" << "5.03.24 г. 9:05:09";
}

void tst_DateTimeText::fromLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, dateSeparator);
    QFETCH(QString, timeSeparator);
    QFETCH(bool, twelveHour);
    QFETCH(bool, leadingZero);
    QFETCH(QString, afternoon);
    QFETCH(QString, morning);

    // Uses the named locale rather than the system one, so these rows hold whatever locale the
    // machine has.
    const RegionalDateTimeFormat format = RegionalFormatOf(QLocale(locale));
    QCOMPARE(format.dateSeparator, dateSeparator);
    QCOMPARE(format.timeSeparator, timeSeparator);
    QCOMPARE(format.twelveHourClock, twelveHour);
    QCOMPARE(format.leadingZeroInHours, leadingZero);
    // Whatever the locale writes between the fields, the stored pattern keeps '/' as the
    // placeholder, which is why the separator is a field of its own.
    QVERIFY2(format.shortDateFormat.contains(u'/'), qPrintable(format.shortDateFormat));
    QCOMPARE(DateTimeText(at(13, 5, 9), format), afternoon);
    QCOMPARE(DateTimeText(at(9, 5, 9), format), morning);
}

QTEST_GUILESS_MAIN(tst_DateTimeText)
#include "tst_datetimetext.moc"
