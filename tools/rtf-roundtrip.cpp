// rtf-roundtrip IN OUT: reads IN through the rich text control as RTF and
// writes it back to OUT, printing the load and save times.
#include "system/errors.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: rtf-roundtrip IN OUT\n");
        return 2;
    }
    RichEdit edit;
    edit.SetPlainText(false);
    try {
        QElapsedTimer t;
        t.start();
        edit.LoadFile(args[1]);
        const qint64 load = t.elapsed();
        t.restart();
        edit.SaveFile(args[2]);
        const qint64 save = t.elapsed();
        std::printf("load %lld ms\nsave %lld ms\n", static_cast<long long>(load), static_cast<long long>(save));
    } catch (const Failure &e) {
        std::fprintf(stderr, "%s.\n", e.what());
        return 1;
    }
    return 0;
}
