#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QAction;
class QPainter;
class QPoint;
class QRect;
class QTextEdit;

/// Spell checking of the program as a whole: whether it is on (one switch
/// for every document) and what the dictionaries said about each word so
/// far, per language, so that a word is asked about once.
class SpellingService : public QObject
{
    Q_OBJECT

public:
    static SpellingService &instance();

    /// On unless switched off; before anything switches it, on when a
    /// German dictionary is installed.
    bool isOn();
    void setOn(bool on);

    /// The answer known for `word` in `language`, without asking.
    std::optional<bool> known(const QString &word, const QString &language) const;
    /// Whether `word` is right in `language`, asking the dictionary once.
    bool check(const QString &word, const QString &language);
    /// Whether `language` has a dictionary, when that is known already.
    std::optional<bool> knownDictionary(const QString &language) const;
    bool hasDictionary(const QString &language);

    /// The personal word list and "ignore": the word counts as right from
    /// now on, in every document.
    void addToPersonal(const QString &word, const QString &language);
    void ignore(const QString &word, const QString &language);

    /// Forgets every answer (after the spell checker was replaced).
    void reset();

Q_SIGNALS:
    /// The switch changed, or words now count as right: marks are drawn again.
    void changed();

private:
    SpellingService() = default;
    std::optional<bool> m_on;
    QHash<QString, QHash<QString, bool>> m_words; ///< language -> word -> right
    QHash<QString, bool> m_dictionaries;
};

/// Underlines the misspelled words of a text control with a red wavy line.
/// Only what is on screen is checked, with a margin of one screen above and
/// below, a moment after the view changed; drawing uses the answers known so
/// far. The marks are painted over the view and are no part of the document:
/// it is not modified, and nothing of them is saved, copied or undone.
class SpellUnderline : public QObject
{
    Q_OBJECT

public:
    explicit SpellUnderline(QTextEdit *edit);

    /// A misspelled word: its position and length in the QTextDocument.
    struct Mark
    {
        int position = 0;
        int length = 0;
        QString word;
        QString language;
        bool operator==(const Mark &) const = default;
    };

    /// The marks on screen as the next drawing shows them.
    QList<Mark> visibleMarks() const;
    /// Checks the words on screen and in the margin that are not known yet,
    /// at once (the timer's work).
    void checkNow();
    /// Whether words wait to be checked.
    bool isPending() const { return m_timer.isActive(); }

    /// The misspelled word under `viewportPos`, when there is one.
    std::optional<Mark> markAt(const QPoint &viewportPos);
    /// The context menu's items for the word under `viewportPos`: up to
    /// seven corrections ("Keine Vorschläge" when there are none), "Zum
    /// Wörterbuch hinzufügen", "Ignorieren" and a separator, made with
    /// `parent`; none when no misspelled word is there.
    QList<QAction *> contextActions(const QPoint &viewportPos, QObject *parent);
    /// Replaces the word of `mark` by `text` in one undo step, in the
    /// word's format; false when the text there is no longer the word.
    bool replace(const Mark &mark, const QString &text);

    /// Draws the marks within `area` of the view (from the control's
    /// paintEvent, with the area it paints).
    void paint(QPainter &painter, const QRect &area);

private:
    /// The words of the range [top, bottom] of the document's coordinates,
    /// with their language (empty: not checked), for `f`, until it returns
    /// false.
    template<typename F> void forEachWord(qreal top, qreal bottom, F f) const;
    QTextEdit *m_edit;
    QTimer m_timer;
};
