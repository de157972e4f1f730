#pragma once

#include "document/documenthost.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

class QAction;
class ActiveDocumentSource;
class QFrame;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolButton;
class ClipboardHistory;
class SpecialChars;
class TAbout;
class TFileDialog;
class TFindDialog;
class TFindReplace;
class TFormatBar;
class TForm2;
class TPrintDialog;
class TPrinterSetupDialog;
class TReplaceDialog;
class TSplitter;
class StatusBarBusyIndicator;
class TStatusBar;
class TTextAttributes;
class QLabel;
namespace recovery { class Store; class DocumentCopy; }

/// The main frame (`Form1`): toolbar, format bar, side panels, hint line and
/// the client area with the document windows. There is one for the whole run.
class TForm1 : public QMainWindow, public DocumentHost
{
    Q_OBJECT

public:
    /// Builds the components and sets the global `Form1`.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    /// The creation steps 1 to 9; a failing step is shown and ends them.
    void FormCreate();

    // --- main toolbar -------------------------------------------------------
    QFrame *Panel4;
    QToolButton *RxSpeedButton1;   // "&Neu"
    QToolButton *RxSpeedButton2;   // "&Öffnen"
    QToolButton *RxSpeedButton3;   // "&Speichern"
    QToolButton *RxSpeedButton4;   // "&Drucken"
    QToolButton *RxSpeedButton5;   // "&Rückgänig"
    QToolButton *RxSpeedButton6;   // "&Ausschneiden"
    QToolButton *RxSpeedButton7;   // "&Kopieren"
    QToolButton *RxSpeedButton8;   // "&Einfügen"
    QToolButton *RxSpeedButton19;  // "&Suchen"
    QFrame *Bevel1, *Bevel2, *Bevel3; // separator lines

    // --- status bar, splitters, client area --------------------------------------
    // The format bar ("Panel8") and the side panels ("Panel5", "Panel6") are
    // parts of their own below; their controls carry their designer names.
    TStatusBar *StatusBar1;        // the hint line
    TSplitter *RxSplitter1;        // resizes the special characters panel
    TSplitter *RxSplitter2;        // resizes the clipboard history panel
    QMdiArea *ClientArea;          // the document windows

    // --- menu MainMenu1 -----------------------------------------------------
    QList<QMenu *> MainMenu1;      // top-level menus in order
    QMenu *Datei1, *Fenster1, *N3;
    QAction *Neu1, *ffnen1, *N1, *Druckereinrichten1, *N2, *Beenden1;
    QAction *Nebeneinander1, *berlappend1, *Symboleandorden1;
    QAction *Hilfe1, *N4, *Info1;

    // --- components the document windows borrow --------------------------------
    std::unique_ptr<TFileDialog> OpenDialog1;
    std::unique_ptr<TFileDialog> SaveDialog1;
    std::unique_ptr<TPrintDialog> PrintDialog1;
    std::unique_ptr<TPrinterSetupDialog> PrinterSetupDialog1;
    std::unique_ptr<TAbout> About1;

    // --- find and replace: the commands own the two modeless dialogs -----------
    TFindDialog *FindDialog1;      // "Suchen"
    TReplaceDialog *ReplaceDialog1; // "Ersetzen"

    // --- handlers -----------------------------------------------------------
    void Neu1Click();                  // a new empty document window
    void ffnen1Click();                // open a file in a new document window
    void Druckereinrichten1Click();    // printer set-up dialog
    void Beenden1Click();              // starts the close sequence
    void Nebeneinander1Click();        // tile horizontally
    void berlappend1Click();           // cascade
    void Symboleandorden1Click();      // line up minimized windows
    void Hilfe1Click();                // help contents
    void Info1Click();                 // about box
    void RxSpeedButton1Click();
    void RxSpeedButton2Click();
    void RxSpeedButton3Click();
    void RxSpeedButton4Click();
    void RxSpeedButton5Click();
    void RxSpeedButton6Click();
    void RxSpeedButton7Click();
    void RxSpeedButton8Click();
    void RxSpeedButton19Click();
    /// The frame's own close query: writes placement and panel widths.
    bool FormCloseQuery();
    /// The hint line: " " + the application hint.
    void ShowAppHint();

    // --- hooks of the side panels ----------------------------------------------
    void ShowClipboardText() override; // Edit1 := the clipboard's text
    void RememberClipboard() override; // history += clipboard text

    // --- what the document windows ask of the frame ------------------------------
    void ShowArea(Area area, bool visible) override;
    bool ExecuteSaveDialog(QWidget *owner, QString *fileName) override;
    bool ExecutePrintDialog(QWidget *owner) override;
    QString PendingCommandLineFile() const override;
    void CommandLineFileDone() override;
    void RunCommand(Command command) override;
    void ShowSelectionFormat(TForm2 *document) override;

    // --- format bar ----------------------------------------------------------
    /// The character target of the active document (there must be one).
    TTextAttributes ActiveTextAttributes() const;
    /// The special characters list's font; an empty name leaves it.
    void SetSpecialCharFontName(const QString &name);

    // --- documents ----------------------------------------------------------
    /// The active document window, or none.
    TForm2 *ActiveDocument() const;
    /// The active document as the parts follow it.
    ActiveDocumentSource &ActiveSource() const { return *FActiveSource; }
    /// All document windows, in creation order.
    QList<TForm2 *> DocumentWindows() const;
    /// All document windows, most recently focused first.
    QList<TForm2 *> DocumentsByFocus() const;
    /// Creates a document window (untitled, empty), makes it active and runs
    /// its creation steps.
    TForm2 *CreateDocumentWindow();
    // --- recovery copies ---------------------------------------------------------
    /// The recovery folder of this run (its copies, its lock).
    recovery::Store &RecoveryStore() const { return *FRecovery; }
    /// The copy that follows `document`.
    static recovery::DocumentCopy *RecoveryCopyOf(TForm2 *document);
    /// Lists the copies left from sessions that did not end cleanly in the
    /// recovery dialog and opens, keeps or deletes them as the user chooses.
    void OfferRecovery();
    /// The status line's notice of copies that cannot be written.
    QLabel *RecoveryNotice() const { return FRecoveryNotice; }

    /// Asks every document window, most recently focused first, then the
    /// frame itself; false at the first refusal.
    bool CloseQueryAll();

    /// The first command-line argument is taken from here (tests set it).
    QStringList CommandLineArguments() const { return FCommandLineArguments; }
    void SetCommandLineArguments(const QStringList &arguments) { FCommandLineArguments = arguments; }

    /// The application hint: setting a different text raises HintChanged.
    QString ApplicationHint() const { return FApplicationHint; }
    void SetApplicationHint(const QString &hint);

    /// Puts the frame's and the active document's menus into the menu bar.
    void MergeMenus();
    /// Rebuilds the window list under "&Fenster".
    void UpdateWindowMenu();
    /// The window list's entries (for tests and the accessibility tree).
    QList<QAction *> WindowListActions() const { return FWindowListActions; }
    /// Called by a document window while it is being destroyed.
    void DocumentWindowDestroyed(TForm2 *document) override;
    /// Connects a menu to the hint line.
    void TrackMenuHints(QMenu *menu);
    /// F6 and Shift+F6: the keyboard focus goes to the next (previous) of
    /// the areas shown: the active document's text, the special characters
    /// list, the clipboard history.
    void CycleArea(bool backwards);

Q_SIGNALS:
    void HintChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onActiveDocument(void (TForm2::*command)());
    void buildToolbar();
    void buildFormatBar();
    void buildSidePanels();
    void buildMenu();
    void noteFocus(TForm2 *document);
    void scheduleHintUpdate(QWidget *under);
    void updateHintFromMouse();
    bool ownsFocus() const;
    QToolButton *accessKeyButton(int key) const;
    bool handleMenuHelp(QEvent *event);

    QString FApplicationHint;
    QStringList FCommandLineArguments;
    QList<QPointer<TForm2>> FFocusOrder;
    QList<QAction *> FWindowListActions;
    QPointer<QWidget> FHintWidget;
    QTimer *FHintTimer;
    TForm2 *FDestroyingDocument = nullptr;
    /// Set once the first document window dealt with the command line.
    bool FCommandLineDone = false;

    // --- the parts the frame composes ------------------------------------------
    ActiveDocumentSource *FActiveSource;
    TFormatBar *FFormatBar;                        // "Panel8"
    SpecialChars *FSpecialChars = nullptr;         // "Panel5"
    ClipboardHistory *FClipboardHistory = nullptr; // "Panel6"
    std::unique_ptr<TFindReplace> FFindReplace;
    std::unique_ptr<StatusBarBusyIndicator> FBusyIndicator; // the status line's progress
    // Shared with every document's copy, so that it outlives them all.
    std::shared_ptr<recovery::Store> FRecovery;
    QLabel *FRecoveryNotice = nullptr;
    void followForRecovery(TForm2 *document);
};

/// The one frame.
extern TForm1 *Form1;
