#include "system/fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <fontconfig/fontconfig.h>

void installFontSubstitutions()
{
    // Liberation Sans is metric-compatible with Arial and close to Tahoma at
    // small sizes; DejaVu Sans (wider) is the last resort.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), sans);
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
    // Liberation Serif has the metrics of Times New Roman.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"), QStringLiteral("DejaVu Serif")});
}

namespace {

struct MetricAlias
{
    const char *name;
    const char *standIns[3];
};

// The metric-compatible pairs fontconfig's standard configuration knows
// (30-metric-aliases.conf and the Croscore/Crosextra fonts' own files).
const MetricAlias kMetricAliases[] = {
    {"Arial", {"Liberation Sans", "Arimo", "Albany AMT"}},
    {"Helvetica", {"Liberation Sans", "Arimo", "Nimbus Sans"}},
    {"Arial Narrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow", nullptr}},
    {"Times New Roman", {"Liberation Serif", "Tinos", "Thorndale AMT"}},
    {"Times", {"Liberation Serif", "Tinos", "Nimbus Roman"}},
    {"Courier New", {"Liberation Mono", "Cousine", "Cumberland AMT"}},
    {"Courier", {"Liberation Mono", "Cousine", "Nimbus Mono PS"}},
    {"Calibri", {"Carlito", nullptr, nullptr}},
    {"Cambria", {"Caladea", nullptr, nullptr}},
    {"Georgia", {"Gelasio", nullptr, nullptr}},
};

} // namespace

QStringList metricCompatibleNames(const QStringList &installed)
{
    QSet<QString> have;
    for (const QString &family : installed)
        have.insert(family.toCaseFolded());
    QStringList out;
    for (const MetricAlias &alias : kMetricAliases) {
        const QString name = QString::fromLatin1(alias.name);
        if (have.contains(name.toCaseFolded()))
            continue;
        for (const char *standIn : alias.standIns) {
            if (standIn && have.contains(QString::fromLatin1(standIn).toCaseFolded())) {
                out << name;
                break;
            }
        }
    }
    return out;
}

QStringList fontBoxFamilies(const QStringList &installed)
{
    QStringList all = installed + metricCompatibleNames(installed);
    all.removeDuplicates();
    all.removeAll(QString());
    std::stable_sort(all.begin(), all.end(), [](const QString &a, const QString &b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return all;
}

QStringList installedFontFamilies()
{
    // Qt tells families of the same name from different foundries apart as
    // "Name [foundry]"; documents name the family only.
    static const QRegularExpression foundry(QStringLiteral(" \\[[^\\]]*\\]$"));
    QStringList installed;
    for (const QString &family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family))
            installed << QString(family).remove(foundry);
    installed.removeDuplicates();
    return installed;
}

QStringList screenFontFamilies()
{
    return fontBoxFamilies(installedFontFamilies());
}

namespace {

/// The file of some font fontconfig knows, or nothing.
QString anyFontFile()
{
    FcFontSet *fonts = FcConfigGetFonts(nullptr, FcSetSystem);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            return QFile::decodeName(reinterpret_cast<const char *>(file));
    }
    return QString();
}

} // namespace

bool refreshFontsIfChanged()
{
    if (FcConfigUptoDate(nullptr))
        return false;
    // The configuration and the font folders read again; on failure the old
    // configuration stays.
    if (!FcInitReinitialize())
        return false;
    // Qt reads its font database anew only when its application fonts
    // change: adding a font fontconfig knows and removing it again makes it
    // do so, from the configuration now current.
    const QString file = anyFontFile();
    const int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFont(file);
    if (id >= 0)
        QFontDatabase::removeApplicationFont(id);
    return true;
}
