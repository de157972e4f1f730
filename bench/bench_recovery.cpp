// bench_recovery [SIZE_MB] [DIR]: what a recovery copy of the generated
// document (10 MB by default) costs the program's thread: serializing it as
// RTF (the part that holds the document), a copy of the document as
// QTextDocument::clone would take it, and the longest a keystroke waits while
// copies are made as the user types (the copy due after every keystroke).
// The copies go to a temporary folder; the bytes are written on the copy's
// worker thread.
#include "benchdata.h"
#include "model/recovery.h"
#include "model/rtf/rtfwriter.h"
#include "model/textdocument.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>
#include <vector>

using benchdata::msSince;

namespace {

double keystroke(RichEdit &edit)
{
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&edit, &press);
    QApplication::sendEvent(&edit, &release);
    edit.viewport()->repaint();
    QApplication::processEvents();
    return msSince(t);
}

} // namespace

int main(int argc, char **argv)
{
    benchdata::prepareProcess();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString size = args.value(0, QStringLiteral("10"));
    const QString input = benchdata::document(benchdata::dataDir(args.value(1)), size);
    std::printf("document     %s (%.1f MB)\n", qPrintable(input), QFileInfo(input).size() / 1e6);

    RichEdit edit;
    edit.resize(900, 700);
    edit.show();
    edit.LoadFile(input);
    QApplication::processEvents();
    QTextDocument *doc = edit.model()->textDocument();

    std::vector<double> serialize, clone;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const QByteArray rtf = rtf::write(*doc);
        serialize.push_back(msSince(t));
        t.restart();
        std::unique_ptr<QTextDocument> copy(doc->clone());
        clone.push_back(msSince(t));
    }
    std::printf("serialize    %9.1f ms (median of 3)\n", benchdata::median(serialize));
    std::printf("clone        %9.1f ms (median of 3)\n", benchdata::median(clone));

    QTemporaryDir root;
    auto store = std::make_shared<recovery::Store>(root.path());
    store->start();
    store->setIntervals(0, 0);
    recovery::DocumentCopy copy(store, edit.model(), [] { return QStringLiteral("Unbenannt"); });
    QObject::connect(&edit, &RichEdit::ContentsChanged, &copy, [&copy] { copy.changed(); });
    std::vector<double> plain, withCopy, held;
    edit.SetSelection(edit.TextLength() / 2, 0);
    for (int i = 0; i < 5; ++i) {
        QObject::disconnect(&edit, &RichEdit::ContentsChanged, &copy, nullptr);
        plain.push_back(keystroke(edit));
        QObject::connect(&edit, &RichEdit::ContentsChanged, &copy, [&copy] { copy.changed(); });
        // The copy is due at once: the keystroke's events run it.
        withCopy.push_back(keystroke(edit));
        QApplication::processEvents();
        held.push_back(copy.lastSerializeMs());
        store->waitForIdle();
    }
    std::printf("keystroke    %9.1f ms (median, no copy)\n", benchdata::median(plain));
    std::printf("keystroke    %9.1f ms (median, a copy made right after it)\n", benchdata::median(withCopy));
    std::printf("copy holds   %9.1f ms (median time the copy holds the program's thread)\n", benchdata::median(held));
    std::printf("peak memory  %9.1f MiB\n", benchdata::peakMiB());
    return 0;
}
