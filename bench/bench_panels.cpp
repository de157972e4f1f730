// bench_panels [SIZE_MB] [DIR] [COPIES]: the clipboard history with huge
// entries. In a shown frame with the generated RTF document of SIZE_MB
// megabytes (10 by default) the whole text is copied COPIES times (10); each copy is timed as a whole
// and for the panel's part (recording the entry and showing it, painted).
// Then the list with the ten entries is scrolled and repainted, and a
// double-click on an entry appends it to the document.
#include "benchdata.h"
#include "app/Unit1.h"
#include "document/Unit2.h"
#include "panels/clipboardhistory.h"
#include "system/apptitle.h"
#include "widgets/beep.h"
#include "widgets/errordisplay.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using benchdata::msSince;

struct Stats
{
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    void print(const char *what)
    {
        std::sort(ms.begin(), ms.end());
        std::printf("%-34s median %8.2f ms  max %8.2f ms  (%zu runs)\n", what, ms[ms.size() / 2], ms.back(),
                    ms.size());
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    QTemporaryDir config; // never touch the real settings
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    setApplicationTitle(QStringLiteral("Velkor-Edit 2.0"));
    setBeepHook([] {});
    const QStringList args = benchdata::arguments();
    const QString input = benchdata::document(benchdata::dataDir(args.value(2)), args.value(1, QStringLiteral("10")));
    const int copies = args.size() > 3 ? std::max(1, args[3].toInt()) : 10;

    TForm1 frame;
    frame.SetCommandLineArguments({});
    frame.FormCreate();
    frame.show();
    QApplication::processEvents();
    TForm2 *doc = frame.CreateDocumentWindow();
    ClipboardHistory *history = frame.findChild<ClipboardHistory *>();
    bool ok = runGuarded([&] { doc->LoadDocument(input); });
    QApplication::processEvents();
    if (!ok)
        return 1;
    RichEdit *edit = doc->RichEdit1;
    std::printf("file %s (%.1f MB, %d characters)\n", qPrintable(input), QFileInfo(input).size() / 1e6,
                edit->TextLength());

    Stats copyAll, copyControl, panelPart;
    for (int i = 0; i < copies; ++i) {
        edit->SelectAll();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        edit->CopyToClipboard();
        const double control = msSince(t);
        QElapsedTimer p;
        p.start();
        frame.RememberClipboard();
        history->repaint(); // the list row and the field, laid out and painted
        panelPart.add(msSince(p));
        QApplication::processEvents();
        copyAll.add(msSince(t));
        copyControl.add(control);
    }
    std::printf("entries %d, first %lld characters, its row %lld characters, Edit1 %lld characters\n",
                history->EntryCount(), static_cast<long long>(history->Entry(0).size()),
                static_cast<long long>(history->TextListBox1->item(0)->text().size()),
                static_cast<long long>(history->Edit1->text().size()));
    copyControl.print("copy: the control's copy");
    panelPart.print("copy: the panel's part (painted)");
    copyAll.print("copy: everything, events included");

    // The ten entries scroll and repaint without a stall: a narrow, short
    // panel so that both scroll bars are in use.
    history->setFixedWidth(118);
    QListWidget *list = history->TextListBox1;
    list->setFixedHeight(60);
    QApplication::processEvents();
    Stats scroll, repaint;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer t;
        t.start();
        list->verticalScrollBar()->setValue(round % 2 ? 0 : list->verticalScrollBar()->maximum());
        list->horizontalScrollBar()->setValue(round % 2 ? 0 : list->horizontalScrollBar()->maximum());
        list->viewport()->repaint();
        scroll.add(msSince(t));
        t.restart();
        list->viewport()->repaint();
        repaint.add(msSince(t));
    }
    scroll.print("history: scroll and repaint");
    repaint.print("history: repaint");

    // A double-click on an entry appends it to the document.
    list->setCurrentRow(list->count() - 1);
    {
        QElapsedTimer t;
        t.start();
        ok = runGuarded([&] { history->TextListBox1DblClick(); });
        const double handler = msSince(t);
        QApplication::processEvents();
        std::printf("%-34s %8.1f ms  (%8.1f ms with the events after it; now %d characters)\n",
                    "double-click: AppendLine", handler, msSince(t), edit->TextLength());
    }
    TForm2 *empty = frame.CreateDocumentWindow();
    QApplication::processEvents();
    {
        QElapsedTimer t;
        t.start();
        ok = runGuarded([&] { history->TextListBox1DblClick(); }) && ok;
        const double handler = msSince(t);
        QApplication::processEvents();
        std::printf("%-34s %8.1f ms  (%8.1f ms with the events after it; now %d characters)\n",
                    "double-click into an empty doc", handler, msSince(t), empty->RichEdit1->TextLength());
    }
    std::printf("peak memory %.1f MiB\n", benchdata::peakMiB());
    // Leave without the unsaved-changes questions.
    for (TForm2 *d : frame.DocumentWindows())
        d->RichEdit1->SetModified(false);
    return ok ? 0 : 1;
}
