#include "platform/fonts.h"

#include <QFont>

void installFontSubstitutions()
{
    // Liberation Sans is metric-compatible with Arial and close to Tahoma at
    // small sizes; DejaVu Sans (wider) is the last resort.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), sans);
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
    // Liberation Serif has the metrics of Times New Roman.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"), QStringLiteral("DejaVu Serif")});
}
