// bench_formatbar [SIZE_MB] [DIR]: the format bar on the generated RTF
// document of SIZE_MB megabytes (10 by default): a keystroke with the sync it
// sets off, select all with its sync, "F" on the whole text and its undo.
#include "benchdata.h"
#include "format/formatbar.h"
#include "widgets/activedocumentsource.h"
#include "system/errors.h"
#include "format/formatcontrols.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using benchdata::median;
using benchdata::msSince;

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    QApplication app(argc, argv);
    const QStringList args = benchdata::arguments();
    // Index 1 is the size in megabytes, defaulting to "10", and index 2 is the data folder; the
    // path returned is the generated RTF document that gets loaded below.
    const QString input = benchdata::document(benchdata::dataDir(args.value(2)), args.value(1, QStringLiteral("10")));

    QWidget window;
    auto *column = new QVBoxLayout(&window);
    FixedActiveDocumentSource active;
    auto *bar = new TFormatBar(&window, active);
    auto *edit = new RichEdit(&window);
    // The edit is made active before any timing, so that the bar's buttons act on this edit.
    active.SetActiveEdit(edit);
    column->addWidget(bar->Panel8);
    column->addWidget(edit);
    window.resize(900, 700);
    window.show();
    // Shows and lays out the window first, so its first paint is not counted in any measurement.
    QApplication::processEvents();

    // What the document window does on every selection change.
    std::vector<double> syncTimes;
    // Runs on every selection change of the edit and appends one time per change, so syncTimes
    // counts the syncs. The syncing flag is set only for the duration of ShowSelectionFormat.
    QObject::connect(edit, &RichEdit::OnSelectionChange, edit, [&] {
        QElapsedTimer t;
        t.start();
        active.SetSyncing(true);
        bar->ShowSelectionFormat(edit);
        active.SetSyncing(false);
        syncTimes.push_back(msSince(t));
    });

    try {
        edit->LoadFile(input);
        QApplication::processEvents();
        std::printf("file %s (%.1f MB, %d paragraphs, %d characters)\n", qPrintable(input),
                    QFileInfo(input).size() / 1e6, edit->document()->blockCount(), edit->TextLength());

        // Keystrokes in the middle of the document.
        edit->setFocus();
        // The caret goes to the middle of the text with an empty selection.
        edit->SetSelection(edit->TextLength() / 2, 0);
        QApplication::processEvents();
        // Drops the syncs caused by the load and the caret move, so only the keystrokes' syncs are
        // reported.
        syncTimes.clear();
        std::vector<double> keyTimes;
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer t;
            t.start();
            // sendEvent delivers each event synchronously, so each time includes the key handling
            // and any sync it sets off directly, but not queued events.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(edit, &release);
            keyTimes.push_back(msSince(t));
        }
        std::printf("keystroke          median %8.2f ms  max %8.2f ms  (50 keys)\n", median(keyTimes),
                    *std::max_element(keyTimes.begin(), keyTimes.end()));
        // The slowest sync's index plus one is printed as a number counted from 1, e.g. index 0
        // prints "key 1".
        std::printf("  its sync         median %8.3f ms  max %8.3f ms  (%zu syncs; slowest at key %d)\n",
                    median(syncTimes), *std::max_element(syncTimes.begin(), syncTimes.end()), syncTimes.size(),
                    int(std::max_element(syncTimes.begin(), syncTimes.end()) - syncTimes.begin()) + 1);

        // Cleared so that back() below is the sync triggered by SelectAll.
        syncTimes.clear();
        QElapsedTimer t;
        t.start();
        edit->SelectAll();
        const double selectAll = msSince(t);
        // Prints 0.0 when SelectAll caused no selection change.
        std::printf("select all + sync         %8.1f ms  (sync %.1f ms)\n", selectAll,
                    syncTimes.empty() ? 0.0 : syncTimes.back());
        std::printf("  bar shows bold=%d size=%s font=%s\n", bar->RxSpeedButton9->isChecked(),
                    qPrintable(bar->ComboBox2->currentText()), qPrintable(bar->FontComboBox1->currentText()));

        t.restart();
        // The whole text is still selected, so the click formats all of it within this synchronous
        // call.
        bar->RxSpeedButton9->click();
        std::printf("\"F\" on the whole text      %8.1f ms\n", msSince(t));
        t.restart();
        // Undo restores the loaded formatting, so the next button acts on the same text.
        edit->Undo();
        std::printf("undo                      %8.1f ms\n", msSince(t));
        t.restart();
        bar->RxSpeedButton14->click();
        std::printf("\"Mitte\" on the whole text  %8.1f ms\n", msSince(t));
        t.restart();
        edit->Undo();
        std::printf("undo                      %8.1f ms\n", msSince(t));
        t.restart();
        // Flushes the paint and layout work queued by the steps above.
        QApplication::processEvents();
        std::printf("next paint/layout         %8.1f ms\n", msSince(t));
    } catch (const Failure &f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.message()));
        return 1;
    }
    return 0;
}
