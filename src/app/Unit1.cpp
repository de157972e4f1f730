/*
 * Builds the main frame and routes commands through it: a toolbar, a format bar, side panels for
 * special characters and clipboard history, a status line and an MDI area of document windows
 * (TForm2) whose menus are merged into the frame's bar. FrameActiveDocument lets the format bar,
 * the panels and find/replace follow whichever document is active. Each new document gets a
 * recovery copy, and copies left over from earlier runs are offered through OfferRecovery. An
 * application-wide event filter drives the hint line, F1 in menus, F6 area cycling and Alt access
 * keys for toolbar buttons. Closing asks the documents in order of most recent focus, then saves
 * the frame's settings.
 */
#include "app/Unit1.h"

#include "widgets/activedocumentsource.h"

#include "app/aboutbox.h"
#include "system/appicon.h"
#include "app/settings.h"
#include "document/Unit2.h"
#include "format/formatbar.h"
#include "panels/clipboardhistory.h"
#include "panels/specialchars.h"
#include "system/allocator.h"
#include "model/recovery.h"
#include "widgets/designer.h"
#include "widgets/beep.h"
#include "widgets/busy.h"
#include "widgets/dialogs.h"
#include "system/clipboardtext.h"
#include "widgets/errordisplay.h"
#include "system/errors.h"
#include "app/glyphs.h"
#include "format/formatcontrols.h"
#include "search/finddialogs.h"
#include "app/help.h"
#include "widgets/richedit.h"
#include "system/strtoint.h"
#include "search/findreplace.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// The global frame pointer; the constructor sets it and the destructor clears it only while it
// still points at that frame.
TForm1 *Form1 = nullptr;

namespace {

QFrame *makePanel(QWidget *parent, const char *name, QFrame::Shadow shadow)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameStyle(QFrame::Panel | shadow);
    return p;
}


// True when w is ancestor or lies anywhere below it; a null w gives false.
bool isInside(const QWidget *w, const QWidget *ancestor)
{
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// The nearest TForm2 at or above w, or null when there is none, as for a side panel or a toolbar.
TForm2 *documentOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *doc = qobject_cast<TForm2 *>(w))
            return doc;
    return nullptr;
}

/// The frame's active document as its parts follow it.
class FrameActiveDocument : public ActiveDocumentSource
{
public:
    explicit FrameActiveDocument(TForm1 *frame) : ActiveDocumentSource(frame), m_frame(frame) {}
    // Null when no document is active, and also while the active one is being destroyed (see
    // ActiveDocument).
    RichEdit *ActiveEdit() const override
    {
        TForm2 *doc = m_frame->ActiveDocument();
        return doc ? doc->RichEdit1 : nullptr;
    }
    bool ActiveSyncing() const override
    {
        // The active document's FSyncing; false when there is no document.
        TForm2 *doc = m_frame->ActiveDocument();
        return doc && doc->FSyncing;
    }

private:
    TForm1 *m_frame;
};

} // namespace

// The order matters: the active-document source comes first, because the format bar, the side
// panels and find/replace take it; the central host is set before the bars are built into it; the
// side panels come before the splitters that are handed them.
TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    // Registered both as the global frame and as the default document host; the destructor undoes
    // each only if it still refers here.
    Form1 = this;
    setDefaultDocumentHost(this);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velkor-Edit"));
    setWindowIcon(applicationIcon());
    // Child widgets inherit this 11-pixel font; popup menus do not, which is handled after
    // buildMenu.
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    resize(800, 600);

    FActiveSource = new FrameActiveDocument(this);
    OpenDialog1 = std::make_unique<TFileDialog>(TFileDialog::Open);
    SaveDialog1 = std::make_unique<TFileDialog>(TFileDialog::Save);
    // Both dialogs set up the printer that every print job uses.
    PrintDialog1 = std::make_unique<TPrintDialog>(&RichEdit::currentPrinter());
    PrinterSetupDialog1 = std::make_unique<TPrinterSetupDialog>(&RichEdit::currentPrinter());
    About1 = std::make_unique<TAbout>(this);
    About1->ProgramVersion = QStringLiteral("Version 2.0");
    // The arguments after the program name; PendingCommandLineFile offers the first of them until
    // CommandLineFileDone is called.
    FCommandLineArguments = QCoreApplication::arguments().mid(1);

    auto *host = new QWidget(this);
    host->setObjectName(QStringLiteral("FrameClient"));
    // The frame takes any size the user or the settings give it; what does
    // not fit is cut off rather than the frame being held wider.
    host->setMinimumSize(1, 1);
    setCentralWidget(host);

    buildToolbar();
    buildFormatBar();

    StatusBar1 = new TStatusBar(host);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setAccessibleName(QStringLiteral("Statuszeile"));
    // Long operations show their progress in the status line.
    FBusyIndicator = std::make_unique<StatusBarBusyIndicator>(StatusBar1);
    // The frame owns this indicator, and the destructor clears the global only while it still
    // points at it.
    setBusyIndicator(FBusyIndicator.get());
    // A copy that cannot be written is told once here; editing goes on.
    FRecoveryNotice = new QLabel(StatusBar1);
    FRecoveryNotice->setObjectName(QStringLiteral("RecoveryNotice"));
    FRecoveryNotice->setTextFormat(Qt::PlainText);
    FRecoveryNotice->hide();
    StatusBar1->addPermanentWidget(FRecoveryNotice);
    // Shared with each document's DocumentCopy (see followForRecovery).
    FRecovery = std::make_shared<recovery::Store>();
    // A failure keeps a notice in the status line until a later recovered signal clears and hides
    // it.
    connect(FRecovery.get(), &recovery::Store::failed, this, [this](const QString &message) {
        FRecoveryNotice->setText(QStringLiteral("Keine Wiederherstellungskopie: ") + message);
        FRecoveryNotice->show();
    });
    connect(FRecovery.get(), &recovery::Store::recovered, this, [this] {
        FRecoveryNotice->clear();
        FRecoveryNotice->hide();
    });
    FRecovery->start();

    ClientArea = new QMdiArea(host);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setBackground(palette().color(QPalette::Dark));
    ClientArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClientArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    buildSidePanels();
    // Each splitter is handed the panel it resizes and the side that panel lies on, matching the
    // middle row built below.
    RxSplitter1 = new TSplitter(host, FSpecialChars, TSplitter::PanelOnLeft);
    RxSplitter1->setObjectName(QStringLiteral("RxSplitter1"));
    RxSplitter2 = new TSplitter(host, FClipboardHistory, TSplitter::PanelOnRight);
    RxSplitter2->setObjectName(QStringLiteral("RxSplitter2"));

    // Docking: bars on top, status line at the bottom, panels and splitters
    // at the sides; the client area takes what remains. Hidden areas give
    // their room to the client area.
    auto *rows = new QVBoxLayout(host);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(Panel4);
    rows->addWidget(FFormatBar->Panel8);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(FSpecialChars);
    middle->addWidget(RxSplitter1);
    // Stretch 1 gives the client area all spare width; the panels and splitters keep their own
    // widths.
    middle->addWidget(ClientArea, 1);
    middle->addWidget(RxSplitter2);
    middle->addWidget(FClipboardHistory);
    // The middle row takes all the height left between the bars and the status line.
    rows->addLayout(middle, 1);
    rows->addWidget(StatusBar1);

    // Built after the client area, because it ends with MergeMenus, which asks the client area for
    // the active document.
    buildMenu();
    // Popup menus are windows of their own and do not inherit the frame's
    // font; they show in the menu bar's.
    QApplication::setFont(menuBar()->font(), "QMenu");

    // Find and replace act on the active document through the source; the dialogs belong to
    // TFindReplace, and each of their signals is routed here through runGuarded.
    FFindReplace = std::make_unique<TFindReplace>(this, *FActiveSource);
    FindDialog1 = FFindReplace->FindDialog();
    ReplaceDialog1 = FFindReplace->ReplaceDialog();
    connect(FindDialog1, &TFindDialog::OnFind, this, [this] { runGuarded([this] { FFindReplace->Find(FindDialog1); }); });
    connect(ReplaceDialog1, &TFindDialog::OnFind, this,
            [this] { runGuarded([this] { FFindReplace->Find(ReplaceDialog1); }); });
    connect(ReplaceDialog1, &TReplaceDialog::OnReplace, this, [this] { runGuarded([this] { FFindReplace->Replace(); }); });

    // A zero-interval single shot merges the many mouse events of one pass into one hint update,
    // using the last widget recorded.
    FHintTimer = new QTimer(this);
    FHintTimer->setSingleShot(true);
    FHintTimer->setInterval(0);
    connect(FHintTimer, &QTimer::timeout, this, &TForm1::updateHintFromMouse);
    // Installed on the application, so that the mouse and key events of every widget, popups
    // included, pass through eventFilter.
    qApp->installEventFilter(this);

    // On activation the document moves to the front of the focus order, the menu bar is rebuilt
    // for it and the source's listeners are told; a null sub means no window is active, and the
    // bar is still remerged.
    connect(ClientArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (sub)
            noteFocus(qobject_cast<TForm2 *>(sub->widget()));
        MergeMenus();
        Q_EMIT FActiveSource->ActiveChanged();
    });
    // Focus moving into any part of a document also counts as using it, so the close order follows
    // the document the user last worked in.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (TForm2 *doc = documentOf(now))
            noteFocus(doc);
    });
#ifndef QT_NO_SESSIONMANAGER
    // Ending the session runs the same close query as closing the frame, and a refusal cancels the
    // logout.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!CloseQueryAll())
            manager.cancel();
    });
#endif
}

// Only what still refers to this frame is undone: the filter and the connections from the
// application and the client area, so that none of their signals reaches a frame being torn down,
// and the globals unless something else has taken them over.
TForm1::~TForm1()
{
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(ClientArea, nullptr, this, nullptr);
    if (Form1 == this)
        Form1 = nullptr;
    if (defaultDocumentHost() == this)
        setDefaultDocumentHost(nullptr);
    if (busyIndicator() == FBusyIndicator.get())
        setBusyIndicator(nullptr);
}

void TForm1::buildToolbar()
{
    Panel4 = makePanel(centralWidget(), "Panel4", QFrame::Sunken);
    Panel4->setFixedHeight(51);
    // One row per button: where the created button is stored, its x and width (all sit at y 5 with
    // height 41), its caption with access key, its hint, its icon and its handler.
    struct Button
    {
        QToolButton **slot;
        const char *name;
        int x, width;
        const char *caption;
        const char *hint;
        QIcon glyph;
        void (TForm1::*handler)();
    };
    const Button buttons[] = {
        {&RxSpeedButton1, "RxSpeedButton1", 5, 41, "&Neu", "Neu", ToolbarGlyph(QStringLiteral("document-new")), &TForm1::RxSpeedButton1Click},
        {&RxSpeedButton2, "RxSpeedButton2", 50, 46, "&Öffnen", "Öffnen", ToolbarGlyph(QStringLiteral("document-open")), &TForm1::RxSpeedButton2Click},
        {&RxSpeedButton3, "RxSpeedButton3", 100, 56, "&Speichern", "Speichern", ToolbarGlyph(QStringLiteral("document-save")), &TForm1::RxSpeedButton3Click},
        {&RxSpeedButton4, "RxSpeedButton4", 160, 46, "&Drucken", "Drucken", ToolbarGlyph(QStringLiteral("document-print")), &TForm1::RxSpeedButton4Click},
        {&RxSpeedButton5, "RxSpeedButton5", 215, 61, "&Rückgänig", "Rückgänig", ToolbarGlyph(QStringLiteral("edit-undo")), &TForm1::RxSpeedButton5Click},
        {&RxSpeedButton6, "RxSpeedButton6", 280, 76, "&Ausschneiden", "Ausschneiden", ToolbarGlyph(QStringLiteral("edit-cut")), &TForm1::RxSpeedButton6Click},
        {&RxSpeedButton7, "RxSpeedButton7", 360, 56, "&Kopieren", "Kopieren", ToolbarGlyph(QStringLiteral("edit-copy")), &TForm1::RxSpeedButton7Click},
        {&RxSpeedButton8, "RxSpeedButton8", 420, 56, "&Einfügen", "Einfügen", ToolbarGlyph(QStringLiteral("edit-paste")), &TForm1::RxSpeedButton8Click},
        {&RxSpeedButton19, "RxSpeedButton19", 485, 51, "&Suchen", "Suchen", ToolbarGlyph(QStringLiteral("edit-find")), &TForm1::RxSpeedButton19Click},
    };
    for (const Button &b : buttons) {
        *b.slot = MakeSpeedButton(Panel4, b.name, QString::fromUtf8(b.caption), QString::fromUtf8(b.hint),
                                  QRect(b.x, 5, b.width, 41), b.glyph);
        connect(*b.slot, &QToolButton::clicked, this, guard(this, b.handler));
    }
    QFrame **bevels[] = {&Bevel1, &Bevel2, &Bevel3};
    // Separators sit at fixed x between groups of buttons, e.g. 210 lies between Drucken (160 to
    // 206) and Rückgänig (215), and 480 between Einfügen (ending at 476) and Suchen (485).
    const int xs[] = {210, 480, 540};
    for (int i = 0; i < 3; ++i) {
        auto *line = new QFrame(Panel4);
        line->setObjectName(QStringLiteral("Bevel%1").arg(i + 1));
        line->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        line->setGeometry(xs[i], 0, 6, 50);
        *bevels[i] = line;
    }
}

void TForm1::buildFormatBar()
{
    FFormatBar = new TFormatBar(centralWidget(), *FActiveSource);
    connect(FFormatBar, &TFormatBar::FontNameChanged, this, &TForm1::SetSpecialCharFontName);
}

void TForm1::buildSidePanels()
{
    QWidget *host = centralWidget();
    // Special characters go into the active document as a paste of their
    // text; the history appends to it.
    FSpecialChars = new SpecialChars(host, FActiveSource);
    FClipboardHistory = new ClipboardHistory(host, FActiveSource);
}

void TForm1::buildMenu()
{
    const auto key = [](QKeyCombination k) { return QKeySequence(k); };
    Datei1 = MakeMenu(this, "Datei1", QStringLiteral("&Datei"), QStringLiteral("Dateioptionen"), 1);
    Neu1 = MakeItem(Datei1, "Neu1", QStringLiteral("&Neu"), key(Qt::CTRL | Qt::Key_N), QStringLiteral("Neue Datei"));
    ffnen1 = MakeItem(Datei1, "ffnen1", QStringLiteral("&Öffnen..."), key(Qt::CTRL | Qt::Key_O), QStringLiteral("Datei öffnen"));
    N1 = MakeSeparator(Datei1, "N1");
    Druckereinrichten1 = MakeItem(Datei1, "Druckereinrichten1", QStringLiteral("Drucker &einrichten..."), {}, QStringLiteral("Drucker einrichten"));
    N2 = MakeSeparator(Datei1, "N2");
    Beenden1 = MakeItem(Datei1, "Beenden1", QStringLiteral("B&eenden"), key(Qt::ALT | Qt::Key_F4), QStringLiteral("Programm beenden"));

    Fenster1 = MakeMenu(this, "Fenster1", QStringLiteral("&Fenster"), QStringLiteral("Fenstermenü"), 9, 9);
    Nebeneinander1 = MakeItem(Fenster1, "Nebeneinander1", QStringLiteral("&Nebeneinander"), {}, QStringLiteral("Fenster nebeneinander"));
    berlappend1 = MakeItem(Fenster1, "berlappend1", QStringLiteral("&Überlappend"), {}, QStringLiteral("Fenster überlappend"));
    Symboleandorden1 = MakeItem(Fenster1, "Symboleandorden1", QStringLiteral("&Symbole andorden"), {}, QStringLiteral("Symbole anordnen"));

    N3 = MakeMenu(this, "N3", QStringLiteral("&?"), QStringLiteral("Hilfe"), 10);
    Hilfe1 = MakeItem(N3, "Hilfe1", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), QStringLiteral("Hilfe zu Velkor-Edit"));
    N4 = MakeSeparator(N3, "N4");
    Info1 = MakeItem(N3, "Info1", QStringLiteral("&Info..."), key(Qt::CTRL | Qt::Key_F1), QStringLiteral("Info"));

    // The frame's share of the bar; MergeMenus combines it with the active document's MainMenu1
    // through MergeMenuGroups.
    MainMenu1 = {Datei1, Fenster1, N3};
    for (QMenu *m : std::as_const(MainMenu1))
        TrackMenuHints(m);
    // The window list is rebuilt each time the menu opens, so it shows the current captions and
    // the active window.
    connect(Fenster1, &QMenu::aboutToShow, this, &TForm1::UpdateWindowMenu);

    const std::pair<QAction *, void (TForm1::*)()> wiring[] = {
        {Neu1, &TForm1::Neu1Click},
        {ffnen1, &TForm1::ffnen1Click},
        {Druckereinrichten1, &TForm1::Druckereinrichten1Click},
        {Beenden1, &TForm1::Beenden1Click},
        {Nebeneinander1, &TForm1::Nebeneinander1Click},
        {berlappend1, &TForm1::berlappend1Click},
        {Symboleandorden1, &TForm1::Symboleandorden1Click},
        {Hilfe1, &TForm1::Hilfe1Click},
        {Info1, &TForm1::Info1Click},
    };
    for (const auto &[action, handler] : wiring)
        connect(action, &QAction::triggered, this, guard(this, handler));

    connect(menuBar(), &QMenuBar::hovered, this, [this](QAction *action) {
        // Only while the menu bar is in use; a mouse merely passing over it
        // shows the hint of the control under the mouse.
        if (QApplication::activePopupWidget() || menuBar()->hasFocus())
            SetApplicationHint(LongHint(HintOf(action)));
    });
    MergeMenus();
}

// Hovering an item shows its long hint, and opening the menu first shows the menu's own hint. It
// is used for the documents' menus as well.
void TForm1::TrackMenuHints(QMenu *menu)
{
    connect(menu, &QMenu::hovered, this, [this](QAction *action) { SetApplicationHint(LongHint(HintOf(action))); });
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { SetApplicationHint(LongHint(HintOf(menu->menuAction()))); });
}

void TForm1::FormCreate()
{
    runGuarded([this] {
        // 1. placement
        RestoreFramePlacement(this);
        // 2. the hint line follows the application hint
        connect(this, &TForm1::HintChanged, this, &TForm1::ShowAppHint, Qt::UniqueConnection);
        // 3. docking inside the side panels
        FSpecialChars->Dock();
        FClipboardHistory->Dock();
        // 4. and 5. the clipboard panel
        ShowClipboardText();
        if (!ClipboardText().isEmpty())
            RememberClipboard();
        // 6. the special characters
        FSpecialChars->FillSpecialCharList();
        // 7. file dialog filters
        const QString saveFilter = ReadSetting(QStringLiteral("SaveFilter"));
        // A stored filter replaces the dialog's own only when it is not empty.
        if (!saveFilter.isEmpty())
            SaveDialog1->Filter = saveFilter;
        const QString openFilter = ReadSetting(QStringLiteral("OpenFilter"));
        if (!openFilter.isEmpty())
            OpenDialog1->Filter = openFilter;
        // 8. which areas are shown
        const auto off = [](const char *name) { return ReadSetting(QString::fromLatin1(name)) == QLatin1String("0"); };
        if (off("ShowExtraChar"))
            FSpecialChars->hide();
        if (off("ShowClipbrd"))
            FClipboardHistory->hide();
        if (off("ShowToolbars")) {
            Panel4->hide();
            FFormatBar->Panel8->hide();
        }
        if (off("ShowStatusBar"))
            StatusBar1->hide();
        // 9. panel widths
        const QString extraWidth = ReadSetting(QStringLiteral("ExtraCharWidth"));
        // A missing width keeps the panel's own width; any stored one fixes it.
        if (!extraWidth.isEmpty())
            FSpecialChars->setFixedWidth(StrToInt(extraWidth));
        const QString clipWidth = ReadSetting(QStringLiteral("ClipbrdWidth"));
        if (!clipWidth.isEmpty())
            FClipboardHistory->setFixedWidth(StrToInt(clipWidth));
    });
}

// --- hint line --------------------------------------------------------------

void TForm1::SetApplicationHint(const QString &hint)
{
    // An equal hint emits nothing, so the status line is only rewritten when the text changes.
    if (hint == FApplicationHint)
        return;
    FApplicationHint = hint;
    Q_EMIT HintChanged();
}

void TForm1::ShowAppHint()
{
    StatusBar1->SetSimpleText(QLatin1Char(' ') + FApplicationHint);
}

void TForm1::scheduleHintUpdate(QWidget *under)
{
    // Only the last widget recorded in a pass counts; the timer is started once and fires after
    // the pending events.
    FHintWidget = under;
    if (!FHintTimer->isActive())
        FHintTimer->start();
}

void TForm1::updateHintFromMouse()
{
    // While a menu is in use its items give the hint.
    if (QApplication::activePopupWidget() || menuBar()->hasFocus())
        return;
    SetApplicationHint(HintUnder(FHintWidget));
}

// --- keys -------------------------------------------------------------------

bool TForm1::ownsFocus() const
{
    // True only for focus on the frame's own controls, such as bars and panels: not inside a
    // document, not in the menu bar and not while a popup is open. This way Alt with a letter
    // inside a document is left to the document.
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == this && !isInside(focus, ClientArea)
           && !isInside(focus, menuBar()) && !QApplication::activePopupWidget();
}

QToolButton *TForm1::accessKeyButton(int key) const
{
    // In toolbar order, so "&Speichern" comes before "&Suchen".
    for (QToolButton *b : {RxSpeedButton1, RxSpeedButton2, RxSpeedButton3, RxSpeedButton4, RxSpeedButton5,
                           RxSpeedButton6, RxSpeedButton7, RxSpeedButton8, RxSpeedButton19}) {
        // mnemonic takes the letter after the ampersand, so "&Speichern" gives S, which is
        // compared with the key's code.
        const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
        // A button on a hidden toolbar (not visible to the frame) or a disabled button matches
        // nothing, and the key goes on as usual.
        if (!mnemonic.isEmpty() && mnemonic[0].key() == key && b->isVisibleTo(this) && b->isEnabled())
            return b;
    }
    return nullptr;
}

bool TForm1::handleMenuHelp(QEvent *event)
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Acts only while a menu popup is open; otherwise F1 goes on to its ordinary shortcut.
    if (!menu)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // F1 belongs to the open menu, not to "&Hilfe"
        return true;
    }
    // The hovered item's help context, else that of the menu itself; 0 counts as none.
    int context = HelpContextOf(menu->activeAction());
    if (context == 0)
        context = HelpContextOf(menu->menuAction());
    // Every open popup, submenus included, is closed before the help topic is shown.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    runGuarded([&] { ShowHelpTopic(this, context); });
    return true;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
        // Enter names the widget entered; moves take the widget under the global pointer position,
        // which can differ from the one receiving the event while a widget holds the mouse.
        if (auto *w = qobject_cast<QWidget *>(watched)) {
            QWidget *under = nullptr;
            if (event->type() == QEvent::Enter)
                under = w;
            else if (auto *pe = dynamic_cast<QSinglePointEvent *>(event))
                under = QApplication::widgetAt(pe->globalPosition().toPoint());
            // Falls back to the watched widget when nothing is found under the pointer.
            scheduleHintUpdate(under ? under : w);
        }
        break;
    case QEvent::Leave:
        // Only leaving a top-level window clears the hint widget.
        if (auto *w = qobject_cast<QWidget *>(watched); w && w->isWindow())
            scheduleHintUpdate(nullptr);
        break;
    // Each key comes twice: first as ShortcutOverride, where accepting it keeps shortcuts from
    // taking it, then as KeyPress, where the action runs.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_F1 && ke->modifiers() == Qt::NoModifier && handleMenuHelp(event))
            return true;
        // F6 and Shift+F6 cycle the areas from anywhere in the frame, but not while a popup is
        // open.
        if (ke->key() == Qt::Key_F6 && (ke->modifiers() == Qt::NoModifier || ke->modifiers() == Qt::ShiftModifier)
            && QApplication::focusWidget() && QApplication::focusWidget()->window() == this
            && !QApplication::activePopupWidget()) {
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else
                CycleArea(ke->modifiers() == Qt::ShiftModifier);
            return true;
        }
        if (ke->modifiers() == Qt::AltModifier && ownsFocus()) {
            if (QToolButton *b = accessKeyButton(ke->key())) {
                if (event->type() == QEvent::ShortcutOverride) {
                    event->accept();
                } else if (!ke->isAutoRepeat()) {
                    b->click();
                }
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::CycleArea(bool backwards)
{
    struct Area
    {
        QWidget *container;
        QWidget *target;
    };
    QList<Area> areas;
    // Areas in a fixed order: the active document's editor, then the special characters and the
    // clipboard history if they are visible; hidden panels are skipped.
    if (TForm2 *doc = ActiveDocument())
        areas.append({doc, doc->RichEdit1});
    if (FSpecialChars->isVisible())
        areas.append({FSpecialChars, FSpecialChars->ListBox1});
    if (FClipboardHistory->isVisible())
        areas.append({FClipboardHistory, FClipboardHistory->TextListBox1});
    if (areas.isEmpty())
        return;
    const QWidget *focus = QApplication::focusWidget();
    qsizetype current = -1;
    // The last area that holds the focus wins; with none, as with focus on a toolbar, the cycle
    // starts at the first area, or at the last when going backwards.
    for (qsizetype i = 0; i < areas.size(); ++i)
        if (isInside(focus, areas[i].container))
            current = i;
    const qsizetype n = areas.size();
    // Adding n - 1 steps back without a negative remainder: with n = 3 and current 0, forwards
    // gives 1 and backwards gives (0 + 2) % 3 = 2.
    const qsizetype next = current < 0 ? (backwards ? n - 1 : 0) : (current + (backwards ? n - 1 : 1)) % n;
    areas[next].target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

bool TForm1::event(QEvent *event)
{
    // Hints go to the hint line through the application hint only.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

// --- documents and menus --------------------------------------------------------

TForm2 *TForm1::ActiveDocument() const
{
    QMdiSubWindow *sub = ClientArea->currentSubWindow();
    auto *doc = sub ? qobject_cast<TForm2 *>(sub->widget()) : nullptr;
    // During DocumentWindowDestroyed the dying document can still be the current sub-window's
    // widget; reporting null keeps MergeMenus and the source's listeners away from it.
    return doc == FDestroyingDocument ? nullptr : doc;
}

QList<TForm2 *> TForm1::DocumentWindows() const
{
    QList<TForm2 *> out;
    for (QMdiSubWindow *sub : ClientArea->subWindowList(QMdiArea::CreationOrder))
        if (auto *doc = qobject_cast<TForm2 *>(sub->widget()); doc && doc != FDestroyingDocument)
            out << doc;
    return out;
}

QList<TForm2 *> TForm1::DocumentsByFocus() const
{
    // Most recently focused first, then the documents never focused, in creation order; stale
    // pointers and documents no longer in the area are dropped.
    QList<TForm2 *> out;
    const QList<TForm2 *> all = DocumentWindows();
    for (const QPointer<TForm2> &p : FFocusOrder)
        if (p && all.contains(p.data()))
            out << p.data();
    for (TForm2 *doc : all) // never focused: after the others
        if (!out.contains(doc))
            out << doc;
    return out;
}

void TForm1::noteFocus(TForm2 *document)
{
    if (!document)
        return;
    // removeAll first keeps each document in the list at most once before it moves to the front.
    FFocusOrder.removeAll(QPointer<TForm2>(document));
    FFocusOrder.prepend(document);
}

TForm2 *TForm1::CreateDocumentWindow()
{
    auto *doc = new TForm2;
    QMdiSubWindow *sub = ClientArea->addSubWindow(doc);
    // Closing the sub-window deletes it, and with it the document inside.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The window keys are the document window's own (Ctrl+F4, Ctrl+F6); the
    // system menu's bindings (Ctrl+W among them) would compete with them.
    if (QMenu *system = sub->systemMenu())
        for (QAction *a : system->actions())
            a->setShortcuts({});
    for (QMenu *m : std::as_const(doc->MainMenu1))
        TrackMenuHints(m);
    // Put in the focus order, shown, activated and given its menus before FormCreate runs, so that
    // during FormCreate the frame already reports it as the active document; its recovery copy
    // follows it from then on too.
    noteFocus(doc);
    sub->showMaximized();
    ClientArea->setActiveSubWindow(sub);
    MergeMenus();
    followForRecovery(doc);
    runGuarded([doc] { doc->FormCreate(); });
    return doc;
}

// --- recovery copies ---------------------------------------------------------------

void TForm1::followForRecovery(TForm2 *doc)
{
    // The copy is created with the document as its last argument, and RecoveryCopyOf finds it as
    // the document's direct child.
    auto *copy = new recovery::DocumentCopy(FRecovery, doc->RichEdit1->model(), [doc] { return doc->Caption(); }, doc);
    RichEdit *edit = doc->RichEdit1;
    // Content changes count only while the document is modified; becoming unmodified, as after a
    // save, is passed on to the copy.
    connect(edit, &RichEdit::ContentsChanged, copy, [edit, copy] {
        if (edit->IsModified())
            copy->changed();
    });
    connect(edit, &RichEdit::ModifiedChanged, copy, [copy](bool modified) {
        if (modified)
            copy->changed();
        else
            copy->unmodified();
    });
}

recovery::DocumentCopy *TForm1::RecoveryCopyOf(TForm2 *document)
{
    // Null for a null document and for one without a copy.
    return document ? document->findChild<recovery::DocumentCopy *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

namespace {

RecoveryEntry entryOf(const recovery::Copy &copy)
{
    RecoveryEntry e;
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    // A damaged copy has no record to read, so it is listed by its id and folder and dated by its
    // info file, or by its RTF file when the info file is missing.
    if (copy.damaged()) {
        e.damaged = true;
        e.name = copy.id;
        e.folder = QDir::toNativeSeparators(copy.folder);
        e.time = german.toString(QFileInfo(copy.infoPath()).exists() ? QFileInfo(copy.infoPath()).lastModified()
                                                                      : QFileInfo(copy.rtfPath()).lastModified(),
                                 format);
        return e;
    }
    const recovery::Record &r = *copy.record;
    // A document never saved is named by its caption and has no folder.
    if (r.path.isEmpty()) {
        e.name = r.caption;
    } else {
        const QFileInfo file(r.path);
        e.name = file.fileName();
        e.folder = QDir::toNativeSeparators(file.absolutePath());
    }
    e.time = german.toString(r.time.toLocalTime(), format);
    return e;
}

} // namespace

void TForm1::OfferRecovery()
{
    // releaseLeftovers runs on every way out, including the early return when there are no copies.
    const auto release = qScopeGuard([this] { FRecovery->releaseLeftovers(); });
    const QList<recovery::Copy> copies = FRecovery->leftovers();
    if (copies.isEmpty())
        return;
    QList<RecoveryEntry> entries;
    for (const recovery::Copy &c : copies)
        entries << entryOf(c);
    const RecoveryChoice choice = dialogs().recoveryDialog(this, entries);
    for (int i : choice.marked) {
        // Indices outside the list are ignored.
        if (i < 0 || i >= copies.size())
            continue;
        const recovery::Copy &c = copies[i];
        if (choice.action == RecoveryChoice::Delete) {
            FRecovery->discard(c);
        } else if (choice.action == RecoveryChoice::Open && !c.damaged()) {
            TForm2 *doc = CreateDocumentWindow();
            if (!runGuarded([&] { doc->RestoreRecoveredCopy(c.rtfPath(), *c.record); })) {
                // The copy stays for another try; the empty window goes.
                doc->RichEdit1->SetModified(false);
                doc->Close();
                continue;
            }
            // The document's own copy is made before the old one goes.
            RecoveryCopyOf(doc)->copyNow();
            // Waits until the store has written the new copy; only when that copy exists is the
            // old one discarded, so a failed write keeps the old one.
            FRecovery->waitForIdle();
            if (RecoveryCopyOf(doc)->hasCopy())
                FRecovery->discard(c);
        }
    }
}

void TForm1::MergeMenus()
{
    // Rebuilds the bar's menu entries only when the wanted list differs, as after activating
    // another window; actions in the bar that carry no menu are left alone.
    TForm2 *doc = ActiveDocument();
    const QList<QMenu *> wanted = MergeMenuGroups(MainMenu1, doc ? doc->MainMenu1 : QList<QMenu *>());
    QList<QAction *> wantedActions;
    for (QMenu *m : wanted)
        wantedActions << m->menuAction();
    QList<QAction *> current;
    for (QAction *a : menuBar()->actions())
        if (a->menu())
            current << a;
    if (current == wantedActions)
        return;
    for (QAction *a : std::as_const(current))
        menuBar()->removeAction(a);
    menuBar()->addActions(wantedActions);
}

void TForm1::DocumentWindowDestroyed(TForm2 *document)
{
    FFocusOrder.removeAll(QPointer<TForm2>(document));
    // While this is set, ActiveDocument and DocumentWindows skip the document, so MergeMenus
    // builds the bar without it; it is reset right afterwards.
    FDestroyingDocument = document;
    // Its menus are about to go; the bar falls back to what remains.
    for (QMenu *m : std::as_const(document->MainMenu1))
        menuBar()->removeAction(m->menuAction());
    MergeMenus();
    FDestroyingDocument = nullptr;
    // Its text goes after this call; then what it held goes back to the system.
    QTimer::singleShot(0, this, [] { allocator::releaseFreeMemory(); });
}

void TForm1::UpdateWindowMenu()
{
    // The entries from the last opening go first, separator included; deleting the separator also
    // deletes the action group made its child.
    for (QAction *a : std::as_const(FWindowListActions)) {
        Fenster1->removeAction(a);
        delete a;
    }
    FWindowListActions.clear();
    const QList<TForm2 *> docs = DocumentWindows();
    if (docs.isEmpty())
        return;
    QAction *sep = Fenster1->addSeparator();
    FWindowListActions << sep;
    // One choice among several: the active window is marked as a selected
    // option, the others carry no empty check boxes.
    auto *choice = new QActionGroup(sep);
    choice->setExclusive(true);
    TForm2 *active = ActiveDocument();
    int n = 1;
    for (TForm2 *doc : docs) {
        QString caption = doc->Caption();
        // Ampersands are doubled so that a caption such as "A&B" shows literally; the access key
        // is the number, as in "&1".
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto *a = new QAction(QStringLiteral("&%1 %2").arg(n++).arg(caption), Fenster1);
        a->setCheckable(true);
        a->setChecked(doc == active);
        choice->addAction(a);
        // Sets HelpContext to 0, the value handleMenuHelp treats as none, so F1 here falls back to
        // the menu's context.
        a->setProperty("HelpContext", 0);
        // A QPointer, so that an entry chosen after its document has closed does nothing.
        QPointer<TForm2> target(doc);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target && target->SubWindow())
                ClientArea->setActiveSubWindow(target->SubWindow());
        });
        Fenster1->addAction(a);
        FWindowListActions << a;
    }
}

// --- commands ------------------------------------------------------------------

void TForm1::Neu1Click()
{
    CreateDocumentWindow();
}

void TForm1::ffnen1Click()
{
    if (!OpenDialog1->Execute(this))
        return;
    TForm2 *doc = CreateDocumentWindow();
    doc->LoadDocument(OpenDialog1->FileName);
}

void TForm1::Druckereinrichten1Click()
{
    PrinterSetupDialog1->Execute(this);
}

void TForm1::Beenden1Click()
{
    close();
}

void TForm1::Nebeneinander1Click()
{
    // Stacks the visible, not minimized windows as full-width rows of equal height in creation
    // order: an area 600 px tall with 3 windows gives rows of 200 at y 0, 200 and 400. When a row
    // would be lower than the first window's minimum size hint, Qt's tiling is used instead.
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *sub : ClientArea->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isMinimized() && sub->isVisible())
            windows << sub;
    if (windows.isEmpty())
        return;
    const QRect area = ClientArea->viewport()->rect();
    const int height = area.height() / int(windows.size());
    if (height < windows.first()->minimumSizeHint().height()) {
        ClientArea->tileSubWindows(); // too many for one column
        return;
    }
    int y = 0;
    for (QMdiSubWindow *sub : std::as_const(windows)) {
        // Maximized windows are made normal first so that they take the row's geometry.
        if (sub->isMaximized())
            sub->showNormal();
        sub->setGeometry(0, y, area.width(), height);
        y += height;
    }
}

void TForm1::berlappend1Click()
{
    // Cascades only when there are windows.
    if (!ClientArea->subWindowList().isEmpty())
        ClientArea->cascadeSubWindows();
}

void TForm1::Symboleandorden1Click()
{
    const QRect area = ClientArea->viewport()->rect();
    int x = 0;
    // Minimized windows line up along the bottom from the left, in creation order; y starts just
    // below the area.
    int y = area.bottom() + 1;
    for (QMdiSubWindow *sub : ClientArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        // A new row goes one window height above the last; x > 0 keeps a window wider than the
        // area from opening an empty row.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        // The first window lifts y by its own height: with bottom 399 and height 30, y goes from
        // 400 to 370.
        if (x == 0 && y == area.bottom() + 1)
            y -= size.height();
        sub->move(x, y);
        x += size.width();
    }
}

void TForm1::Hilfe1Click()
{
    ShowHelpContents(this);
}

void TForm1::Info1Click()
{
    About1->Execute();
}

void TForm1::RxSpeedButton1Click() { Neu1Click(); }
void TForm1::RxSpeedButton2Click() { ffnen1Click(); }

// The toolbar's document commands run on the active document; with none
// they only beep.
void TForm1::onActiveDocument(void (TForm2::*command)())
{
    if (TForm2 *doc = ActiveDocument())
        (doc->*command)();
    else
        Beep();
}

void TForm1::RxSpeedButton3Click() { onActiveDocument(&TForm2::Speichern1Click); }

void TForm1::RxSpeedButton4Click()
{
    // Prints under the document's caption; with no document it only beeps.
    if (TForm2 *doc = ActiveDocument())
        doc->RichEdit1->Print(doc->Caption());
    else
        Beep();
}

void TForm1::RxSpeedButton5Click() { onActiveDocument(&TForm2::Rckgnig1Click); }
void TForm1::RxSpeedButton6Click() { onActiveDocument(&TForm2::Ausschneiden1Click); }
void TForm1::RxSpeedButton7Click() { onActiveDocument(&TForm2::KOpieren1Click); }
void TForm1::RxSpeedButton8Click() { onActiveDocument(&TForm2::Einfgen1Click); }
void TForm1::RxSpeedButton19Click() { onActiveDocument(&TForm2::Suchen2Click); }

// --- side panel hooks ------------------------------------------------------------

void TForm1::ShowClipboardText() { FClipboardHistory->ShowClipboardText(); }
void TForm1::RememberClipboard() { FClipboardHistory->RememberClipboard(); }

// --- the document windows' side of the frame ------------------------------------

void TForm1::ShowArea(Area area, bool visible)
{
    switch (area) {
    case Area::SpecialCharacters:
        FSpecialChars->setVisible(visible);
        break;
    case Area::ClipboardHistory:
        FClipboardHistory->setVisible(visible);
        break;
    case Area::Toolbars:
        // The frame's layout keeps the main toolbar above the format bar.
        if (visible) {
            FFormatBar->Panel8->show();
            Panel4->show();
        } else {
            Panel4->hide();
            FFormatBar->Panel8->hide();
        }
        break;
    case Area::StatusBar:
        StatusBar1->setVisible(visible);
        break;
    }
}

bool TForm1::ExecuteSaveDialog(QWidget *owner, QString *fileName)
{
    // fileName is written only when the dialog is accepted.
    if (!SaveDialog1->Execute(owner))
        return false;
    *fileName = SaveDialog1->FileName;
    return true;
}

bool TForm1::ExecutePrintDialog(QWidget *owner)
{
    return PrintDialog1->Execute(owner);
}

QString TForm1::PendingCommandLineFile() const
{
    // Empty once CommandLineFileDone has been called or when no argument was given; only the first
    // argument is ever offered.
    if (FCommandLineDone || FCommandLineArguments.isEmpty())
        return QString();
    return FCommandLineArguments.constFirst();
}

void TForm1::CommandLineFileDone()
{
    FCommandLineDone = true;
}

void TForm1::RunCommand(Command command)
{
    switch (command) {
    case Command::New: Neu1Click(); break;
    case Command::Open: ffnen1Click(); break;
    case Command::PrinterSetup: Druckereinrichten1Click(); break;
    case Command::About: Info1Click(); break;
    case Command::Exit: Beenden1Click(); break;
    case Command::Help: Hilfe1Click(); break;
    case Command::Find: FFindReplace->ShowFindDialog(); break;
    case Command::Replace: FFindReplace->ShowReplaceDialog(); break;
    case Command::FindNext: FFindReplace->FindNext(); break;
    }
}

void TForm1::ShowSelectionFormat(TForm2 *document)
{
    // The bar shows the active document's format only: a window behind it
    // that changes its selection (when windows are arranged, say) has no
    // say in what the bar shows, nor in what it writes.
    if (document == ActiveDocument())
        Q_EMIT FActiveSource->CaretFormatChanged();
}

TTextAttributes TForm1::ActiveTextAttributes() const
{
    return FFormatBar->ActiveTextAttributes();
}

void TForm1::SetSpecialCharFontName(const QString &name)
{
    // The format bar is built before the side panels.
    if (FSpecialChars)
        FSpecialChars->SetListFontName(name);
}

// --- close sequence ----------------------------------------------------------------

bool TForm1::CloseQueryAll()
{
    // The documents are asked most recently focused first; the first one that refuses, or whose
    // query fails, stops the close, and the documents after it are not asked.
    for (TForm2 *doc : DocumentsByFocus()) {
        bool canClose = true;
        if (!runGuarded([&] { doc->FormCloseQuery(canClose); }) || !canClose)
            return false;
    }
    runGuarded([this] { FormCloseQuery(); }); // the frame closes even when a write failed
    return true;
}

bool TForm1::FormCloseQuery()
{
    // Always returns true; stores the placement and the two panel widths that FormCreate reads
    // back.
    SaveFramePlacement(this);
    WriteSetting(QStringLiteral("ExtraCharWidth"), QString::number(FSpecialChars->width()));
    WriteSetting(QStringLiteral("ClipbrdWidth"), QString::number(FClipboardHistory->width()));
    return true;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Also the path taken by Beenden1Click, whose close() ends up here.
    if (CloseQueryAll())
        event->accept();
    else
        event->ignore();
}
