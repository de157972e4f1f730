// Recovery copies in the frame: a typed document gets a copy, saving and
// closing without saving remove it, the copies of a session that did not end
// cleanly are offered and reopened, kept or deleted, and a copy that cannot
// be written is told once in the status line.
#include "frametestenv.h"

#include "model/recovery.h"
#include "model/textdocument.h"
#include "widgets/richedit.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

using namespace recovery;

namespace {

// Returns the file's bytes, or an empty array when it cannot be opened, so a missing file makes
// the following contains or compare checks fail instead of stopping the test here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY in a void helper only returns from this helper on failure; the failure is still
// recorded, and the calling test goes on with its next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds a record with a fixed UTC time so that the time listed in the offer can be compared
// exactly; an empty path stands for an untitled document and gets the same caption the frame gives
// one.
Record recordFor(const QString &path, bool plainText, TextEncoding encoding = TextEncoding::Windows1252)
{
    Record r;
    r.path = path;
    r.plainText = plainText;
    r.encoding = encoding;
    r.caption = path.isEmpty() ? QStringLiteral("Unbenannt") : path;
    r.time = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    return r;
}

} // namespace

// QtTest calls init before each test function and before each data row, so every test starts with
// empty settings and fresh directories.
class TestRecoveryFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { commonInitTestCase(); }
    void init();
    void typedDocumentIsCopiedAndSavingRemovesIt();
    void unmodifiedDocumentHasNoCopy();
    void closeQuestion_data();
    void closeQuestion();
    void reopenedCopiesSaveToTheOriginal();
    void keepAndDelete();
    void liveCopiesOfAnotherRunAreNotOffered();
    void damagedCopyIsListedAndDeleted();
    void unwritableCopyIsToldOnceInTheStatusLine();

private:
    /// A session that did not end cleanly: its folder with these copies
    /// (the text as RTF, the record), no live program holding it.
    QString leaveCopies(const QList<std::pair<Record, QByteArray>> &copies);

    // Recovery root for the test's frames; a fresh one per test keeps one test's folders from
    // appearing as an unfinished session in the next.
    std::unique_ptr<QTemporaryDir> m_root;
    // Originals and save targets, kept apart from the recovery root so they are never counted as
    // copies.
    std::unique_ptr<QTemporaryDir> m_files;
};

void TestRecoveryFrame::init()
{
    clearSettings();
    m_root = std::make_unique<QTemporaryDir>();
    m_files = std::make_unique<QTemporaryDir>();
    // Set in init, ahead of every FrameEnv a test creates, so each frame in the test uses the
    // fresh root.
    qputenv("VELKOR_RECOVERY_DIR", m_root->path().toLocal8Bit());
}

// Files are named dokument-1, dokument-2 and so on in list order, in one fixed folder; the offer's
// entries follow that order, so entries[0] is the first pair given.
QString TestRecoveryFrame::leaveCopies(const QList<std::pair<Record, QByteArray>> &copies)
{
    const QString folder = m_root->filePath(QStringLiteral("4711-abgestuerzt"));
    QDir().mkpath(folder);
    int n = 1;
    for (const auto &[record, rtf] : copies) {
        const QString base = folder + QStringLiteral("/dokument-%1").arg(n++);
        writeFile(base + QStringLiteral(".rtf"), rtf);
        writeFile(base + QStringLiteral(".info"), record.toBytes());
    }
    return folder;
}

void TestRecoveryFrame::typedDocumentIsCopiedAndSavingRemovesIt()
{
    FrameEnv env;
    // The two numbers are the idle wait and the longest wait in milliseconds, as the second half
    // of this test shows.
    env.frame->RecoveryStore().setIntervals(30, 120);
    TForm2 *doc = env.newDocument();
    DocumentCopy *copy = TForm1::RecoveryCopyOf(doc);
    QVERIFY(copy);
    QTest::keyClicks(doc->RichEdit1, QStringLiteral("Hallo"));
    // Typing only schedules the copy; it is written once the timer fires.
    QVERIFY(copy->timer()->isActive());
    QTRY_VERIFY(copy->hasCopy());
    Store &store = env.frame->RecoveryStore();
    // Waits for pending store work so that the folder shows the written copy before it is read.
    store.waitForIdle();
    const QList<Copy> copies = copiesIn(store.folder());
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies[0].record->caption, QStringLiteral("Unbenannt"));
    QVERIFY(copies[0].record->path.isEmpty());
    QVERIFY(!copies[0].record->plainText);
    QVERIFY(readAll(copies[0].rtfPath()).contains("Hallo"));

    // Typing on past the idle time: no copy until typing stops, unless the
    // longest wait is over.
    store.setIntervals(500, 600);
    // The new document becomes the active window, so its editor is the one typed into below.
    DocumentCopy *second = TForm1::RecoveryCopyOf(env.newDocument());
    TForm2 *typing = env.frame->ActiveDocument();
    QElapsedTimer clock;
    clock.start();
    // A key every 20 ms keeps restarting the 500 ms idle wait, so only the 600 ms longest wait can
    // produce the copy; the 3000 ms bound ends the loop if no copy ever comes.
    while (!second->hasCopy() && clock.elapsed() < 3000) {
        QTest::keyClick(typing->RichEdit1, Qt::Key_A);
        QTest::qWait(20);
    }
    QVERIFY(second->hasCopy());
    // 590 instead of 600 leaves slack for timer precision.
    QVERIFY(clock.elapsed() >= 590);

    const QString target = m_files->filePath(QStringLiteral("gespeichert.rtf"));
    // The document is untitled, so saving asks for a file name; the scripted answer supplies it.
    env.dialogs.fileAnswers.push_back(target);
    QVERIFY(doc->SaveDocument());
    store.waitForIdle();
    QVERIFY(!copy->hasCopy());
    QCOMPARE(copiesIn(store.folder()).size(), 1); // the other document's
    QVERIFY(readAll(target).contains("Hallo"));
}

void TestRecoveryFrame::unmodifiedDocumentHasNoCopy()
{
    FrameEnv env;
    env.frame->RecoveryStore().setIntervals(10, 50);
    const QString path = m_files->filePath(QStringLiteral("brief.rtf"));
    writeFile(path, "{\\rtf1\\ansi Hallo\\par}");
    TForm2 *doc = env.newDocument();
    doc->LoadDocument(path);
    DocumentCopy *copy = TForm1::RecoveryCopyOf(doc);
    QTest::qWait(100);
    QVERIFY(!copy->hasCopy());
    QVERIFY(!copy->timer()->isActive());
    // Typed and taken back to the saved state: the copy goes too.
    QTest::keyClick(doc->RichEdit1, Qt::Key_X);
    QTRY_VERIFY(copy->hasCopy());
    // Rckgnig1Click takes the one keystroke back, leaving the editor unmodified, which must remove
    // the copy already written.
    doc->Rckgnig1Click();
    QVERIFY(!doc->RichEdit1->IsModified());
    env.frame->RecoveryStore().waitForIdle();
    QVERIFY(!copy->hasCopy());
    QVERIFY(copiesIn(env.frame->RecoveryStore().folder()).isEmpty());
}

// Each row gives the answer to the close question, whether the window is gone afterwards and
// whether its copy remains.
void TestRecoveryFrame::closeQuestion_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("copyLeft");
    QTest::newRow("Nein: changes dropped, copy removed") << MsgAnswer::No << true << false;
    QTest::newRow("Abbrechen: window and copy stay") << MsgAnswer::Cancel << false << true;
    QTest::newRow("Ja: saved, copy removed") << MsgAnswer::Yes << true << false;
}

void TestRecoveryFrame::closeQuestion()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, closed);
    QFETCH(bool, copyLeft);
    FrameEnv env;
    env.frame->RecoveryStore().setIntervals(10, 50);
    TForm2 *doc = env.newDocument();
    // The QPointer turns null once the window is deleted, which is how a closed window is
    // detected.
    QPointer<TForm2> guard(doc);
    QTest::keyClicks(doc->RichEdit1, QStringLiteral("Entwurf"));
    QTRY_VERIFY(TForm1::RecoveryCopyOf(doc)->hasCopy());
    // Both answers are queued in every row; the file name is only used when Yes saves the untitled
    // document, so the target exists only in that row.
    env.dialogs.confirmAnswers.push_back(answer);
    const QString target = m_files->filePath(QStringLiteral("entwurf.rtf"));
    env.dialogs.fileAnswers.push_back(target);
    doc->Close();
    // Runs the deferred deletes so that the guard reflects the close.
    flushDeletes();
    Store &store = env.frame->RecoveryStore();
    store.waitForIdle();
    QCOMPARE(guard.isNull(), closed);
    QCOMPARE(copiesIn(store.folder()).size(), copyLeft ? 1 : 0);
    QCOMPARE(QFileInfo::exists(target), answer == MsgAnswer::Yes);
    // A clean end removes the run's folder, the lock included.
    const QString folder = store.folder();
    // In the Cancel row the window is still open; marking it unmodified lets the frame's teardown
    // be a clean end, so the checks below apply to every row.
    if (guard)
        guard->RichEdit1->SetModified(false);
    env.frame.reset();
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".lock")));
}

void TestRecoveryFrame::reopenedCopiesSaveToTheOriginal()
{
    const QString rtfFile = m_files->filePath(QStringLiteral("Angebot.rtf"));
    const QString txtFile = m_files->filePath(QStringLiteral("Notizen.txt"));
    writeFile(rtfFile, "{\\rtf1\\ansi alt\\par}");
    writeFile(txtFile, "alt\r\n");
    const QString folder = leaveCopies({
        {recordFor(rtfFile, false), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 neu {\\b fett}\\par}"},
        {recordFor(txtFile, true, TextEncoding::Utf8), "{\\rtf1\\ansi Stra\\'dfe neu\\par}"},
        {recordFor(QString(), false), "{\\rtf1\\ansi unbenannt getippt\\par}"},
    });

    FrameEnv env;
    // Long intervals keep typing timers out of the picture; the three copies counted below come
    // from reopening itself.
    env.frame->RecoveryStore().setIntervals(60000, 60000);
    // Open with indices 0, 1 and 2 chooses all three entries.
    env.dialogs.recoveryAnswers.push_back({RecoveryChoice::Open, {0, 1, 2}});
    env.frame->OfferRecovery();

    const QList<ScriptedDialogs::Message> asked = env.dialogs.askedOf(QStringLiteral("recovery"));
    QCOMPARE(asked.size(), 1);
    const QList<RecoveryEntry> entries = asked[0].recovery;
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].name, QStringLiteral("Angebot.rtf"));
    QCOMPARE(entries[0].folder, QDir::toNativeSeparators(m_files->path()));
    // The time is listed in local time in German date format, so the expected text is built the
    // same way from the record's UTC time.
    QCOMPARE(entries[0].time, QLocale(QLocale::German).toString(recordFor(rtfFile, false).time.toLocalTime(),
                                                                QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    QCOMPARE(entries[2].name, QStringLiteral("Unbenannt"));
    QVERIFY(entries[2].folder.isEmpty());
    QVERIFY(!entries[0].damaged);

    // Windows appear in entry order, captioned with the original path or the untitled caption.
    const QList<TForm2 *> docs = env.frame->DocumentWindows();
    QCOMPARE(docs.size(), 3);
    QCOMPARE(docs[0]->Caption(), rtfFile);
    QCOMPARE(docs[1]->Caption(), txtFile);
    QCOMPARE(docs[2]->Caption(), QStringLiteral("Unbenannt"));
    // A reopened copy counts as unsaved work, so every document starts modified.
    for (TForm2 *doc : docs) {
        QVERIFY(doc->RichEdit1->IsModified());
        QCOMPARE(doc->Label2->text(), QStringLiteral("Geändert"));
    }
    QCOMPARE(docs[0]->RichEdit1->GetText(), QStringLiteral("neu fett"));
    QVERIFY(!docs[0]->RichEdit1->PlainText());
    QVERIFY(docs[1]->RichEdit1->PlainText());
    QCOMPARE(docs[1]->RichEdit1->plainTextEncoding(), TextEncoding::Utf8);
    // Nothing was written to the originals; the old copies made way for the
    // documents' own.
    QCOMPARE(readAll(rtfFile), QByteArray("{\\rtf1\\ansi alt\\par}"));
    QCOMPARE(readAll(txtFile), QByteArray("alt\r\n"));
    // The unfinished session's folder is removed once its copies are reopened.
    QVERIFY(!QFileInfo::exists(folder));
    Store &store = env.frame->RecoveryStore();
    store.waitForIdle();
    QCOMPARE(copiesIn(store.folder()).size(), 3);

    // Saving goes to the original file, in its kind.
    QVERIFY(docs[0]->SaveDocument());
    QVERIFY(docs[1]->SaveDocument());
    QVERIFY(readAll(rtfFile).startsWith("{\\rtf1"));
    QVERIFY(readAll(rtfFile).contains("neu"));
    // The plain-text document is written without RTF markup and without a trailing line break, in
    // the encoding its record gave.
    QCOMPARE(readAll(txtFile), QByteArray("Stra\xc3\x9f" "e neu"));
    // The untitled one asks for a name.
    const QString named = m_files->filePath(QStringLiteral("neu.rtf"));
    env.dialogs.fileAnswers.push_back(named);
    QVERIFY(docs[2]->SaveDocument());
    // Only the untitled document asked for a name; the two with paths saved without a dialog.
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("save")).size(), 1);
    QVERIFY(readAll(named).contains("unbenannt getippt"));
    store.waitForIdle();
    QVERIFY(copiesIn(store.folder()).isEmpty());
}

void TestRecoveryFrame::keepAndDelete()
{
    const QString folder = leaveCopies({
        {recordFor(QString(), false), "{\\rtf1 eins\\par}"},
        {recordFor(QString(), false), "{\\rtf1 zwei\\par}"},
    });
    {
        FrameEnv env;
        // Keep opens no window and leaves both files in place.
        env.dialogs.recoveryAnswers.push_back({RecoveryChoice::Keep, {0, 1}});
        env.frame->OfferRecovery();
        QCOMPARE(env.dialogs.askedOf(QStringLiteral("recovery")).size(), 1);
        QVERIFY(env.frame->DocumentWindows().isEmpty());
        QCOMPARE(copiesIn(folder).size(), 2);
        // Kept: this run let them go, and asks again at its next offer.
        env.dialogs.recoveryAnswers.push_back({RecoveryChoice::Delete, {1}});
        env.frame->OfferRecovery();
        QCOMPARE(env.dialogs.askedOf(QStringLiteral("recovery")).size(), 2);
        const QList<Copy> left = copiesIn(folder);
        QCOMPARE(left.size(), 1);
        QVERIFY(readAll(left[0].rtfPath()).contains("eins"));
    }
    // A new run over the same folder: deleting its last copy removes the whole folder.
    FrameEnv env;
    env.dialogs.recoveryAnswers.push_back({RecoveryChoice::Delete, {0}});
    env.frame->OfferRecovery();
    QVERIFY(!QFileInfo::exists(folder));
    // Nothing left: no dialog at all.
    env.frame->OfferRecovery();
    QCOMPARE(env.dialogs.askedOf(QStringLiteral("recovery")).size(), 1);
}

void TestRecoveryFrame::liveCopiesOfAnotherRunAreNotOffered()
{
    // The running frame keeps its folder while it is alive; the frame started next must not offer
    // that folder's copy.
    FrameEnv running;
    running.frame->RecoveryStore().setIntervals(10, 50);
    TForm2 *doc = running.newDocument();
    QTest::keyClicks(doc->RichEdit1, QStringLiteral("lebt"));
    QTRY_VERIFY(TForm1::RecoveryCopyOf(doc)->hasCopy());
    running.frame->RecoveryStore().waitForIdle();

    FrameEnv starting;
    starting.frame->OfferRecovery();
    QVERIFY(starting.dialogs.askedOf(QStringLiteral("recovery")).isEmpty());
    QCOMPARE(copiesIn(running.frame->RecoveryStore().folder()).size(), 1);
    // Unmodified, so the running frame ends cleanly at teardown.
    doc->RichEdit1->SetModified(false);
}

void TestRecoveryFrame::damagedCopyIsListedAndDeleted()
{
    const QString folder = leaveCopies({{recordFor(QString(), false), "{\\rtf1 heil\\par}"}});
    // A record that does not parse: it is listed as damaged under its base file name, after
    // dokument-1.
    writeFile(folder + QStringLiteral("/dokument-9.info"), "VelkorRecovery=1\nKind=unsinn\n");
    writeFile(folder + QStringLiteral("/dokument-9.rtf"), "{\\rtf1 kaputt}");
    FrameEnv env;
    // Both entries are chosen, but only the undamaged one is opened.
    env.dialogs.recoveryAnswers.push_back({RecoveryChoice::Open, {0, 1}});
    env.frame->OfferRecovery();
    const QList<RecoveryEntry> entries = env.dialogs.askedOf(QStringLiteral("recovery")).value(0).recovery;
    QCOMPARE(entries.size(), 2);
    QVERIFY(!entries[0].damaged);
    QVERIFY(entries[1].damaged);
    QCOMPARE(entries[1].name, QStringLiteral("dokument-9"));
    // The damaged one is not opened, and stays until deleted.
    QCOMPARE(env.frame->DocumentWindows().size(), 1);
    QCOMPARE(copiesIn(folder).size(), 1);
    env.dialogs.recoveryAnswers.push_back({RecoveryChoice::Delete, {0}});
    env.frame->OfferRecovery();
    QVERIFY(!QFileInfo::exists(folder));
    // Neither the damaged entry nor the deletion brings up a message box.
    QVERIFY(env.dialogs.askedOf(QStringLiteral("message")).isEmpty());
}

void TestRecoveryFrame::unwritableCopyIsToldOnceInTheStatusLine()
{
    FrameEnv env;
    Store &store = env.frame->RecoveryStore();
    store.setIntervals(10, 40);
    QSignalSpy failed(&store, &Store::failed);
    // A plain file in the folder's place: no copy can be written, even as root.
    QVERIFY(QDir(store.folder()).removeRecursively());
    writeFile(store.folder(), "kein Ordner");
    TForm2 *doc = env.newDocument();
    // Five keys 30 ms apart with 10 and 40 ms intervals give several write attempts, yet the
    // failure is to be signalled only once.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(doc->RichEdit1, Qt::Key_A);
        QTest::qWait(30);
        store.waitForIdle();
    }
    QTRY_COMPARE(failed.size(), 1);
    // Waiting on confirms that no second failure signal follows.
    QTest::qWait(100);
    store.waitForIdle();
    QCOMPARE(failed.size(), 1);
    QLabel *notice = env.frame->RecoveryNotice();
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().startsWith(QStringLiteral("Keine Wiederherstellungskopie: ")));
    // Editing is undisturbed and no box was shown.
    QCOMPARE(doc->RichEdit1->GetText(), QStringLiteral("aaaaa"));
    QVERIFY(env.dialogs.asked.isEmpty());
    // Writable again: the next copy succeeds and the notice goes.
    QVERIFY(QFile::remove(store.folder()));
    QVERIFY(QDir().mkpath(store.folder()));
    QTest::keyClick(doc->RichEdit1, Qt::Key_B);
    QTRY_VERIFY(!notice->isVisible());
    // Unmodified, so the frame's teardown is a clean end.
    doc->RichEdit1->SetModified(false);
}

QTEST_MAIN(TestRecoveryFrame)
#include "tst_recoveryframe.moc"
