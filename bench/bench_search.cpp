// Times one search through a large document that finds nothing, so the whole
// text is scanned: bench_search [FILE | SIZE_MB] [RUNS]
// FILE is taken as it is; otherwise the generated document of SIZE_MB
// megabytes (10 by default) is read from, or first written to, the benchmarks'
// cache folder. Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "benchdata.h"
#include "system/errors.h"
#include "widgets/richedit.h"
#include "model/textsearch.h"
#include "search/findreplace.h"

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
        ms.push_back(benchdata::msSince(t));
    }
    return benchdata::median(ms);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    QApplication app(argc, argv);
    const QString path = benchdata::fileOrDocument(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("10"));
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
    const double loadMs = benchdata::msSince(load);
    const int n = edit.TextLength();
    std::printf("document: %s, %d characters (line breaks as two), loaded in %.0f ms\n",
                qPrintable(path), n, loadMs);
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
