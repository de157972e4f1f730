#pragma once

#include <QString>

/// The settings operations. Values live under the settings key
/// "Velkor-Software/<application title>" in a per-user store; names match
/// without regard to case and every value is text. Nothing is cached: each
/// operation reads or writes the store afresh. Failures raise Failure.
QString ReadSetting(const QString &name);
void WriteSetting(const QString &name, const QString &value);
int ReadIntegerSetting(const QString &name, int defaultValue);
void WriteIntegerSetting(const QString &name, int value);
