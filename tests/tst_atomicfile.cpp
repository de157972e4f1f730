/*
 * Tests for writeFileAtomically, run against a fresh temporary folder that init creates before
 * each slot. Each slot either writes through the function and checks the resulting content,
 * permissions and symlinks, or provokes a failure and checks three things: the Failure message,
 * that the old data is still there, and that no stray file is left. The helpers readAll and
 * failureOf turn outcomes into plain values, so a test compares them with QCOMPARE instead of
 * handling errors itself. Setup files are written with writePlain so that the preconditions do not
 * depend on the code under test.
 */
#include "system/atomicfile.h"
#include "system/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

// A failed open returns the marker "<unreadable>" instead of an empty array, so a missing file
// never compares equal to an expected empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Setup writes go through plain QFile rather than the atomic path. A QVERIFY failure here only
// leaves this helper; the caller continues, but the test is already marked failed.
void writePlain(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

/// Runs the save and returns the message of the failure it raised ("" if none).
QString failureOf(const QString &path, const QByteArray &data)
{
    // Only Failure is caught, so any other exception escapes and aborts the calling test.
    try {
        writeFileAtomically(path, data);
    } catch (const Failure &f) {
        return f.message();
    }
    // An empty string on success makes a comparison against an expected message fail visibly.
    return QString();
}

} // namespace

class tst_atomicfile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void createsAndReplaces();
    void keepsPermissions();
    void symlinkTargetIsReplaced();
    void danglingSymlinkCreatesTarget();
    void cannotCreate_data();
    void cannotCreate();
    void existingFileInReadOnlyFolder();
    void diskFullKeepsOldFile();

private:
    // Held in a unique_ptr so that init can replace it for every slot; replacing it destroys the
    // previous QTemporaryDir, which removes its folder by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Valid only after init has created m_dir.
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void tst_atomicfile::init()
{
    // A new folder per slot keeps the entryList checks limited to the files of the current test.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_atomicfile::createsAndReplaces()
{
    const QString file = path(QStringLiteral("neu.rtf"));
    writeFileAtomically(file, "erste Fassung");
    QCOMPARE(readAll(file), QByteArray("erste Fassung"));
    writeFileAtomically(file, "zweite");
    QCOMPARE(readAll(file), QByteArray("zweite"));
    // An empty payload must still replace the old "zweite", leaving a zero-length file rather than
    // the previous content.
    writeFileAtomically(file, QByteArray());
    QCOMPARE(readAll(file), QByteArray());
    // No temporary files are left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("neu.rtf")});
}

void tst_atomicfile::keepsPermissions()
{
    const QString file = path(QStringLiteral("brief.txt"));
    writePlain(file, "alt");
    // Owner read/write plus group read only; the check that follows confirms group write is really
    // off, so the final comparison shows the mode survived the replacement.
    const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(file, perms));
    const QFile::Permissions before = QFile::permissions(file);
    QVERIFY(!(before & QFile::WriteGroup));
    writeFileAtomically(file, "neu");
    QCOMPARE(readAll(file), QByteArray("neu"));
    QCOMPARE(QFile::permissions(file), before);
}

void tst_atomicfile::symlinkTargetIsReplaced()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("echt")));
    const QString target = path(QStringLiteral("echt/ziel.txt"));
    writePlain(target, "alt");
    const QString link = path(QStringLiteral("verweis.txt"));
    // The link target is relative, so it resolves against the link's own folder and not the
    // working directory.
    QVERIFY(QFile::link(QStringLiteral("echt/ziel.txt"), link)); // relative link
    const QString link2 = path(QStringLiteral("verweis2.txt"));
    QVERIFY(QFile::link(QStringLiteral("verweis.txt"), link2)); // a chain

    // Writing through verweis2 must follow both links down to echt/ziel.txt; both links stay
    // symlinks and the target stays a regular file.
    writeFileAtomically(link2, "neu");
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(link2).isSymLink());
    QCOMPARE(readAll(target), QByteArray("neu"));
    QVERIFY(!QFileInfo(target).isSymLink());
}

void tst_atomicfile::danglingSymlinkCreatesTarget()
{
    const QString link = path(QStringLiteral("verweis.txt"));
    // The link points to an absolute path that does not exist yet; the save must create that file
    // at the link's destination.
    QVERIFY(QFile::link(path(QStringLiteral("noch-nicht-da.txt")), link));
    writeFileAtomically(link, "neu");
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(path(QStringLiteral("noch-nicht-da.txt"))), QByteArray("neu"));
}

void tst_atomicfile::cannotCreate_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("folder missing") << QStringLiteral("fehlt/datei.rtf");
    QTest::newRow("parent is a file") << QStringLiteral("datei.txt/unter.rtf");
    QTest::newRow("target is a folder") << QStringLiteral("ordner");
}

void tst_atomicfile::cannotCreate()
{
    QFETCH(QString, name);
    // Every row gets a plain file and a folder with content, so each case can prove afterwards
    // that nothing it touched was changed.
    writePlain(path(QStringLiteral("datei.txt")), "bleibt");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("ordner")));
    writePlain(path(QStringLiteral("ordner/inhalt.txt")), "auch");

    const QString target = path(name);
    // The expected message contains the full target path exactly as it was passed in.
    QCOMPARE(failureOf(target, "x"), QStringLiteral("Kann Datei %1 nicht erstellen").arg(target));
    QCOMPARE(readAll(path(QStringLiteral("datei.txt"))), QByteArray("bleibt"));
    QCOMPARE(readAll(path(QStringLiteral("ordner/inhalt.txt"))), QByteArray("auch"));
    QVERIFY(QFileInfo(path(QStringLiteral("ordner"))).isDir());
}

void tst_atomicfile::existingFileInReadOnlyFolder()
{
    // No one, root included, can create a file in /proc: the temporary file
    // fails, and the existing file stays as it was.
    const QString file = QStringLiteral("/proc/version");
    const QByteArray before = readAll(file);
    // Skips where /proc/version is absent (the marker) or reads as empty, since then there is
    // nothing to compare.
    if (before.isEmpty() || before == "<unreadable>")
        QSKIP("no /proc/version here");
    QCOMPARE(failureOf(file, "x"), QStringLiteral("Kann Datei /proc/version nicht erstellen"));
    QCOMPARE(readAll(file), before);
}

void tst_atomicfile::diskFullKeepsOldFile()
{
    // A file size limit makes every write past it fail (EFBIG), for root too,
    // just as a full disk does.
    const QString file = path(QStringLiteral("gross.rtf"));
    writePlain(file, "alte Fassung");
    // The current limit is saved so that it can be restored exactly.
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    // By POSIX default, SIGXFSZ terminates the process when a write exceeds the size limit;
    // ignoring it makes the write fail with EFBIG instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // A 64 KiB soft limit against a 1 MiB payload (16 times over) makes the write of the temporary
    // file fail. The old 12-byte file stays far below the limit.
    small.rlim_cur = 64 * 1024;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    const QString message = failureOf(file, QByteArray(1024 * 1024, 'x'));
    // The limit and handler are restored before any QCOMPARE, because a failing comparison returns
    // from the slot and would leave later tests running under the small limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(message, QStringLiteral("Das Speichern des Streams ist mißlungen"));
    QCOMPARE(readAll(file), QByteArray("alte Fassung"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("gross.rtf")});
}

// No widgets are involved, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(tst_atomicfile)
#include "tst_atomicfile.moc"
