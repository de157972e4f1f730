// Long operations: the busy cursor while they run, given back however they
// end, and their progress in the status line once they take long; the
// control's loading, saving, printing and formatting of much text, driven
// without a screen.
#include "system/errors.h"
#include "widgets/busy.h"
#include "widgets/designer.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Checks only the top override cursor; with none set the pointer is null and the result is false.
bool busyCursorShown()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

/// Records what the operations show, and whether the busy cursor was up
/// at each showing.
struct RecordingIndicator : BusyIndicator
{
    // One entry per ShowProgress call. busy records whether the wait cursor was up at that moment.
    struct Shown
    {
        QString what;
        int percent;
        bool busy;
    };
    QList<Shown> shown;
    // Counts ClearProgress calls; the tests expect exactly one after an outermost operation that
    // showed anything, and none otherwise.
    int cleared = 0;

    void ShowProgress(const QString &what, int percent) override { shown.append({what, percent, busyCursorShown()}); }
    void ClearProgress() override { ++cleared; }
    // Extracts the percent column in call order, so a whole sequence can be compared as one list.
    QList<int> percents() const
    {
        QList<int> out;
        for (const Shown &s : shown)
            out << s.percent;
        return out;
    }
};

/// Text of about `paragraphs` paragraphs of a hundred characters.
QString longText(int paragraphs)
{
    // Each repetition is one line ending in "\n". Plain text of n such lines therefore has n+1
    // blocks, the last one empty; this is why the load case expects 4001.
    return QStringLiteral("Ein Absatz mit etwas Text, lang genug für hundert Zeichen, und noch ein paar Wörter "
                          "mehr.\n")
        .repeated(paragraphs);
}

} // namespace

class tst_Busy : public QObject
{
    Q_OBJECT

    RecordingIndicator m_indicator;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        // A fresh recorder per slot, registered before the delay is set to 0, so most reports show
        // at once.
        m_indicator = RecordingIndicator();
        setBusyIndicator(&m_indicator);
        BusyOperation::SetProgressDelay(0);
    }
    void cleanup()
    {
        // The indicator is unregistered and the delay restored to 1000, so later tests and other
        // code do not report into this recorder.
        setBusyIndicator(nullptr);
        BusyOperation::SetProgressDelay(1000);
        // Whatever a test did, the cursor is the program's own again.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void cursorWhileBusy_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("nested");
        QTest::newRow("ends") << false << false;
        QTest::newRow("throws") << true << false;
        QTest::newRow("nested, ends") << false << true;
        QTest::newRow("nested, throws") << true << true;
    }
    void cursorWhileBusy()
    {
        QFETCH(bool, throws);
        QFETCH(bool, nested);
        QVERIFY(!QGuiApplication::overrideCursor());
        bool busyInside = false;
        bool caught = false;
        try {
            // Both cursors are scope objects; a thrown Failure unwinds them just like a normal
            // exit.
            BusyCursor outer;
            std::optional<BusyCursor> inner;
            if (nested)
                inner.emplace();
            // Sampled inside the scope, since after it the cursor must already be gone.
            busyInside = busyCursorShown();
            if (throws)
                throw Failure(QStringLiteral("Fehler"));
        } catch (const Failure &) {
            caught = true;
        }
        QVERIFY(busyInside);
        QCOMPARE(caught, throws);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void progressOfAnOperation()
    {
        {
            BusyOperation op(QStringLiteral("Alle ersetzen"));
            QVERIFY(busyCursorShown());
            // Traced: 1 of 4 gives 25, the repeat adds nothing, progress()(2, 4) gives 50, 5 of 4
            // is clamped to 100, and 0 of 0 gives -1. The result is {25, 50, 100, -1}.
            op.Report(1, 4);
            op.Report(1, 4); // the same again shows nothing new
            op.progress()(2, 4);
            op.Report(5, 4); // held at 100
            op.Report(0, 0); // amount unknown
            // Nothing is cleared while the operation lives; its end clears exactly once.
            QCOMPARE(m_indicator.cleared, 0);
        }
        QCOMPARE(m_indicator.percents(), (QList<int>{25, 50, 100, -1}));
        for (const RecordingIndicator::Shown &s : m_indicator.shown) {
            QCOMPARE(s.what, QStringLiteral("Alle ersetzen"));
            QVERIFY(s.busy);
        }
        QCOMPARE(m_indicator.cleared, 1);
    }

    void progressWaitsForLongWork()
    {
        // Work that ends within the delay shows no progress at all.
        BusyOperation::SetProgressDelay(60000);
        {
            BusyOperation op(QStringLiteral("Speichern"));
            op.Report(1, 2);
        }
        // Since nothing was shown, nothing needs clearing either.
        QVERIFY(m_indicator.shown.isEmpty());
        QCOMPARE(m_indicator.cleared, 0);
        // A step that cannot report shows at once; its reports follow.
        {
            BusyOperation op(QStringLiteral("Drucken"));
            // ShowUnderWay shows -1 despite the delay, and from then on Report shows too, giving
            // {-1, 50}.
            op.ShowUnderWay();
            op.Report(1, 2);
        }
        QCOMPARE(m_indicator.percents(), (QList<int>{-1, 50}));
        QCOMPARE(m_indicator.cleared, 1);
    }

    void onlyTheOutermostShows()
    {
        {
            BusyOperation outer(QStringLiteral("Öffnen"));
            {
                // The nested operation's Report and ShowUnderWay show nothing, and its end clears
                // nothing; only the outer one reaches the indicator.
                BusyOperation inner(QStringLiteral("Formatieren"));
                inner.Report(1, 2);
                inner.ShowUnderWay();
            }
            QCOMPARE(m_indicator.cleared, 0);
            outer.Report(1, 2);
        }
        QCOMPARE(m_indicator.shown.size(), 1);
        QCOMPARE(m_indicator.shown[0].what, QStringLiteral("Öffnen"));
        QCOMPARE(m_indicator.cleared, 1);
    }

    void clearedWhenTheOperationThrows()
    {
        try {
            BusyOperation op(QStringLiteral("Speichern"));
            // 1 of 3 is shown as 33, the fraction truncated.
            op.Report(1, 3);
            throw Failure(QStringLiteral("Fehler"));
        } catch (const Failure &) {
        }
        QCOMPARE(m_indicator.percents(), (QList<int>{33}));
        QCOMPARE(m_indicator.cleared, 1);
    }

    void statusBarShowsProgressInPlaceOfTheHint_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("shown");
        // The expected format is a leading space, the name, ": ", the percent and " %"; -1 gives "
        // …" with no percent.
        QTest::newRow("percent") << "Alle ersetzen" << 45 << " Alle ersetzen: 45 %";
        QTest::newRow("done") << "Speichern" << 100 << " Speichern: 100 %";
        QTest::newRow("under way") << "Drucken" << -1 << " Drucken …";
    }
    void statusBarShowsProgressInPlaceOfTheHint()
    {
        QFETCH(QString, what);
        QFETCH(int, percent);
        QFETCH(QString, shown);
        TStatusBar bar;
        bar.show();
        // The hint is set first, so the test can show that progress covers it and ClearProgress
        // brings back the latest hint.
        bar.SetSimpleText(QStringLiteral(" Hinweis"));
        StatusBarBusyIndicator indicator(&bar);
        indicator.ShowProgress(what, percent);
        QCOMPARE(bar.ShownText(), shown);
        // A new hint meanwhile waits behind the progress.
        bar.SetSimpleText(QStringLiteral(" Neuer Hinweis"));
        QCOMPARE(bar.ShownText(), shown);
        QCOMPARE(bar.SimpleText(), QStringLiteral(" Neuer Hinweis"));
        indicator.ClearProgress();
        QCOMPARE(bar.ShownText(), QStringLiteral(" Neuer Hinweis"));
        QVERIFY(bar.ProgressText().isEmpty());
    }

    void operationsOfTheControl_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("what");
        QTest::newRow("load") << "load" << "Öffnen";
        QTest::newRow("save") << "save" << "Speichern";
        QTest::newRow("bold on much text") << "bold" << "Formatieren";
        QTest::newRow("size on much text") << "size" << "Formatieren";
        QTest::newRow("print") << "print" << "Drucken";
    }
    void operationsOfTheControl()
    {
        // Each shows its progress under the busy cursor, to the end, and
        // gives both back.
        QFETCH(QString, operation);
        QFETCH(QString, what);
        RichEdit edit;
        // 4000 lines of about 100 characters make roughly 400,000 characters.
        edit.setPlainText(longText(4000)); // about 400,000 characters
        const QString path = m_dir.filePath(QStringLiteral("lang.rtf"));
        if (operation == QLatin1String("load")) {
            edit.SaveFile(path);
            // The recorder is reset after the save so that only the load's reports are checked.
            m_indicator = RecordingIndicator();
            edit.LoadFile(path);
            QCOMPARE(edit.document()->blockCount(), 4001);
        } else if (operation == QLatin1String("save")) {
            edit.SaveFile(path);
            QVERIFY(QFile::exists(path));
        } else if (operation == QLatin1String("bold")) {
            edit.SelectAll();
            edit.ToggleStyle(CharFormat::Bold);
            QCOMPARE(edit.SelectionFormat().style, int(CharFormat::Bold));
        } else if (operation == QLatin1String("size")) {
            edit.SelectAll();
            CharFormat f;
            f.setSize(20);
            edit.SetSelectionFormat(f, FSize);
            QCOMPARE(edit.SelectionFormat().size(), 20);
        } else {
            // currentPrinter hands back a reference, so its output file name is reset afterwards
            // to leave the printer as it was found.
            QPrinter &printer = RichEdit::currentPrinter();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_dir.filePath(QStringLiteral("lang.pdf")));
            edit.Print(QStringLiteral("Lang"));
            printer.setOutputFileName(QString());
            QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("lang.pdf"))));
        }
        QVERIFY(!m_indicator.shown.isEmpty());
        for (const RecordingIndicator::Shown &s : m_indicator.shown) {
            QCOMPARE(s.what, what);
            QVERIFY(s.busy);
        }
        // Each operation must end its reporting at 100, not stop short.
        QCOMPARE(m_indicator.shown.last().percent, 100);
        QCOMPARE(m_indicator.cleared, 1);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void failedSaveGivesTheCursorBack()
    {
        RichEdit edit;
        edit.setPlainText(longText(10));
        // Two missing folder levels make SaveFile throw Failure.
        const QString path = m_dir.filePath(QStringLiteral("fehlt/nicht/da.rtf"));
        QVERIFY_THROWS_EXCEPTION(Failure, edit.SaveFile(path));
        QVERIFY(!QGuiApplication::overrideCursor());
        // With delay 0, progress may or may not have shown before the failure; one clear is
        // expected exactly when something was shown.
        QCOMPARE(m_indicator.cleared, m_indicator.shown.isEmpty() ? 0 : 1);
    }
};

// Widgets and the override cursor need a full QApplication.
QTEST_MAIN(tst_Busy)
#include "tst_busy.moc"
