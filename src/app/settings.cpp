// Placeholder until the settings store lands: reads answer empty, writes do nothing.
#include "app/settings.h"

QString ReadSetting(const QString &) { return {}; }
void WriteSetting(const QString &, const QString &) {}
int ReadIntegerSetting(const QString &, int defaultValue) { return defaultValue; }
void WriteIntegerSetting(const QString &, int) {}
void RestoreFramePlacement(QWidget *) {}
void SaveFramePlacement(QWidget *) {}
