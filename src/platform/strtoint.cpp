// Placeholder until the conversion lands.
#include "platform/strtoint.h"
#include "platform/errors.h"

// The result is written only on success; value may be null to test the text alone.
bool TryStrToInt(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

int StrToInt(const QString &text)
{
    int v = 0;
    // Throws Failure quoting the rejected text.
    if (!TryStrToInt(text, &v))
        throw Failure(formatMessage(QStringLiteral("'%s' ist kein gültiger Integerwert"), text));
    return v;
}
