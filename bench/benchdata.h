#pragma once
// What every benchmark needs besides its subject: the generated input
// documents, kept in one cache folder, and a few clocks.
#include <QElapsedTimer>
#include <QtGlobal>
#include <QString>
#include <QStringList>

#include <vector>

class RichEdit;

class QTextDocument;

namespace benchdata {

/// Prepares the process as the program prepares itself (the allocator's
/// policy for large blocks) and makes the benchmark run offscreen unless
/// QT_QPA_PLATFORM says otherwise; call it before the QApplication is made.
void prepareProcess();

/// The folder for generated documents: `given` when it is not empty, else
/// velkor-bench in the user's cache folder ($XDG_CACHE_HOME or ~/.cache), the
/// same for every benchmark and for bench/run_richedit.sh.
QString dataDir(const QString &given = {});

/// The document of gen_large.py's `shape` and `size` (megabytes, or
/// characters for formatrun and paragraphs for paragraphs) in `dir`, written
/// there on first use. Ends the process when the size is no positive number
/// or the generator fails.
QString document(const QString &dir, const QString &size, const QString &shape = QStringLiteral("doc"));

/// A FILE-or-SIZE argument: an existing file as it is, else a size in
/// megabytes whose ordinary document is found or written in dataDir().
QString fileOrDocument(const QString &arg);

/// Wall-clock milliseconds since `t` was started.
double msSince(const QElapsedTimer &t);

/// CPU time of the process in ms: on a busy machine it shows what the work
/// itself costs, where the wall clock also counts waiting for a core.
double cpuMs();

/// Peak resident memory of the process so far, in MiB.
double peakMiB();

/// The median of `v` (the upper one of an even count); 0 for none.
double median(std::vector<double> v);

/// Types one key (a letter unless told) at the caret the way a key press
/// does and waits until the control has laid it out and painted; its
/// milliseconds.
double keystroke(RichEdit &edit, Qt::Key key = Qt::Key_X, const QString &text = QStringLiteral("x"));

/// The program's arguments (its name first) without `--qt-layout` and
/// `--whole-paragraphs`, which it applies: Qt's document layout for every
/// document, or every paragraph laid out whole (none in pieces), to compare
/// with the program's layout.
QStringList arguments();

/// Lays out the whole document now, whichever layout it has (both lay out
/// what is not on screen between events otherwise).
void layOutWhole(QTextDocument &doc);

} // namespace benchdata
