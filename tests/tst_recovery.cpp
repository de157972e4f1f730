// The recovery copies without a window: the record and its damaged forms,
// the timing rule, the folder of a run with its lock, and what a run finds
// left by others.
#include "model/recovery.h"
#include "model/textdocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

using namespace recovery;

namespace {

// A record with a non-ASCII path, plain text, UTF-8, the path as caption and a UTC time with
// milliseconds. Parsed records are compared to it field by field, so the time must survive toBytes
// and parse to the millisecond. Its umlaut is also where damagedRecord_data cuts the bytes.
Record sampleRecord()
{
    Record r;
    r.path = QStringLiteral("/home/anna/Briefe/Mahnung ä.txt");
    r.plainText = true;
    r.encoding = TextEncoding::Utf8;
    r.caption = r.path;
    r.time = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250), Qt::UTC);
    return r;
}

// The file is closed when f goes out of scope, before any caller reads it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

/// The id of a process that has ended.
qint64 deadPid()
{
    // Starts a short-lived process and waits for it to end; processId can report 0 once no process
    // runs, and then the fixed fallback id is used.
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForFinished();
    return p.processId() ? p.processId() : 999999;
}

/// Leaves `folder`'s lock as a program killed while running leaves it.
void makeLockStale(const QString &folder)
{
    // The lock lies next to the folder, as the folder path plus .lock. It gets a process id that
    // no longer runs, this application's name and this host's name, one per line, which the tests
    // expect Store to treat as left behind by a dead process.
    QFile lock(folder + QStringLiteral(".lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write(QByteArray::number(deadPid()) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
               + QSysInfo::machineHostName().toUtf8() + '\n');
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordRoundTrip_data();
    void recordRoundTrip();
    void damagedRecord_data();
    void damagedRecord();
    void damagedCopiesAreListed_data();
    void damagedCopiesAreListed();
    void schedule_data();
    void schedule();
    void writesAndRemoves();
    void twoRunsKeepApart();
    void staleLockIsTakenOver();
    void emptyLeftoverFolderIsCleaned();
    void unwritableFolderIsReportedOnce();
    void unusableRootIsReported();
    void documentCopyFollowsTheDocument_data();
    void documentCopyFollowsTheDocument();
    void changeAbandonsCopyInPieces();
    void documentGoesWhileCopying();
};

// The rows cover a default record with only caption and time set, a path with =, a backslash and a
// line break that the format must escape, and each encoding.
void TestRecovery::recordRoundTrip_data()
{
    QTest::addColumn<Record>("record");
    QTest::newRow("plain text utf-8") << sampleRecord();
    Record untitled;
    untitled.caption = QStringLiteral("Unbenannt");
    untitled.time = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC);
    QTest::newRow("untitled rtf") << untitled;
    Record odd = sampleRecord();
    odd.path = QStringLiteral("/tmp/a=b\\c\nd.rtf");
    odd.caption = odd.path;
    odd.plainText = false;
    odd.encoding = TextEncoding::Utf8Bom;
    QTest::newRow("path with = backslash and line break") << odd;
    Record cp = sampleRecord();
    cp.encoding = TextEncoding::Windows1252;
    QTest::newRow("windows-1252") << cp;
}

void TestRecovery::recordRoundTrip()
{
    QFETCH(Record, record);
    const QByteArray bytes = record.toBytes();
    // Every record starts with this 17-byte header line, which damagedRecord_data relies on when
    // it swaps the header.
    QVERIFY(bytes.startsWith("VelkorRecovery=1\n"));
    QString why;
    const std::optional<Record> back = Record::parse(bytes, &why);
    // parse's reason is shown if the parse fails.
    QVERIFY2(back.has_value(), qPrintable(why));
    QCOMPARE(*back, record);
}

void TestRecovery::damagedRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    const QByteArray good = sampleRecord().toBytes();
    // Removes every line that starts with the given key and =, leaving the rest of the good record
    // intact.
    const auto without = [&](const char *name) {
        QList<QByteArray> lines = good.split('\n');
        const QByteArray prefix = QByteArray(name) + QByteArray("=");
        lines.removeIf([&](const QByteArray &l) { return l.startsWith(prefix); });
        return lines.join('\n');
    };
    // QByteArray::replace changes every occurrence of from in a copy of the good record.
    const auto replaced = [&](const char *from, const char *to) { return QByteArray(good).replace(from, to); };
    QTest::newRow("empty") << QByteArray() << "unbekannte Kennung";
    // mid(17) drops the 17-byte header VelkorRecovery=1\n, so only the version number differs.
    QTest::newRow("other first line") << QByteArray("VelkorRecovery=2\n") + good.mid(17) << "unbekannte Kennung";
    // The length is passed because the bytes contain NULs. This row also lacks the header yet
    // expects the UTF-8 message, so the UTF-8 check comes before the header check.
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "kein UTF-8";
    // Keeps only the first byte of the two-byte sequence, so the record ends in the middle of a
    // character.
    QTest::newRow("cut in an umlaut") << good.left(good.indexOf("\xc3\xa4") + 1) << "kein UTF-8";
    QTest::newRow("no path") << without("Path") << "Path fehlt";
    QTest::newRow("no kind") << without("Kind") << "Kind fehlt";
    QTest::newRow("no encoding") << without("Encoding") << "Encoding fehlt";
    QTest::newRow("no caption") << without("Caption") << "Caption fehlt";
    QTest::newRow("no time") << without("Time") << "Time fehlt";
    // Leaves a Caption line with no text and moves the rest of the old value under another key, so
    // Caption is present but empty.
    QTest::newRow("empty caption") << replaced("Caption=/home", "Caption=\nX=/home") << "Titel fehlt";
    QTest::newRow("unknown kind") << replaced("Kind=text", "Kind=doc") << "unbekannte Dateiart";
    QTest::newRow("unknown encoding") << replaced("Encoding=utf-8", "Encoding=latin-9") << "unbekannte Kodierung";
    QTest::newRow("time no time") << replaced("Time=2024", "Time=gestern") << "ungültige Zeit";
    // A line with no = sign, appended after a good record.
    QTest::newRow("line without value") << good + "Kaputt\n" << "Zeile ohne Wert";
    QTest::newRow("bad escape") << replaced("Path=/home", "Path=\\x/home") << "ungültiger Wert";
    // A backslash with nothing after it to escape.
    QTest::newRow("backslash at the end") << good + "Extra=\\\n" << "ungültiger Wert";
}

void TestRecovery::damagedRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QString why;
    QVERIFY(!Record::parse(bytes, &why).has_value());
    QCOMPARE(why, problem);
}

// The text "-" means that file is not written. Every case expects exactly one Copy, with its id
// taken from the file names, even when only one file of the pair exists.
void TestRecovery::damagedCopiesAreListed_data()
{
    QTest::addColumn<QByteArray>("info");   // "-": no file
    QTest::addColumn<QByteArray>("rtf");    // "-": no file
    QTest::addColumn<bool>("damaged");
    const QByteArray good = sampleRecord().toBytes();
    QTest::newRow("whole") << good << QByteArray("{\\rtf1 Hallo}") << false;
    QTest::newRow("text without record") << QByteArray("-") << QByteArray("{\\rtf1 Hallo}") << true;
    QTest::newRow("record without text") << good << QByteArray("-") << true;
    QTest::newRow("text no rtf") << good << QByteArray("Hallo") << true;
    QTest::newRow("empty text") << good << QByteArray() << true;
    QTest::newRow("record damaged") << QByteArray("Unsinn") << QByteArray("{\\rtf1 Hallo}") << true;
}

void TestRecovery::damagedCopiesAreListed()
{
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, rtf);
    QFETCH(bool, damaged);
    QTemporaryDir dir;
    if (info != "-")
        writeFile(dir.filePath(QStringLiteral("dokument-1.info")), info);
    if (rtf != "-")
        writeFile(dir.filePath(QStringLiteral("dokument-1.rtf")), rtf);
    const QList<Copy> copies = copiesIn(dir.path());
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies[0].id, QStringLiteral("dokument-1"));
    QCOMPARE(copies[0].damaged(), damaged);
    // The problem text is empty exactly when the copy counts as whole, and only a whole copy's
    // record is compared.
    QCOMPARE(copies[0].problem.isEmpty(), !damaged);
    if (!damaged)
        QCOMPARE(*copies[0].record, sampleRecord());
}

// Schedule(3000, 60000) sets an idle time of 3000 ms and a longest wait of 60000 ms. The due time
// is the earlier of the last change plus 3000 and the first change plus 60000. One change at 1000
// gives 4000, and a last change at 2500 gives 5500. With changes up to 59500, 59500+3000=62500
// loses to 0+60000. In the last row, 10000+3000=13000 comes before 60000.
void TestRecovery::schedule_data()
{
    // Changes at the given times (ms); the copy is due at `due`.
    QTest::addColumn<QList<int>>("changes");
    QTest::addColumn<int>("due");
    QTest::newRow("one change: idle time after it") << QList<int>{1000} << 4000;
    QTest::newRow("typing on: idle time after the last") << QList<int>{0, 1000, 2500} << 5500;
    QTest::newRow("typing never stops: a minute after the first")
        << QList<int>{0, 2000, 4000, 6000, 58000, 59500} << 60000;
    QTest::newRow("pause longer than the idle time") << QList<int>{0, 10000} << 13000;
}

void TestRecovery::schedule()
{
    QFETCH(QList<int>, changes);
    QFETCH(int, due);
    Schedule s(3000, 60000);
    QVERIFY(!s.pending());
    QVERIFY(!s.due());
    for (int t : changes)
        s.changed(t);
    QVERIFY(s.pending());
    QCOMPARE(s.due().value(), qint64(due));
    // clear also forgets the first change, so the next change at 100000 is due at 103000, from the
    // idle time alone.
    s.clear();
    QVERIFY(!s.due());
    // After a copy the minute counts from the next change.
    s.changed(100000);
    QCOMPARE(s.due().value(), qint64(103000));
}

void TestRecovery::writesAndRemoves()
{
    QTemporaryDir root;
    // Held through a pointer so that the store can be destroyed below, while the temporary root
    // still exists, to check what it leaves behind.
    auto owned = std::make_unique<Store>(root.path());
    Store &store = *owned;
    QVERIFY(store.start());
    QVERIFY(store.folder().startsWith(root.path()));
    QVERIFY(QFileInfo(store.folder() + QStringLiteral(".lock")).exists());
    const QString id = store.newId();
    // Two writes to one id leave one copy holding the later text. Writes run in the background, so
    // waitForIdle is needed before the folder is read.
    store.write(id, sampleRecord(), "{\\rtf1 eins}");
    store.write(id, sampleRecord(), "{\\rtf1 zwei}");
    store.waitForIdle();
    QList<Copy> copies = copiesIn(store.folder());
    QCOMPARE(copies.size(), 1);
    QVERIFY(!copies[0].damaged());
    QFile rtf(copies[0].rtfPath());
    QVERIFY(rtf.open(QIODevice::ReadOnly));
    QCOMPARE(rtf.readAll(), QByteArray("{\\rtf1 zwei}"));
    // A removal asked after a write waits for it.
    store.write(id, sampleRecord(), "{\\rtf1 drei}");
    store.remove(id);
    store.waitForIdle();
    QVERIFY(copiesIn(store.folder()).isEmpty());
    // Kept because the folder name can't be asked of a store that has been destroyed.
    const QString folder = store.folder();
    {
        Store other(root.path());
        QVERIFY(other.start());
        // The folder of a live run is none of another run's business.
        QVERIFY(other.leftovers().isEmpty());
    }
    // Nothing left: a clean end leaves no folder and no lock.
    owned.reset();
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".lock")));
}

void TestRecovery::twoRunsKeepApart()
{
    QTemporaryDir root;
    Store first(root.path());
    Store second(root.path());
    QVERIFY(first.start());
    QVERIFY(second.start());
    // Each started store gets its own folder under the same root.
    QVERIFY(first.folder() != second.folder());
    first.write(first.newId(), sampleRecord(), "{\\rtf1 a}");
    second.write(second.newId(), sampleRecord(), "{\\rtf1 b}");
    first.waitForIdle();
    second.waitForIdle();
    // Neither offers (or may delete) the other's live copies.
    QVERIFY(first.leftovers().isEmpty());
    QVERIFY(second.leftovers().isEmpty());
    QCOMPARE(copiesIn(first.folder()).size(), 1);
    QCOMPARE(copiesIn(second.folder()).size(), 1);
}

void TestRecovery::staleLockIsTakenOver()
{
    QTemporaryDir root;
    QString crashed;
    {
        // Destroyed at the end of the block without removing its copy, which stays on disk.
        auto store = std::make_unique<Store>(root.path());
        QVERIFY(store->start());
        crashed = store->folder();
        store->write(store->newId(), sampleRecord(), "{\\rtf1 gerettet}");
        store->waitForIdle();
    }
    // The run above ended with its copy still there (its document was never
    // closed): as after a crash, only with a lock of a dead process.
    QVERIFY(!copiesIn(crashed).isEmpty());
    makeLockStale(crashed);

    // The dead lock lets this run take the folder over and offer its one copy.
    Store next(root.path());
    QVERIFY(next.start());
    const QList<Copy> found = next.leftovers();
    QCOMPARE(found.size(), 1);
    QCOMPARE(*found[0].record, sampleRecord());
    // While this run holds them, another run starting now does not see them.
    {
        Store third(root.path());
        QVERIFY(third.start());
        QVERIFY(third.leftovers().isEmpty());
    }
    // Kept for later: offered again at the next start.
    next.releaseLeftovers();
    {
        Store later(root.path());
        QVERIFY(later.start());
        const QList<Copy> again = later.leftovers();
        QCOMPARE(again.size(), 1);
        // Discarding the only copy and then releasing leaves nothing behind, so the crashed folder
        // is gone afterwards.
        later.discard(again[0]);
        later.releaseLeftovers();
    }
    QVERIFY(!QFileInfo::exists(crashed));
}

void TestRecovery::emptyLeftoverFolderIsCleaned()
{
    QTemporaryDir root;
    // A left-behind folder with a dead lock but no copies is not offered, and releaseLeftovers
    // deletes it.
    const QString dead = root.filePath(QStringLiteral("1-abc"));
    QVERIFY(QDir().mkpath(dead));
    makeLockStale(dead);
    Store store(root.path());
    QVERIFY(store.start());
    QVERIFY(store.leftovers().isEmpty());
    store.releaseLeftovers();
    QVERIFY(!QFileInfo::exists(dead));
}

/// Makes `folder` unwritable even for root: a plain file takes its place.
void blockFolder(const QString &folder, bool blocked)
{
    // A plain file in the folder's place makes creating files inside it fail, whatever the
    // permissions; unblocking removes the file and makes an empty folder.
    if (blocked) {
        QVERIFY(QDir(folder).removeRecursively());
        writeFile(folder, "kein Ordner");
    } else {
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
    }
}

void TestRecovery::unwritableFolderIsReportedOnce()
{
    QTemporaryDir root;
    Store store(root.path());
    QSignalSpy failed(&store, &Store::failed);
    QSignalSpy recovered(&store, &Store::recovered);
    QVERIFY(store.start());
    blockFolder(store.folder(), true);
    const QString id = store.newId();
    // Three failing writes to one id emit failed only once.
    for (int i = 0; i < 3; ++i)
        store.write(id, sampleRecord(), "{\\rtf1 x}");
    store.waitForIdle();
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed[0][0].toString().contains(QStringLiteral("nicht erstellen")), qPrintable(failed[0][0].toString()));
    blockFolder(store.folder(), false);
    // The first write that works again emits recovered once.
    store.write(id, sampleRecord(), "{\\rtf1 x}");
    store.waitForIdle();
    QCOMPARE(recovered.size(), 1);
    QCOMPARE(copiesIn(store.folder()).size(), 1);
    // A new failure after a success is told again.
    blockFolder(store.folder(), true);
    store.write(store.newId(), sampleRecord(), "{\\rtf1 x}");
    store.waitForIdle();
    // A failure after a success is reported again, so failed counts two.
    QCOMPARE(failed.size(), 2);
    blockFolder(store.folder(), false);
}

void TestRecovery::unusableRootIsReported()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("datei"));
    writeFile(root, "kein Ordner");
    // The root path leads through a plain file, so the store can't create its folder and start
    // fails.
    Store store(root + QStringLiteral("/Wiederherstellung"));
    QSignalSpy failed(&store, &Store::failed);
    QVERIFY(!store.start());
    QCOMPARE(failed.size(), 1);
    // Writes are dropped quietly: the failure was told.
    store.write(store.newId(), sampleRecord(), "{\\rtf1 x}");
    store.waitForIdle();
    QCOMPARE(failed.size(), 1);
}

void TestRecovery::documentCopyFollowsTheDocument_data()
{
    QTest::addColumn<int>("pieceMs");
    QTest::newRow("pieces of the usual length") << 5;
    QTest::newRow("the least pieces") << 0;
}

void TestRecovery::documentCopyFollowsTheDocument()
{
    QFETCH(int, pieceMs);
    QTemporaryDir root;
    // Shared, because DocumentCopy keeps hold of the store as well.
    auto store = std::make_shared<Store>(root.path());
    QVERIFY(store->start());
    // Sets 40 ms of idle time and a longest wait of 150 ms; the checks below show that
    // DocumentCopy's schedule takes the store's intervals.
    store->setIntervals(40, 150);
    TextDocument model;
    model.setFileName(QStringLiteral("/tmp/brief.txt"));
    model.setPlainText(true);
    model.setEncoding(TextEncoding::Utf8);
    // The lambda supplies the path that is stored in the record.
    auto copy = std::make_unique<DocumentCopy>(store, &model, [] { return QStringLiteral("/tmp/brief.txt"); });
    copy->setPieceMs(pieceMs);
    QCOMPARE(copy->schedule().idleMs(), 40);
    QCOMPARE(copy->schedule().maxMs(), 150);

    QTextCursor(model.textDocument()).insertText(QStringLiteral("Grüße"));
    // changed starts the timer with at most the idle time, and no copy exists until the timer
    // fires, which QTRY waits for.
    copy->changed();
    QVERIFY(copy->timer()->isActive());
    QVERIFY(copy->timer()->interval() <= 40);
    QVERIFY(!copy->hasCopy());
    QTRY_VERIFY(copy->hasCopy());
    // Writing happens in the store's background work, so it is awaited before the folder is
    // listed.
    store->waitForIdle();
    QList<Copy> copies = copiesIn(store->folder());
    QCOMPARE(copies.size(), 1);
    const Record r = *copies[0].record;
    QCOMPARE(r.path, QStringLiteral("/tmp/brief.txt"));
    QVERIFY(r.plainText);
    QCOMPARE(r.encoding, TextEncoding::Utf8);
    // The copy is RTF whatever the document's kind, and holds its text.
    TextDocument back;
    back.load(copies[0].rtfPath(), QFont());
    QCOMPARE(back.text(), QStringLiteral("Grüße"));
    // No .part file may remain once writing is done.
    QVERIFY(QDir(store->folder()).entryList({QStringLiteral("*.part")}).isEmpty());

    // unmodified removes the copy and stops the timer.
    copy->unmodified();
    store->waitForIdle();
    QVERIFY(copiesIn(store->folder()).isEmpty());
    QVERIFY(!copy->timer()->isActive());

    // A document that goes away takes its copy with it.
    copy->copyNow();
    store->waitForIdle();
    QCOMPARE(copiesIn(store->folder()).size(), 1);
    copy.reset();
    store->waitForIdle();
    QVERIFY(copiesIn(store->folder()).isEmpty());
}

namespace {

/// Runs the event loop one turn at a time until `done` (or 5 s pass).
template<typename F>
bool turnUntil(F done)
{
    // Gives up after 5000 ms and returns the last answer of done, so a hang fails instead of
    // blocking.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents();
    return done();
}

QString copiedText(const Store &store)
{
    const QList<Copy> copies = copiesIn(store.folder());
    // Returns a count text instead of the content when there is not exactly one copy, so a
    // comparison fails with a readable value.
    if (copies.size() != 1)
        return QStringLiteral("(%1 copies)").arg(copies.size());
    TextDocument back;
    back.load(copies[0].rtfPath(), QFont());
    return back.text();
}

} // namespace

void TestRecovery::changeAbandonsCopyInPieces()
{
    QTemporaryDir root;
    auto store = std::make_shared<Store>(root.path());
    QVERIFY(store->start());
    // 3600*1000 ms is one hour, so only the 10 ms idle time decides when a copy starts.
    store->setIntervals(10, 3600 * 1000);
    TextDocument model;
    QStringList lines;
    // 20000 paragraphs make the copy take many pieces.
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    QTextCursor(model.textDocument()).insertText(lines.join(QChar::ParagraphSeparator));
    // An empty path function, since this test doesn't look at the record.
    DocumentCopy copy(store, &model, {});
    copy.setPieceMs(0); // a piece is a few dozen paragraphs

    copy.changed();
    // Waits until pieces are being written, before any copy has finished.
    QVERIFY(turnUntil([&] { return copy.copying(); }));
    QVERIFY(!copy.hasCopy());
    // Typing while the copy is made: the pieces so far are dropped, and the
    // copy that follows holds what was typed.
    QTextCursor(model.textDocument()).insertText(QStringLiteral("Neu "));
    // The edit alone stops the copy in pieces, before changed is called.
    QVERIFY(!copy.copying());
    copy.changed();
    QVERIFY(turnUntil([&] { return copy.hasCopy(); }));
    QVERIFY(copy.lastPieces() > 1);
    store->waitForIdle();
    // A QTextCursor made on a document starts at position 0, so each insert goes before the text
    // already there. When read back, the copy's paragraphs are separated by CR LF.
    QVERIFY(copiedText(*store).startsWith(QStringLiteral("Neu Zeile 0\r\n")));
    QVERIFY(copiedText(*store).endsWith(QStringLiteral("Zeile 19999")));

    // Edits that never let a copy finish: once the longest wait is over, the
    // copy is made in one go.
    copy.schedule().setIntervals(10, 0);
    QTextCursor(model.textDocument()).insertText(QStringLiteral("Eins "));
    copy.changed();
    QVERIFY(turnUntil([&] { return copy.copying(); }));
    QTextCursor(model.textDocument()).insertText(QStringLiteral("Zwei "));
    copy.changed();
    QVERIFY(turnUntil([&] { return !copy.timer()->isActive(); }));
    QVERIFY(!copy.copying());
    QCOMPARE(copy.lastPieces(), 1);
    store->waitForIdle();
    // Each insert went in at the start again, so Zwei comes before Eins and Eins before Neu.
    QVERIFY(copiedText(*store).startsWith(QStringLiteral("Zwei Eins Neu Zeile 0\r\n")));

    // Saved while a copy is made: the pieces stop, and no copy is left.
    QTextCursor(model.textDocument()).insertText(QStringLiteral("Drei "));
    copy.schedule().setIntervals(10, 3600 * 1000);
    copy.changed();
    QVERIFY(turnUntil([&] { return copy.copying(); }));
    // unmodified during the copy stops the pieces. The 50 ms wait lets any pending timer fire
    // before the test checks that no copy exists.
    copy.unmodified();
    QVERIFY(!copy.copying());
    QTest::qWait(50);
    store->waitForIdle();
    QVERIFY(!copy.hasCopy());
    QVERIFY(copiesIn(store->folder()).isEmpty());
}

void TestRecovery::documentGoesWhileCopying()
{
    QTemporaryDir root;
    auto store = std::make_shared<Store>(root.path());
    QVERIFY(store->start());
    store->setIntervals(10, 3600 * 1000);
    auto model = std::make_unique<TextDocument>();
    // 200000 letters with every aaaa turned into aaa and a paragraph separator give 50000
    // paragraphs, large enough that copying takes several pieces.
    QTextCursor(model->textDocument()).insertText(QString(200000, QLatin1Char('a')).replace(
        QStringLiteral("aaaa"), QStringLiteral("aaa") + QChar(QChar::ParagraphSeparator)));
    DocumentCopy copy(store, model.get(), {});
    copy.setPieceMs(0);
    copy.changed();
    QVERIFY(turnUntil([&] { return copy.copying(); }));
    // Destroys the document while its copy is half done; the DocumentCopy lives on.
    model.reset();
    // The next piece finds no document and stops.
    QTest::qWait(50);
    QVERIFY(!copy.copying());
    QVERIFY(!copy.hasCopy());
}

// QTEST_MAIN creates a GUI application object, which QTextDocument and QFont need.
QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
