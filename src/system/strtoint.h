#pragma once

#include <QString>

/// The one integer conversion of the program (settings, panel widths, the
/// size box): optional leading blanks, an optional sign, decimal digits, or
/// "$" followed by hexadecimal digits; nothing after; 32-bit range.
/// Raises Failure("'%s' ist kein gültiger Integerwert") otherwise.
int StrToInt(const QString &text);

/// The same conversion without raising: false when `text` is not a number.
bool TryStrToInt(const QString &text, int *value);
