// Times one search through a large document that finds nothing, so the whole
// text is scanned: bench_search <file> [runs]
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. Make the document with
//   python3 gen_large.py 10 large.rtf

#include "platform/errors.h"
#include "platform/richedit.h"
#include "search/textsearch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_search <file> [runs]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 9;

    RichEdit edit;
    QElapsedTimer load;
    load.start();
    try {
        edit.LoadFile(path);
    } catch (const Failure &f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.message()));
        return 1;
    }
    const double loadMs = double(load.nsecsElapsed()) / 1e6;
    const int n = edit.TextLength();
    std::printf("document: %s, %d characters (line breaks as two), loaded in %.0f ms\n",
                argv[1], n, loadMs);
    std::printf("median of %d runs each\n", runs);

    int sink = 0;
    std::printf("%-45s %9.2f ms\n", "GetText",
                medianMs(runs, [&] { sink += int(edit.GetText().size()); }));

    const QString text = edit.GetText();
    // "zzqqxx" begins with a rare letter; "dzzqqx" with one of the commonest,
    // so that the whole-word scan has to look at nearly every word start.
    const struct
    {
        const char *name;
        const char *needle;
        TFindOptions options;
    } cases[] = {
        {"anywhere, ignore case", "zzqqxx", frDown},
        {"anywhere, match case", "zzqqxx", frDown | frMatchCase},
        {"whole word, ignore case", "zzqqxx", frDown | frWholeWord},
        {"whole word, match case", "zzqqxx", frDown | frMatchCase | frWholeWord},
        {"anywhere, ignore case", "dzzqqx", frDown},
        {"whole word, ignore case", "dzzqqx", frDown | frWholeWord},
    };
    for (const auto &c : cases) {
        const QString needle = QString::fromLatin1(c.needle);
        bool found = false;
        edit.SetSelection(0, 0);
        const double full = medianMs(runs, [&] { found |= FindInEdit(edit, needle, c.options); });
        const double scan = medianMs(runs, [&] {
            found |= ScanBuffer(reinterpret_cast<const char16_t *>(text.utf16()), int(text.size()), 0,
                                0, needle, c.options)
                         .has_value();
        });
        if (found || edit.SelectionStart() != 0 || edit.SelectionLength() != 0) {
            std::fprintf(stderr, "unexpected match for %s\n", qPrintable(needle));
            return 1;
        }
        std::printf("FindInEdit %-8s %-25s %9.2f ms   (ScanBuffer alone %7.2f ms)\n", c.needle, c.name,
                    full, scan);
    }
    return sink == 0 ? 1 : 0;
}
