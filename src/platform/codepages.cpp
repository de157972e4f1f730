#include "platform/codepages.h"

#include <QHash>
#include <array>
#include <iconv.h>
#include <memory>

namespace codepages {
namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five undefined codes.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

/// A decoding table of 256 characters for one code page, built once by iconv.
struct Table
{
    std::array<char16_t, 256> chars{};
    bool valid = false;
};

const Table &tableFor(int codePage)
{
    static QHash<int, std::shared_ptr<Table>> cache;
    auto it = cache.find(codePage);
    if (it != cache.end())
        return **it;
    auto table = std::make_shared<Table>();
    const QByteArray name = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        table->valid = true;
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char16_t out[4] = {0xFFFD, 0, 0, 0};
            char *inp = &in;
            size_t inLeft = 1;
            char *outp = reinterpret_cast<char *>(out);
            size_t outLeft = sizeof(out);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
            // Multi-byte lead bytes (DBCS code pages) fail here: they stay U+FFFD.
            table->chars[b] = (r == static_cast<size_t>(-1) || outLeft == sizeof(out)) ? 0xFFFD : out[0];
        }
        iconv_close(cd);
    }
    cache.insert(codePage, table);
    return *table;
}

/// One open converter per code page for the whole run: RTF files in
/// multi-byte code pages decode many short runs, and opening iconv for each
/// would dominate. Converters live as long as the thread.
iconv_t converterFor(int codePage)
{
    struct Converters
    {
        QHash<int, iconv_t> open;
        ~Converters()
        {
            for (iconv_t cd : std::as_const(open))
                if (cd != reinterpret_cast<iconv_t>(-1))
                    iconv_close(cd);
        }
    };
    thread_local Converters converters;
    auto it = converters.open.find(codePage);
    if (it == converters.open.end()) {
        const QByteArray name = "CP" + QByteArray::number(codePage);
        it = converters.open.insert(codePage, iconv_open("UTF-16LE", name.constData()));
    }
    return *it;
}

} // namespace

int codePageForCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;   // ANSI
    case 77: return 10000; // Mac Roman
    case 128: return 932;  // Shift JIS
    case 129: return 949;  // Hangul
    case 130: return 1361; // Johab
    case 134: return 936;  // GB2312
    case 136: return 950;  // Big5
    case 161: return 1253; // Greek
    case 162: return 1254; // Turkish
    case 163: return 1258; // Vietnamese
    case 177: return 1255; // Hebrew
    case 178: return 1256; // Arabic
    case 186: return 1257; // Baltic
    case 204: return 1251; // Cyrillic
    case 222: return 874;  // Thai
    case 238: return 1250; // Eastern European
    case 254: return 437;  // PC 437
    default: return 0;     // 1 default, 2 symbol, 255 OEM: no code page of its own
    }
}

bool isSupported(int codePage)
{
    return codePage == 1252 || tableFor(codePage).valid;
}

QChar cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0) {
        // The five codes Windows-1252 leaves undefined keep their C1 control
        // character, so that text read and written again loses no byte.
        const char16_t c = kCp1252High[byte - 0x80];
        return c ? QChar(c) : QChar(byte);
    }
    return QChar(byte);
}

int unicodeToCp1252(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    if (ch < 0xA0) // C1 controls: only the five undefined codes round-trip
        return kCp1252High[ch - 0x80] == 0 ? ch : -1;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == ch)
            return 0x80 + i;
    return -1;
}

bool fitsCp1252(QStringView text)
{
    for (QChar c : text)
        if (unicodeToCp1252(c.unicode()) < 0)
            return false;
    return true;
}

QByteArray encodeCp1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const int b = unicodeToCp1252(c.unicode());
        out.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

QChar decodeByte(unsigned char byte, int codePage)
{
    if (codePage == 1252 || codePage <= 0 || byte < 0x80)
        return codePage == 1252 || codePage <= 0 ? cp1252ToUnicode(byte) : QChar(byte);
    const Table &t = tableFor(codePage);
    if (!t.valid)
        return cp1252ToUnicode(byte);
    return QChar(t.chars[byte]);
}

QString decode(QByteArrayView bytes, int codePage)
{
    QString out;
    if (codePage == 1252 || codePage <= 0 || !tableFor(codePage).valid) {
        out.resize(bytes.size());
        QChar *dst = out.data();
        for (char b : bytes)
            *dst++ = cp1252ToUnicode(static_cast<unsigned char>(b));
        return out;
    }
    out.reserve(bytes.size());
    iconv_t cd = converterFor(codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (char b : bytes)
            out.append(cp1252ToUnicode(static_cast<unsigned char>(b)));
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // a fresh shift state
    // Multi-byte code pages (932, 936, 949, 950) need the whole run at once.
    QByteArray in = bytes.toByteArray();
    char *inp = in.data();
    size_t inLeft = in.size();
    QByteArray buf(in.size() * 4 + 16, Qt::Uninitialized);
    while (inLeft > 0) {
        char *outp = buf.data();
        size_t outLeft = buf.size();
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(QStringView(reinterpret_cast<const char16_t *>(buf.constData()),
                               (buf.size() - outLeft) / 2));
        if (r == static_cast<size_t>(-1) && inLeft > 0) {
            out.append(QChar(0xFFFD)); // an invalid or incomplete sequence: skip one byte
            ++inp;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

} // namespace codepages
