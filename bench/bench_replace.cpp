// Times replace-all and find-next in a large document:
//   bench_replace [FILE | SIZE_MB] [WORD] [RUNS]
// FILE is taken as it is; otherwise the generated document of SIZE_MB
// megabytes (10 by default) is read from, or first written to, the
// benchmarks' cache folder. Without a word it takes the one of a few common letter pairs whose count of
// matches is nearest 100,000. Replace-all is timed on a freshly loaded
// document each run, from the start of the text, up to the end of the
// relayout that follows (the control is shown offscreen). Times are wall
// clock, with the process's CPU time beside them. Runs offscreen
// unless QT_QPA_PLATFORM says otherwise.

#include "benchdata.h"
#include "system/errors.h"
#include "widgets/richedit.h"
#include "search/findreplace.h"
#include "model/textsearch.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using benchdata::cpuMs;
using benchdata::median;
using benchdata::msSince;

/// Matches a forward replace-all would meet if nothing were replaced.
int countMatches(const QString &text, const QString &word, TFindOptions options)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.utf16());
    const int n = int(text.size());
    int count = 0;
    int at = 0;
    while (auto hit = ScanBuffer(p, n, at, 0, word, options)) {
        ++count;
        at = *hit + int(word.size());
    }
    return count;
}

std::unique_ptr<RichEdit> load(const QString &path)
{
    auto edit = std::make_unique<RichEdit>();
    edit->resize(800, 600);
    edit->LoadFile(path);
    edit->show();
    QCoreApplication::processEvents();
    edit->SetSelection(0, 0);
    return edit;
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    QApplication app(argc, argv);
    QStringList args = benchdata::arguments();
    args.removeFirst();
    const QString path = benchdata::fileOrDocument(args.size() > 0 ? args[0] : QStringLiteral("10"));
    QString word = args.size() > 1 ? args[1] : QString();
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    const TFindOptions options = frDown | frReplaceAll;

    try {
        std::unique_ptr<RichEdit> edit = load(path);
        const QString text = edit->GetText();
        std::printf("document: %s, %d characters (line breaks as two)\n", qPrintable(path), int(text.size()));
        {
            // What any change all over the document costs at least: the
            // control lays out every changed paragraph again.
            QElapsedTimer t;
            t.start();
            const double cpu = cpuMs();
            QTextDocument *doc = edit->document();
            benchdata::layOutWhole(*doc);
            std::printf("laying out the whole document once             %9.2f ms (CPU %.0f ms)\n", msSince(t),
                        cpuMs() - cpu);
        }
        if (word.isEmpty()) {
            int best = -1;
            for (const char *candidate : {"er", "en", "ch", "ei", "ie", "st", "un", "in", "te", "ge"}) {
                const QString w = QString::fromLatin1(candidate);
                const int count = countMatches(text, w, options);
                if (best < 0 || std::abs(count - 100000) < std::abs(best - 100000)) {
                    best = count;
                    word = w;
                }
            }
        }
        const int matches = countMatches(text, word, options);
        std::printf("word \"%s\": %d matches (ignoring case)\n", qPrintable(word), matches);

        // Find-next: successive presses from the start, each one a search
        // from behind the last match.
        {
            std::vector<double> presses;
            const double cpu = cpuMs();
            for (int i = 0; i < 21; ++i) {
                QElapsedTimer t;
                t.start();
                if (!FindInEdit(*edit, word, frDown | frFindNext))
                    break;
                presses.push_back(msSince(t));
            }
            const double cpuPerPress = presses.empty() ? 0.0 : (cpuMs() - cpu) / double(presses.size());
            edit->SetSelection(edit->TextLength(), 0);
            QElapsedTimer t;
            t.start();
            const bool found = FindInEdit(*edit, word, frDown | frFindNext);
            const double atEnd = msSince(t);
            std::printf("find-next, median of %zu presses              %9.2f ms (CPU %.1f ms each)\n",
                        presses.size(), presses.empty() ? 0.0 : median(presses), cpuPerPress);
            std::printf("find-next at the end, nothing found (%s)      %9.2f ms\n", found ? "found!" : "ok",
                        atEnd);
        }

        // Replace-all of a word that is nowhere: one scan, no change.
        {
            std::vector<double> times;
            const int tries = std::max(runs, 5);
            const double cpu = cpuMs();
            for (int i = 0; i < tries; ++i) {
                edit->SetSelection(0, 0);
                QElapsedTimer t;
                t.start();
                ReplaceAllInEdit(*edit, QStringLiteral("zzqqxx"), QStringLiteral("y"), options);
                times.push_back(msSince(t));
            }
            std::printf("replace-all, no match, median                  %9.2f ms (CPU %.1f ms each)\n", median(times),
                        (cpuMs() - cpu) / tries);
        }

        // The loop of one FindInEdit and one ReplaceSelection per match, for
        // comparison: its first 20 replacements.
        {
            edit->SetSelection(0, 0);
            QElapsedTimer t;
            t.start();
            int done = 0;
            while (done < 20 && FindInEdit(*edit, word, options)) {
                edit->ReplaceSelection(word.toUpper());
                ++done;
            }
            const double loop = msSince(t);
            std::printf("one match at a time, first %d replacements     %9.2f ms (%.0f s for all at that rate)\n", done,
                        loop, done ? loop / done * matches / 1000 : 0.0);
        }

        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            edit = load(path);
            QElapsedTimer t;
            t.start();
            const double cpu = cpuMs();
            const int replaced = ReplaceAllInEdit(*edit, word, word.toUpper() + QStringLiteral("#"), options);
            QCoreApplication::processEvents();
            times.push_back(msSince(t));
            std::printf("replace-all run %d: %d replaced, %.1f ms (CPU %.0f ms)\n", i + 1, replaced, times.back(),
                        cpuMs() - cpu);
            // What is not on screen is laid out between events; here at once.
            QElapsedTimer rest;
            rest.start();
            benchdata::layOutWhole(*edit->document());
            std::printf("  the rest of the layout after it: %.1f ms\n", msSince(rest));
            if (replaced != matches) {
                std::fprintf(stderr, "expected %d replacements\n", matches);
                return 1;
            }
        }
        std::printf("replace-all, median of %d runs, with relayout  %9.2f ms\n", runs, median(times));
    } catch (const Failure &f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.message()));
        return 1;
    }
    return 0;
}
