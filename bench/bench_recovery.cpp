// bench_recovery [SIZE_MB] [DIR]: what a recovery copy of the generated
// document (10 MB by default) costs the program's thread: serializing it as
// RTF in one go, a copy of the document as QTextDocument::clone would take
// it, and the copy as the program makes it, in pieces between events: the
// keystroke that starts one, its longest piece and how many there are, how
// long a whole copy takes while typing pauses, a keystroke while a copy is
// under way (the longest a key waits is that keystroke plus the longest
// piece), a keystroke after a copy, and the copy made in one go, as it is
// when the longest wait is over and typing has not let a copy finish. The
// copies go to a temporary folder.
#include "benchdata.h"
#include "model/recovery.h"
#include "model/rtf/rtfwriter.h"
#include "model/textdocument.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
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
    const QStringList args = benchdata::arguments().mid(1);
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
    // Due as soon as a change is made; never overdue.
    store->setIntervals(0, 3600 * 1000);
    recovery::DocumentCopy copy(store, edit.model(), [] { return QStringLiteral("Unbenannt"); });
    const auto follow = [&](bool on) {
        QObject::disconnect(&edit, &RichEdit::ContentsChanged, &copy, nullptr);
        if (on)
            QObject::connect(&edit, &RichEdit::ContentsChanged, &copy, [&copy] { copy.changed(); });
    };
    edit.SetSelection(edit.TextLength() / 2, 0);
    std::vector<double> plain, withCopy, held, whole, pieces, during, after;
    for (int i = 0; i < 5; ++i) {
        follow(false);
        plain.push_back(keystroke(edit));
        // The copy falls due with this keystroke and starts in its events.
        follow(true);
        withCopy.push_back(keystroke(edit));
        QElapsedTimer t;
        t.start();
        while (copy.copying())
            QApplication::processEvents(QEventLoop::AllEvents);
        whole.push_back(msSince(t));
        held.push_back(copy.lastHoldMs());
        pieces.push_back(copy.lastPieces());
        store->waitForIdle();
        // A keystroke while a copy is under way: it waits for the piece at
        // work at most, and the copy starts again.
        follow(false);
        copy.changed();
        QApplication::processEvents();
        during.push_back(copy.copying() ? keystroke(edit) : -1);
        while (copy.copying())
            QApplication::processEvents(QEventLoop::AllEvents);
        copy.changed();
        while (copy.timer()->isActive() || copy.copying())
            QApplication::processEvents(QEventLoop::AllEvents);
        store->waitForIdle();
        after.push_back(keystroke(edit));
    }
    std::vector<double> oneGo;
    for (int i = 0; i < 3; ++i) {
        copy.copyNow();
        oneGo.push_back(copy.lastHoldMs());
        store->waitForIdle();
    }
    const auto most = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("copy in pieces between events (medians of 5, longest in brackets):\n"
                "  keystroke without a copy %7.1f ms (%.1f)\n"
                "  keystroke starting one   %7.1f ms (%.1f)\n"
                "  longest piece of a copy  %7.1f ms (%.1f)\n"
                "  pieces of a copy         %7.0f    (%.0f)\n"
                "  a copy from start to end %7.1f ms (%.1f), typing paused\n"
                "  keystroke while copying  %7.1f ms (%.1f), abandons the copy\n"
                "  keystroke after a copy   %7.1f ms (%.1f)\n",
                benchdata::median(plain), most(plain), benchdata::median(withCopy), most(withCopy),
                benchdata::median(held), most(held), benchdata::median(pieces), most(pieces),
                benchdata::median(whole), most(whole), benchdata::median(during), most(during),
                benchdata::median(after), most(after));
    std::printf("copy in one go (when overdue after an abandoned copy): %.1f ms (median of 3, longest %.1f)\n",
                benchdata::median(oneGo), most(oneGo));
    std::printf("peak memory  %9.1f MiB\n", benchdata::peakMiB());
    return 0;
}
