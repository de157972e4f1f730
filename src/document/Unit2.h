#pragma once

#include "document/ruler.h"

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QSizeGrip;
class DocumentHost;
class RichEdit;
namespace recovery { struct Record; }

/// True when `path` names an RTF document: its extension (the text from the
/// last "." that stands after the last "\", "/" and ":") is ".RTF" in any
/// letter case. ".rtf2" is not.
bool isRtfExtension(const QString &path);

/// A document window (`Form2`): one document in a rich text control, with the
/// ruler above it and a status line below. It lives in the frame's client
/// area and lends its menu to the frame's menu bar while it is active.
class TForm2 : public QWidget
{
    Q_OBJECT

public:
    /// `host` is the frame side the window talks to; without one it uses
    /// the registered default host (the frame, or a host that does nothing).
    explicit TForm2(QWidget *parent = nullptr, DocumentHost *host = nullptr);
    ~TForm2() override;

    DocumentHost *Host() const;

    /// The creation steps, the command-line file last.
    void FormCreate();

    // --- components -----------------------------------------------------
    TRuler *Ruler = nullptr;           // ruler band above the text (tick caption)
    TRulerLine *rulerline = nullptr;   // etched line across the ruler
    TRulerMarker *FirstInd = nullptr;  // ruler: first-line indent marker
    TRulerMarker *LeftInd = nullptr;   // ruler: left indent marker
    TRulerMarker *RightInd = nullptr;  // ruler: right indent marker
    QFrame *Panel1 = nullptr;          // holds the text
    RichEdit *RichEdit1 = nullptr;     // the document's rich text control
    QFrame *Panel2 = nullptr;          // status line
    QLabel *Label1 = nullptr;          // caret position " line, column "
    QFrame *Bevel1 = nullptr;          // separator line
    QLabel *Label2 = nullptr;          // "Geändert" or empty
    QSizeGrip *StatusBar1 = nullptr;   // size grip at the right end

    // --- menu bar MainMenu1 (merged into the frame's) ----------------------
    QList<QMenu *> MainMenu1;          // top-level menus in order
    QMenu *Datei1, *Bearbeiten1, *SUchen1, *Einfgen2, *Ansicht1, *N4;
    QAction *Neu1, *ffnen1, *N3, *Speichern1, *Speichernunter1, *N2, *Drucken1,
        *Druckereinrichten1, *N1, *Beenden1;
    QAction *Rckgnig1, *N5, *Ausschneiden1, *KOpieren1, *Einfgen1, *Lschen1, *N6, *Allesmakieren1;
    QAction *Suchen2, *Ersetzen1, *Weitersuchen1;
    QAction *DatumZeit1;
    QAction *Zeilenumbruch1, *N7, *Sonderzeichen1, *Zwischenablage1, *Symbolleisten1, *Statusleiste1;
    QAction *Rechtschreibung1;         // Ansicht: spell checking as you type, for every document
    QAction *Hilfe1, *N8, *Info1;

    // --- context menu of RichEdit1 ------------------------------------------
    QMenu *PopupMenu1;
    QAction *Rckgnig2, *N9, *Ausschneiden2, *Kopieren2, *Einfgen3, *Lschen2, *N10, *Allesmakieren2;
    /// Puts the spelling items for the word at `pos` (viewport coordinates
    /// of RichEdit1) on top of PopupMenu1, in place of earlier ones; none
    /// when no misspelled word is there. The other items stay as they are.
    void PreparePopupMenu(const QPoint &pos);
    /// PopupMenu1 without spelling items again.
    void RemoveSpellItems();
    QList<QAction *> FSpellItems;      // the spelling items now on PopupMenu1

    // --- window keys while the focus is in this window -----------------------
    QAction *NextWindowKey;            // Ctrl+F6: the next document window
    QAction *CloseWindowKey;           // Ctrl+F4: close this window (asks first)

    // --- state of other parts that lives in the window -----------------------
    bool FSyncing = false;             // set while SyncFromSelection runs

    /// The caption: the document's path, or "Unbenannt". Setting it names
    /// the file the document belongs to ("Unbenannt": none).
    QString Caption() const;
    void SetCaption(const QString &caption);
    /// The client-area window around this form (null before it is added).
    QMdiSubWindow *SubWindow() const;
    /// Closes the window the way its close button does (asks first).
    bool Close();

    // --- file operations ------------------------------------------------
    void Neu1Click();                  // Datei > Neu: a new document window
    void Speichern1Click();            // Datei > Speichern
    void Speichernunter1Click();       // Datei > Speichern unter...
    /// Save; false when a save-as dialog was cancelled (nothing written).
    bool SaveDocument();
    bool SaveDocumentAs();
    /// Reads `path` into the control and makes it this window's document:
    /// caption, mode by the extension rule, not modified.
    void LoadDocument(const QString &path);
    /// Makes the recovery copy `rtfPath` this window's document as it was
    /// when the copy was made: the caption, file and kind of `record`,
    /// modified, so that the next save goes to that file in that kind.
    /// Nothing is written anywhere.
    void RestoreRecoveredCopy(const QString &rtfPath, const recovery::Record &record);
    /// The first command-line argument, once per program run.
    void HandleCommandLine();

    void ShowModifiedState();
    bool AskSaveChanges();
    /// Inserts `text` at the caret as a paste of that plain text would; the
    /// clipboard is left as it was.
    void InsertViaClipboard(const QString &text);
    void FormCloseQuery(bool &CanClose);
    void FormClose();

    void RichEdit1SelectionChange();
    void RichEdit1KeyUp();
    void RichEdit1MouseUp();

    // --- ruler and format bar ---------------------------------------------
    void BuildRulerTicks();            // the ruler's tick caption
    /// Shows the format at the caret: the ruler's markers here, the format
    /// bar on the frame; FSyncing is set while it runs.
    void SyncFromSelection();
    void PlaceRulerMarkers();          // markers to the paragraph's indents
    void FitEditRect();                // text layout rectangle with its gutters
    void FormPaint();
    void FormResize();
    // A marker dropped on the ruler writes its indent into the paragraph
    // (the ruler drags the markers and reports the drop).
    void FirstIndMouseUp();
    void LeftIndMouseUp();
    void RightIndMouseUp();

    // --- menu commands (doccommands.cpp) ---------------------------------
    /// Leaves the edit keys of the menu (Ctrl+Z, X, C, V, A, Del) to the
    /// menu items while the focus is in the text.
    void RouteEditShortcuts();
    void Rckgnig1Click();              // undo
    void Ausschneiden1Click();         // cut, then RememberClipboard
    void KOpieren1Click();             // copy, then RememberClipboard
    void Einfgen1Click();              // paste
    void Lschen1Click();               // delete the selection
    void Allesmakieren1Click();        // select all
    void DatumZeit1Click();            // insert date and time
    void Zeilenumbruch1Click();        // word wrap
    void Sonderzeichen1Click();        // frame's special characters panel
    void Zwischenablage1Click();       // frame's clipboard history panel
    void Symbolleisten1Click();        // frame's toolbar and format bar
    void Statusleiste1Click();         // frame's status bar
    void Rechtschreibung1Click();      // spell checking on or off, remembered (SpellCheck)
    void Drucken1Click();              // print dialog, then print
    void Druckereinrichten1Click();    // frame's printer set-up
    void Info1Click();                 // frame's about box
    void Beenden1Click();              // frame's exit
    void Hilfe1Click();                // frame's help
    void ffnen1Click();                // frame's open

    // --- search commands --------------------------------------------------
    void Suchen2Click();
    void Ersetzen1Click();
    void Weitersuchen1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenus();
    void indentDropped(TRulerMarker *marker);

    DocumentHost *FHost = nullptr;
};
