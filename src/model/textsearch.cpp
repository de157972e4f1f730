#include "model/textsearch.h"

#include "model/textdocument.h"

#include <algorithm>
#include <array>

// Our control holds Unicode, while words and letter case are defined over the
// 256 characters of Windows-1252. In UTF-16 terms: code units 0-127 and
// 160-255 are the same characters in both, 128-159 are C1 controls that
// Windows-1252 does not hold (its bytes 128-159 are €, Š, Œ, Ž, š, œ, ž, Ÿ
// and the typographic marks, which live above 255 in Unicode). Every
// character outside Windows-1252 is a delimiter and compares unchanged.

namespace {

/// The word characters: exactly the 62 ASCII digits and letters. Every other
/// character code of the 256 is a delimiter.
constexpr std::array<bool, 256> kWordChar = [] {
    std::array<bool, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = true;
    return t;
}();

/// Upper case of the code units below 256 as Windows-1252 defines it.
constexpr std::array<char16_t, 256> kUpper = [] {
    std::array<char16_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = char16_t(c);
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = char16_t(c - 0x20);
    for (int c = 0xE0; c <= 0xFE; ++c) // à..þ, but not the division sign
        if (c != 0xF7)
            t[c] = char16_t(c - 0x20);
    t[0xFF] = u'\u0178'; // ÿ -> Ÿ (byte 0x9F)
    return t;
}();

inline bool isWordChar(char16_t c)
{
    return c < 256 && kWordChar[c];
}

inline char16_t upper(char16_t c)
{
    if (c < 256)
        return kUpper[c];
    switch (c) {
    case u'\u0161': // š -> Š
    case u'\u0153': // œ -> Œ
    case u'\u017E': // ž -> Ž
        return char16_t(c - 1);
    default:
        return c;
    }
}

inline bool isWordStart(const char16_t *text, int p)
{
    return isWordChar(text[p]) && (p == 0 || !isWordChar(text[p - 1]));
}

/// SkipToWordStart for one direction, inlined into the whole-word scan.
/// Forward it passes the rest of the current word and then the delimiters;
/// backward the delimiters and then the word up to its first character. Each
/// stretch is one tight loop; both stop where a step-by-step walk would stop.
template<int Step>
inline bool skipToWordStart(const char16_t *text, int &position, int &remaining)
{
    int p = position;
    int r = remaining;
    if (!isWordStart(text, p)) {
        if constexpr (Step > 0) {
            while (r > 0 && isWordChar(text[p])) {
                ++p;
                --r;
            }
            while (r > 0 && !isWordChar(text[p])) {
                ++p;
                --r;
            }
        } else {
            while (r > 0 && p > 0 && !isWordChar(text[p])) {
                --p;
                --r;
            }
            while (r > 0 && p > 0 && isWordChar(text[p - 1])) {
                --p;
                --r;
            }
        }
    }
    position = p;
    remaining = r;
    return isWordStart(text, p);
}

/// Compares the L characters at text + p with the (already upper-cased when
/// folding) search text, stopping at the first difference.
template<bool Fold>
inline bool matchesAt(const char16_t *text, int p, const char16_t *pat, int L)
{
    const char16_t *s = text + p;
    for (int i = 0; i < L; ++i) {
        const char16_t c = Fold ? upper(s[i]) : s[i];
        if (c != pat[i])
            return false;
    }
    return true;
}

template<bool Fold, int Step>
std::optional<int> scanAnywhere(const char16_t *text, int p, int remaining, const char16_t *pat, int L)
{
    const char16_t first = pat[0];
    for (;;) {
        // Testing the first character before the call gives the same answer
        // as the comparison itself; it only keeps the loop tight.
        if ((Fold ? upper(text[p]) : text[p]) == first && matchesAt<Fold>(text, p, pat, L))
            return p;
        if (remaining == 0)
            return std::nullopt;
        p += Step;
        --remaining;
    }
}

template<bool Fold, int Step>
std::optional<int> scanWholeWords(const char16_t *text, int n, int p, int remaining,
                                  const char16_t *pat, int L)
{
    const char16_t first = pat[0];
    for (;;) {
        // A word start whose character differs from the search text's first
        // cannot hold a match, so passing such positions first changes no
        // result; it only spares the word-by-word walk over most of the text.
        while ((Fold ? upper(text[p]) : text[p]) != first) {
            if (remaining == 0)
                return std::nullopt;
            p += Step;
            --remaining;
        }
        if (!skipToWordStart<Step>(text, p, remaining))
            return std::nullopt;
        if (matchesAt<Fold>(text, p, pat, L) && (p + L == n || !isWordChar(text[p + L])))
            return p;
        if (remaining == 0)
            return std::nullopt;
        p += Step;
        --remaining;
    }
}

} // namespace

bool IsWordDelimiter(char16_t ch)
{
    return !isWordChar(ch);
}

char16_t AnsiUpperCase(char16_t ch)
{
    return upper(ch);
}

bool SkipToWordStart(const char16_t *text, int &position, int &remaining, int direction)
{
    return direction > 0 ? skipToWordStart<1>(text, position, remaining)
                         : skipToWordStart<-1>(text, position, remaining);
}

std::optional<int> ScanBuffer(const char16_t *text, int length, int selStart, int selLength,
                              QStringView searchText, TFindOptions options)
{
    const int n = length;
    const int L = int(searchText.size());
    if (n <= 0 || L <= 0)
        return std::nullopt;
    if (selStart < 0 || selLength < 0 || selStart > n - selLength)
        return std::nullopt; // a selection outside the text: nothing to search from

    int p;
    int remaining;
    int step;
    if (options.testFlag(frDown)) {
        p = selStart + selLength;
        const int last = n - L;
        if (last < p)
            return std::nullopt;
        remaining = last - p;
        step = 1;
    } else {
        p = selStart - L;
        if (p < 0)
            return std::nullopt;
        remaining = p;
        step = -1;
    }

    const bool fold = !options.testFlag(frMatchCase);
    // The caller's text stays as it is; folding works on a private copy.
    QString upperText;
    const char16_t *pat = searchText.utf16();
    if (fold) {
        upperText.resize(L);
        char16_t *u = reinterpret_cast<char16_t *>(upperText.data());
        for (int i = 0; i < L; ++i)
            u[i] = upper(pat[i]);
        pat = u;
    }

    if (options.testFlag(frWholeWord)) {
        if (step > 0)
            return fold ? scanWholeWords<true, 1>(text, n, p, remaining, pat, L)
                        : scanWholeWords<false, 1>(text, n, p, remaining, pat, L);
        return fold ? scanWholeWords<true, -1>(text, n, p, remaining, pat, L)
                    : scanWholeWords<false, -1>(text, n, p, remaining, pat, L);
    }
    if (step > 0)
        return fold ? scanAnywhere<true, 1>(text, p, remaining, pat, L)
                    : scanAnywhere<false, 1>(text, p, remaining, pat, L);
    return fold ? scanAnywhere<true, -1>(text, p, remaining, pat, L)
                : scanAnywhere<false, -1>(text, p, remaining, pat, L);
}

std::optional<int> FindInDocument(const TextDocument &document, int selStart, int selLength,
                                  const QString &searchText, TFindOptions options)
{
    if (searchText.isEmpty())
        return std::nullopt;
    int n = document.length();
    if (n <= 0)
        return std::nullopt;
    // The whole text, line breaks as CR LF so that positions are the
    // document's own; QString keeps a terminating zero behind the last
    // character. It is copied again only after the document has changed.
    const QString &buffer = document.cachedText();
    if (buffer.size() < n)
        n = int(buffer.size());
    const char16_t *text = reinterpret_cast<const char16_t *>(buffer.utf16());
    std::optional<int> hit = ScanBuffer(text, n, selStart, selLength, searchText, options);
    // A match never leaves a table's cell: the next one is looked for.
    const bool breaks = std::any_of(searchText.begin(), searchText.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    const bool down = options.testFlag(frDown);
    while (breaks && hit && document.spansCells(*hit, *hit + int(searchText.size())))
        hit = ScanBuffer(text, n, down ? *hit + 1 : *hit + int(searchText.size()) - 1, 0, searchText, options);
    return hit;
}
