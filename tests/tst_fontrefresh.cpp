// Fonts installed and removed while the program runs: the font box's list
// follows them when it is opened. The test runs on a fontconfig
// configuration of its own, with one font folder that it changes.
#include "format/formatcontrols.h"
#include "system/fonts.h"
#include "toolrequired.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fontconfig/fontconfig.h>

namespace {

/// The file of the installed font `family` (upright, regular weight and
/// width), or nothing; asked of the system's configuration, which stays
/// apart from the test's.
QString systemFontFile(FcConfig *config, const char *family)
{
    FcPattern *pattern =
        FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, FC_WEIGHT, FcTypeInteger, FC_WEIGHT_REGULAR,
                       FC_SLANT, FcTypeInteger, FC_SLANT_ROMAN, FC_WIDTH, FcTypeInteger, FC_WIDTH_NORMAL, nullptr);
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *fonts = FcFontList(config, pattern, objects);
    QString out;
    for (int i = 0; fonts && i < fonts->nfont && out.isEmpty(); ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            out = QFile::decodeName(reinterpret_cast<const char *>(file));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return out;
}

QTemporaryDir *g_dir = nullptr;
QString g_present; // a font the test's folder holds from the start
QString g_added;   // the font the test installs and removes

QString folder() { return g_dir->filePath(QStringLiteral("fonts")); }
QString installedCopy() { return folder() + QStringLiteral("/added.ttf"); }

/// Fontconfig compares the folder's time with its last look in whole
/// seconds: a change must come in a later second to be seen.
void waitForTheNextSecond()
{
    QTest::qWait(1100);
}

} // namespace

class tst_FontRefresh : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (g_present.isEmpty() || g_added.isEmpty())
            VELKOR_REQUIRE_TOOL("the fonts DejaVu Sans and Liberation Mono (fonts-dejavu-core, fonts-liberation)");
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
        QVERIFY(!QFontDatabase::families().contains(QStringLiteral("Liberation Mono")));
    }

    void nothingChangedNothingRebuilt()
    {
        TFontComboBox box;
        const QStringList before = items(box);
        QSignalSpy databaseChanged(qGuiApp, &QGuiApplication::fontDatabaseChanged);
        QVERIFY(!refreshFontsIfChanged());
        box.showPopup();
        box.hidePopup();
        QCOMPARE(databaseChanged.count(), 0);
        QCOMPARE(items(box), before);
    }

    void installedAndRemovedWhileRunning()
    {
        TFontComboBox box;
        QVERIFY(!items(box).contains(QStringLiteral("Liberation Mono")));
        box.SetFontName(QStringLiteral("DejaVu Sans"));

        // Installed: the list has the font, and the names it stands in for.
        waitForTheNextSecond();
        QVERIFY(QFile::copy(g_added, installedCopy()));
        QSignalSpy changes(&box, &TFontComboBox::Change);
        box.showPopup();
        box.hidePopup();
        QVERIFY(items(box).contains(QStringLiteral("Liberation Mono")));
        QVERIFY(items(box).contains(QStringLiteral("Courier New")));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Liberation Mono")));
        QCOMPARE(box.FontName(), QStringLiteral("DejaVu Sans")); // the shown name stays
        QCOMPARE(changes.count(), 0);
        // Picked, it is the box's name.
        box.SetFontName(QStringLiteral("Liberation Mono"));
        QCOMPARE(box.FontName(), QStringLiteral("Liberation Mono"));
        changes.clear();

        // Removed: gone from the list; the box no longer shows it.
        waitForTheNextSecond();
        QVERIFY(QFile::remove(installedCopy()));
        box.showPopup();
        box.hidePopup();
        QVERIFY(!items(box).contains(QStringLiteral("Liberation Mono")));
        QVERIFY(!items(box).contains(QStringLiteral("Courier New")));
        QCOMPARE(box.FontName(), QString());
        QCOMPARE(changes.count(), 1);
    }

private:
    static QStringList items(const QComboBox &box)
    {
        QStringList out;
        for (int i = 0; i < box.count(); ++i)
            out << box.itemText(i);
        return out;
    }
};

int main(int argc, char **argv)
{
    // Before anything starts fontconfig: a configuration with one folder
    // of the test's own, holding one font.
    QTemporaryDir dir;
    g_dir = &dir;
    if (FcConfig *system = FcInitLoadConfigAndFonts()) {
        g_present = systemFontFile(system, "DejaVu Sans");
        g_added = systemFontFile(system, "Liberation Mono");
        FcConfigDestroy(system);
    }
    QDir().mkpath(folder());
    if (!g_present.isEmpty())
        QFile::copy(g_present, folder() + QStringLiteral("/present.ttf"));
    QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return 1;
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                   .arg(folder(), dir.filePath(QStringLiteral("cache")))
                   .toUtf8());
    conf.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
    QApplication app(argc, argv);
    tst_FontRefresh test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fontrefresh.moc"
