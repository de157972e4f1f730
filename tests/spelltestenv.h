#pragma once
// Spell-checking tests: Enchant reads the test dictionaries (de_DE, en_GB in
// tests/data/spell) from a copy of that folder, where the personal word
// lists the tests add to are written, never the user's.

#include "system/spellchecker.h"
#include "widgets/spellunderline.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

/// Points Enchant at a fresh copy of the test dictionaries; the folder.
inline QString installTestDictionaries()
{
    static QTemporaryDir dir;
    const QString source = QStringLiteral(VELKOR_TEST_DATA "/spell");
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = dir.filePath(QDir(source).relativeFilePath(from));
        QDir().mkpath(QFileInfo(to).path());
        QFile::copy(from, to);
    }
    qputenv("ENCHANT_CONFIG_DIR", dir.path().toLocal8Bit());
    return dir.path();
}

/// A spell checker with the dictionaries named (every word right except
/// those in `wrong`), counting the words it is asked about.
class FakeSpellChecker : public SpellChecker
{
public:
    QSet<QString> languages;
    QSet<QString> wrong;
    QStringList asked;

    bool hasDictionary(const QString &tag) override { return languages.contains(tag); }
    bool check(const QString &word, const QString &tag) override
    {
        asked << word;
        return !languages.contains(tag) || !wrong.contains(word);
    }
    QStringList suggest(const QString &, const QString &, int) override { return {}; }
    void addToPersonal(const QString &word, const QString &) override { wrong.remove(word); }
    void ignore(const QString &word, const QString &) override { wrong.remove(word); }
};

/// The program's spell checker again, nothing known, the switch as at start.
inline void resetSpelling(SpellChecker *checker = nullptr)
{
    setSpellChecker(checker);
    SpellingService::instance().reset();
}
