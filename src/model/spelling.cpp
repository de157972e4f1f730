/*
 * Finds the stretches of a text that are spell-checked and the dictionary language of formatted
 * text. words() widens the asked range out to the nearest blanks (at most kReach characters each
 * way), splits it into blank-free chunks, drops chunks that look like addresses, and scans each
 * chunk for letter runs joined by hyphens or apostrophes. A run is kept when it overlaps the range
 * and passes isChecked. forDictionary() prepares a found word for lookup, and languageOf() turns a
 * format's language numbers into a tag through languageTag().
 */
#include "model/spelling.h"

#include "model/docformat.h"

#include <QTextCharFormat>

#include <algorithm>
#include <utility>

namespace spelling {

namespace {

// How far past `from` and `to` the scan looks for a blank; a word touching a stop at this limit
// rather than at a blank is dropped.
constexpr qsizetype kReach = 256;

bool isWordChar(QChar c)
{
    // The soft hyphen counts as part of a word so that a word stays whole; forDictionary() removes
    // it before lookup.
    return c.isLetterOrNumber() || c.isMark() || c == QChar(0x00AD);
}

/// Joins two letters within a word: hyphens and apostrophes.
bool isJoiner(QChar c)
{
    return c == u'-' || c == QChar(0x2011) || c == u'\'' || c == QChar(0x2019);
}

bool startsWithCi(QStringView s, QLatin1StringView prefix)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

/// A blank-free stretch that is an address: nothing in it is checked.
bool isAddress(QStringView chunk)
{
    if (chunk.contains(u"://") || startsWithCi(chunk, QLatin1StringView("www."))
        || startsWithCi(chunk, QLatin1StringView("mailto:")))
        return true;
    const qsizetype at = chunk.indexOf(u'@');
    // The "@" needs a word character on each side: "a@b" is an address, while "@home" and "x@" are
    // not.
    return at > 0 && at + 1 < chunk.size() && isWordChar(chunk[at - 1]) && isWordChar(chunk[at + 1]);
}

/// Whether a word found is checked at all.
bool isChecked(QStringView word)
{
    // One digit rejects the whole word, and marks are not counted as letters: "USA" has no
    // lower-case letter and is skipped, "Ab" is checked and "a1" is not.
    if (word.size() < 2 || word.size() > kMaxWordLength)
        return false;
    int letters = 0;
    bool lower = false;
    for (QChar c : word) {
        if (c.isNumber())
            return false;
        if (c.isLetter()) {
            ++letters;
            // Any letter that is not upper case counts here, not only lower-case ones.
            if (!c.isUpper())
                lower = true;
        }
    }
    return letters >= 2 && lower;
}

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

QList<Word> words(QStringView text, qsizetype from, qsizetype to)
{
    QList<Word> result;
    const qsizetype n = text.size();
    if (to < 0 || to > n)
        to = n;
    from = std::clamp<qsizetype>(from, 0, n);
    if (from >= to)
        return result;
    // Out to the blanks around the range, as far as the reach goes.
    qsizetype begin = from;
    const qsizetype minBegin = std::max<qsizetype>(0, from - kReach);
    while (begin > minBegin && !isBlank(text[begin - 1]))
        --begin;
    // True when the scan stopped at the reach limit instead of a blank: with from = 300 and no
    // blank in the 256 characters before, begin is 44, text[43] is not blank, and the first chunk
    // is cut.
    const bool cutBefore = begin > 0 && !isBlank(text[begin - 1]);
    qsizetype end = to;
    const qsizetype maxEnd = std::min(n, to + kReach);
    while (end < maxEnd && !isBlank(text[end]))
        ++end;
    const bool cutAfter = end < n && !isBlank(text[end]);

    qsizetype i = begin;
    while (i < end) {
        while (i < end && isBlank(text[i]))
            ++i;
        const qsizetype chunkStart = i;
        while (i < end && !isBlank(text[i]))
            ++i;
        const qsizetype chunkEnd = i;
        if (chunkStart == chunkEnd)
            continue;
        const bool cutChunk = (chunkStart == begin && cutBefore) || (chunkEnd == end && cutAfter);
        if (isAddress(text.sliced(chunkStart, chunkEnd - chunkStart)))
            continue;
        qsizetype j = chunkStart;
        while (j < chunkEnd) {
            if (!isWordChar(text[j])) {
                ++j;
                continue;
            }
            const qsizetype wordStart = j;
            // A joiner is taken only with the word character after it, so "don't" is one word,
            // while the hyphen of "Haus-" ends the word before it.
            while (j < chunkEnd) {
                if (isWordChar(text[j]))
                    ++j;
                else if (isJoiner(text[j]) && j + 1 < chunkEnd && isWordChar(text[j + 1]))
                    j += 2;
                else
                    break;
            }
            const Word w{wordStart, j - wordStart};
            // A word at a cut edge may go on beyond the scan, so its true length is unknown and it
            // is left out.
            if (cutChunk && ((wordStart == begin && cutBefore) || (j == end && cutAfter)))
                continue;
            // The word must overlap [from, to): with from = 10, a word at 5 of length 5 ends at 10
            // and is not returned.
            if (w.start + w.length <= from || w.start >= to)
                continue;
            if (isChecked(text.sliced(w.start, w.length)))
                result.append(w);
        }
    }
    return result;
}

QString forDictionary(QStringView word)
{
    QString s;
    s.reserve(word.size());
    for (QChar c : word) {
        if (c == QChar(0x00AD))
            continue;
        // The typographic apostrophe becomes "'" so that one dictionary form covers both.
        s.append(c == QChar(0x2019) ? QChar(u'\'') : c);
    }
    return s;
}

QString languageTag(int lcid)
{
    static const std::pair<int, const char *> kTags[] = {
        {1025, "ar"},    {1026, "bg_BG"}, {1027, "ca_ES"}, {1028, "zh_TW"}, {1029, "cs_CZ"}, {1030, "da_DK"},
        {1031, "de_DE"}, {1032, "el_GR"}, {1033, "en_US"}, {1034, "es_ES"}, {1035, "fi_FI"}, {1036, "fr_FR"},
        {1037, "he_IL"}, {1038, "hu_HU"}, {1039, "is_IS"}, {1040, "it_IT"}, {1041, "ja_JP"}, {1042, "ko_KR"},
        {1043, "nl_NL"}, {1044, "nb_NO"}, {1045, "pl_PL"}, {1046, "pt_BR"}, {1048, "ro_RO"}, {1049, "ru_RU"},
        {1050, "hr_HR"}, {1051, "sk_SK"}, {1052, "sq_AL"}, {1053, "sv_SE"}, {1054, "th_TH"}, {1055, "tr_TR"},
        {1057, "id_ID"}, {1058, "uk_UA"}, {1059, "be_BY"}, {1060, "sl_SI"}, {1061, "et_EE"}, {1062, "lv_LV"},
        {1063, "lt_LT"}, {1066, "vi_VN"}, {1069, "eu_ES"}, {1071, "mk_MK"}, {1078, "af_ZA"}, {1080, "fo_FO"},
        {1086, "ms_MY"}, {1089, "sw_KE"}, {1106, "cy_GB"}, {1110, "gl_ES"}, {1136, "fy_NL"}, {1169, "gd_GB"},
        {2052, "zh_CN"}, {2055, "de_CH"}, {2057, "en_GB"}, {2058, "es_MX"}, {2060, "fr_BE"}, {2064, "it_CH"},
        {2067, "nl_BE"}, {2068, "nn_NO"}, {2070, "pt_PT"}, {2074, "sr_RS"}, {2077, "sv_FI"}, {2108, "ga_IE"},
        {3079, "de_AT"}, {3081, "en_AU"}, {3082, "es_ES"}, {3084, "fr_CA"}, {4103, "de_LU"}, {4105, "en_CA"},
        {4108, "fr_CH"}, {5127, "de_LI"}, {5129, "en_NZ"}, {5132, "fr_LU"}, {6153, "en_IE"}, {7177, "en_ZA"},
    };
    // A linear search in which the first matching number wins; any number not listed, 1024 among
    // them, gives an empty tag.
    for (const auto &[number, tag] : kTags)
        if (number == lcid)
            return QString::fromLatin1(tag);
    return {};
}

QString languageOf(const QTextCharFormat &format)
{
    // The no-proofing mark wins over any language the format has.
    if (format.boolProperty(docformat::kNoProof))
        return {};
    int lcid = format.intProperty(docformat::kLanguage);
    // A zero or missing kLanguage falls back to kLanguageFe, and German is used only when both are
    // zero.
    if (lcid == 0)
        lcid = format.intProperty(docformat::kLanguageFe);
    if (lcid == 0)
        return kDefaultLanguage;
    return languageTag(lcid); // 1024 (no proofing) has none
}

} // namespace spelling
