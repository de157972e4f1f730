// Times replace-all and find-next in a large document:
//   bench_replace <file> [word] [runs]
// Without a word it takes the one of a few common letter pairs whose count of
// matches is nearest 100,000. Replace-all is timed on a freshly loaded
// document each run, from the start of the text, up to the end of the
// relayout that follows (the control is shown offscreen). Times are wall
// clock, with the process's CPU time beside them. Runs offscreen
// unless QT_QPA_PLATFORM says otherwise. Make the document with
//   python3 gen_large.py 10 large.rtf

#include "platform/errors.h"
#include "platform/richedit.h"
#include "search/findreplace.h"
#include "search/textsearch.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <ctime>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

/// CPU time of the process in ms: on a busy machine it shows what the work
/// itself costs, where the wall clock also counts waiting for a core.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_replace <file> [word] [runs]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QString word = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    const TFindOptions options = frDown | frReplaceAll;

    try {
        std::unique_ptr<RichEdit> edit = load(path);
        const QString text = edit->GetText();
        std::printf("document: %s, %d characters (line breaks as two)\n", argv[1], int(text.size()));
        {
            // What any change all over the document costs at least: the
            // control lays out every changed paragraph again.
            QElapsedTimer t;
            t.start();
            const double cpu = cpuMs();
            QTextDocument *doc = edit->document();
            doc->documentLayout()->blockBoundingRect(doc->lastBlock());
            std::printf("laying out the whole document once             %9.2f ms (CPU %.0f ms)\n", ms(t),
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
                presses.push_back(ms(t));
            }
            const double cpuPerPress = presses.empty() ? 0.0 : (cpuMs() - cpu) / double(presses.size());
            edit->SetSelection(edit->TextLength(), 0);
            QElapsedTimer t;
            t.start();
            const bool found = FindInEdit(*edit, word, frDown | frFindNext);
            const double atEnd = ms(t);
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
                times.push_back(ms(t));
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
            const double loop = ms(t);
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
            times.push_back(ms(t));
            std::printf("replace-all run %d: %d replaced, %.1f ms (CPU %.0f ms)\n", i + 1, replaced, times.back(),
                        cpuMs() - cpu);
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
