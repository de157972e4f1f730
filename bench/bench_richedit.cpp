// bench_richedit SIZE_MB [DIR]: loads the generated RTF document of SIZE_MB
// megabytes into a shown rich text control and measures loading, saving,
// the whole text, and a caret move to the end with its line look-ups.
// Run each size in its own process so that the peak memory is its own.
#include "platform/errors.h"
#include "platform/richedit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double peakMiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

double msSince(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

QString ensureInput(int sizeMb, const QString &dir)
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("large-%1mb.rtf").arg(sizeMb));
    if (QFileInfo::exists(path))
        return path;
    std::printf("generating %s\n", qPrintable(path));
    const int rc = QProcess::execute(QStringLiteral("python3"),
                                     {QStringLiteral(VELKOR_GEN_LARGE), QString::number(sizeMb), path});
    if (rc != 0) {
        std::fprintf(stderr, "gen_large.py failed\n");
        std::exit(1);
    }
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sizeMb = args.size() > 1 ? args[1].toInt() : 10;
    const QString dir = args.size() > 2 ? args[2]
                                        : QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                              QStringLiteral("/velkor-bench");
    const QString input = ensureInput(sizeMb, dir);
    const double mb = QFileInfo(input).size() / 1e6;

    RichEdit edit;
    edit.resize(900, 700);
    edit.show();
    QApplication::processEvents();
    try {
        QElapsedTimer t;
        t.start();
        edit.LoadFile(input);
        const double load = msSince(t);
        std::printf("file %s (%.1f MB, %d paragraphs, %d characters)\n", qPrintable(input), mb,
                    edit.document()->blockCount(), edit.TextLength());
        std::printf("LoadFile     %9.1f ms  %7.1f MB/s\n", load, mb / (load / 1000));
        QApplication::processEvents();

        const QString out = QDir(dir).filePath(QStringLiteral("saved-%1mb.rtf").arg(sizeMb));
        t.restart();
        edit.SaveFile(out);
        const double save = msSince(t);
        std::printf("SaveFile     %9.1f ms  %7.1f MB/s (%.1f MB written)\n", save, mb / (save / 1000),
                    QFileInfo(out).size() / 1e6);

        QString text;
        double getText = 1e300;
        double firstGetText = 0;
        for (int i = 0; i < 3; ++i) { // best of three
            t.restart();
            text = edit.GetText();
            const double ms = msSince(t);
            if (i == 0)
                firstGetText = ms;
            getText = std::min(getText, ms);
        }
        std::printf("GetText      %9.1f ms  %7.1f MB/s best of 3, first call %.1f ms (%lld characters)\n", getText,
                    mb / (getText / 1000), firstGetText, static_cast<long long>(text.size()));

        // Caret to the end, then the line of the caret and that line's start.
        double caretPart = 0;
        auto caretOps = [&] {
            QElapsedTimer c;
            c.start();
            edit.SetSelection(0, 0);
            edit.SetSelection(edit.TextLength(), 0);
            caretPart = msSince(c);
            const int line = edit.LineFromChar(edit.SelectionStart());
            const int start = edit.LineStart(line);
            const double ms = msSince(c);
            return std::tuple{ms, line, start};
        };
        auto [cold, line, start] = caretOps();
        std::printf("caret+lines  %9.3f ms  cold, %.3f ms of it the caret move, which lays out the document "
                    "(line %d starts at %d)\n",
                    cold, caretPart, line, start);
        std::vector<double> warm;
        for (int i = 0; i < 200; ++i)
            warm.push_back(std::get<0>(caretOps()));
        std::sort(warm.begin(), warm.end());
        std::printf("caret+lines  %9.3f ms  warm median of %zu (min %.3f, max %.3f)\n", warm[warm.size() / 2],
                    warm.size(), warm.front(), warm.back());

        // After a typed character at the start the counts from there are rebuilt.
        edit.SetSelection(0, 0);
        edit.InsertPlainText(QStringLiteral("x"));
        auto [afterEdit, l2, s2] = caretOps();
        std::printf("caret+lines  %9.3f ms  after an edit at the start (line %d)\n", afterEdit, l2);
        Q_UNUSED(s2);
    } catch (const Failure &e) {
        std::fprintf(stderr, "%s.\n", e.what());
        return 1;
    }
    std::printf("peak memory  %9.1f MiB\n", peakMiB());
    return 0;
}
