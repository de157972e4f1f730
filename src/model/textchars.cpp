/*
 * Carries out the text conversions declared in the header, using its line-break and
 * dropped-character tests.
 */
#include "model/textchars.h"

namespace textchars {

QString normalize(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (isLineBreak(u)) {
            // A CR followed by LF is one break: "a\r\nb" gives "a\nb", while "\n\r" gives two.
            if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QLatin1Char('\n');
        } else if (!isDropped(u)) {
            out += QChar(u);
        }
    }
    return out;
}

QStringView firstLine(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isLineBreak(text[i].unicode()))
            return text.left(i);
    return text;
}

QString withCrLf(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Frame markers become CR LF here like '\n'.
        if (c == u'\n' || isDocumentBreak(c.unicode()))
            out += QLatin1String("\r\n");
        else
            out += c;
    }
    return out;
}

} // namespace textchars
