/*
 * Builds a document window by stacking a ruler, a rich text control in a sunken panel and a status
 * line in one column. Its own menus and context menu send each item through guard or runGuarded to
 * a handler method. Frame-side work such as new windows, search, dialogs, the format bar, the
 * clipboard view and the command-line file goes to the DocumentHost returned by Host(). The
 * caption also sets the document's file name. Loading, saving and recovery keep the modified flag
 * and the "Geändert" label in step. FormCreate must run after construction, and closeEvent leads
 * through FormCloseQuery and AskSaveChanges to FormClose.
 */
#include "document/Unit2.h"

#include "document/documenthost.h"
#include "document/ruler.h"
#include "system/settings.h"
#include "widgets/designer.h"
#include "system/appicon.h"
#include "widgets/dialogs.h"
#include "widgets/errordisplay.h"
#include "model/recovery.h"
#include "model/textdocument.h"
#include "widgets/richedit.h"
#include "widgets/spellunderline.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {
// The caption of a window without a file; SetCaption turns it into an empty file name.
const QString Untitled = QStringLiteral("Unbenannt");
}

bool isRtfExtension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // A dot before the last separator belongs to a folder name. "C:\docs.v2\letter" has its last
    // dot before the last "\", so it is not RTF.
    for (QChar sep : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        if (path.lastIndexOf(sep) > dot)
            return false;
    const QString ext = path.mid(dot);
    // The extension counts its dot, so ".rtf2" (5) and ".rt" (3) fail here.
    if (ext.size() != 4)
        return false;
    // Letters a to z only: no other character folds.
    const char *rtf = ".RTF";
    // Index 0 is the dot, which the fold leaves alone. ".Rtf" becomes ".RTF" character by
    // character and matches; ".rtx" fails at index 3.
    for (int i = 0; i < 4; ++i) {
        char16_t c = ext[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != char16_t(rtf[i]))
            return false;
    }
    return true;
}

TForm2::TForm2(QWidget *parent, DocumentHost *host) : QWidget(parent), FHost(host)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(Untitled);
    setWindowIcon(applicationIcon());
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Ruler = new TRuler(this);
    Ruler->setObjectName(QStringLiteral("Ruler"));
    // The ruler's parts are kept as fields so that indentDropped and PlaceRulerMarkers can reach
    // and compare the markers directly.
    rulerline = Ruler->rulerline;
    FirstInd = Ruler->FirstInd;
    LeftInd = Ruler->LeftInd;
    RightInd = Ruler->RightInd;
    // A drop goes through runGuarded like the menu handlers, so a failing indent change does not
    // escape the signal.
    connect(Ruler, &TRuler::IndentDropped, this,
            [this](TRulerMarker *marker) { runGuarded([&] { indentDropped(marker); }); });
    column->addWidget(Ruler);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *editLayout = new QVBoxLayout(Panel1);
    editLayout->setContentsMargins(1, 1, 1, 1);
    RichEdit1 = new RichEdit(Panel1);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAccessibleName(QStringLiteral("Text"));
    RichEdit1->SetFontName(QStringLiteral("Arial"));
    RichEdit1->SetWordWrap(true);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setTabChangesFocus(false);
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    editLayout->addWidget(RichEdit1);
    // Stretch factor 1 gives all spare height to the text panel; the ruler and the 19-pixel status
    // line keep their sizes.
    column->addWidget(Panel1, 1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(19);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *status = new QHBoxLayout(Panel2);
    status->setContentsMargins(1, 0, 0, 0);
    status->setSpacing(0);
    Label1 = new QLabel(Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    // No fixed accessible names on the two status texts: a label without one
    // is read by what it shows and announces each change of its text.
    Label1->setAccessibleDescription(QStringLiteral("Zeile, Spalte"));
    Bevel1 = new QFrame(Panel2);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    Bevel1->setFixedWidth(6);
    Label2 = new QLabel(Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    StatusBar1 = new QSizeGrip(Panel2);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedWidth(19);
    status->addWidget(Label1);
    status->addWidget(Bevel1);
    status->addWidget(Label2);
    // The stretch after Label2 keeps both labels at the left end of the status line.
    status->addStretch(1);
    column->addWidget(Panel2);

    buildMenus();
    // Comes after buildMenus, which creates the menu items the edit keys are routed to.
    RouteEditShortcuts();

    // Window keys of the client area, active while the focus is in here.
    NextWindowKey = new QAction(this);
    NextWindowKey->setObjectName(QStringLiteral("NextWindowKey"));
    NextWindowKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
    // The key acts only while the focus is in this form or a child, so each open document window
    // answers only for itself.
    NextWindowKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(NextWindowKey);
    connect(NextWindowKey, &QAction::triggered, this, [this] {
        // A form outside an MDI area has no sub-window, and the key then does nothing.
        if (QMdiSubWindow *sub = SubWindow())
            sub->mdiArea()->activateNextSubWindow();
    });
    CloseWindowKey = new QAction(this);
    CloseWindowKey->setObjectName(QStringLiteral("CloseWindowKey"));
    CloseWindowKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    CloseWindowKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(CloseWindowKey);
    // Goes through Close, so the usual question about unsaved changes is asked.
    connect(CloseWindowKey, &QAction::triggered, this, [this] { Close(); });

    // The selection change of an edit comes before the control counts the
    // edit as a change; the modified marker also follows the flag itself.
    connect(RichEdit1, &RichEdit::ModifiedChanged, this, &TForm2::ShowModifiedState);
    connect(RichEdit1, &RichEdit::OnSelectionChange, this, guard(this, &TForm2::RichEdit1SelectionChange));
    connect(RichEdit1, &RichEdit::OnKeyUp, this, guard(this, &TForm2::RichEdit1KeyUp));
    connect(RichEdit1, &RichEdit::OnMouseUp, this, guard(this, &TForm2::RichEdit1MouseUp));
    connect(RichEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // If preparing the spelling items fails, the menu is still shown with its fixed items.
        runGuarded([&] { PreparePopupMenu(pos); });
        PopupMenu1->exec(RichEdit1->viewport()->mapToGlobal(pos));
        // Runs after exec returns, so the next popup starts without the previous word's
        // suggestions.
        RemoveSpellItems();
    });
}

TForm2::~TForm2()
{
    // Tells the host, default or own, that this window is going away.
    Host()->DocumentWindowDestroyed(this);
}

DocumentHost *TForm2::Host() const
{
    // The default host stands in when the constructor got none, so callers never test for null.
    return FHost ? FHost : defaultDocumentHost();
}

void TForm2::buildMenus()
{
    // Turns a key combination into the QKeySequence the item helpers take.
    const auto key = [](QKeyCombination k) { return QKeySequence(k); };

    Datei1 = MakeMenu(this, "Datei1", QStringLiteral("&Datei"), QStringLiteral("Dateioptionen"), 1);
    Neu1 = MakeItem(Datei1, "Neu1", QStringLiteral("&Neu"), key(Qt::CTRL | Qt::Key_N), QStringLiteral("Neue Datei"));
    ffnen1 = MakeItem(Datei1, "ffnen1", QStringLiteral("&Öffnen..."), key(Qt::CTRL | Qt::Key_O), QStringLiteral("Datei öffnen"));
    N3 = MakeSeparator(Datei1, "N3");
    Speichern1 = MakeItem(Datei1, "Speichern1", QStringLiteral("&Speichern"), key(Qt::CTRL | Qt::Key_S), QStringLiteral("Datei speichern"));
    Speichernunter1 = MakeItem(Datei1, "Speichernunter1", QStringLiteral("Speichern &unter..."), {}, QStringLiteral("Datei speichern unter"));
    N2 = MakeSeparator(Datei1, "N2");
    Drucken1 = MakeItem(Datei1, "Drucken1", QStringLiteral("&Drucken..."), key(Qt::CTRL | Qt::Key_P), QStringLiteral("Datei drucken"));
    Druckereinrichten1 = MakeItem(Datei1, "Druckereinrichten1", QStringLiteral("Drucker &einrichten..."), {}, QStringLiteral("Drucker einrichten"));
    N1 = MakeSeparator(Datei1, "N1");
    Beenden1 = MakeItem(Datei1, "Beenden1", QStringLiteral("B&eenden"), key(Qt::ALT | Qt::Key_F4), QStringLiteral("Programm beenden"));

    Bearbeiten1 = MakeMenu(this, "Bearbeiten1", QStringLiteral("&Bearbeiten"), QStringLiteral("Bearbeiten-Menü"), 1);
    Rckgnig1 = MakeItem(Bearbeiten1, "Rckgnig1", QStringLiteral("&Rückgänig"), key(Qt::CTRL | Qt::Key_Z), QStringLiteral("Rückgänig"));
    N5 = MakeSeparator(Bearbeiten1, "N5");
    Ausschneiden1 = MakeItem(Bearbeiten1, "Ausschneiden1", QStringLiteral("&Ausschneiden"), key(Qt::CTRL | Qt::Key_X), QStringLiteral("Ausschneiden"));
    KOpieren1 = MakeItem(Bearbeiten1, "KOpieren1", QStringLiteral("&Kopieren"), key(Qt::CTRL | Qt::Key_C), QStringLiteral("Kopieren"));
    Einfgen1 = MakeItem(Bearbeiten1, "Einfgen1", QStringLiteral("&Einfügen"), key(Qt::CTRL | Qt::Key_V), QStringLiteral("Einfügen"));
    Lschen1 = MakeItem(Bearbeiten1, "Lschen1", QStringLiteral("&Löschen"), key(Qt::CTRL | Qt::Key_Delete), QStringLiteral("Löschen"));
    N6 = MakeSeparator(Bearbeiten1, "N6");
    Allesmakieren1 = MakeItem(Bearbeiten1, "Allesmakieren1", QStringLiteral("Alles &makieren"), key(Qt::CTRL | Qt::Key_A), QStringLiteral("Alles makieren"));

    SUchen1 = MakeMenu(this, "SUchen1", QStringLiteral("&Suchen"), QStringLiteral("Suchen-Menü"), 1);
    Suchen2 = MakeItem(SUchen1, "Suchen2", QStringLiteral("&Suchen..."), key(Qt::CTRL | Qt::Key_F), QStringLiteral("Textstell(en) suchen"));
    Ersetzen1 = MakeItem(SUchen1, "Ersetzen1", QStringLiteral("&Ersetzen..."), key(Qt::CTRL | Qt::Key_R), QStringLiteral("Teststell(en) ersetzen"));
    Weitersuchen1 = MakeItem(SUchen1, "Weitersuchen1", QStringLiteral("&Weitersuchen"), QKeySequence(Qt::Key_F3), QStringLiteral("Textstelle weitersuchen"));

    Einfgen2 = MakeMenu(this, "Einfgen2", QStringLiteral("&Einfügen"), QStringLiteral("Einfügen-Menü"), 1);
    DatumZeit1 = MakeItem(Einfgen2, "DatumZeit1", QStringLiteral("&Datum+Zeit"), {}, QStringLiteral("Datum+Zeit einfügen"));

    Ansicht1 = MakeMenu(this, "Ansicht1", QStringLiteral("&Ansicht"), QStringLiteral("Ansicht-Menü"), 1);
    Zeilenumbruch1 = MakeItem(Ansicht1, "Zeilenumbruch1", QStringLiteral("&Zeilenumbruch"), {}, QStringLiteral("Zeilenumbruch"));
    N7 = MakeSeparator(Ansicht1, "N7");
    Sonderzeichen1 = MakeItem(Ansicht1, "Sonderzeichen1", QStringLiteral("&Sonderzeichen"), {}, QStringLiteral("Sonderzeichen anzeigen?"));
    Zwischenablage1 = MakeItem(Ansicht1, "Zwischenablage1", QStringLiteral("&Zwischenablage"), {}, QStringLiteral("Gesicherte Zwischenablage anzeigen?"));
    Symbolleisten1 = MakeItem(Ansicht1, "Symbolleisten1", QStringLiteral("&Symbolleisten"), {}, QStringLiteral("Symbolleisten anzeigen?"));
    Statusleiste1 = MakeItem(Ansicht1, "Statusleiste1", QStringLiteral("Statusleiste"), {}, QStringLiteral("Statusleiste anzeigen?"));
    // These view items start checked; FormCreate unchecks those whose stored setting is "0".
    for (QAction *a : {Zeilenumbruch1, Sonderzeichen1, Zwischenablage1, Symbolleisten1, Statusleiste1}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    Rechtschreibung1 = MakeItem(Ansicht1, "Rechtschreibung1", QStringLiteral("&Rechtschreibprüfung"), {},
                                QStringLiteral("Rechtschreibung beim Tippen prüfen?"));
    Rechtschreibung1->setCheckable(true);
    // The context object is the action itself, so the connection ends when the action is
    // destroyed.
    Rechtschreibung1->setChecked(SpellingService::instance().isOn());
    // One switch for every document: each window's item follows it.
    connect(&SpellingService::instance(), &SpellingService::changed, Rechtschreibung1,
            [this] { Rechtschreibung1->setChecked(SpellingService::instance().isOn()); });

    N4 = MakeMenu(this, "N4", QStringLiteral("&?"), QStringLiteral("Hilfe"), 10);
    Hilfe1 = MakeItem(N4, "Hilfe1", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), QStringLiteral("Hilfe zu Velkor-Edit"));
    N8 = MakeSeparator(N4, "N8");
    Info1 = MakeItem(N4, "Info1", QStringLiteral("&Info..."), key(Qt::CTRL | Qt::Key_F1), QStringLiteral("Programminfo"));

    // The order here is the order of the menus in the frame's menu bar.
    MainMenu1 = {Datei1, Bearbeiten1, SUchen1, Einfgen2, Ansicht1, N4};

    // Each item's triggered signal reaches its handler wrapped by guard(this, handler).
    const std::pair<QAction *, void (TForm2::*)()> wiring[] = {
        {Neu1, &TForm2::Neu1Click},
        {ffnen1, &TForm2::ffnen1Click},
        {Speichern1, &TForm2::Speichern1Click},
        {Speichernunter1, &TForm2::Speichernunter1Click},
        {Drucken1, &TForm2::Drucken1Click},
        {Druckereinrichten1, &TForm2::Druckereinrichten1Click},
        {Beenden1, &TForm2::Beenden1Click},
        {Rckgnig1, &TForm2::Rckgnig1Click},
        {Ausschneiden1, &TForm2::Ausschneiden1Click},
        {KOpieren1, &TForm2::KOpieren1Click},
        {Einfgen1, &TForm2::Einfgen1Click},
        {Lschen1, &TForm2::Lschen1Click},
        {Allesmakieren1, &TForm2::Allesmakieren1Click},
        {Suchen2, &TForm2::Suchen2Click},
        {Ersetzen1, &TForm2::Ersetzen1Click},
        {Weitersuchen1, &TForm2::Weitersuchen1Click},
        {DatumZeit1, &TForm2::DatumZeit1Click},
        {Zeilenumbruch1, &TForm2::Zeilenumbruch1Click},
        {Sonderzeichen1, &TForm2::Sonderzeichen1Click},
        {Zwischenablage1, &TForm2::Zwischenablage1Click},
        {Symbolleisten1, &TForm2::Symbolleisten1Click},
        {Statusleiste1, &TForm2::Statusleiste1Click},
        {Rechtschreibung1, &TForm2::Rechtschreibung1Click},
        {Hilfe1, &TForm2::Hilfe1Click},
        {Info1, &TForm2::Info1Click},
    };
    for (const auto &[action, handler] : wiring)
        connect(action, &QAction::triggered, this, guard(this, handler));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Popup items reuse the main menu's handlers but carry no shortcut and no status text.
    const auto popupItem = [this](const char *name, const QString &caption, void (TForm2::*handler)()) {
        QAction *a = MakeItem(PopupMenu1, name, caption, {}, QString());
        connect(a, &QAction::triggered, this, guard(this, handler));
        return a;
    };
    Rckgnig2 = popupItem("Rckgnig2", QStringLiteral("&Rückgänig"), &TForm2::Rckgnig1Click);
    N9 = MakeSeparator(PopupMenu1, "N9");
    Ausschneiden2 = popupItem("Ausschneiden2", QStringLiteral("&Ausschneiden"), &TForm2::Ausschneiden1Click);
    Kopieren2 = popupItem("Kopieren2", QStringLiteral("&Kopieren"), &TForm2::KOpieren1Click);
    Einfgen3 = popupItem("Einfgen3", QStringLiteral("&Einfügen"), &TForm2::Einfgen1Click);
    Lschen2 = popupItem("Lschen2", QStringLiteral("&Löschen"), &TForm2::Lschen1Click);
    N10 = MakeSeparator(PopupMenu1, "N10");
    Allesmakieren2 = popupItem("Allesmakieren2", QStringLiteral("&Alles makieren"), &TForm2::Allesmakieren1Click);
}

void TForm2::PreparePopupMenu(const QPoint &pos)
{
    // Earlier spelling items go first, so repeated calls never stack suggestions.
    RemoveSpellItems();
    FSpellItems = RichEdit1->spelling()->contextActions(pos, PopupMenu1);
    const QList<QAction *> items = PopupMenu1->actions();
    // Inserted before the first fixed item; on an empty menu insertActions with a null anchor
    // appends instead.
    PopupMenu1->insertActions(items.isEmpty() ? nullptr : items.first(), FSpellItems);
}

void TForm2::RemoveSpellItems()
{
    for (QAction *a : std::as_const(FSpellItems)) {
        PopupMenu1->removeAction(a);
        // Taken off the menu at once but deleted later by the event loop; clearing the list makes
        // a second call do nothing.
        a->deleteLater();
    }
    FSpellItems.clear();
}

QString TForm2::Caption() const
{
    return windowTitle();
}

void TForm2::SetCaption(const QString &caption)
{
    // "Unbenannt" clears the file name, which makes the next SaveDocument ask for one. Any other
    // caption becomes the file name as it is.
    RichEdit1->model()->setFileName(caption == Untitled ? QString() : caption);
    setWindowTitle(caption);
}

QMdiSubWindow *TForm2::SubWindow() const
{
    // Null when the parent is missing or is not an MDI sub-window.
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

bool TForm2::Close()
{
    if (QMdiSubWindow *sub = SubWindow())
        return sub->close();
    return close();
}

void TForm2::FormCreate()
{
    // 1. the size grip sits at the right end of the status line (layout);
    BuildRulerTicks();
    // The markers, the format bar and the label are set from the caret before the view flags are
    // read.
    SyncFromSelection();
    ShowModifiedState();
    const std::pair<QAction *, const char *> views[] = {
        {Sonderzeichen1, "ShowExtraChar"},
        {Zwischenablage1, "ShowClipbrd"},
        {Symbolleisten1, "ShowToolbars"},
        {Statusleiste1, "ShowStatusBar"},
    };
    for (const auto &[item, name] : views)
        if (ReadSetting(QString::fromLatin1(name)) == QLatin1String("0"))
            item->setChecked(false);
    // Spell checking: as remembered; without a value, on when a German
    // dictionary is installed.
    const QString spellCheck = ReadSetting(QStringLiteral("SpellCheck"));
    // Any value other than "0" or "1" leaves the spelling service at its own setting.
    if (spellCheck == QLatin1String("0") || spellCheck == QLatin1String("1"))
        SpellingService::instance().setOn(spellCheck == QLatin1String("1"));
    // Last, so the file loads into a window that is fully set up.
    HandleCommandLine();
}

void TForm2::HandleCommandLine()
{
    const QString argument = Host()->PendingCommandLineFile();
    // No pending file, or one that another window has already handled: nothing to do.
    if (argument.isEmpty())
        return;
    // A file that exists but cannot be read raises here and stays pending,
    // so the next window tries again.
    if (QFileInfo(argument).isFile()) {
        LoadDocument(argument);
    } else {
        dialogs().messageBox(this, QStringLiteral("Datei ") + argument + QStringLiteral(" nicht gefunden"),
                             QStringLiteral("Velkor-Edit"), MsgIcon::Error, MsgButtons::Ok);
    }
    // A missing file is reported once and marked done, so later windows do not report it again.
    Host()->CommandLineFileDone();
}

void TForm2::LoadDocument(const QString &path)
{
    RichEdit1->LoadFile(path);
    SetCaption(path);
    // Any other extension loads as plain text in Courier New: "notes.txt" becomes plain text,
    // while "Brief.RTF" stays rich text.
    if (!isRtfExtension(path)) {
        RichEdit1->SetPlainText(true);
        RichEdit1->SetFontName(QStringLiteral("Courier New"));
    }
    // Cleared after the mode switch, so the freshly loaded document counts as unchanged.
    RichEdit1->SetModified(false);
    ShowModifiedState();
}

void TForm2::RestoreRecoveredCopy(const QString &rtfPath, const recovery::Record &record)
{
    // The copy is RTF whatever the document's kind.
    RichEdit1->SetPlainText(false);
    RichEdit1->LoadFile(rtfPath);
    SetCaption(record.caption);
    // Set after SetCaption, so the record's path wins over whatever the caption would have named.
    RichEdit1->model()->setFileName(record.path);
    RichEdit1->SetPlainText(record.plainText);
    RichEdit1->model()->setEncoding(record.encoding);
    if (record.plainText)
        RichEdit1->SetFontName(QStringLiteral("Courier New"));
    // Marked modified so that closing asks and the next save writes the restored text to
    // record.path.
    RichEdit1->SetModified(true);
    ShowModifiedState();
}

void TForm2::Neu1Click()
{
    Host()->RunCommand(DocumentHost::Command::New);
}

void TForm2::Speichern1Click()
{
    SaveDocument();
}

void TForm2::Speichernunter1Click()
{
    SaveDocumentAs();
}

bool TForm2::SaveDocument()
{
    const QString fileName = RichEdit1->model()->fileName();
    // A document without a file name (Unbenannt) goes through the save-as dialog instead.
    if (fileName.isEmpty())
        return SaveDocumentAs();
    RichEdit1->SaveFile(fileName);
    RichEdit1->SetModified(false);
    ShowModifiedState();
    return true;
}

bool TForm2::SaveDocumentAs()
{
    QString path;
    // A cancelled dialog returns false with nothing written and the modified flag untouched.
    if (!Host()->ExecuteSaveDialog(this, &path))
        return false;
    RichEdit1->SaveFile(path); // in the document's mode, whatever the new name
    // The new path becomes the caption and the file name, so the next plain save goes to it
    // without asking.
    SetCaption(path);
    RichEdit1->SetModified(false);
    ShowModifiedState();
    return true;
}

void TForm2::ShowModifiedState()
{
    // The label is empty when nothing has changed.
    Label2->setText(RichEdit1->IsModified() ? QStringLiteral("Geändert") : QString());
}

bool TForm2::AskSaveChanges()
{
    // An unchanged document closes without a question.
    if (!RichEdit1->IsModified())
        return true;
    switch (dialogs().confirm(this, QStringLiteral("Änderungen in ") + Caption() + QStringLiteral(" Speichern?"))) {
    case MsgAnswer::Yes:
        // A cancelled save-as dialog keeps the window and its changes.
        return SaveDocument();
    case MsgAnswer::No:
        // "No" discards the changes and lets the close go on.
        return true;
    default:
        // Any other answer, such as cancelling the dialog, keeps the window open.
        return false;
    }
}

void TForm2::InsertViaClipboard(const QString &text)
{
    RichEdit1->InsertPlainText(text);
}

void TForm2::FormCloseQuery(bool &CanClose)
{
    // Writes the "1" and "0" that FormCreate reads back, where only "0" unchecks an item.
    const auto flag = [](QAction *item) { return item->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    // A settings file that cannot be written must not keep the user from
    // closing (or from quitting at all): the failure is shown and the close
    // goes on to the question about unsaved changes.
    runGuarded([&] {
        WriteSetting(QStringLiteral("ShowExtraChar"), flag(Sonderzeichen1));
        WriteSetting(QStringLiteral("ShowClipbrd"), flag(Zwischenablage1));
        WriteSetting(QStringLiteral("ShowToolbars"), flag(Symbolleisten1));
        WriteSetting(QStringLiteral("ShowStatusbar"), flag(Statusleiste1));
    });
    // The answer about unsaved changes alone decides whether the window closes.
    CanClose = AskSaveChanges();
}

void TForm2::FormClose()
{
    // Closing frees the window: the client-area window around it deletes
    // itself, and this form with it.
    if (QMdiSubWindow *sub = SubWindow())
        sub->setAttribute(Qt::WA_DeleteOnClose);
    else
        setAttribute(Qt::WA_DeleteOnClose);
}

void TForm2::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    // If the guarded query itself fails, the window stays open rather than closing with unsaved
    // work.
    if (!runGuarded([&] { FormCloseQuery(canClose); }))
        canClose = false;
    if (!canClose) {
        // An ignored event keeps both the form and its sub-window open.
        event->ignore();
        return;
    }
    // Deletion is arranged only once the close has been accepted.
    FormClose();
    event->accept();
}

void TForm2::RichEdit1SelectionChange()
{
    SyncFromSelection();
    ShowModifiedState();
}

void TForm2::RichEdit1KeyUp()
{
    const int s = RichEdit1->SelectionStart();
    const int line = RichEdit1->LineFromChar(s);
    // The line number from LineFromChar starts at 0, and the column is the caret's offset in its
    // line plus one. A caret at 15 on a line starting at 10 that LineFromChar reports as 1 shows "
    // 2, 6 ".
    const int column = s - RichEdit1->LineStart(line) + 1;
    Label1->setText(QStringLiteral(" %1, %2 ").arg(line + 1).arg(column));
}

void TForm2::RichEdit1MouseUp()
{
    SyncFromSelection();
    // A mouse selection may have copied text, so the host refreshes its clipboard view.
    Host()->ShowClipboardText();
}

void TForm2::SyncFromSelection()
{
    FSyncing = true;
    // The scope guard resets FSyncing even when the code below leaves by an exception.
    const auto done = qScopeGuard([this] { FSyncing = false; });
    PlaceRulerMarkers();
    Host()->ShowSelectionFormat(this);
}

// ---------------------------------------------------------------- ruler

void TForm2::BuildRulerTicks()
{
    Ruler->SetCaption(ruler::tickString());
}

void TForm2::PlaceRulerMarkers()
{
    const int W = Ruler->width();
    const int first = RichEdit1->ParagraphFormat().firstIndent;
    Ruler->MoveMarker(FirstInd, ruler::firstMarkerLeft(first));
    const ParaFormat p = RichEdit1->ParagraphFormat();
    Ruler->MoveMarker(LeftInd, ruler::leftMarkerLeft(p.firstIndent, p.leftIndent));
    const int right = RichEdit1->ParagraphFormat().rightIndent;
    // The right marker is placed from the ruler's width W, so it moves whenever the ruler is
    // resized.
    Ruler->MoveMarker(RightInd, ruler::rightMarkerLeft(W, right));
    // What the markers show, for screen readers.
    FirstInd->setAccessibleDescription(QStringLiteral("%1 pt").arg(first));
    // The left marker stands at the sum of the two indents; qint64 keeps that sum from overflowing
    // int. With a first-line indent of 20 and a left indent of 10 it reads "30 pt".
    LeftInd->setAccessibleDescription(QStringLiteral("%1 pt").arg(qint64(p.firstIndent) + p.leftIndent));
    RightInd->setAccessibleDescription(QStringLiteral("%1 pt").arg(right));
}

void TForm2::FitEditRect()
{
    // The layout rectangle is recomputed from the control's current client size.
    RichEdit1->SetFormatRect(ruler::formatRect(RichEdit1->ClientWidth(), RichEdit1->ClientHeight()));
}

void TForm2::FormPaint()
{
    FitEditRect();
}

void TForm2::FormResize()
{
    // The rectangle is refitted and the markers placed again, since the right marker depends on
    // the new width. The etched line is then stretched to the ruler.
    FitEditRect();
    SyncFromSelection();
    rulerline->resize(Ruler->width(), rulerline->height());
}

void TForm2::paintEvent(QPaintEvent *event)
{
    // Qt's own handling runs first, and the form's part runs guarded after it.
    QWidget::paintEvent(event);
    runGuarded([this] { FormPaint(); });
}

void TForm2::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    runGuarded([this] { FormResize(); });
}

void TForm2::indentDropped(TRulerMarker *marker)
{
    // Markers are matched by identity; a drop on any other marker is ignored.
    if (marker == FirstInd)
        FirstIndMouseUp();
    else if (marker == LeftInd)
        LeftIndMouseUp();
    else if (marker == RightInd)
        RightIndMouseUp();
}

void TForm2::LeftIndMouseUp()
{
    ParaFormat p;
    // Only the left indent is filled in. It is computed against the paragraph's current first-line
    // indent, which the left marker position is measured from.
    p.leftIndent = Ruler->LeftIndentAtMarker(RichEdit1->ParagraphFormat().firstIndent);
    RichEdit1->SetParagraphFormat(p, FLeftIndent);
    SyncFromSelection();
}

void TForm2::FirstIndMouseUp()
{
    ParaFormat p;
    p.firstIndent = Ruler->FirstIndentAtMarker();
    RichEdit1->SetParagraphFormat(p, FFirstIndent);
    // The further lines keep their place on the screen: the left marker has
    // not moved, and its drop makes the left indent relative to the new
    // first-line indent.
    LeftIndMouseUp();
}

void TForm2::RightIndMouseUp()
{
    ParaFormat p;
    // Only the right indent is filled in, then the markers are synced again.
    p.rightIndent = Ruler->RightIndentAtMarker();
    RichEdit1->SetParagraphFormat(p, FRightIndent);
    SyncFromSelection();
}

void TForm2::Suchen2Click()
{
    // The search dialogs belong to the host; this window only names the command.
    Host()->RunCommand(DocumentHost::Command::Find);
}

void TForm2::Ersetzen1Click()
{
    Host()->RunCommand(DocumentHost::Command::Replace);
}

void TForm2::Weitersuchen1Click()
{
    Host()->RunCommand(DocumentHost::Command::FindNext);
}
