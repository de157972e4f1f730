#pragma once

#include <QLocale>
#include <QString>

class QDateTime;

/// The regional settings that shape the inserted date and time.
///
/// `shortDateFormat` is a date picture in QLocale's letters (d, dd, M, MM,
/// MMM, yy, yyyy, quoted literals) in which each "/" stands for
/// `dateSeparator`.
struct RegionalDateTimeFormat
{
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString dateSeparator = QStringLiteral(".");
    QString timeSeparator = QStringLiteral(":");
    bool twelveHourClock = false;
    bool leadingZeroInHours = true;
    QString amDesignator = QStringLiteral("AM");
    QString pmDesignator = QStringLiteral("PM");
    /// Locale for month and day names in the date picture.
    QLocale names = QLocale::c();
};

/// The text "Einfügen > Datum+Zeit" inserts: the short date, and unless the
/// time of day is exactly 00:00:00, a blank and the time (with a blank and the
/// morning or afternoon designator on a 12-hour clock).
QString DateTimeText(const QDateTime &when, const RegionalDateTimeFormat &format);

/// Derives the regional settings from a locale's short date and time formats.
RegionalDateTimeFormat RegionalFormatOf(const QLocale &locale);

/// The regional settings of the system locale as they are now.
RegionalDateTimeFormat SystemRegionalFormat();
