#include "app/Unit1.h"
#include "platform/allocator.h"
#include "platform/appicon.h"
#include "platform/apptitle.h"
#include "platform/errordisplay.h"
#include "platform/fonts.h"
#include "platform/help.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    allocator::keepLargeBlocks();
    GuardedApplication app(argc, argv);

    // Qt's own dialogs and buttons in German.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtGerman);

    installFontSubstitutions();
    setApplicationTitle(QStringLiteral("Velkor-Edit 2.0"));
    QApplication::setWindowIcon(applicationIcon());
    // Ties the windows to the installed desktop entry (and its icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("de.velkorsoftware.VelkorEdit"));
    setHelpFileName(QStringLiteral("Vozidedivu.dad"));

    TForm1 frame;
    frame.FormCreate();
    frame.show();

    frame.CreateDocumentWindow();

    return app.exec();
}
