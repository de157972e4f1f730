/*
 * Helpers shared by the benchmarks: process setup that must run before the QApplication exists,
 * locating or generating cached input documents, wall-clock, CPU and memory readings, a median, a
 * timed keystroke, and switches for the layout under test. document() runs an external Python
 * generator into a .part file and renames it only on success, so an existing path is taken as a
 * whole document. arguments() applies its two flags and then strips them, so callers see only
 * positional arguments.
 */
#include "benchdata.h"

#include "system/allocator.h"
#include "widgets/flowlayout.h"
#include "widgets/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace benchdata {

void prepareProcess()
{
    allocator::keepLargeBlocks();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString dataDir(const QString &given)
{
    if (!given.isEmpty())
        return given;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/velkor-bench");
}

QString document(const QString &dir, const QString &size, const QString &shape)
{
    bool number = false;
    // Rejects both text that does not parse and sizes of zero or less, such as "0" or "-3"; either
    // ends the process with status 2.
    if (size.toDouble(&number) <= 0 || !number) {
        std::fprintf(stderr, "not a size: %s\n", qPrintable(size));
        std::exit(2);
    }
    // Shapes line and words are plain text and get .txt, all others .rtf; the default shape doc
    // keeps the name large-<size>mb.rtf, so size 10 gives large-10mb.rtf.
    const bool text = shape == QLatin1String("line") || shape == QLatin1String("words");
    const QString name = shape == QLatin1String("doc")
                             ? QStringLiteral("large-%1mb.rtf").arg(size)
                             : QStringLiteral("%1-%2.%3").arg(shape, size, text ? QStringLiteral("txt") : QStringLiteral("rtf"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name);
    // An existing file is taken as it is, without checking its size; the .part rename below is
    // what makes that sound.
    if (QFileInfo::exists(path))
        return path;
    std::printf("generating %s\n", qPrintable(path));
    std::fflush(stdout);
    // Written beside it and renamed when complete, so that an interrupted
    // run leaves no short document behind to be taken for the whole one.
    const QString part = path + QStringLiteral(".part");
    // Runs the generator through python3 with the size, the .part path and the shape; execute
    // blocks until it exits.
    const int rc = QProcess::execute(QStringLiteral("python3"), {QStringLiteral(VELKOR_GEN_LARGE), size, part,
                                                                  QStringLiteral("--shape"), shape});
    if (rc != 0 || !QFile::rename(part, path)) {
        QFile::remove(part);
        std::fprintf(stderr, "gen_large.py failed\n");
        std::exit(1);
    }
    return path;
}

QString fileOrDocument(const QString &arg)
{
    if (QFileInfo::exists(arg))
        return arg;
    bool number = false;
    // Only whether it parses matters here; document() checks the value itself.
    arg.toDouble(&number);
    if (!number) {
        std::fprintf(stderr, "no such file: %s\n", qPrintable(arg));
        std::exit(2);
    }
    return document(dataDir(), arg);
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double peakMiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // ru_maxrss is taken as kilobytes, as Linux reports it, so dividing by 1024 gives MiB.
    return ru.ru_maxrss / 1024.0;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // For an even count the upper middle is taken: for {1, 2, 3, 4}, size / 2 = 2 picks 3.
    return v[v.size() / 2];
}

double keystroke(RichEdit &edit, Qt::Key key, const QString &text)
{
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &press);
    QApplication::sendEvent(&edit, &release);
    // The repaint is forced at once so that the time includes drawing, then queued events such as
    // layout are handled.
    edit.viewport()->repaint();
    QApplication::processEvents();
    return msSince(t);
}

QStringList arguments()
{
    QStringList args = QCoreApplication::arguments();
    // removeAll returns how many it removed, so a flag given twice still applies once and leaves
    // nothing behind in the list.
    if (args.removeAll(QStringLiteral("--qt-layout")) > 0)
        RichEdit::setParagraphLayoutAllowed(false);
    if (args.removeAll(QStringLiteral("--whole-paragraphs")) > 0)
        FlowLayout::setLongParagraph(INT_MAX);
    return args;
}

void layOutWhole(QTextDocument &doc)
{
    // FlowLayout lays out lazily and is told to go through the last block; with Qt's layout,
    // asking for the document size makes it finish.
    if (auto *flow = qobject_cast<FlowLayout *>(doc.documentLayout()))
        flow->layOutThrough(doc.blockCount() - 1);
    else
        doc.documentLayout()->documentSize();
}

} // namespace benchdata
