// The frame as the desktop shows it: the toolbar's glyphs come from the icon
// theme by their freedesktop names, with our own pictures where the theme has
// none; popup menus use the menu bar's font; the window list marks the active
// window as one choice among several.
#include "toolrequired.h"
#include "frametestenv.h"

#include "widgets/designer.h"
#include "app/glyphs.h"
#include "widgets/richedit.h"

#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

class tst_FrameLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void ownGlyphs();
    void ownMagnifier();
    void toolbarWithoutTheme();
    void toolbarWithPartialTheme();
    void toolbarWithInstalledTheme();
    void popupMenusUseMenuBarFont();
    void windowListMarksOneChoice();

private:
    static QImage imageOf(const QIcon &icon, int size = 16) { return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32); }
    void noTheme();

    QStringList m_searchPaths;
    QStringList m_fallbackPaths;
    QString m_theme;
    QString m_fallbackTheme;
    QTemporaryDir m_empty;
};

namespace {
/// The toolbar buttons in order, with the icon names they show.
const std::pair<const char *, const char *> kButtons[] = {
    {"RxSpeedButton1", "document-new"}, {"RxSpeedButton2", "document-open"}, {"RxSpeedButton3", "document-save"},
    {"RxSpeedButton4", "document-print"}, {"RxSpeedButton5", "edit-undo"},  {"RxSpeedButton6", "edit-cut"},
    {"RxSpeedButton7", "edit-copy"},    {"RxSpeedButton8", "edit-paste"},    {"RxSpeedButton19", "edit-find"},
};

QToolButton *button(TForm1 *frame, const char *name)
{
    return frame->findChild<QToolButton *>(QString::fromLatin1(name));
}

bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
    return false;
}

/// A one-colour PNG icon of `size` pixels in a theme folder.
void writeIcon(const QString &dir, const QString &name, QColor colour, int size = 16)
{
    QDir().mkpath(dir);
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}
} // namespace

void tst_FrameLook::initTestCase()
{
    commonInitTestCase();
    m_searchPaths = QIcon::themeSearchPaths();
    m_fallbackPaths = QIcon::fallbackSearchPaths();
    m_theme = QIcon::themeName();
    m_fallbackTheme = QIcon::fallbackThemeName();
    QVERIFY(m_empty.isValid());
}

void tst_FrameLook::cleanup()
{
    QIcon::setThemeSearchPaths(m_searchPaths);
    QIcon::setFallbackSearchPaths(m_fallbackPaths);
    QIcon::setFallbackThemeName(m_fallbackTheme);
    QIcon::setThemeName(m_theme);
}

void tst_FrameLook::noTheme()
{
    QIcon::setThemeSearchPaths({m_empty.path()});
    QIcon::setFallbackSearchPaths({});
    QIcon::setFallbackThemeName(QString());
    QIcon::setThemeName(QStringLiteral("velkor-no-such-theme"));
}

void tst_FrameLook::ownGlyphs()
{
    // Nine different pictures, each with something to see at every size.
    QList<QImage> seen;
    for (const auto &[buttonName, iconName] : kButtons) {
        const QIcon icon = OwnToolbarGlyph(QString::fromLatin1(iconName));
        QVERIFY2(!icon.isNull(), iconName);
        for (int size : {16, 24, 32}) {
            const QImage image = imageOf(icon, size);
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY2(hasInk(image), iconName);
        }
        const QImage image = imageOf(icon);
        QVERIFY2(!seen.contains(image), iconName);
        seen << image;
    }
    QVERIFY(OwnToolbarGlyph(QStringLiteral("edit-redo")).isNull());
}

void tst_FrameLook::ownMagnifier()
{
    // A lens with a see-through middle and a dark ring, the handle toward the
    // lower right; the upper right corner stays empty.
    const QImage image = imageOf(OwnToolbarGlyph(QStringLiteral("edit-find")), 32);
    const auto dark = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return qAlpha(p) > 200 && qGray(p) < 100;
    };
    QVERIFY(!dark(13, 13));              // lens centre
    QVERIFY(dark(13, 3) && dark(3, 13)); // ring, top and left
    QVERIFY(dark(26, 26));               // handle
    QVERIFY(qAlpha(image.pixel(30, 1)) == 0);
    QVERIFY(qAlpha(image.pixel(1, 30)) == 0);
}

void tst_FrameLook::toolbarWithoutTheme()
{
    noTheme();
    FrameEnv env;
    for (const auto &[buttonName, iconName] : kButtons) {
        QToolButton *b = button(env.frame.get(), buttonName);
        QVERIFY2(b, buttonName);
        QCOMPARE(imageOf(b->icon()), imageOf(OwnToolbarGlyph(QString::fromLatin1(iconName))));
    }
    // Not the style's information picture that "&Suchen" used to show.
    const QImage info = imageOf(QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView));
    QVERIFY(imageOf(button(env.frame.get(), "RxSpeedButton19")->icon()) != info);
}

void tst_FrameLook::toolbarWithPartialTheme()
{
    // A theme with pictures for two of the nine names: those come from the
    // theme, the other seven are our own.
    QTemporaryDir root;
    const QString theme = root.filePath(QStringLiteral("velkortest"));
    QDir().mkpath(theme);
    QFile index(theme + QStringLiteral("/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=velkortest\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n");
    index.close();
    writeIcon(theme + QStringLiteral("/16x16/actions"), QStringLiteral("edit-find"), Qt::magenta);
    writeIcon(theme + QStringLiteral("/16x16/actions"), QStringLiteral("document-new"), Qt::cyan);
    noTheme();
    QIcon::setThemeSearchPaths({root.path()});
    QIcon::setThemeName(QStringLiteral("velkortest"));

    FrameEnv env;
    const QImage find = imageOf(button(env.frame.get(), "RxSpeedButton19")->icon());
    QCOMPARE(find.pixel(8, 8), QColor(Qt::magenta).rgba());
    const QImage neu = imageOf(button(env.frame.get(), "RxSpeedButton1")->icon());
    QCOMPARE(neu.pixel(8, 8), QColor(Qt::cyan).rgba());
    for (const auto &[buttonName, iconName] : kButtons) {
        if (QByteArray(iconName) == "edit-find" || QByteArray(iconName) == "document-new")
            continue;
        QCOMPARE(imageOf(button(env.frame.get(), buttonName)->icon()),
                 imageOf(OwnToolbarGlyph(QString::fromLatin1(iconName))));
    }
}

void tst_FrameLook::toolbarWithInstalledTheme()
{
    // The desktop's own theme, as installed on the system.
    const QString adwaita = QStringLiteral("/usr/share/icons/Adwaita/index.theme");
    if (!QFile::exists(adwaita))
        VELKOR_REQUIRE_TOOL("the Adwaita icon theme is not installed");
    QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("Adwaita"));

    FrameEnv env;
    for (const auto &[buttonName, iconName] : kButtons) {
        const QIcon icon = button(env.frame.get(), buttonName)->icon();
        QCOMPARE(icon.name(), QString::fromLatin1(iconName));
        QVERIFY2(hasInk(imageOf(icon)), iconName);
        QVERIFY2(imageOf(icon) != imageOf(OwnToolbarGlyph(QString::fromLatin1(iconName))), iconName);
    }
}

void tst_FrameLook::popupMenusUseMenuBarFont()
{
    FrameEnv env;
    TForm2 *doc = env.newDocument();
    const QFont barFont = env.frame->menuBar()->font();
    QCOMPARE(barFont.pixelSize(), 11);
    const std::unique_ptr<QMenu> standard(doc->RichEdit1->createStandardContextMenu());
    const QList<QMenu *> menus{env.frame->Datei1, env.frame->Fenster1, doc->MainMenu1.first(),
                               doc->PopupMenu1, standard.get()};
    for (QMenu *menu : menus) {
        menu->ensurePolished(); // as before it is first shown
        QCOMPARE(menu->font().family(), barFont.family());
        QCOMPARE(menu->font().pixelSize(), barFont.pixelSize());
    }
    // Also as shown.
    env.frame->Datei1->popup(env.frame->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(env.frame->Datei1->isVisible());
    QCOMPARE(QFontInfo(env.frame->Datei1->font()).pixelSize(), QFontInfo(barFont).pixelSize());
    env.frame->Datei1->close();
}

void tst_FrameLook::windowListMarksOneChoice()
{
    FrameEnv env;
    TForm2 *first = env.newDocument();
    TForm2 *second = env.newDocument();
    env.newDocument();
    env.frame->ClientArea->setActiveSubWindow(second->SubWindow());
    env.frame->UpdateWindowMenu();

    QList<QAction *> entries;
    for (QAction *a : env.frame->Fenster1->actions())
        if (a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit())
            entries << a;
    QCOMPARE(entries.size(), 3);
    QActionGroup *group = entries.first()->actionGroup();
    QVERIFY(group);
    // QMenu draws the actions of an exclusive group as options (a mark on the
    // chosen one only), not as check boxes.
    QVERIFY(group->isExclusive());
    for (QAction *a : std::as_const(entries)) {
        QCOMPARE(a->actionGroup(), group);
        QCOMPARE(a->isChecked(), a == entries.at(1));
    }
    QCOMPARE(group->checkedAction(), entries.at(1));

    // Choosing another entry moves the mark there.
    entries.at(0)->trigger();
    QCOMPARE(env.frame->ActiveDocument(), first);
    env.frame->UpdateWindowMenu();
    QList<QAction *> checked;
    for (QAction *a : env.frame->Fenster1->actions())
        if (a->isChecked())
            checked << a;
    QCOMPARE(checked.size(), 1);
    QVERIFY(checked.first()->text().startsWith(QStringLiteral("&1 ")));
}

QTEST_MAIN(tst_FrameLook)
#include "tst_framelook.moc"
