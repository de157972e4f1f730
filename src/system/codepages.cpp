#include "system/codepages.h"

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

// The font "Symbol" from 0x20 on: the Unicode character of each glyph; 0
// where Unicode has none (extenders and pieces of large brackets), which
// stay in the private-use form.
constexpr std::array<char16_t, 224> kSymbolFont = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0,      0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0,      0,      0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0,      0,      0,      0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0,      0,      0,      0x2211, 0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,
    0,      0x232A, 0x222B, 0x2320, 0,      0x2321, 0,      0,
    0,      0,      0,      0,      0,      0,      0,      0};

/// A decoding table of 256 characters for one code page, built once (by
/// iconv for the Windows code pages), and its reverse for writing.
struct Table
{
    std::array<char16_t, 256> chars{};
    QHash<char16_t, unsigned char> bytes; // only for single-byte pages
    bool valid = false;
};

/// iconv names where glibc does not know a code page as "CP<number>", or
/// knows a different table under that name (its CP874 is IBM's).
struct Name
{
    int codePage;
    const char *iconv;
};
constexpr Name kIconvNames[] = {
    {874, "WINDOWS-874"},         {932, "WINDOWS-31J"},  {936, "WINDOWS-936"},
    {949, "UHC"},                 {950, "BIG5"},         {1361, "JOHAB"},
    {10000, "MACINTOSH"},         {10007, "MAC-CYRILLIC"}, {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},
};

/// \fcharset numbers and their code pages. Code pages iconv lacks here are
/// listed all the same: the reader then falls back as RTF says.
struct Charset
{
    int charset;
    int codePage;
};
constexpr Charset kCharsets[] = {
    {0, 1252},    // ANSI
    {2, kSymbolCodePage},
    {77, 10000},  // Mac Roman
    {78, 10001},  // Mac Shift JIS
    {79, 10003},  // Mac Hangul
    {80, 10008},  // Mac GB2312
    {81, 10002},  // Mac Big5
    {83, 10005},  // Mac Hebrew
    {84, 10004},  // Mac Arabic
    {85, 10006},  // Mac Greek
    {86, 10081},  // Mac Turkish
    {87, 10021},  // Mac Thai
    {88, 10029},  // Mac Central European
    {89, 10007},  // Mac Cyrillic
    {128, 932},   // Shift JIS
    {129, 949},   // Hangul
    {130, 1361},  // Johab
    {134, 936},   // GB2312
    {136, 950},   // Big5
    {161, 1253},  // Greek
    {162, 1254},  // Turkish
    {163, 1258},  // Vietnamese
    {177, 1255},  // Hebrew
    {178, 1256},  // Arabic
    {186, 1257},  // Baltic
    {204, 1251},  // Cyrillic
    {222, 874},   // Thai
    {238, 1250},  // Eastern European
    {254, 437},   // PC 437
};

/// Code pages a file may name with \ansicpg or \cpg besides those above:
/// the DOS pages and the Mac pages iconv has.
constexpr int kMoreCodePages[] = {437, 708, 720, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863,
                                  864, 865, 866, 869, 10079};

void fillReverse(Table &t)
{
    for (int b = 255; b >= 0; --b) // the lowest byte wins for duplicates
        if (t.chars[b] != 0xFFFD)
            t.bytes.insert(t.chars[b], static_cast<unsigned char>(b));
}

const Table &tableFor(int codePage)
{
    static QHash<int, std::shared_ptr<Table>> cache;
    auto it = cache.find(codePage);
    if (it != cache.end())
        return **it;
    auto table = std::make_shared<Table>();
    if (codePage == kSymbolCodePage || codePage == kSymbolFontCodePage) {
        table->valid = true;
        for (int b = 0; b < 256; ++b) {
            const char16_t glyph = codePage == kSymbolFontCodePage && b >= 0x20 ? kSymbolFont[b - 0x20] : 0;
            table->chars[b] = glyph ? glyph : char16_t(0xF000 + b);
        }
        table->chars[0x20] = 0x20; // a space is a space in every font
        fillReverse(*table);
        // Private-use characters stand for a symbol font's bytes, also where
        // the font's glyph has a Unicode character of its own. Other text in
        // a symbol font has no byte there: it is written as Unicode.
        for (int b = 0; b < 256; ++b)
            table->bytes.insert(char16_t(0xF000 + b), static_cast<unsigned char>(b));
    } else if (codePage > 0) {
        iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage).constData());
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
                size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
                // 1255 and 1258 hold a letter back for combining marks that
                // may follow: flush it.
                if (r != static_cast<size_t>(-1))
                    r = iconv(cd, nullptr, nullptr, &outp, &outLeft);
                // Multi-byte lead bytes (DBCS code pages) fail here: they stay U+FFFD.
                table->chars[b] = (r == static_cast<size_t>(-1) || outLeft == sizeof(out)) ? 0xFFFD : out[0];
            }
            iconv_close(cd);
            if (!isMultiByte(codePage))
                fillReverse(*table);
        }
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
        it = converters.open.insert(codePage, iconv_open("UTF-16LE", iconvName(codePage).constData()));
    }
    return *it;
}

} // namespace

int codePageForCharset(int charset)
{
    for (const Charset &c : kCharsets)
        if (c.charset == charset)
            return c.codePage;
    return 0; // 1 default, 255 OEM: no code page of their own
}

int charsetForCodePage(int codePage)
{
    if (codePage == kSymbolFontCodePage)
        return 2;
    for (const Charset &c : kCharsets)
        if (c.codePage == codePage)
            return c.charset;
    return 0;
}

QByteArray iconvName(int codePage)
{
    for (const Name &n : kIconvNames)
        if (n.codePage == codePage)
            return n.iconv;
    return "CP" + QByteArray::number(codePage);
}

QList<int> knownCharsets()
{
    QList<int> out;
    for (const Charset &c : kCharsets)
        out << c.charset;
    return out;
}

QList<int> knownCodePages()
{
    QList<int> out;
    for (const Charset &c : kCharsets)
        if (!out.contains(c.codePage))
            out << c.codePage;
    for (int cp : kMoreCodePages)
        if (!out.contains(cp))
            out << cp;
    for (int cp = 1250; cp <= 1258; ++cp)
        if (!out.contains(cp))
            out << cp;
    return out;
}

bool isSupported(int codePage)
{
    return codePage == 1252 || tableFor(codePage).valid;
}

bool isMultiByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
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
    const bool symbol = codePage == kSymbolCodePage || codePage == kSymbolFontCodePage;
    if (codePage == 1252 || codePage <= 0 || (byte < 0x80 && !symbol))
        return codePage == 1252 || codePage <= 0 ? cp1252ToUnicode(byte) : QChar(byte);
    const Table &t = tableFor(codePage);
    if (!t.valid)
        return cp1252ToUnicode(byte);
    return QChar(t.chars[byte]);
}

int encodeByte(char16_t ch, int codePage)
{
    if (codePage == 1252 || codePage <= 0)
        return unicodeToCp1252(ch);
    const bool symbol = codePage == kSymbolCodePage || codePage == kSymbolFontCodePage;
    if (ch < 0x80 && !symbol)
        return ch;
    const Table &t = tableFor(codePage);
    auto it = t.bytes.constFind(ch);
    return it == t.bytes.constEnd() ? -1 : *it;
}

QString decode(QByteArrayView bytes, int codePage)
{
    QString out;
    if (codePage == kSymbolCodePage || codePage == kSymbolFontCodePage) {
        out.reserve(bytes.size());
        for (char b : bytes)
            out.append(decodeByte(static_cast<unsigned char>(b), codePage));
        return out;
    }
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
    // What a stateful converter still holds (1255, 1258: a letter waiting
    // for combining marks).
    char *outp = buf.data();
    size_t outLeft = buf.size();
    if (iconv(cd, nullptr, nullptr, &outp, &outLeft) != static_cast<size_t>(-1))
        out.append(QStringView(reinterpret_cast<const char16_t *>(buf.constData()), (buf.size() - outLeft) / 2));
    return out;
}

} // namespace codepages
