#include "app/Unit1.h"
#include "system/allocator.h"
#include "system/appicon.h"
#include "system/apptitle.h"
#include "widgets/errordisplay.h"
#include "system/fonts.h"
#include "app/help.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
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
    // Copies left by a session that did not end cleanly, once the frame shows.
    QTimer::singleShot(0, &frame, [&frame] { runGuarded([&frame] { frame.OfferRecovery(); }); });

    return app.exec();
}
