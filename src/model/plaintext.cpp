#include "model/plaintext.h"
#include "model/textchars.h"

#include "system/codepages.h"

#include <QStringDecoder>

namespace plaintext {
namespace {

bool hasNonAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

/// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
/// 0x9D) are read as the control characters of the same number, as Windows
/// does, and written back as those bytes: a file holding them is saved as it
/// was read instead of turning into U+FFFD.
bool isUndefinedCp1252(char16_t c)
{
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

int toCp1252(char16_t c)
{
    return isUndefinedCp1252(c) ? int(c) : codepages::unicodeToCp1252(c);
}

/// Windows-1252 into a string of the final size, one table look-up per byte.
QString decodeCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = b < 0x80 || isUndefinedCp1252(b) ? QChar(b) : codepages::cp1252ToUnicode(b);
    }
    return text;
}

/// CR LF, lone CR and lone LF each become one '\n', in place.
void normalizeLineBreaks(QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return;
    QChar *const begin = text.data();
    const QChar *const end = begin + text.size();
    QChar *out = begin;
    for (const QChar *in = begin; in != end; ++in) {
        if (*in == QLatin1Char('\r')) {
            *out++ = QLatin1Char('\n');
            if (in + 1 != end && in[1] == QLatin1Char('\n'))
                ++in;
        } else {
            *out++ = *in;
        }
    }
    text.truncate(out - begin);
}

/// Line breaks as plain text writes them (CR LF).
constexpr auto isLineBreak = textchars::isHeldLineBreak;

/// Line breaks of every kind become CR LF, so they do not count here.
bool fitsCp1252(QStringView text)
{
    for (const QChar c : text)
        if (!isLineBreak(c.unicode()) && toCp1252(c.unicode()) < 0)
            return false;
    return true;
}

} // namespace

Decoded decode(QByteArrayView bytes)
{
    Decoded result;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.text = QString::fromUtf8(bytes.sliced(3));
        result.encoding = TextEncoding::Utf8Bom;
    } else if (hasNonAscii(bytes)) {
        // Stateless: a sequence cut off at the end counts as an error too.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError()) {
            result.text = std::move(text);
            result.encoding = TextEncoding::Utf8;
        } else {
            result.text = decodeCp1252(bytes);
        }
    } else {
        result.text = QString::fromLatin1(bytes); // ASCII
    }
    normalizeLineBreaks(result.text);
    return result;
}

QByteArray encode(QStringView text, TextEncoding preferred, TextEncoding *used)
{
    if (preferred == TextEncoding::Windows1252 && !fitsCp1252(text))
        preferred = TextEncoding::Utf8;
    if (used)
        *used = preferred;

    if (preferred == TextEncoding::Windows1252) {
        QByteArray out;
        out.reserve(text.size() + text.size() / 8 + 16);
        const char16_t *p = text.utf16();
        const char16_t *const end = p + text.size();
        for (; p != end; ++p) {
            const char16_t c = *p;
            if (isLineBreak(c)) {
                if (c == '\r' && p + 1 != end && p[1] == '\n')
                    ++p;
                out.append("\r\n", 2);
            } else {
                out.append(static_cast<char>(toCp1252(c))); // fits: checked above
            }
        }
        return out;
    }

    // UTF-8: the line breaks first, then one conversion.
    QString lines;
    lines.reserve(text.size() + text.size() / 16 + 16);
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isLineBreak(c))
            continue;
        lines.append(text.mid(from, i - from)).append(QLatin1String("\r\n"));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    lines.append(text.mid(from));
    QByteArray out;
    if (preferred == TextEncoding::Utf8Bom)
        out.append("\xEF\xBB\xBF");
    out.append(lines.toUtf8());
    return out;
}

} // namespace plaintext
