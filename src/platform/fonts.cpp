#include "platform/fonts.h"

#include <QFont>

void installFontSubstitutions()
{
    // Liberation Sans is metric-compatible with Arial and close to Tahoma at
    // small sizes; DejaVu Sans (wider) is the last resort.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), sans);
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
}
