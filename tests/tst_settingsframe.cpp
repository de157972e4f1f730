// The settings as the frame uses them at its start and close: placement,
// hand-written values, and failures of the settings file that are shown
// while the program goes on.
#include "frametestenv.h"

#include "widgets/designer.h"
#include "widgets/richedit.h"
#include "system/settingsstore.h"

#include <QScreen>

class tst_SettingsFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { commonInitTestCase(); }
    void init();
    void cleanup();

    void startWithoutSettings();
    void handWrittenValues();
    void failureAtStartSkipsTheLaterSteps_data();
    void failureAtStartSkipsTheLaterSteps();
    void unwritableFolderAtClose();
    void unwritableFolderStillQuitsWithDocuments();
    void maximizedQuitKeepsTheBounds();
    void smallBoundsUsedAsStored();

private:
    void writeRaw(const QByteArray &bytes);
    QByteArray readRaw() const;

    std::unique_ptr<QTemporaryDir> m_config;
};

// Each test gets a new temporary folder and points XDG_CONFIG_HOME at it. The settings path then
// falls inside that folder, so no test sees another test's file or the user's real settings.
void tst_SettingsFrame::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
}

// flushDeletes() runs first. Then the temporary folder goes, and with it any settings file or
// blocker the test left there.
void tst_SettingsFrame::cleanup()
{
    flushDeletes();
    m_config.reset();
}

// Writes the bytes verbatim to the store's own path, creating its folder first. A failed QVERIFY
// or QCOMPARE here records the failure and returns from this helper only, so the calling test
// still goes on.
void tst_SettingsFrame::writeRaw(const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(settingsstore::filePath()).path()));
    QFile f(settingsstore::filePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Returns the marker "<no file>" when the file cannot be opened. A missing file then never
// compares equal to an empty one.
QByteArray tst_SettingsFrame::readRaw() const
{
    QFile f(settingsstore::filePath());
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<no file>");
    return f.readAll();
}

// With no settings file the frame uses its defaults: all bars and panels shown, the built-in
// dialog filters, and a window inset 100 pixels from each screen edge. On a 1920×1080 screen, for
// example, the expected frame is QRect(100, 100, 1720, 880).
void tst_SettingsFrame::startWithoutSettings()
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    FrameEnv env;
    TForm1 *f = env.frame.get();
    QVERIFY(env.dialogs.asked.isEmpty());
    QVERIFY(!f->isMaximized());
    // QTRY_COMPARE because the window system may place the frame only after further events are
    // processed.
    QTRY_COMPARE(f->frameGeometry(), QRect(100, 100, screen.width() - 200, screen.height() - 200));
    QVERIFY(!f->Panel4->isHidden());
    QVERIFY(!Panel5(f)->isHidden());
    QVERIFY(!Panel6(f)->isHidden());
    QVERIFY(!Panel8(f)->isHidden());
    QVERIFY(!f->StatusBar1->isHidden());
    QCOMPARE(Panel5(f)->width(), 111);
    QCOMPARE(Panel6(f)->width(), 118);
    const QString design = QStringLiteral("Rich-Text-Format (*.RTF)|*.RTF|Textdatei (*.TXT)|*.TXT|Alle Dateien (*.*)|*.*");
    QCOMPARE(f->OpenDialog1->Filter, design);
    QCOMPARE(f->SaveDialog1->Filter, design);
    // Starting reads only.
    QVERIFY(!QFileInfo::exists(m_config->path() + QStringLiteral("/Velkor-Software")));
}

void tst_SettingsFrame::handWrittenValues()
{
    // A hand-edited file mixes CRLF endings, a comment line, names in odd case, blanks before a
    // number and two hexadecimal spellings. The expected geometry on 104 shows that both "0x20"
    // and "$20" are read as 32.
    writeRaw("# von Hand\r\n"
             "OpenFilter=Texte (*.txt;*.asc)|*.txt;*.asc\r\n"
             "SaveFilter=Gr\xF6\xDF" "e, neu|*.x\r\n"
             "showstatusbar=0\r\n"
             "EXTRACHARWIDTH=  150\r\n"
             "StartX=0x20\r\nStartY=$20\r\nEndY=500\r\nEndX=600\r\n");
    FrameEnv env;
    TForm1 *f = env.frame.get();
    QVERIFY(env.dialogs.asked.isEmpty());
    QCOMPARE(f->OpenDialog1->Filter, QStringLiteral("Texte (*.txt;*.asc)|*.txt;*.asc"));
    // The SaveFilter line holds bytes that are not UTF-8, yet the frame must still show this text.
    QCOMPARE(f->SaveDialog1->Filter, QStringLiteral("Größe, neu|*.x"));
    // "showstatusbar=0" matches despite its case and hides the status bar.
    QVERIFY(f->StatusBar1->isHidden());
    QCOMPARE(Panel5(f)->width(), 150);
    QTRY_COMPARE(f->frameGeometry(), QRect(32, 32, 600, 500));
}

// Each row makes one read fail at start. The last row puts a folder at the file's path so that
// opening it fails; its file column is unused.
void tst_SettingsFrame::failureAtStartSkipsTheLaterSteps_data()
{
    QTest::addColumn<bool>("fileIsFolder");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("StartX not text") << false << QByteArray("StartX:int=5\nShowToolbars=0\nExtraCharWidth=150\n")
                                     << QStringLiteral("Ungültiger Datentyp für 'StartX'.");
    QTest::newRow("filter not text") << false << QByteArray("OpenFilter:binary=00ff\nShowToolbars=0\n")
                                     << QStringLiteral("Ungültiger Datentyp für 'OpenFilter'.");
    QTest::newRow("file unreadable") << true << QByteArray()
                                     << QStringLiteral("Konnte Daten für 'StartX' nicht holen.");
}

void tst_SettingsFrame::failureAtStartSkipsTheLaterSteps()
{
    QFETCH(bool, fileIsFolder);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);

    if (fileIsFolder)
        QVERIFY(QDir().mkpath(settingsstore::filePath()));
    else
        writeRaw(file);
    FrameEnv env;
    TForm1 *f = env.frame.get();
    const auto messages = env.dialogs.askedOf("message");
    // Exactly one message is shown, so reading stops at the first failure instead of reporting
    // each later value.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, message);
    QCOMPARE(messages[0].caption, QStringLiteral("Velkor-Edit 2.0"));
    QCOMPARE(messages[0].icon, MsgIcon::Error);
    // The frame is up; the steps after the failing one did not run.
    QVERIFY(f->isVisible());
    QVERIFY(!f->Panel4->isHidden());
    // In the first row, ShowToolbars=0 and ExtraCharWidth=150 follow the bad line. Panel4 still
    // shown and Panel5 still at its default width prove neither was applied.
    QCOMPARE(Panel5(f)->width(), 111);
}

// Reading at start treats the blocked folder as an empty store, but every write at close must
// fail. Closing still shows the failure and hides the frame.
void tst_SettingsFrame::unwritableFolderAtClose()
{
    // A file where the settings folder belongs: nothing can be written.
    QFile blocker(m_config->path() + QStringLiteral("/Velkor-Software"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    FrameEnv env;
    TForm1 *f = env.frame.get();
    QVERIFY(env.dialogs.asked.isEmpty());  // reading finds nothing and goes on
    f->close();
    const auto messages = env.dialogs.askedOf("message");
    QCOMPARE(messages.size(), 1);
    // The message names the full settings file path and ends with a period.
    QCOMPARE(messages[0].text, QStringLiteral("Erzeugung von Schlüssel %1 misslungen.").arg(settingsstore::filePath()));
    QCOMPARE(messages[0].icon, MsgIcon::Error);
    QVERIFY(!f->isVisible());  // the program still ends
    // The write attempt must not have replaced or removed the blocking file.
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
}

// The same blocked folder, with an unsaved document open. The queued No answers the
// unsaved-changes question, so closing proceeds without a save dialog.
void tst_SettingsFrame::unwritableFolderStillQuitsWithDocuments()
{
    QFile blocker(m_config->path() + QStringLiteral("/Velkor-Software"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    FrameEnv env;
    TForm1 *f = env.frame.get();
    TForm2 *doc = env.newDocument();
    QVERIFY(doc);
    doc->RichEdit1->insertPlainText(QStringLiteral("ungesichert"));
    QVERIFY(doc->RichEdit1->IsModified());
    env.dialogs.confirmAnswers.push_back(MsgAnswer::No);

    f->close();

    // Each failing write is shown, the unsaved-changes question is still
    // asked, and the program ends.
    const QString failure = QStringLiteral("Erzeugung von Schlüssel %1 misslungen.").arg(settingsstore::filePath());
    const auto messages = env.dialogs.askedOf("message");
    // At least two writes fail at close. Each gives the same message, so none stops the close
    // early.
    QVERIFY(messages.size() >= 2);
    for (const auto &m : messages)
        QCOMPARE(m.text, failure);
    QCOMPARE(env.dialogs.askedOf("confirm").size(), 1);
    QVERIFY(!f->isVisible());
}

// Starting from a file written by a normal quit, the test maximizes and closes. The file must then
// be byte for byte the same except WinState, so the stored bounds stay those of the normal window,
// not the maximized one.
void tst_SettingsFrame::maximizedQuitKeepsTheBounds()
{
    const QByteArray normalQuit = "WinState=0\nStartX=30\nStartY=40\nEndY=300\nEndX=650\nExtraCharWidth=111\nClipbrdWidth=118\n";
    writeRaw(normalQuit);
    {
        FrameEnv env;
        QTRY_COMPARE(env.frame->frameGeometry(), QRect(30, 40, 650, 300));
        env.frame->showMaximized();
        QTRY_VERIFY(env.frame->isMaximized());
        env.frame->close();
        QVERIFY(env.dialogs.asked.isEmpty());
    }
    QByteArray expected = normalQuit;
    expected.replace("WinState=0", "WinState=1");
    QCOMPARE(readRaw(), expected);

    // A new frame opens maximized, and showNormal() must return it to the stored 30,40 650×300
    // rectangle.
    FrameEnv env;
    QVERIFY(env.frame->isMaximized());
    env.frame->showNormal();
    QTRY_COMPARE(env.frame->frameGeometry(), QRect(30, 40, 650, 300));
}

void tst_SettingsFrame::smallBoundsUsedAsStored()
{
    // The frame's bars and panels must not impose a minimum size of their own.
    writeRaw("StartX=40\r\nStartY=30\r\nEndY=200\r\nEndX=300\r\n");
    FrameEnv env;
    const QRect r = env.frame->frameGeometry();
    QCOMPARE(r.width(), 300);
    QCOMPARE(r.height(), 200);
}

QTEST_MAIN(tst_SettingsFrame)
#include "tst_settingsframe.moc"

