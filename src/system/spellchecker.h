#pragma once

#include <QString>
#include <QStringList>

/// Spelling dictionaries of the desktop, by language tag ("de_DE", "en_US").
/// A word is one word as the text shows it; the tag names the dictionary.
/// A language without a dictionary accepts every word and suggests nothing.
/// Nothing here fails: a missing or broken dictionary is simply absent.
class SpellChecker
{
public:
    virtual ~SpellChecker() = default;

    /// True when a dictionary serves `tag` (itself, or another of the same
    /// language when there is none for the country: "de_AT" takes "de_DE").
    virtual bool hasDictionary(const QString &tag) = 0;
    /// True when `word` is spelled right in `tag`, or `tag` has no dictionary.
    virtual bool check(const QString &word, const QString &tag) = 0;
    /// At most `max` corrections for `word`, the likeliest first.
    virtual QStringList suggest(const QString &word, const QString &tag, int max = 7) = 0;
    /// Adds `word` to the user's personal word list of `tag`, the one other
    /// programs of the desktop share.
    virtual void addToPersonal(const QString &word, const QString &tag) = 0;
    /// Accepts `word` in `tag` until the program ends.
    virtual void ignore(const QString &word, const QString &tag) = 0;
};

/// The spell checker of the program: Enchant's broker, made on first use
/// (it reads ENCHANT_CONFIG_DIR and XDG_CONFIG_HOME then), or the one
/// installed with setSpellChecker().
SpellChecker &spellChecker();
/// Replaces the program's spell checker (null: Enchant's again). The
/// caller keeps ownership.
void setSpellChecker(SpellChecker *checker);
