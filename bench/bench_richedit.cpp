// bench_richedit [SHAPE] SIZE [DIR]: loads a generated document into a shown
// rich text control and measures loading and showing it, scrolling it (with
// the marks of misspelled words drawn) and checking a screen's words once,
// saving, a keystroke at its end and in its middle, and for the ordinary
// documents the whole text, select-all plus bold, and a caret move to the
// end with its line look-ups. SHAPE is one of gen_large.py's shapes (doc when
// left out); SIZE is megabytes, or characters (formatrun) or paragraphs
// (paragraphs). For the table shapes the keystroke in the middle is in a
// table cell (table) or in the same text's paragraph (tabletext), and the
// output says which. Run each size in its own process so that the peak
// memory is its own.
#include "benchdata.h"
#include "system/errors.h"
#include "widgets/richedit.h"
#include "model/spelling.h"
#include "widgets/spellunderline.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using benchdata::msSince;
using benchdata::peakMiB;

using benchdata::keystroke;

/// Median of five keystrokes at our position `pos`.
double medianKeystroke(RichEdit &edit, int pos)
{
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        edit.SetSelection(pos + i, 0);
        QApplication::processEvents();
        ms.push_back(keystroke(edit));
    }
    return benchdata::median(ms);
}

/// Median of twenty page-downs from the top, each drawn before the next, and
/// a jump to the middle with its drawing.
std::pair<double, double> scrollTimes(RichEdit &edit)
{
    QScrollBar *bar = edit.verticalScrollBar();
    bar->setValue(0);
    edit.viewport()->repaint();
    QApplication::processEvents();
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->value() + bar->pageStep());
        edit.viewport()->repaint();
        QApplication::processEvents();
        ms.push_back(msSince(t));
    }
    QElapsedTimer t;
    t.start();
    bar->setValue(bar->maximum() / 2);
    edit.viewport()->repaint();
    QApplication::processEvents();
    const double jump = msSince(t);
    bar->setValue(0);
    QApplication::processEvents();
    return {benchdata::median(ms), jump};
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    QApplication app(argc, argv);
    QStringList args = benchdata::arguments();
    args.removeFirst();
    QString shape = QStringLiteral("doc");
    bool numeric = false;
    if (!args.isEmpty())
        args.first().toDouble(&numeric);
    if (!args.isEmpty() && !numeric)
        shape = args.takeFirst();
    const QString size = args.isEmpty() ? QStringLiteral("10") : args[0];
    const QString dir = benchdata::dataDir(args.value(1));
    const QString input = benchdata::document(dir, size, shape);
    const double mb = QFileInfo(input).size() / 1e6;
    const bool doc = shape == QLatin1String("doc");

    RichEdit edit;
    // Scroll bars always shown, as in the document window.
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.resize(900, 700);
    edit.show();
    QApplication::processEvents();
    try {
        QElapsedTimer t;
        t.start();
        edit.LoadFile(input);
        const double load = msSince(t);
        QApplication::processEvents();
        edit.viewport()->repaint();
        const double shown = msSince(t);
        benchdata::layOutWhole(*edit.document()); // the rest of the layout, done lazily otherwise
        const double laidOut = msSince(t);
        std::printf("file %s (%.1f MB, %d paragraphs, %d characters)\n", qPrintable(input), mb,
                    edit.document()->blockCount(), edit.TextLength());
        std::printf("LoadFile     %9.1f ms  %7.1f MB/s\n", load, mb / (load / 1000));
        std::printf("load+show    %9.1f ms  (first paint)\n", shown);
        std::printf("load+layout  %9.1f ms  (the whole document laid out)\n", laidOut);
        const bool spellingOn = SpellingService::instance().isOn();
        if (spellingOn) {
            // Loaded when the first word is checked, which is otherwise the
            // first look at the screen after a moment.
            t.restart();
            SpellingService::instance().check(QStringLiteral("Rechtschreibung"), spelling::kDefaultLanguage);
            std::printf("spelling     %9.1f ms  loading the German dictionary with the first word checked\n",
                        msSince(t));
        }
        const auto [page, jump] = scrollTimes(edit);
        std::printf("scroll       %9.1f ms  a page down with its drawing, median of 20\n", page);
        std::printf("scroll       %9.1f ms  to the middle with its drawing\n", jump);
        if (spellingOn) {
            // The words of a screen and one above and below, none known yet.
            edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum() * 3 / 4);
            edit.viewport()->repaint();
            t.restart();
            edit.spelling()->checkNow();
            const double check = msSince(t);
            edit.viewport()->repaint();
            std::printf("spelling     %9.1f ms  checking three screens of words, none known yet\n", check);
            edit.verticalScrollBar()->setValue(0);
        } else {
            std::printf("spelling     off (no German dictionary)\n");
        }

        const QString out = QDir(dir).filePath(QStringLiteral("saved-%1-%2.rtf").arg(shape, size));
        t.restart();
        edit.SaveFile(out);
        const double save = msSince(t);
        std::printf("SaveFile     %9.1f ms  %7.1f MB/s (%.1f MB written)\n", save, mb / (save / 1000),
                    QFileInfo(out).size() / 1e6);

        const int middle = edit.TextLength() / 2;
        std::printf("keystroke    %9.1f ms  at the end, median of 5\n", medianKeystroke(edit, edit.TextLength()));
        edit.SetSelection(middle, 0);
        const QTextTable *table = edit.textCursor().currentTable();
        const QString where = table ? QStringLiteral("in a cell of a table of %1 rows").arg(table->rows())
                                    : QStringLiteral("in a paragraph");
        std::printf("keystroke    %9.1f ms  in the middle (%s), median of 5\n", medianKeystroke(edit, middle),
                    qPrintable(where));
        if (table) {
            // Tab in the table's last cell: a new row, with its drawing.
            QTextCursor last = table->cellAt(table->rows() - 1, table->columns() - 1).lastCursorPosition();
            edit.setTextCursor(last);
            edit.ensureCursorVisible();
            edit.viewport()->repaint();
            QApplication::processEvents();
            std::printf("new row      %9.1f ms  Tab in the last cell of that table, with its drawing\n",
                        keystroke(edit, Qt::Key_Tab, QStringLiteral("\t")));
        }
        if (!doc) {
            std::printf("peak memory  %9.1f MiB\n", peakMiB());
            return 0;
        }

        t.restart();
        edit.SelectAll();
        CharFormat bold;
        bold.style = CharFormat::Bold;
        edit.SetSelectionFormat(bold, RichEdit::FStyle);
        QApplication::processEvents();
        edit.viewport()->repaint();
        std::printf("select all+bold %6.1f ms  (with the repaint)\n", msSince(t));
        edit.SetSelection(0, 0);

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
