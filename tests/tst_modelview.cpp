// The document model and its view together, under random edits: typing,
// deleting across paragraphs, pasting rich and plain text, character and
// paragraph formats, undo and redo, replace-all, saving. After every step
// the model's text and positions must agree with the view's and with the
// document's paragraphs, and the document must read back from what it
// saves (modelview_steps.h lists the checks).
//
// Every sequence has its own seed, which each failure reports with the step
// and the steps that led to it. To replay one sequence:
//   VELKOR_MODELVIEW_SEED=<seed> tst_modelview randomSequences:<row>
// For a longer run, VELKOR_MODELVIEW_SEQUENCES=<n> tries n sequences a row.
// Faults the sequences found have tests of their own below.
#include "modelview_steps.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class tst_ModelView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void randomSequences_data();
    void randomSequences();
    void inputMethodTextAsTyped_data();
    void inputMethodTextAsTyped();
    void redoOfFormatPutsCaretBehindIt_data();
    void redoOfFormatPutsCaretBehindIt();

private:
    /// Scratch files on a memory file system where there is one: every save
    /// syncs its file, which on a busy disk takes longer than all the rest.
    QTemporaryDir m_dir{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                            ? QStringLiteral("/dev/shm/tst_modelview-XXXXXX")
                            : QDir::tempPath() + QStringLiteral("/tst_modelview-XXXXXX")};
};

void tst_ModelView::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Each row: the first seed, how many sequences (one seed each) and how many
// steps each runs, and how often it saves and loads through files.
void tst_ModelView::randomSequences_data()
{
    QTest::addColumn<quint32>("seedBase");
    QTest::addColumn<int>("sequences");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("fileEvery");
    QTest::addColumn<bool>("inputMethod");
    QTest::addColumn<bool>("textFiles");

    QTest::newRow("short") << quint32(1000000) << 3000 << 6 << 3 << false << false;
    QTest::newRow("long") << quint32(2000000) << 500 << 30 << 10 << false << false;
    QTest::newRow("input method") << quint32(3000000) << 800 << 10 << 5 << true << false;
    QTest::newRow("text files") << quint32(4000000) << 800 << 10 << 5 << false << true;
}

void tst_ModelView::randomSequences()
{
    QFETCH(quint32, seedBase);
    QFETCH(int, sequences);
    QFETCH(int, steps);
    QFETCH(int, fileEvery);
    QFETCH(bool, inputMethod);
    QFETCH(bool, textFiles);

    quint32 first = seedBase;
    // A longer run: VELKOR_MODELVIEW_SEQUENCES=<n> tries n sequences a row.
    if (const int n = qEnvironmentVariableIntValue("VELKOR_MODELVIEW_SEQUENCES"); n > 0)
        sequences = n;
    if (qEnvironmentVariableIsSet("VELKOR_MODELVIEW_SEED")) {
        first = quint32(qEnvironmentVariableIntValue("VELKOR_MODELVIEW_SEED"));
        sequences = 1;
    }

    QStringList failures;
    for (int i = 0; i < sequences; ++i) {
        const quint32 seed = first + quint32(i);
        modelview::SeededChoices choices(seed);
        const QString error = modelview::runSequence(choices, m_dir.path(), steps, fileEvery, {inputMethod, textFiles});
        if (!error.isEmpty())
            failures << QStringLiteral("seed %1 (replay: VELKOR_MODELVIEW_SEED=%1 tst_modelview \"randomSequences:%2\"), %3")
                            .arg(seed)
                            .arg(QString::fromUtf8(QTest::currentDataTag()))
                            .arg(error);
    }
    // The first failure fails the test below; a few more are shown here.
    for (const QString &f : std::as_const(failures).mid(1, 5))
        qWarning("%s", qPrintable(f));
    QVERIFY2(failures.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 sequences failed; the first: ").arg(failures.size()).arg(sequences)
                        + failures.value(0)));
}

// Text that an input method commits, or that a key sends, comes in as typed
// text does: every line break a paragraph break, what the document cannot
// hold dropped. Each row: the text, whether a key sends it (else an input
// method commits it), and the text afterwards between "x" and "y".
void tst_ModelView::inputMethodTextAsTyped_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("letters") << "ab" << false << "ab";
    QTest::newRow("tab") << "a\tb" << false << "a\tb";
    QTest::newRow("CR LF") << "a\r\nb" << false << "a\r\nb";
    QTest::newRow("LF") << "a\nb" << false << "a\r\nb";
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << false << "a\r\nb";
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << false << "a\r\nb";
    QTest::newRow("vertical tab") << "a\vb" << false << "a\r\nb";
    QTest::newRow("form feed") << "a\fb" << false << "a\r\nb";
    QTest::newRow("object marker") << QStringLiteral("a\uFFFCb") << false << "ab";
    QTest::newRow("byte order mark") << QStringLiteral("a\uFEFFb") << false << "ab";
    QTest::newRow("control character") << "a\x01" "b" << false << "ab";
    QTest::newRow("key: line separator") << QStringLiteral("\u2028") << true << "\r\n";
    QTest::newRow("key: paragraph separator") << QStringLiteral("\u2029") << true << "\r\n";
    QTest::newRow("key: object marker") << QStringLiteral("\uFFFC") << true << "";
}

void tst_ModelView::inputMethodTextAsTyped()
{
    QFETCH(QString, input);
    QFETCH(bool, key);
    QFETCH(QString, expected);

    RichEdit view;
    view.setPlainText(QStringLiteral("xy"));
    view.SetSelection(1, 0);
    if (key) {
        modelview::sendKey(view, 0, Qt::NoModifier, input);
    } else {
        QInputMethodEvent e;
        e.setCommitString(input);
        QApplication::sendEvent(&view, &e);
    }
    QCOMPARE(view.GetText(), QStringLiteral("x") + expected + QStringLiteral("y"));
    QCOMPARE(view.SelectionStart(), 1 + int(expected.size()));
    // Model and view agree, and so does the document read back from a save.
    modelview::SeededChoices choices(1);
    const QString error = modelview::checkAgreement(view, choices, m_dir.path(), true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// A character format change undone and done again leaves the caret behind
// the text it formats, whatever the change. Each row: whether the text is
// red before, the format and its fields, for "abcdefg" with "ef" selected.
void tst_ModelView::redoOfFormatPutsCaretBehindIt_data()
{
    QTest::addColumn<bool>("red");
    QTest::addColumn<bool>("autoColor");
    QTest::addColumn<int>("fields");

    QTest::newRow("bold") << true << false << int(FStyle);
    QTest::newRow("blue on red") << true << false << int(FColor);
    QTest::newRow("automatic on plain") << false << true << int(FColor);
    QTest::newRow("automatic on red") << true << true << int(FColor);
    QTest::newRow("automatic and bold on red") << true << true << int(FColor | FStyle);
}

void tst_ModelView::redoOfFormatPutsCaretBehindIt()
{
    QFETCH(bool, red);
    QFETCH(bool, autoColor);
    QFETCH(int, fields);

    RichEdit view;
    view.setPlainText(QStringLiteral("abcdefg"));
    if (red) {
        CharFormat f;
        f.autoColor = false;
        f.color = Qt::red;
        view.SelectAll();
        view.SetSelectionFormat(f, FColor);
    }
    view.SetSelection(4, 2);
    CharFormat f;
    f.autoColor = autoColor;
    f.color = Qt::blue;
    f.style = CharFormat::Bold;
    view.SetSelectionFormat(f, fields);
    const QStringList formatted = modelview::formatsOf(view.document());
    view.Undo();
    view.redo();
    QCOMPARE(modelview::formatsOf(view.document()), formatted);
    QCOMPARE(view.SelectionStart(), 6);
    QCOMPARE(view.SelectionLength(), 0);
}

QTEST_MAIN(tst_ModelView)
#include "tst_modelview.moc"
