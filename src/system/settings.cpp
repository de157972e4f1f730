/*
 * Thin wrappers over settingsstore: a missing value reads as empty text or as the given default,
 * and integers are stored as decimal text.
 */
#include "system/settings.h"
#include "system/settingsstore.h"
#include "system/strtoint.h"

QString ReadSetting(const QString &name)
{
    return settingsstore::readValue(name).value_or(QString());
}

void WriteSetting(const QString &name, const QString &value)
{
    settingsstore::writeValue(name, value);
}

int ReadIntegerSetting(const QString &name, int defaultValue)
{
    const std::optional<QString> stored = settingsstore::readValue(name);
    if (!stored)
        return defaultValue;
    QString text = *stored;
    // A C-style hex prefix becomes '$' before TryStrToInt, so "0x1F" reaches it as "$1F"; text it
    // cannot parse yields defaultValue.
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X'))
        text = u'$' + text.mid(2);
    int value = 0;
    return TryStrToInt(text, &value) ? value : defaultValue;
}

void WriteIntegerSetting(const QString &name, int value)
{
    WriteSetting(name, QString::number(value));
}
