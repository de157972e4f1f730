// rtf-roundtrip IN OUT: reads IN into a document as RTF (as the editor opens
// it) and writes it back to OUT, printing the load and save times.
#include "model/textdocument.h"
#include "system/errors.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: rtf-roundtrip IN OUT\n");
        return 2;
    }
    // The editor's base font, which the document's default font becomes.
    QFont base(QStringLiteral("Arial"));
    base.setPointSize(11);
    TextDocument document;
    try {
        QElapsedTimer t;
        t.start();
        document.load(args[1], base);
        const qint64 load = t.elapsed();
        t.restart();
        document.save(args[2]);
        const qint64 save = t.elapsed();
        std::printf("load %lld ms\nsave %lld ms\n", static_cast<long long>(load), static_cast<long long>(save));
    } catch (const Failure &e) {
        std::fprintf(stderr, "%s.\n", e.what());
        return 1;
    }
    return 0;
}
