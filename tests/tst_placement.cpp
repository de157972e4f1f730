/*
 * Checks how a top-level frame's outer position, size and maximized state are read from the
 * settings file and written back, and how OuterBounds steers the window system toward stored outer
 * bounds. Before each test function, init gives it its own temporary configuration folder. The
 * test then writes raw settings bytes with writeRaw, runs RestoreFramePlacement or
 * SaveFramePlacement on a plain widget, and compares the widget's geometry or the file's exact
 * bytes. The OuterBounds cases feed a list of window-system reports, in order, to one object and
 * check the step it answers to each.
 */
#include "system/apptitle.h"
#include "app/placement.h"
#include "app/settings.h"
#include "system/errors.h"
#include "system/settingsstore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

/// One report of the window system to OuterBounds and the step expected.
struct BoundsReport
{
    OuterBounds::Phase phase;
    QMargins margins;
    QRect client;
    // The client rectangle the step is expected to ask for, or nullopt when this report should
    // trigger no request.
    std::optional<QRect> set;
    // The expected value of Step::done after this report.
    bool done;
};
// Registers the list type so that it can serve as a QTest data column in outerBoundsSteps_data.
Q_DECLARE_METATYPE(QList<BoundsReport>)

/// The frame's position, size and maximized state from the settings file and back.
class tst_Placement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function.
    void init();
    // QtTest runs this after each test function.
    void cleanup();

    void defaultsWithNoFile();
    void storedBoundsUsedAsIs_data();
    void storedBoundsUsedAsIs();
    void winState_data();
    void winState();
    void maximizedRestoresStoredBounds();
    void saveNormal();
    void saveMinimizedReportsNormalBounds();
    void maximizedQuitKeepsEarlierBounds();
    void restartsDoNotGrowTheFrame();
    void typedValueFailsTheStep();
    void outerBoundsSteps_data();
    void outerBoundsSteps();

private:
    void writeRaw(const QByteArray &bytes);
    QByteArray readRaw() const;
    std::unique_ptr<QWidget> newFrame();
    static void showFrame(QWidget *frame);

    // The temporary folder that XDG_CONFIG_HOME points at for the current test function; replaced
    // by init and deleted by cleanup.
    std::unique_ptr<QTemporaryDir> m_config;
};

void tst_Placement::init()
{
    // A new empty folder for each test function, so every test starts without a settings file, as
    // defaultsWithNoFile and saveNormal rely on.
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
}

void tst_Placement::cleanup()
{
    // Deleting the QTemporaryDir removes the folder together with any settings file the test
    // wrote.
    m_config.reset();
}

// Writes the bytes to the settings file exactly as given, creating its folder first, so tests can
// feed in spellings that a save would never produce.
void tst_Placement::writeRaw(const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(settingsstore::filePath()).path()));
    QFile f(settingsstore::filePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Returns a "<no file>" marker when the file can't be opened, which keeps a missing file apart
// from an empty one in comparisons.
QByteArray tst_Placement::readRaw() const
{
    QFile f(settingsstore::filePath());
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<no file>");
    return f.readAll();
}

std::unique_ptr<QWidget> tst_Placement::newFrame()
{
    auto frame = std::make_unique<QWidget>();
    frame->setWindowTitle(QStringLiteral("Velkor-Edit"));
    return frame;
}

// Shows the frame and waits until the window system has exposed it; the final processEvents
// handles the geometry and state events queued by that exposure before the caller compares
// anything.
void tst_Placement::showFrame(QWidget *frame)
{
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QCoreApplication::processEvents();
}

void tst_Placement::defaultsWithNoFile()
{
    // Without a file the frame keeps a 100 px border to the screen on each side: on a 1280x800
    // screen that is 100,100 1080x600, both before and after showing.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    auto frame = newFrame();
    RestoreFramePlacement(frame.get());
    QVERIFY(!frame->isMaximized());
    QCOMPARE(frame->frameGeometry(), QRect(100, 100, screen.width() - 200, screen.height() - 200));
    showFrame(frame.get());
    QVERIFY(!frame->isMaximized());
    QCOMPARE(frame->frameGeometry(), QRect(100, 100, screen.width() - 200, screen.height() - 200));
    // Restoring reads only.
    QCOMPARE(readRaw(), QByteArray("<no file>"));
}

// EndX and EndY hold width and height, not right and bottom: in "height, not bottom", StartY=400
// with EndY=500 gives a height of 500. Numbers may be hex with a 0x or $ prefix and may have
// blanks before them. In the "bad text" row every value is unreadable (trailing blank, letters,
// bare prefix, empty) and each falls back to its default. A width of -1 marks the screen-dependent
// default size, which the test fills in.
void tst_Placement::storedBoundsUsedAsIs_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QRect>("outer");

    QTest::newRow("all four") << QByteArray("StartX=10\nStartY=20\nEndY=500\nEndX=300\n") << QRect(10, 20, 300, 500);
    QTest::newRow("height, not bottom") << QByteArray("StartY=400\nEndY=500\nStartX=0\nEndX=200\n")
                                        << QRect(0, 400, 200, 500);
    QTest::newRow("hex and blanks") << QByteArray("StartX=0x20\nStartY=$20\nEndY=  240\nEndX=320\n")
                                    << QRect(32, 32, 320, 240);
    QTest::newRow("bad text gives defaults") << QByteArray("StartX=40 \nStartY=abc\nEndY=0x\nEndX=\n")
                                             << QRect(100, 100, -1, -1);
    // Right of and below the screen: the offscreen test platform pushes
    // windows above or left of the screen's edge back by the frame margin.
    QTest::newRow("far outside the screen") << QByteArray("StartX=5000\nStartY=4000\nEndY=300\nEndX=400\n")
                                            << QRect(5000, 4000, 400, 300);
}

void tst_Placement::storedBoundsUsedAsIs()
{
    QFETCH(QByteArray, file);
    QFETCH(QRect, outer);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // A negative width in the row stands for the default size, which depends on the primary screen
    // and so can only be computed here.
    if (outer.width() < 0)
        outer.setSize(QSize(screen.width() - 200, screen.height() - 200));

    writeRaw(file);
    auto frame = newFrame();
    RestoreFramePlacement(frame.get());
    showFrame(frame.get());
    QVERIFY(!frame->isMaximized());
    QCOMPARE(frame->frameGeometry(), outer);
}

// Only the exact text 1, or $1 in hex, maximizes; a trailing blank, other numbers and empty text
// leave the frame in the normal state.
void tst_Placement::winState_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("maximized");

    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("hex 1") << QByteArray("$1") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("2") << QByteArray("2") << false;
    QTest::newRow("-1") << QByteArray("-1") << false;
    QTest::newRow("x") << QByteArray("x") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("1 and blank") << QByteArray("1 ") << false;
}

void tst_Placement::winState()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, maximized);

    writeRaw("StartX=30\nStartY=40\nEndY=200\nEndX=250\nWinState=" + value + "\n");
    auto frame = newFrame();
    RestoreFramePlacement(frame.get());
    // Checked before showing: restoring already sets the maximized flag on the still hidden
    // widget, and showing keeps it.
    QCOMPARE(bool(frame->windowState() & Qt::WindowMaximized), maximized);
    showFrame(frame.get());
    QCOMPARE(frame->isMaximized(), maximized);
    // Compared only in the normal state, since a maximized frame fills the screen's available area
    // instead.
    if (!maximized)
        QCOMPARE(frame->frameGeometry(), QRect(30, 40, 250, 200));
}

void tst_Placement::maximizedRestoresStoredBounds()
{
    writeRaw("WinState=1\nStartX=30\nStartY=40\nEndY=200\nEndX=250\n");
    auto frame = newFrame();
    RestoreFramePlacement(frame.get());
    showFrame(frame.get());
    QVERIFY(frame->isMaximized());
    // A maximized frame fills the available area, not the full screen geometry. The next check
    // only asks for overlap because normalGeometry excludes the frame margins that the stored
    // outer bounds include.
    QCOMPARE(frame->frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
    // The normal bounds wait behind the maximized state.
    QVERIFY(frame->normalGeometry().intersects(QRect(30, 40, 250, 200)));

    // showNormal goes through the window system, so QTRY waits for the state and the geometry to
    // settle.
    frame->showNormal();
    QTRY_VERIFY(!frame->isMaximized());
    QTRY_COMPARE(frame->frameGeometry(), QRect(30, 40, 250, 200));
    // Once normal, the remembered normal geometry and the current client geometry agree.
    QCOMPARE(frame->normalGeometry(), frame->geometry());
}

void tst_Placement::saveNormal()
{
    auto frame = newFrame();
    frame->setGeometry(60, 70, 400, 300);
    showFrame(frame.get());
    const QRect outer = frame->frameGeometry();
    SaveFramePlacement(frame.get());
    // With no earlier file, the save writes WinState first and then StartX, StartY, EndY and EndX,
    // taken from the outer frame geometry, so EndY is the height and EndX the width.
    QCOMPARE(readRaw(), QStringLiteral("WinState=0\nStartX=%1\nStartY=%2\nEndY=%3\nEndX=%4\n")
                            .arg(outer.left()).arg(outer.top()).arg(outer.height()).arg(outer.width())
                            .toUtf8());
}

void tst_Placement::saveMinimizedReportsNormalBounds()
{
    writeRaw("StartX=30\nStartY=40\nEndY=200\nEndX=250\n");
    auto frame = newFrame();
    RestoreFramePlacement(frame.get());
    showFrame(frame.get());
    frame->showMinimized();
    QTRY_VERIFY(frame->isMinimized());
    SaveFramePlacement(frame.get());
    // With an existing file, its lines keep their order and the missing WinState key is added at
    // the end. A minimized frame is stored as not maximized, with its normal bounds 30,40 250x200.
    QCOMPARE(readRaw(), QByteArray("StartX=30\nStartY=40\nEndY=200\nEndX=250\nWinState=0\n"));
}

void tst_Placement::maximizedQuitKeepsEarlierBounds()
{
    // First run: a normal quit stores the bounds.
    {
        auto frame = newFrame();
        RestoreFramePlacement(frame.get());
        showFrame(frame.get());
        // Starting from the default bounds, moving by -50,-40 and shrinking by 100 and 80 px gives
        // 50,60 with a size of screen-300 by screen-280 (980x520 on a 1280x800 screen); the second
        // run checks for exactly that.
        frame->setGeometry(frame->geometry().translated(-50, -40).adjusted(0, 0, -100, -80));
        QCoreApplication::processEvents();
        SaveFramePlacement(frame.get());
    }
    const QByteArray afterNormalQuit = readRaw();
    QVERIFY(afterNormalQuit.startsWith("WinState=0\n"));

    // Second run: the user maximizes and quits.
    QRect stored;
    {
        auto frame = newFrame();
        RestoreFramePlacement(frame.get());
        showFrame(frame.get());
        stored = frame->frameGeometry();
        QCOMPARE(stored, QRect(50, 60, QGuiApplication::primaryScreen()->geometry().width() - 300,
                               QGuiApplication::primaryScreen()->geometry().height() - 280));
        frame->showMaximized();
        QTRY_VERIFY(frame->isMaximized());
        SaveFramePlacement(frame.get());
    }
    QByteArray expected = afterNormalQuit;
    // Quitting while maximized changes only the WinState line; the bounds lines stay byte for byte
    // those of the normal quit.
    expected.replace("WinState=0", "WinState=1");
    QCOMPARE(readRaw(), expected);

    // Third run: maximized, and leaving that brings the stored bounds back.
    auto frame = newFrame();
    RestoreFramePlacement(frame.get());
    showFrame(frame.get());
    QVERIFY(frame->isMaximized());
    frame->showNormal();
    QTRY_COMPARE(frame->frameGeometry(), stored);
}

void tst_Placement::restartsDoNotGrowTheFrame()
{
    writeRaw("WinState=0\nStartX=30\nStartY=40\nEndY=300\nEndX=350\n");
    // Three restore, show and save cycles must leave the file unchanged, so the frame margins must
    // not be added again on each round trip between outer bounds and the widget.
    for (int run = 0; run < 3; ++run) {
        auto frame = newFrame();
        RestoreFramePlacement(frame.get());
        showFrame(frame.get());
        SaveFramePlacement(frame.get());
    }
    QCOMPARE(readRaw(), QByteArray("WinState=0\nStartX=30\nStartY=40\nEndY=300\nEndX=350\n"));
}

void tst_Placement::typedValueFailsTheStep()
{
    // A key with a :int type suffix is not accepted: restoring throws Failure with a message
    // naming the key, and the frame is left not maximized.
    writeRaw("StartX:int=5\n");
    auto frame = newFrame();
    try {
        RestoreFramePlacement(frame.get());
        QFAIL("no failure");
    } catch (const Failure &f) {
        QCOMPARE(f.message(), QStringLiteral("Ungültiger Datentyp für 'StartX'"));
    }
    QVERIFY(!frame->isMaximized());
}

void tst_Placement::outerBoundsSteps_data()
{
    using P = OuterBounds::Phase;
    // Stored outer bounds 120,110 640x480; a decoration of 1 px with a
    // 20 px title bar and a 5 px bottom edge in the normal state, only the
    // 19 px title bar while maximized.
    const QMargins normal(1, 20, 1, 5);
    // The request expected in the normal state is the stored outer 120,110 640x480 less the normal
    // margins: x 120+1=121, y 110+20=130, width 640-1-1=638, height 480-20-5=455.
    const QMargins maximized(0, 19, 0, 0);
    const QRect placed(121, 130, 638, 455);
    // The client rectangle the maximized frame reports, below its 19 px title bar.
    const QRect screen(0, 19, 1280, 781);
    QTest::addColumn<QList<BoundsReport>>("reports");

    // A Hidden report yields nothing; the first Normal report with known margins asks for placed
    // once and is done.
    QTest::newRow("normal start")
        << QList<BoundsReport>{{P::Hidden, {}, QRect(120, 110, 640, 480), std::nullopt, false},
                               {P::Normal, normal, QRect(121, 130, 640, 480), placed, true}};
    QTest::newRow("already in place")
        << QList<BoundsReport>{{P::Normal, normal, placed, std::nullopt, true}};
    // With empty margins the test expects no request and no end, report after report.
    QTest::newRow("no window manager: no decoration, nothing to do")
        << QList<BoundsReport>{{P::Normal, {}, QRect(120, 110, 640, 480), std::nullopt, false},
                               {P::Normal, {}, QRect(120, 110, 640, 480), std::nullopt, false}};
    // In the row after this one, the first Normal report still carries the maximized margins, and
    // the request computed from them is 120+0=120, 110+19=129, 640, 480-19=461. Repeating that
    // client asks for nothing. Only when the normal margins arrive is placed requested and the
    // step done.
    QTest::newRow("maximized start, decoration published with the state")
        << QList<BoundsReport>{{P::Hidden, {}, QRect(120, 110, 640, 480), std::nullopt, false},
                               {P::Maximized, maximized, screen, std::nullopt, false},
                               {P::Normal, normal, QRect(121, 130, 640, 480), placed, true}};
    // The measured fault: the state change arrives while the maximized
    // decoration is still published; setting the size from it and stopping
    // there left the frame at 119,109 642x486.
    QTest::newRow("maximized start, decoration published late")
        << QList<BoundsReport>{{P::Maximized, maximized, screen, std::nullopt, false},
                               {P::Normal, maximized, QRect(121, 130, 1280, 781), QRect(120, 129, 640, 461), false},
                               {P::Normal, maximized, QRect(120, 129, 640, 461), std::nullopt, false},
                               {P::Normal, normal, QRect(120, 129, 640, 461), placed, true}};
    // After the request for placed, repeats of the large client ask for nothing new, and even the
    // report of placed is not yet done. Done first comes with the fifth report, and afterwards a
    // client moved to 300,300 triggers no further request.
    QTest::newRow("same decoration in both states: the request waits for its answer")
        << QList<BoundsReport>{{P::Maximized, normal, screen, std::nullopt, false},
                               {P::Normal, normal, QRect(121, 130, 1280, 781), placed, false},
                               {P::Normal, normal, QRect(121, 130, 1280, 781), std::nullopt, false},
                               {P::Normal, normal, placed, std::nullopt, false},
                               {P::Maximized, normal, screen, std::nullopt, true},
                               {P::Normal, normal, QRect(300, 300, 200, 200), std::nullopt, true}};
    // The Hidden phase holds the request back even though the margins are known and the client
    // differs from placed in size.
    QTest::newRow("minimized waits")
        << QList<BoundsReport>{{P::Hidden, normal, QRect(121, 130, 640, 480), std::nullopt, false},
                               {P::Normal, normal, QRect(121, 130, 640, 480), placed, true}};
}

void tst_Placement::outerBoundsSteps()
{
    QFETCH(QList<BoundsReport>, reports);
    // One OuterBounds per row, built from the stored outer bounds shared by all rows; its answers
    // depend on the earlier reports, so the order of the list matters.
    OuterBounds bounds(QRect(120, 110, 640, 480));
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const BoundsReport &r = reports.at(i);
        const OuterBounds::Step step = bounds.next(r.phase, r.margins, r.client);
        // The row index goes into the failure message, so a failed check names the report that
        // went wrong.
        const QByteArray where = "report " + QByteArray::number(i);
        QVERIFY2(step.client == r.set, where);
        QVERIFY2(step.done == r.done, where);
    }
}

int main(int argc, char **argv)
{
    // QApplication rather than QGuiApplication, because the frames are QWidgets.
    QApplication app(argc, argv);
    setApplicationTitle(QStringLiteral("Velkor-Edit 2.0"));
    tst_Placement t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_placement.moc"
