// bench_recovery [SIZE_MB] [DIR]: what a recovery copy of the generated
// document (10 MB by default) costs the program's thread: serializing it as
// RTF (the part that holds the document), a copy of the document as
// QTextDocument::clone would take it, and a keystroke with a copy made right
// after it and the two keystrokes after the copy has ended, once with the
// copy serialized in a forked child (as the program makes it) and once
// serialized in the program's thread. After a fork the program's first
// writes to each page of its memory fault (copy-on-write), which the first
// keystroke after a forked copy shows. The copies go to a
// temporary folder.
#include "benchdata.h"
#include "model/recovery.h"
#include "model/rtf/rtfwriter.h"
#include "model/textdocument.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

using benchdata::keystroke;
using benchdata::msSince;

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
    edit.SetSelection(edit.TextLength() / 2, 0);
    for (bool forking : {true, false}) {
        store->setForking(forking);
        std::vector<double> plain, withCopy, held, after, second;
        for (int i = 0; i < 5; ++i) {
            QObject::disconnect(&edit, &RichEdit::ContentsChanged, &copy, nullptr);
            plain.push_back(keystroke(edit));
            QObject::connect(&edit, &RichEdit::ContentsChanged, &copy, [&copy] { copy.changed(); });
            // The copy is due at once: the keystroke's events make it.
            withCopy.push_back(keystroke(edit));
            QApplication::processEvents();
            held.push_back(copy.lastHoldMs());
            store->waitForIdle();
            // The first keystroke after the copy has ended, and the second.
            QObject::disconnect(&edit, &RichEdit::ContentsChanged, &copy, nullptr);
            after.push_back(keystroke(edit));
            second.push_back(keystroke(edit));
            QObject::connect(&edit, &RichEdit::ContentsChanged, &copy, [&copy] { copy.changed(); });
        }
        const char *how = forking ? "forked" : "in the program's thread";
        const auto most = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
        std::printf("copy %s:\n"
                    "  keystroke without a copy %7.1f ms (median of 5, longest %.1f)\n"
                    "  keystroke with a copy    %7.1f ms (median of 5, longest %.1f)\n"
                    "  the copy holds the thread %6.1f ms (median of 5, longest %.1f)\n"
                    "  first keystroke after it %7.1f ms (median of 5, longest %.1f)\n"
                    "  the keystroke after that %7.1f ms (median of 5, longest %.1f)\n",
                    how, benchdata::median(plain), most(plain), benchdata::median(withCopy), most(withCopy),
                    benchdata::median(held), most(held), benchdata::median(after), most(after),
                    benchdata::median(second), most(second));
    }
    std::printf("peak memory  %9.1f MiB\n", benchdata::peakMiB());
    return 0;
}
