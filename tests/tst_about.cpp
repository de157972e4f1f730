// The about box: what Execute puts into it, its layout, the ways it closes,
// and the frame's about component and window icons.
#include "frametestenv.h"

#include "app/about.h"
#include "app/aboutbox.h"
#include "system/appicon.h"
#include "system/fonts.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace {

/// Runs Execute and, once the box is up in its modal loop, hands the box to
/// `inBox`, which must close it. A box still open after 10 s is closed here
/// so that a fault cannot hang the run; `hung` reports that.
struct ModalRun
{
    // Holds what Execute returned once its modal loop ended; tests read it only after execute
    // returns.
    bool result = false;
    // Set only if about.box was non-null when the zero-delay timer fired. A false value means
    // Execute showed no box while its loop ran.
    bool reached = false;
    bool hung = false;
    // True only if the box was both the active modal widget and visible at that moment. A hidden
    // box that is still the modal widget does not count.
    bool wasActiveModal = false;
    // Stays -1 unless QDialog::finished is emitted; otherwise it holds the result code, Accepted
    // or Rejected.
    int finishedWith = -1;
    // Read from the native window rather than the widget. This shows the flags the box actually
    // has on screen, not only the ones requested.
    Qt::WindowFlags shownFlags; ///< of the box's window on the screen
    // A QPointer becomes null when the box is destroyed, so isNull() after execute shows the box
    // was deleted, not merely hidden.
    QPointer<TAboutBox> seen;
};

// The zero-delay timer is queued before Execute is called, so it can fire only from an event loop
// entered during Execute. Its lambda captures run, about and inBox by reference, so it must run
// before execute returns.
ModalRun execute(TAbout &about, const std::function<void(TAboutBox *)> &inBox)
{
    ModalRun run;
    QTimer::singleShot(0, [&] {
        TAboutBox *box = about.box;
        // No box at that moment: nothing is recorded, and callers then fail on run.reached.
        if (!box)
            return;
        run.reached = true;
        run.seen = box;
        run.wasActiveModal = QApplication::activeModalWidget() == box && box->isVisible();
        // windowHandle() is null when the box has no native window; shownFlags then keeps its
        // empty default.
        if (box->windowHandle())
            run.shownFlags = box->windowHandle()->flags();
        // Connected before inBox runs, so the close that inBox performs is recorded.
        QObject::connect(box, &QDialog::finished, [&run](int r) { run.finishedWith = r; });
        // The box is the context object, so Qt drops this guard if the box is destroyed first.
        // This keeps the captured raw pointer from being used after deletion.
        QTimer::singleShot(10000, box, [&run, box] {
            run.hung = true;
            // Rejecting ends the modal loop, so Execute returns and the test goes on to fail on
            // run.hung.
            box->done(QDialog::Rejected);
        });
        // inBox runs inside the modal loop and must close the box itself. Otherwise only the 10 s
        // guard ends the loop.
        inBox(box);
    });
    // Blocks until the box closes, because the lambdas above do their work during this call.
    run.result = about.Execute();
    return run;
}

/// A dialog's title bar with a title and a close button and nothing else
/// the window manager may add (minimize, maximize, full screen, help).
bool offersOnlyClose(Qt::WindowFlags flags)
{
    // CustomizeWindowHint makes the window manager show only the listed hints. All three must be
    // present.
    const Qt::WindowFlags wanted = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    const Qt::WindowFlags unwanted = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowFullscreenButtonHint | Qt::WindowContextHelpButtonHint;
    // WindowType_Mask keeps only the window type bits. For example, Dialog with Customize, Title
    // and Close passes, but adding MinimizeButtonHint fails, and so does Qt::Window as the type.
    return (flags & Qt::WindowType_Mask) == Qt::Dialog && (flags & wanted) == wanted && !(flags & unwanted);
}

// Used by longExtrainfoStaysInItsBox. It must need more height than the 196 by 46 text box offers.
const QString longText = QStringLiteral(
    "Dieser Text ist viel zu lang für den Kasten unter der Versionszeile: er läuft über "
    "mehrere Zeilen weiter, als drei Zeilen fassen können, und sein Ende soll niemand sehen. "
    "Donaudampfschifffahrtsgesellschaftskapitänswitwenrentenversicherung steht am Schluss.");

} // namespace

class tst_About : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sets up what this test binary needs before any test runs.
        commonInitTestCase();
        // Needed so that looks() finds a serif face standing in for Times New Roman.
        installFontSubstitutions();
        // frameAboutComponentAndIcons compares the windows' icons with this icon by cache key.
        QApplication::setWindowIcon(applicationIcon());
    }

    void executeFillsTheBox_data();
    void executeFillsTheBox();
    void everyWayOfClosingReturnsTrue_data();
    void everyWayOfClosingReturnsTrue();
    void layout_data();
    void layout();
    void looks();
    void centredOnTheScreen();
    void longExtrainfoStaysInItsBox();
    void eachExecuteBuildsAFreshBox();
    void applicationIconInAllSizes();
    void frameAboutComponentAndIcons();
};

void tst_About::executeFillsTheBox_data()
{
    QTest::addColumn<QString>("programname");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("shownVersion");

    // An empty Programname shows "Velkor-Edit 2.0" and an empty ProgramVersion shows "Version
    // 1.00". Extrainfo is shown exactly as set, empty included.
    QTest::newRow("all empty") << QString() << QString() << QString()
                               << "Velkor-Edit 2.0" << "Version 1.00";
    QTest::newRow("Programname set") << "Mein Programm" << QString() << QString()
                                     << "Mein Programm" << "Version 1.00";
    QTest::newRow("frame's values") << QString() << "Version 2.0" << QString()
                                    << "Velkor-Edit 2.0" << "Version 2.0";
    QTest::newRow("all set") << "Notizen" << "Version 3.1" << "Testausgabe"
                             << "Notizen" << "Version 3.1";
}

void tst_About::executeFillsTheBox()
{
    QFETCH(QString, programname);
    QFETCH(QString, version);
    QFETCH(QString, extra);
    QFETCH(QString, shownName);
    QFETCH(QString, shownVersion);

    TAbout about;
    about.Programname = programname;
    about.ProgramVersion = version;
    about.Extrainfo = extra;
    // The box exists only during Execute, never before it.
    QVERIFY(!about.box);

    QString name, versionLine, extraText;
    QSize nameSize, nameHint;
    // Every value is read inside the modal loop, because the box is gone once Execute returns.
    const ModalRun run = execute(about, [&](TAboutBox *box) {
        name = box->Name->text();
        versionLine = box->Version->text();
        extraText = box->Extrainfo->text();
        nameSize = box->Name->size();
        nameHint = box->Name->sizeHint();
        box->OKButton->click();
    });

    QVERIFY(run.reached);
    QVERIFY(run.wasActiveModal);
    QVERIFY(!run.hung);
    QVERIFY(run.result);
    // The window on the screen has a title bar that offers only closing.
    QVERIFY2(offersOnlyClose(run.shownFlags), qPrintable(QString::number(run.shownFlags.toInt(), 16)));
    QCOMPARE(name, shownName);
    QCOMPARE(versionLine, shownVersion);
    QCOMPARE(extraText, extra);
    // The name label fits its text rather than keeping the design caption's width.
    QCOMPARE(nameSize, nameHint);
    // The box is gone once Execute returns; the texts stay as they were set.
    QVERIFY(!about.box);
    QVERIFY(run.seen.isNull());
    QCOMPARE(about.Programname, programname);
    QCOMPARE(about.ProgramVersion, version);
}

void tst_About::everyWayOfClosingReturnsTrue_data()
{
    // Each row carries its own way of closing the box, called inside the modal loop.
    QTest::addColumn<std::function<void(TAboutBox *)>>("closeIt");
    QTest::addColumn<int>("finishedWith");

    using Fn = std::function<void(TAboutBox *)>;
    QTest::newRow("OK clicked") << Fn([](TAboutBox *b) { QTest::mouseClick(b->OKButton, Qt::LeftButton); })
                                << int(QDialog::Accepted);
    QTest::newRow("Return on the box") << Fn([](TAboutBox *b) { QTest::keyClick(b, Qt::Key_Return); })
                                       << int(QDialog::Accepted);
    QTest::newRow("Enter on the focus") << Fn([](TAboutBox *b) {
        QWidget *focus = QApplication::focusWidget();
        // Keypad Enter goes to the focused widget if it lies in the box; otherwise it goes to the
        // box itself.
        QTest::keyClick(focus && focus->window() == b ? focus : b, Qt::Key_Enter, Qt::KeypadModifier);
    }) << int(QDialog::Accepted);
    // Closing through the window's close box counts as a rejection, as Escape does.
    QTest::newRow("close box") << Fn([](TAboutBox *b) { b->close(); }) << int(QDialog::Rejected);
    QTest::newRow("Escape") << Fn([](TAboutBox *b) { QTest::keyClick(b, Qt::Key_Escape); })
                            << int(QDialog::Rejected);
}

void tst_About::everyWayOfClosingReturnsTrue()
{
    QFETCH(std::function<void(TAboutBox *)>, closeIt);
    QFETCH(int, finishedWith);

    TAbout about;
    const ModalRun run = execute(about, closeIt);
    QVERIFY(run.reached);
    QVERIFY(!run.hung);
    // Execute returns true whether the box was accepted or rejected.
    QVERIFY(run.result);
    // Return and Enter go through the default button, like a click on "OK".
    QCOMPARE(run.finishedWith, finishedWith);
    QVERIFY(!about.box);
    QVERIFY(run.seen.isNull());
}

void tst_About::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("fixedSize");
    QTest::addColumn<QString>("caption");

    // Panel1 and OKButton are placed in box coordinates, the rest in panel coordinates. A zero
    // size with fixedSize false means the control sizes itself to its text.
    QTest::newRow("Panel1") << "Panel1" << QRect(8, 8, 293, 173) << true << QString();
    QTest::newRow("Label1") << "Label1" << QRect(5, 10, 81, 31) << true << "Velkor";
    QTest::newRow("Label2") << "Label2" << QRect(5, 40, 81, 13) << true << "Software";
    QTest::newRow("notice") << "NoticeLabel" << QRect(90, 18, 175, 13) << true << QString();
    // A null caption skips the text check; Label3 is checked for its text.
    QTest::newRow("Label3") << "Label3" << QRect(90, 35, 0, 0) << false << "Velkor-Software";
    QTest::newRow("Image1") << "Image1" << QRect(30, 80, 32, 32) << true << QString();
    QTest::newRow("Name") << "Name" << QRect(90, 80, 0, 0) << false << "Velkor-Edit 2.0";
    QTest::newRow("Version") << "Version" << QRect(90, 95, 0, 0) << false << "Keine Versionsinformationen";
    QTest::newRow("Extrainfo") << "Extrainfo" << QRect(90, 115, 196, 46) << true << QString();
    QTest::newRow("OKButton") << "OKButton" << QRect(119, 191, 75, 25) << true << "OK";
}

void tst_About::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(bool, fixedSize);
    QFETCH(QString, caption);

    TAboutBox box;
    QCOMPARE(box.objectName(), QStringLiteral("AboutBox"));
    QCOMPARE(box.windowTitle(), QStringLiteral("Info"));
    QCOMPARE(box.size(), QSize(309, 223));
    // Equal minimum and maximum sizes make the box fixed in size.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    // A dialog whose title bar offers only closing: no minimize (which
    // would take the program with it), no maximize, no help button.
    QCOMPARE(box.windowType(), Qt::Dialog);
    QVERIFY(offersOnlyClose(box.windowFlags()));

    auto *w = box.findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    // Everything but the button sits on the panel.
    QCOMPARE(w->parentWidget(), name == "Panel1" || name == "OKButton" ? static_cast<QWidget *>(&box) : box.Panel1);
    QCOMPARE(w->pos(), place.topLeft());
    if (fixedSize)
        QCOMPARE(w->size(), place.size());
    else
        QCOMPARE(w->size(), w->sizeHint());
    // The check uses isNull, not isEmpty. Rows with QString() skip it, while an empty literal
    // would compare against "".
    if (auto *label = qobject_cast<QLabel *>(w); label && !caption.isNull())
        QCOMPARE(label->text(), caption);
    if (auto *button = qobject_cast<QPushButton *>(w); button && !caption.isNull())
        QCOMPARE(button->text(), caption);
    // A screen reader hears what the control shows.
    if (auto *label = qobject_cast<QLabel *>(w); label && label != box.Image1)
        QVERIFY(label->accessibleName().isEmpty() || label->accessibleName() == label->text());
}

void tst_About::looks()
{
    TAboutBox box;
    QCOMPARE(box.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(box.font().pixelSize(), 11);

    const QFont big = box.Label1->font();
    QCOMPARE(big.family(), QStringLiteral("Times New Roman"));
    QCOMPARE(big.pixelSize(), 27);
    QVERIFY(big.bold() && big.italic());
    QCOMPARE(box.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(box.Label1->alignment() & Qt::AlignHCenter);
    // Linux has no Times New Roman: a serif face stands in, not the sans default.
    QVERIFY2(QFontInfo(big).family().contains(QStringLiteral("Serif")), qPrintable(QFontInfo(big).family()));

    const QFont small = box.Label2->font();
    QCOMPARE(small.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(small.pixelSize(), 11);
    QVERIFY(small.bold() && small.italic());
    QCOMPARE(box.Label2->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QVERIFY(box.Label2->alignment() & Qt::AlignHCenter);

    // The notice is one line that fits its place.
    const QString notice = box.NoticeLabel->text();
    QVERIFY(!notice.isEmpty());
    QVERIFY(!notice.contains(QLatin1Char('\n')));
    // 175 is the NoticeLabel width from layout_data; the text must fit it in one line.
    QVERIFY2(QFontMetrics(box.NoticeLabel->font()).horizontalAdvance(notice) <= 175, qPrintable(notice));

    // Etched panel: lowered outside, raised inside.
    QCOMPARE(box.Panel1->frameShape(), QFrame::Box);
    // A Box frame with a Sunken shadow gives the etched line described above.
    QCOMPARE(box.Panel1->frameShadow(), QFrame::Sunken);

    QVERIFY(box.OKButton->isDefault());
    QVERIFY(box.Extrainfo->wordWrap());

    // The image shows the application icon at 32 x 32.
    const QPixmap picture = box.Image1->pixmap();
    // The logical size is compared, so a high-DPI pixmap of 64 device pixels at ratio 2 still
    // counts as 32 by 32.
    QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(32, 32));
    // Rendered at the pixmap's own ratio and converted to one format, so only pixel content can
    // differ.
    QCOMPARE(picture.toImage().convertToFormat(QImage::Format_ARGB32),
             applicationIcon().pixmap(QSize(32, 32), picture.devicePixelRatio()).toImage().convertToFormat(QImage::Format_ARGB32));
    QVERIFY(!box.Image1->accessibleName().isEmpty());
}

void tst_About::centredOnTheScreen()
{
    TAbout about;
    QRect geometry, screenArea;
    const ModalRun run = execute(about, [&](TAboutBox *box) {
        geometry = box->frameGeometry();
        screenArea = box->screen()->availableGeometry();
        box->OKButton->click();
    });
    QVERIFY(run.reached);
    // A tolerance of one pixel allows for rounding when the size or the screen area is odd.
    // frameGeometry includes the title bar.
    QVERIFY(qAbs(geometry.center().x() - screenArea.center().x()) <= 1);
    QVERIFY(qAbs(geometry.center().y() - screenArea.center().y()) <= 1);
}

void tst_About::longExtrainfoStaysInItsBox()
{
    // The panel drawn with and without the text: every pixel the text
    // changes lies in the box, and the text runs over several lines.
    const auto drawPanel = [](const QString &extra, QRect *place) {
        // Each call runs a full Execute, so the two pictures come from two separate boxes.
        TAbout about;
        about.Extrainfo = extra;
        QImage picture;
        execute(about, [&](TAboutBox *box) {
            *place = box->Extrainfo->geometry();
            // The grab has the panel's own coordinates. Extrainfo is a child of the panel, so its
            // geometry is in the same coordinates.
            picture = box->Panel1->grab().toImage().convertToFormat(QImage::Format_RGB32);
            box->OKButton->click();
        });
        return picture;
    };
    QRect place;
    const QImage without = drawPanel(QString(), &place);
    // The second call overwrites place; both calls see the same fixed rectangle.
    const QImage with = drawPanel(longText, &place);
    QCOMPARE(place, QRect(90, 115, 196, 46));
    QCOMPARE(with.size(), without.size());

    // Sentinels: bottom stays -1 if no pixel differs, which the check after the loop rejects.
    int top = INT_MAX, bottom = -1, outside = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            // A differing pixel outside the Extrainfo rectangle is counted but still widens the
            // top and bottom span.
            if (!place.contains(x, y))
                ++outside;
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    QCOMPARE(outside, 0);
    QVERIFY(bottom >= 0);
    const int lineHeight = QFontMetrics(QFont(QStringLiteral("MS Sans Serif"))).height();
    // With a 13 px line, the changed rows must span more than 22 px, which a single line of text
    // cannot do.
    QVERIFY2(bottom - top > 2 * lineHeight - 4, qPrintable(QStringLiteral("%1..%2").arg(top).arg(bottom)));
    // More text than room: the rest is cut off, not squeezed in.
    QLabel probe(longText);
    probe.setFont(QFont(QStringLiteral("MS Sans Serif")));
    probe.setWordWrap(true);
    // The text would need more than 46 px at that width. Since no pixel changes outside the box,
    // the rest must be cut off.
    QVERIFY(probe.heightForWidth(196) > 46);
}

void tst_About::eachExecuteBuildsAFreshBox()
{
    TAbout about;
    about.Extrainfo = QStringLiteral("erste");
    QPointer<TAboutBox> first;
    // Changing Name on the first box must not carry over. The second box shows the default name
    // again.
    execute(about, [&](TAboutBox *box) {
        first = box;
        box->Name->setText(QStringLiteral("verändert"));
        box->OKButton->click();
    });
    // The first box was deleted when its Execute ended.
    QVERIFY(first.isNull());

    about.Extrainfo = QStringLiteral("zweite");
    QString name, extra;
    const ModalRun run = execute(about, [&](TAboutBox *box) {
        name = box->Name->text();
        extra = box->Extrainfo->text();
        // Closing through the close box still makes Execute return true.
        box->close();
    });
    QVERIFY(run.result);
    QCOMPARE(name, QStringLiteral("Velkor-Edit 2.0"));
    QCOMPARE(extra, QStringLiteral("zweite"));
}

void tst_About::applicationIconInAllSizes()
{
    const QIcon icon = applicationIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // Every listed square size must be offered by the icon.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // Drawn, not blank: the 32-pixel picture has opaque pixels in several colours.
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    QSet<QRgb> colours;
    // Only fully opaque pixels count, so a transparent or half-faded image does not pass.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    // More than 10 distinct colours rules out a blank icon or a single flat fill.
    QVERIFY(colours.size() > 10);
}

void tst_About::frameAboutComponentAndIcons()
{
    FrameEnv env;
    TForm1 *frame = env.frame.get();
    TForm2 *doc = env.newDocument();
    QVERIFY(doc);

    // The frame's about component starts with only ProgramVersion set, and the frame is its
    // parent.
    QCOMPARE(frame->About1->ProgramVersion, QStringLiteral("Version 2.0"));
    QVERIFY(frame->About1->Programname.isEmpty());
    QVERIFY(frame->About1->Extrainfo.isEmpty());
    QCOMPARE(frame->About1->parent(), frame);

    // Comparing cache keys checks that both windows carry the application icon itself, not merely
    // one that looks alike.
    QCOMPARE(frame->windowIcon().cacheKey(), applicationIcon().cacheKey());
    QCOMPARE(doc->windowIcon().cacheKey(), applicationIcon().cacheKey());

    // "&Info..." of the frame and of the document window both show the box.
    for (QAction *info : {frame->Info1, doc->Info1}) {
        QString name, version, extra;
        QWidget *owner = nullptr;
        bool shown = false;
        // Queued anew for each action before trigger(), so it fires inside that action's modal
        // loop.
        QTimer::singleShot(0, [&] {
            TAboutBox *box = frame->About1->box;
            if (!box)
                return;
            shown = true;
            name = box->Name->text();
            version = box->Version->text();
            extra = box->Extrainfo->text();
            owner = box->parentWidget();
            // Return goes through the default button and accepts the box.
            QTest::keyClick(box, Qt::Key_Return);
        });
        info->trigger();
        // On failure, the message names the parent of the action that showed no box.
        QVERIFY2(shown, qPrintable(info->parent()->objectName()));
        QCOMPARE(name, QStringLiteral("Velkor-Edit 2.0"));
        QCOMPARE(version, QStringLiteral("Version 2.0"));
        QCOMPARE(extra, QString());
        // The box belongs to the frame even when it is opened from the document window.
        QCOMPARE(owner, frame);
        // After each action, the box has been removed again.
        QVERIFY(!frame->About1->box);
    }
}

QTEST_MAIN(tst_About)
#include "tst_about.moc"
