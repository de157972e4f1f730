// bench_ruler [SIZE_MB] [DIR]: a document window with the generated RTF
// document of SIZE_MB megabytes whose paragraphs all carry a right indent of
// 100000 points, as written in the file and as set from the ruler: load and
// layout time, a typed key, the ruler's drop over the whole text, and whether
// the caret's text can still be reached (it lies within the scrollable area).
#include "benchdata.h"
#include "document/Unit2.h"
#include "document/ruler.h"
#include "system/errors.h"
#include "widgets/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using benchdata::msSince;

/// The generated document of `size` megabytes in `dir` with a right indent of
/// 100000 points on every paragraph, written beside it on first use.
QString ensureInput(const QString &size, const QString &dir)
{
    const QString path = benchdata::document(dir, size);
    // Every paragraph gets \ri2000000 (100000 points) after its \pard.
    const QString wide = QDir(dir).filePath(QStringLiteral("large-%1mb-ri100000.rtf").arg(size));
    if (!QFileInfo::exists(wide)) {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        QByteArray data = in.readAll();
        data.replace("\\pard", "\\pard\\ri2000000");
        QFile out(wide);
        out.open(QIODevice::WriteOnly);
        out.write(data);
    }
    return wide;
}

/// Lets the window lay out and paint what is pending.
double settle()
{
    QElapsedTimer t;
    t.start();
    QApplication::processEvents();
    QApplication::processEvents();
    return msSince(t);
}

/// One typed character in the middle of the text, until it is painted.
double typeKey(TForm2 &form)
{
    RichEdit *edit = form.RichEdit1;
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    edit->viewport()->repaint();
    settle();
    return msSince(t);
}

void report(TForm2 &form, const char *what)
{
    RichEdit *edit = form.RichEdit1;
    QTextDocument *doc = edit->document();
    const QRectF caret = edit->cursorRect();
    benchdata::layOutWhole(*doc); // as with either layout: what is not on screen is laid out between events
    const QSizeF size = doc->documentLayout()->documentSize();
    std::vector<double> keys;
    for (int i = 0; i < 5; ++i)
        keys.push_back(typeKey(form));
    std::sort(keys.begin(), keys.end());
    std::printf("%-28s key %7.1f ms median of 5 (max %.1f); layout %.0f x %.0f px, viewport %d px wide, "
                "h-scroll max %d, caret at x %.0f\n",
                what, keys[2], keys[4], size.width(), size.height(), edit->viewport()->width(),
                edit->horizontalScrollBar()->maximum(), caret.x());
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const QStringList args = benchdata::arguments();
    const QString input = ensureInput(args.value(1, QStringLiteral("10")), benchdata::dataDir(args.value(2)));

    TForm2 form;
    form.FormCreate();
    form.resize(900, 700);
    form.show();
    settle();
    try {
        QElapsedTimer t;
        t.start();
        form.LoadDocument(input);
        const double load = msSince(t);
        const double layout = settle();
        const int middle = form.RichEdit1->TextLength() / 2;
        form.RichEdit1->SetSelection(middle, 0);
        settle();
        std::printf("file %s (%.1f MB, %d paragraphs)\n", qPrintable(input), QFileInfo(input).size() / 1e6,
                    form.RichEdit1->document()->blockCount());
        std::printf("LoadDocument %9.1f ms, then layout and paint %.1f ms; right indent read back %d pt\n", load,
                    layout, form.RichEdit1->ParagraphFormat().rightIndent);
        report(form, "right indent from the file");

        // The ruler's drop over the whole text: first back to 0 ...
        form.RichEdit1->SelectAll();
        ParaFormat p;
        form.RichEdit1->SetParagraphFormat(p, FRightIndent);
        settle();
        form.RichEdit1->SetSelection(middle, 0);
        report(form, "right indent 0");

        // ... then the right marker dragged so far left that it writes 100000.
        form.RichEdit1->SelectAll();
        const int W = form.Ruler->width();
        const int left = W + 2 - 133350; // ((W - left + 4 - 2) * 3) / 4 - 12 = 100000
        t.restart();
        form.Ruler->MarkerMouseDown(form.RightInd, left - form.RightInd->x() + 4);
        form.Ruler->MarkerMouseUp(form.RightInd);
        const double drop = msSince(t);
        const double relayout = settle();
        form.RichEdit1->SetSelection(middle, 0);
        settle();
        std::printf("ruler drop on all text %9.1f ms, then layout and paint %.1f ms; right indent %d pt\n", drop,
                    relayout, form.RichEdit1->ParagraphFormat().rightIndent);
        report(form, "right indent from the ruler");
    } catch (const Failure &e) {
        std::fprintf(stderr, "%s.\n", e.what());
        return 1;
    }
    std::printf("peak memory  %9.1f MiB\n", benchdata::peakMiB());
    return 0;
}
