#pragma once

#include <QString>

/// The application title ("Velkor-Edit 2.0"): it names the program in message
/// boxes and is the last part of the settings key. Read afresh every time.
QString applicationTitle();

/// Sets the title as the application's display name and name.
void setApplicationTitle(const QString &title);
