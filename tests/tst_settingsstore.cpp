/*
 * Tests the settings store on its own: where the file lives, exact round trips through
 * WriteSetting and ReadSetting, reading of hand-written lines, names that ignore case, typed
 * entries, and the Failure messages thrown on errors. Each test points XDG_CONFIG_HOME at a new
 * temporary folder and sets the application title, which names the file. writeRaw and readRaw
 * bypass the store to set up or inspect exact bytes. failureOf turns a thrown Failure into its
 * message so a case can compare the text. No test relies on memory between calls: every read and
 * write is checked against the file itself.
 */
#include "system/apptitle.h"
#include "app/settings.h"
#include "system/errors.h"
#include "system/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

/// The settings file: its place, exact text round trips, hand-written lines,
/// names without regard to case, kinds, failures and atomic writes.
class tst_SettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void place();
    void titleTakenAtEveryOperation();
    void readNeverCreates();
    void roundTrip_data();
    void roundTrip();
    void handWritten_data();
    void handWritten();
    void namesIgnoreCase();
    void duplicatesCollapseOnWrite();
    void writeKeepsOtherLines();
    void nothingCached();
    void typedValue();
    void expandableText();
    void unreadableFile();
    void folderCannotBeCreated();
    void nameTheFileCannotHold_data();
    void nameTheFileCannotHold();
    void writeReplacesTheFile();

private:
    // Spells out the expected path without asking the store, so place() can check that the store
    // computes the same path.
    QString iniPath() const { return m_config->path() + QStringLiteral("/Velkor-Software/Velkor-Edit 2.0.ini"); }
    void writeRaw(const QByteArray &bytes);
    QByteArray readRaw() const;
    static QString failureOf(const std::function<void()> &f);

    std::unique_ptr<QTemporaryDir> m_config;
};

void tst_SettingsStore::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
    // The title is set before every test because the file name follows it at each call, and
    // titleTakenAtEveryOperation changes it.
    setApplicationTitle(QStringLiteral("Velkor-Edit 2.0"));
}

void tst_SettingsStore::cleanup()
{
    m_config.reset();
}

void tst_SettingsStore::writeRaw(const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(m_config->path() + QStringLiteral("/Velkor-Software")));
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray tst_SettingsStore::readRaw() const
{
    QFile f(iniPath());
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<no file>");
    return f.readAll();
}

// Runs f and returns the message of a thrown Failure. When nothing is thrown it returns "<no
// failure>", so an unexpected success fails the comparison with a readable value. Exceptions of
// other types are not caught here.
QString tst_SettingsStore::failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QStringLiteral("<no failure>");
}

void tst_SettingsStore::place()
{
    // The first write creates both folder and file, and a new file holds just the one line ending
    // in LF.
    QCOMPARE(settingsstore::filePath(), iniPath());
    WriteSetting(QStringLiteral("StartX"), QStringLiteral("5"));
    QVERIFY(QFileInfo(iniPath()).isFile());
    QCOMPARE(readRaw(), QByteArray("StartX=5\n"));
}

// A title change takes effect at the very next call. Under the new title "A" is unknown and a
// write creates "Anderer Titel.ini". Switching back finds the old value 1 untouched.
void tst_SettingsStore::titleTakenAtEveryOperation()
{
    WriteSetting(QStringLiteral("A"), QStringLiteral("1"));
    setApplicationTitle(QStringLiteral("Anderer Titel"));
    QCOMPARE(ReadSetting(QStringLiteral("A")), QString());
    WriteSetting(QStringLiteral("A"), QStringLiteral("2"));
    QVERIFY(QFile::exists(m_config->path() + QStringLiteral("/Velkor-Software/Anderer Titel.ini")));
    setApplicationTitle(QStringLiteral("Velkor-Edit 2.0"));
    QCOMPARE(ReadSetting(QStringLiteral("A")), QStringLiteral("1"));
}

// With no file, a read gives a null string or the given default, and it never creates the folder.
void tst_SettingsStore::readNeverCreates()
{
    QCOMPARE(ReadSetting(QStringLiteral("ShowToolbars")), QString());
    QCOMPARE(ReadIntegerSetting(QStringLiteral("StartX"), 100), 100);
    QVERIFY(!QFileInfo::exists(m_config->path() + QStringLiteral("/Velkor-Software")));
}

// Each row gives the value written and the value expected back; most must match exactly. Leading
// '#', ';' or '[', equals signs, backslashes, edge blanks and line breaks all have to survive.
// Only a NUL differs: "ab\0cd" comes back as "ab", and a leading NUL gives an empty value.
void tst_SettingsStore::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const auto same = [](const char *tag, const QString &v) { QTest::newRow(tag) << v << v; };
    same("plain", QStringLiteral("abc"));
    same("empty", QString());
    same("comma", QStringLiteral("a, b, c"));
    same("filter", QStringLiteral("Rich-Text-Format (*.RTF)|*.RTF|Textdatei (*.TXT)|*.TXT|Alle Dateien (*.*)|*.*"));
    same("semicolon and hash", QStringLiteral("x=y;z#w"));
    same("starts with hash", QStringLiteral("#not a comment"));
    same("starts with semicolon", QStringLiteral(";x"));
    same("starts with bracket", QStringLiteral("[General]"));
    same("equals", QStringLiteral("=a==b="));
    same("quotes", QStringLiteral("\"quoted\" and 'single'"));
    same("backslashes", QStringLiteral("C:\\Temp\\neu\\x"));
    same("backslash n literally", QStringLiteral("a\\nb\\\\"));
    same("blanks around", QStringLiteral("  padded  "));
    same("only blanks", QStringLiteral("   "));
    same("tabs", QStringLiteral("\ta\t"));
    same("umlauts and euro", QStringLiteral("Größe ÄÖÜ äöü ß € „“ – —"));
    same("beyond 1252", QStringLiteral("Ω 漢字 😀"));
    same("line feed", QStringLiteral("one\ntwo"));
    same("cr lf", QStringLiteral("one\r\ntwo\r\n"));
    same("trailing cr", QStringLiteral("one\r"));
    same("escape-like with break", QStringLiteral("C:\\n\\0\\r\nx"));
    QTest::newRow("zero ends the text") << QStringLiteral("ab\0cd") << QStringLiteral("ab");
    QTest::newRow("zero first") << QStringLiteral("\0cd") << QString();
}

void tst_SettingsStore::roundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // The value sits between two neighbours, so an escaping error that spills into another line
    // shows up in Before or After.
    WriteSetting(QStringLiteral("Before"), QStringLiteral("b"));
    WriteSetting(QStringLiteral("Value"), value);
    WriteSetting(QStringLiteral("After"), QStringLiteral("a"));
    QCOMPARE(ReadSetting(QStringLiteral("Value")), expected);
    QCOMPARE(ReadSetting(QStringLiteral("Before")), QStringLiteral("b"));
    QCOMPARE(ReadSetting(QStringLiteral("After")), QStringLiteral("a"));
    // One line per value, whatever the value holds.
    QCOMPARE(readRaw().count('\n'), 3);

    // Writing the value again over itself changes nothing.
    const QByteArray before = readRaw();
    WriteSetting(QStringLiteral("Value"), value);
    QCOMPARE(readRaw(), before);
}

void tst_SettingsStore::handWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("filter") << QByteArray("OpenFilter=Texte (*.txt;*.asc)|*.txt;*.asc\n")
                            << "OpenFilter" << QStringLiteral("Texte (*.txt;*.asc)|*.txt;*.asc");
    QTest::newRow("comma") << QByteArray("X=a, b\n") << "X" << QStringLiteral("a, b");
    QTest::newRow("hash and semicolon") << QByteArray("X=y;z#w\n") << "X" << QStringLiteral("y;z#w");
    QTest::newRow("blanks kept") << QByteArray("X=  padded  \n") << "X" << QStringLiteral("  padded  ");
    QTest::newRow("blanks around name") << QByteArray("  X = 5\n") << "X" << QStringLiteral(" 5");
    QTest::newRow("backslashes") << QByteArray("X=C:\\Temp\\neu\n") << "X" << QStringLiteral("C:\\Temp\\neu");
    QTest::newRow("quotes") << QByteArray("X=\"quoted\"\n") << "X" << QStringLiteral("\"quoted\"");
    QTest::newRow("empty") << QByteArray("X=\n") << "X" << QString();
    QTest::newRow("crlf") << QByteArray("A=1\r\nX=abc\r\n") << "X" << QStringLiteral("abc");
    QTest::newRow("no final newline") << QByteArray("A=1\nX=last") << "X" << QStringLiteral("last");
    QTest::newRow("utf-8") << QByteArray("X=M\xC3\xBCller \xE2\x82\xAC\n") << "X" << QStringLiteral("Müller €");
    QTest::newRow("windows-1252") << QByteArray("X=M\xFCller \x80 \x84x\x93\n") << "X" << QStringLiteral("Müller € „x“");
    QTest::newRow("1252 next to utf-8") << QByteArray("A=\xC3\xA4\nX=\xE4\n") << "X" << QStringLiteral("ä");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFX=1\n") << "X" << QStringLiteral("1");
    QTest::newRow("comments and sections")
        << QByteArray("# X=no\n[General]\n  ; X=no\n\n   \nnonsense\nX=yes\n") << "X" << QStringLiteral("yes");
    QTest::newRow("last one counts") << QByteArray("X=1\nx=2\n") << "X" << QStringLiteral("2");
    QTest::newRow("other case asked") << QByteArray("ShowStatusbar=0\n") << "ShowStatusBar" << QStringLiteral("0");
    QTest::newRow("text kind") << QByteArray("X:text=a=b\n") << "X" << QStringLiteral("a=b");
    QTest::newRow("escaped kind") << QByteArray("X:esc=a\\nb\\\\n\\q\n") << "X" << QStringLiteral("a\nb\\n\\q");
    QTest::newRow("missing") << QByteArray("Y=1\n") << "X" << QString();
    QTest::newRow("prefix is another name") << QByteArray("XY=1\n") << "X" << QString();
}

void tst_SettingsStore::handWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    writeRaw(file);
    const QString got = ReadSetting(name);
    // QString treats null and empty as equal here, so a missing and an empty value both meet an
    // empty expectation.
    QCOMPARE(got, expected);
    QCOMPARE(got.isNull() || got.isEmpty(), expected.isEmpty());
}

// Writing the same name in another case updates the existing entry instead of adding one.
void tst_SettingsStore::namesIgnoreCase()
{
    WriteSetting(QStringLiteral("ShowStatusBar"), QStringLiteral("1"));
    WriteSetting(QStringLiteral("ShowStatusbar"), QStringLiteral("0"));
    QCOMPARE(ReadSetting(QStringLiteral("ShowStatusBar")), QStringLiteral("0"));
    QCOMPARE(ReadSetting(QStringLiteral("SHOWSTATUSBAR")), QStringLiteral("0"));
    // One entry, under the spelling that was there first.
    QCOMPARE(readRaw(), QByteArray("ShowStatusBar=0\n"));

    // Case is folded character by character, so "GRÖßE" matches "Größe" while "GRÖSSE" does not.
    WriteSetting(QStringLiteral("Größe"), QStringLiteral("a"));
    QCOMPARE(ReadSetting(QStringLiteral("GRÖSSE")), QString());  // case, not spelling
    QCOMPARE(ReadSetting(QStringLiteral("GRÖßE")), QStringLiteral("a"));
}

// The write keeps the first matching line and its spelling "showclipbrd". It drops every later
// line with the same name, the typed ":int" one included, and leaves the comment and unrelated
// lines in place.
void tst_SettingsStore::duplicatesCollapseOnWrite()
{
    writeRaw("# top\nshowclipbrd=1\nA=1\nSHOWCLIPBRD=1\nShowClipbrd:int=3\n");
    WriteSetting(QStringLiteral("ShowClipbrd"), QStringLiteral("0"));
    QCOMPARE(readRaw(), QByteArray("# top\nshowclipbrd=0\nA=1\n"));
    QCOMPARE(ReadSetting(QStringLiteral("ShowClipbrd")), QStringLiteral("0"));
}

// Lines the write does not touch keep their exact bytes, CRLF endings and non-UTF-8 text.
void tst_SettingsStore::writeKeepsOtherLines()
{
    const QByteArray others = "# Einstellungen von Hand\r\n"
                              "OpenFilter=Texte (*.txt;*.asc)|*.txt;*.asc\r\n"
                              "SaveFilter=Gr\xF6\xDF" "e (*.*)|*.*\r\n"
                              "\r\n"
                              "  ; alter Wert\r\n";
    writeRaw(others + "StartX=1\r\n" + "Rest=  x  ");
    WriteSetting(QStringLiteral("StartX"), QStringLiteral("250"));
    WriteSetting(QStringLiteral("Neu"), QStringLiteral("ä"));
    // The replaced StartX line keeps its CRLF. "Rest", which had no line end, gains an LF. The
    // appended "Neu" line ends in CRLF and stores its value as UTF-8.
    QCOMPARE(readRaw(), others + "StartX=250\r\nRest=  x  \nNeu=\xC3\xA4\r\n");
    QCOMPARE(ReadSetting(QStringLiteral("SaveFilter")), QStringLiteral("Größe (*.*)|*.*"));
    QCOMPARE(ReadSetting(QStringLiteral("Rest")), QStringLiteral("  x  "));
    QCOMPARE(ReadSetting(QStringLiteral("Neu")), QStringLiteral("ä"));
}

// A change made to the file behind the store's back is seen by the next read and kept by the next
// write. Once the file is removed, reads fall back to null or the default.
void tst_SettingsStore::nothingCached()
{
    WriteSetting(QStringLiteral("X"), QStringLiteral("1"));
    QCOMPARE(ReadSetting(QStringLiteral("X")), QStringLiteral("1"));
    writeRaw("X=2\n");
    QCOMPARE(ReadSetting(QStringLiteral("X")), QStringLiteral("2"));
    WriteSetting(QStringLiteral("Y"), QStringLiteral("3"));
    QCOMPARE(readRaw(), QByteArray("X=2\nY=3\n"));  // the write started from the file, not from memory
    QVERIFY(QFile::remove(iniPath()));
    QCOMPARE(ReadSetting(QStringLiteral("X")), QString());
    QCOMPARE(ReadIntegerSetting(QStringLiteral("X"), 7), 7);
}

// A line with a kind other than text, here ":int", makes both readers throw. The message uses the
// name as the caller spelled it, so "startx" appears lowercase.
void tst_SettingsStore::typedValue()
{
    writeRaw("StartX:int=5\nStartY=7\n");
    QCOMPARE(failureOf([] { ReadSetting(QStringLiteral("StartX")); }),
             QStringLiteral("Ungültiger Datentyp für 'StartX'"));
    QCOMPARE(failureOf([] { ReadIntegerSetting(QStringLiteral("startx"), 100); }),
             QStringLiteral("Ungültiger Datentyp für 'startx'"));
    QCOMPARE(ReadIntegerSetting(QStringLiteral("StartY"), 100), 7);

    // A write replaces it whatever its kind.
    WriteIntegerSetting(QStringLiteral("StartX"), 9);
    QCOMPARE(ReadIntegerSetting(QStringLiteral("StartX"), 100), 9);
    QCOMPARE(readRaw(), QByteArray("StartX=9\nStartY=7\n"));
}

void tst_SettingsStore::expandableText()
{
    // An ":expand" entry is returned as written; "%HOME%" is not replaced.
    writeRaw("Pfad:expand=%HOME%\\neu\n");
    QCOMPARE(ReadSetting(QStringLiteral("Pfad")), QStringLiteral("%HOME%\\neu"));
}

// A folder at the file's path makes every read throw "nicht holen" with the asked name. A write
// throws "misslungen" with the full path, and the folder is left as it was.
void tst_SettingsStore::unreadableFile()
{
    // A folder where the file should be cannot be read, not even by root.
    QVERIFY(QDir().mkpath(iniPath()));
    QCOMPARE(failureOf([] { ReadSetting(QStringLiteral("ShowToolbars")); }),
             QStringLiteral("Konnte Daten für 'ShowToolbars' nicht holen"));
    QCOMPARE(failureOf([] { ReadIntegerSetting(QStringLiteral("StartX"), 1); }),
             QStringLiteral("Konnte Daten für 'StartX' nicht holen"));
    QCOMPARE(failureOf([] { WriteSetting(QStringLiteral("ShowToolbars"), QStringLiteral("1")); }),
             QStringLiteral("Erzeugung von Schlüssel %1 misslungen").arg(iniPath()));
    QVERIFY(QFileInfo(iniPath()).isDir());
}

// A plain file takes the folder's place. Writes of text and of integers throw the path message, a
// read finds nothing without error, and the blocking file keeps its content.
void tst_SettingsStore::folderCannotBeCreated()
{
    // The folder's place is taken by a file, so the folder cannot be made.
    const QString blocker = m_config->path() + QStringLiteral("/Velkor-Software");
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();

    QCOMPARE(failureOf([] { WriteSetting(QStringLiteral("ExtraCharWidth"), QStringLiteral("111")); }),
             QStringLiteral("Erzeugung von Schlüssel %1 misslungen").arg(iniPath()));
    QCOMPARE(failureOf([] { WriteIntegerSetting(QStringLiteral("WinState"), 0); }),
             QStringLiteral("Erzeugung von Schlüssel %1 misslungen").arg(iniPath()));
    // Reading finds nothing and is no error.
    QCOMPARE(ReadSetting(QStringLiteral("ExtraCharWidth")), QString());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));

    // The same when the configuration folder itself lies below a file.
    qputenv("XDG_CONFIG_HOME", (blocker + QStringLiteral("/config")).toLocal8Bit());
    QCOMPARE(failureOf([] { WriteSetting(QStringLiteral("X"), QStringLiteral("1")); }),
             QStringLiteral("Erzeugung von Schlüssel %1/config/Velkor-Software/Velkor-Edit 2.0.ini misslungen")
                 .arg(blocker));
}

// Names a line cannot carry: empty, containing '=' or the kind separator ':', holding a line
// break, or with blanks at either end. So are names starting with '#' or '[', which would read
// back as a comment or a section.
void tst_SettingsStore::nameTheFileCannotHold_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("equals") << QStringLiteral("a=b");
    QTest::newRow("colon") << QStringLiteral("a:int");
    QTest::newRow("line break") << QStringLiteral("a\nb");
    QTest::newRow("leading blank") << QStringLiteral(" a");
    QTest::newRow("trailing blank") << QStringLiteral("a ");
    QTest::newRow("comment") << QStringLiteral("#a");
    QTest::newRow("section") << QStringLiteral("[a]");
}

void tst_SettingsStore::nameTheFileCannotHold()
{
    QFETCH(QString, name);
    writeRaw("A=1\n");
    // Each such write throws "nicht setzen" with the name as given and leaves the file unchanged.
    QCOMPARE(failureOf([&] { WriteSetting(name, QStringLiteral("x")); }),
             QStringLiteral("Konnte Daten für '%1' nicht setzen").arg(name));
    QCOMPARE(readRaw(), QByteArray("A=1\n"));
}

void tst_SettingsStore::writeReplacesTheFile()
{
    // A write never rewrites the old file in place: it puts a complete new
    // file in its place, so an old link to the file still sees the old text.
    writeRaw("A=1\nB=2\n");
    const QString link = m_config->path() + QStringLiteral("/old.ini");
    // ::link gives the file a second name on the same inode. If the store rewrote the file in
    // place, old.ini would show the new text too.
    QCOMPARE(::link(QFile::encodeName(iniPath()).constData(), QFile::encodeName(link).constData()), 0);
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &before), 0);

    WriteSetting(QStringLiteral("A"), QStringLiteral("3"));

    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &after), 0);
    // A different inode under the same path shows that a new file was put in place of the old one.
    QVERIFY(before.st_ino != after.st_ino);
    QFile old(link);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("A=1\nB=2\n"));
    QCOMPARE(readRaw(), QByteArray("A=3\nB=2\n"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_config->path() + QStringLiteral("/Velkor-Software")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Velkor-Edit 2.0.ini")});
}

// Builds the QGuiApplication itself and runs the one test object through qExec, passing on the
// command line so test selection still works.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    tst_SettingsStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_settingsstore.moc"
