#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class QTextCharFormat;

/// Which words of a text are spell-checked and in which language. Pure
/// functions: the dictionary is the system's business (SpellChecker).
namespace spelling {

/// A word to check: its start and length in the text.
struct Word
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const Word &) const = default;
};

/// Words longer than this are not checked (a run of letters without blanks).
constexpr qsizetype kMaxWordLength = 64;

/// The words of `text` to check that reach into [from, to) (to < 0: the
/// end). A word is a run of letters (with their marks, soft hyphens and the
/// hyphens and apostrophes between letters): German compounds, umlauts and
/// ß stay whole for the dictionary to judge. Skipped: words holding a
/// digit, words of one letter, words in capitals only (abbreviations such
/// as "USA"), words longer than kMaxWordLength, and whatever is part of an
/// e-mail or web address (a blank-free stretch holding "@" between
/// characters, "://", or starting with "www." or "mailto:"). The stretch
/// around `from` and `to` is read at most 256 characters beyond them; a
/// word cut off there is left out.
QList<Word> words(QStringView text, qsizetype from = 0, qsizetype to = -1);

/// The word as the dictionary gets it: without soft hyphens, and with the
/// typographic apostrophe as "'".
QString forDictionary(QStringView word);

/// The default language of text: German.
inline const QString kDefaultLanguage = QStringLiteral("de_DE");

/// The dictionary tag of a Windows language number as RTF writes it
/// (\lang1031 "de_DE", \lang2057 "en_GB"); empty for numbers it does not
/// know and for 1024 (no proofing).
QString languageTag(int lcid);

/// The language the text of `format` is checked in: its RTF language (see
/// docformat::kLanguage, then kLanguageFe), German without one; empty when
/// the text is not to be checked (marked no-proofing, \lang1024, or a
/// language number without a tag).
QString languageOf(const QTextCharFormat &format);

} // namespace spelling
