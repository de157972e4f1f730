#include "document/datetimetext.h"

#include <QDateTime>

namespace {

bool isFieldLetter(QChar c)
{
    return c.isLetter();
}

/// Splits a date picture at each "/" outside quoted literals.
QStringList splitAtSlashes(const QString &picture)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (const QChar c : picture) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u'/' && !quoted) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

/// A format picture cut into runs: field letters, literal text between them,
/// and quoted literals, each kept with its quotes.
struct Run
{
    QString text;
    bool field = false;
};

QList<Run> runsOf(const QString &picture)
{
    QList<Run> runs;
    qsizetype i = 0;
    while (i < picture.size()) {
        const QChar c = picture.at(i);
        Run run;
        if (c == u'\'') {
            const qsizetype end = picture.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? picture.size() : end + 1;
            run.text = picture.mid(i, stop - i);
            i = stop;
        } else if (isFieldLetter(c)) {
            run.field = true;
            while (i < picture.size() && picture.at(i) == c)
                run.text += picture.at(i++);
        } else {
            while (i < picture.size() && picture.at(i) != u'\'' && !isFieldLetter(picture.at(i)))
                run.text += picture.at(i++);
        }
        runs << run;
    }
    return runs;
}

bool isPlainLiteral(const Run &run)
{
    return !run.field && !run.text.isEmpty() && !run.text.startsWith(u'\'');
}

/// The literal between the field at `i` and the next field ("." in "dd.MM"),
/// or nothing when no plain literal stands there.
QString literalAfter(const QList<Run> &runs, qsizetype i)
{
    if (i + 2 < runs.size() && isPlainLiteral(runs.at(i + 1)) && runs.at(i + 2).field)
        return runs.at(i + 1).text;
    return {};
}

} // namespace

QString DateTimeText(const QDateTime &when, const RegionalDateTimeFormat &format)
{
    const QDate date = when.date();
    QStringList dateParts;
    for (const QString &part : splitAtSlashes(format.shortDateFormat))
        dateParts << (part.isEmpty() ? QString() : format.names.toString(date, part));
    QString text = dateParts.join(format.dateSeparator);

    const QTime time = when.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return text;

    int hour = time.hour();
    if (format.twelveHourClock) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    text += u' ';
    text += format.leadingZeroInHours ? twoDigits(hour) : QString::number(hour);
    text += format.timeSeparator + twoDigits(time.minute()) + format.timeSeparator + twoDigits(time.second());
    if (format.twelveHourClock)
        text += u' ' + (time.hour() < 12 ? format.amDesignator : format.pmDesignator);
    return text;
}

RegionalDateTimeFormat RegionalFormatOf(const QLocale &locale)
{
    RegionalDateTimeFormat result;
    result.names = locale;
    result.amDesignator = locale.amText();
    result.pmDesignator = locale.pmText();

    // Date: the literal between the first two fields is the separator; every
    // literal run equal to it becomes "/".
    const QList<Run> dateRuns = runsOf(locale.dateFormat(QLocale::ShortFormat));
    QString dateSeparator;
    for (qsizetype i = 0; i < dateRuns.size(); ++i) {
        if (dateRuns.at(i).field) {
            dateSeparator = literalAfter(dateRuns, i);
            break;
        }
    }
    result.dateSeparator = dateSeparator;
    result.shortDateFormat.clear();
    for (const Run &run : dateRuns) {
        if (!run.field && !dateSeparator.isEmpty() && run.text == dateSeparator)
            result.shortDateFormat += u'/';
        else
            result.shortDateFormat += run.text;
    }

    // Time: the literal after the hour field is the separator; the hour
    // field's letter and length give the clock and the leading zero.
    const QList<Run> timeRuns = runsOf(locale.timeFormat(QLocale::ShortFormat));
    bool sawLowerH = false, sawUpperH = false, sawMarker = false;
    result.timeSeparator = QStringLiteral(":");
    result.leadingZeroInHours = false;
    for (qsizetype i = 0; i < timeRuns.size(); ++i) {
        const Run &run = timeRuns.at(i);
        if (!run.field)
            continue;
        const QChar letter = run.text.at(0);
        if (letter == u'h' || letter == u'H') {
            (letter == u'h' ? sawLowerH : sawUpperH) = true;
            result.leadingZeroInHours = run.text.size() >= 2;
            if (const QString separator = literalAfter(timeRuns, i); !separator.isEmpty())
                result.timeSeparator = separator;
        } else if (letter == u'a' || letter == u'A') {
            sawMarker = true;
        }
    }
    result.twelveHourClock = (sawLowerH && !sawUpperH) || sawMarker;
    return result;
}

RegionalDateTimeFormat SystemRegionalFormat()
{
    return RegionalFormatOf(QLocale::system());
}
