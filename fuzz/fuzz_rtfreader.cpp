// Feeds arbitrary bytes to the RTF reader. Besides the sanitizers' findings,
// a document that holds characters the control must never see (a line
// separator, a form feed, frame markers) counts as a failure.
#include "platform/rtf/rtfreader.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char *appArgv[] = {(*argc > 0 ? (*argv)[0] : const_cast<char *>("fuzz_rtfreader")), nullptr};
    static QGuiApplication app(appArgc, appArgv); // QTextDocument needs fonts
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument doc;
    const bool ok = rtf::read(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), &doc);
    const QString text = doc.toRawText();
    if (!ok && doc.characterCount() != 1)
        std::abort(); // data that is not RTF must leave the document empty
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x2028 || u == 0x000C || u == 0x000A || u == 0x000D || u == 0xFDD0 || u == 0xFDD1)
            std::abort();
    }
    return 0;
}
