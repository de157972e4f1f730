#include "system/spellchecker.h"

#include <QHash>

#include <enchant.h>

#include <algorithm>

namespace {

/// Enchant's broker and the dictionaries asked for so far (null: none for
/// that tag). A dictionary is loaded when a word is first checked in it and
/// stays loaded until the program ends.
class EnchantSpellChecker final : public SpellChecker
{
public:
    EnchantSpellChecker() : m_broker(enchant_broker_init()) {}
    ~EnchantSpellChecker() override
    {
        if (!m_broker)
            return;
        for (EnchantDict *dict : std::as_const(m_dicts))
            if (dict)
                enchant_broker_free_dict(m_broker, dict);
        enchant_broker_free(m_broker);
    }

    /// Whether a dictionary serves `tag`, without loading it.
    bool hasDictionary(const QString &tag) override { return !resolved(tag).isEmpty(); }

    bool check(const QString &word, const QString &tag) override
    {
        EnchantDict *d = dict(tag);
        if (!d || word.isEmpty())
            return true;
        const QByteArray utf8 = word.toUtf8();
        // 0: right, positive: wrong, negative: the dictionary failed.
        return enchant_dict_check(d, utf8.constData(), utf8.size()) <= 0;
    }

    QStringList suggest(const QString &word, const QString &tag, int max) override
    {
        QStringList result;
        EnchantDict *d = dict(tag);
        if (!d || word.isEmpty() || max <= 0)
            return result;
        const QByteArray utf8 = word.toUtf8();
        size_t count = 0;
        char **list = enchant_dict_suggest(d, utf8.constData(), utf8.size(), &count);
        for (size_t i = 0; i < count && result.size() < max; ++i) {
            const QString s = QString::fromUtf8(list[i]);
            if (!s.isEmpty() && !result.contains(s))
                result << s;
        }
        if (list)
            enchant_dict_free_string_list(d, list);
        return result;
    }

    void addToPersonal(const QString &word, const QString &tag) override
    {
        if (EnchantDict *d = dict(tag)) {
            const QByteArray utf8 = word.toUtf8();
            enchant_dict_add(d, utf8.constData(), utf8.size());
        }
    }

    void ignore(const QString &word, const QString &tag) override
    {
        if (EnchantDict *d = dict(tag)) {
            const QByteArray utf8 = word.toUtf8();
            enchant_dict_add_to_session(d, utf8.constData(), utf8.size());
        }
    }

private:
    /// The dictionary loaded for `tag` (on first use), or null.
    EnchantDict *dict(const QString &tag)
    {
        auto it = m_dicts.constFind(tag);
        if (it != m_dicts.constEnd())
            return *it;
        const QByteArray name = resolved(tag);
        EnchantDict *d = name.isEmpty() ? nullptr : enchant_broker_request_dict(m_broker, name.constData());
        m_dicts.insert(tag, d);
        return d;
    }

    /// The tag of the dictionary that serves `tag`: its own, else another
    /// country's of the same language; empty when there is none.
    QByteArray resolved(const QString &tag)
    {
        auto it = m_resolved.constFind(tag);
        if (it != m_resolved.constEnd())
            return *it;
        const QByteArray name = resolve(tag);
        m_resolved.insert(tag, name);
        return name;
    }

    QByteArray resolve(const QString &tag)
    {
        if (!m_broker || tag.isEmpty())
            return {};
        const QByteArray wanted = tag.toUtf8();
        if (enchant_broker_dict_exists(m_broker, wanted.constData()))
            return wanted;
        const qsizetype underscore = wanted.indexOf('_');
        const QByteArray language = underscore < 0 ? wanted : wanted.left(underscore);
        QByteArrayList candidates;
        enchant_broker_list_dicts(
            m_broker,
            [](const char *lang_tag, const char *, const char *, const char *, void *data) {
                static_cast<QByteArrayList *>(data)->append(QByteArray(lang_tag));
            },
            &candidates);
        std::sort(candidates.begin(), candidates.end()); // the same choice in every run
        // The language's own country first: "de_DE" for "de", "fr_FR" for "fr".
        const QByteArray prefix = QByteArray(language).append('_');
        const QByteArray own = prefix + language.toUpper();
        if (candidates.contains(own))
            return own;
        for (const QByteArray &c : std::as_const(candidates))
            if (c == language || c.startsWith(prefix))
                return c;
        return {};
    }

    EnchantBroker *m_broker = nullptr;
    QHash<QString, QByteArray> m_resolved;
    QHash<QString, EnchantDict *> m_dicts;
};

SpellChecker *g_installed = nullptr;

} // namespace

SpellChecker &spellChecker()
{
    if (g_installed)
        return *g_installed;
    static EnchantSpellChecker enchant;
    return enchant;
}

void setSpellChecker(SpellChecker *checker)
{
    g_installed = checker;
}
