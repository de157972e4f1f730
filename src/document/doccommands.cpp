// The document window's editing, view, print and delegating commands.
#include "document/Unit2.h"

#include "document/documenthost.h"
#include "document/datetimetext.h"
#include "widgets/designer.h"
#include "system/settings.h"
#include "widgets/richedit.h"
#include "widgets/spellunderline.h"

#include <QAction>
#include <QDateTime>
#include <QFrame>

void TForm2::RouteEditShortcuts()
{
    // The text control would take these keys itself; leaving them to the
    // menu items makes a copy by keyboard reach the clipboard history and
    // Ctrl+Del delete the selection instead of a word.
    QList<QKeySequence> keys;
    for (QAction *item : {Rckgnig1, Ausschneiden1, KOpieren1, Einfgen1, Lschen1, Allesmakieren1})
        keys << item->shortcut();
    RichEdit1->setRoutedShortcuts(keys);
}

void TForm2::Rckgnig1Click()
{
    RichEdit1->Undo();
}

// Cut and copy always hand the clipboard to the history, also when the
// selection was empty and the clipboard therefore did not change.
void TForm2::Ausschneiden1Click()
{
    RichEdit1->CutToClipboard();
    Host()->RememberClipboard();
}

void TForm2::KOpieren1Click()
{
    RichEdit1->CopyToClipboard();
    Host()->RememberClipboard();
}

void TForm2::Einfgen1Click()
{
    RichEdit1->PasteFromClipboard();
}

void TForm2::Lschen1Click()
{
    RichEdit1->ClearSelection();
}

void TForm2::Allesmakieren1Click()
{
    RichEdit1->SelectAll();
}

void TForm2::DatumZeit1Click()
{
    // The regional settings as they are now, not as they were at start-up.
    InsertViaClipboard(DateTimeText(QDateTime::currentDateTime(), SystemRegionalFormat()));
}

// The five view items are checkable menu items: choosing one has already
// inverted its check mark when the handler runs. The mark alone decides;
// whether a panel is visible now is not looked at, so a mark that another
// window's toggle made disagree takes one click without visible effect.

void TForm2::Zeilenumbruch1Click()
{
    RichEdit1->SetWordWrap(Zeilenumbruch1->isChecked());
}

void TForm2::Sonderzeichen1Click()
{
    Host()->ShowArea(DocumentHost::Area::SpecialCharacters, Sonderzeichen1->isChecked());
}

void TForm2::Zwischenablage1Click()
{
    Host()->ShowArea(DocumentHost::Area::ClipboardHistory, Zwischenablage1->isChecked());
}

void TForm2::Symbolleisten1Click()
{
    Host()->ShowArea(DocumentHost::Area::Toolbars, Symbolleisten1->isChecked());
}

void TForm2::Statusleiste1Click()
{
    Host()->ShowArea(DocumentHost::Area::StatusBar, Statusleiste1->isChecked());
}

void TForm2::Rechtschreibung1Click()
{
    const bool on = Rechtschreibung1->isChecked();
    SpellingService::instance().setOn(on);
    WriteSetting(QStringLiteral("SpellCheck"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void TForm2::Drucken1Click()
{
    if (Host()->ExecutePrintDialog(this))
        RichEdit1->Print(Caption());
}

void TForm2::Druckereinrichten1Click()
{
    Host()->RunCommand(DocumentHost::Command::PrinterSetup);
}

void TForm2::Info1Click()
{
    Host()->RunCommand(DocumentHost::Command::About);
}

void TForm2::Beenden1Click()
{
    Host()->RunCommand(DocumentHost::Command::Exit);
}

void TForm2::Hilfe1Click()
{
    Host()->RunCommand(DocumentHost::Command::Help);
}

void TForm2::ffnen1Click()
{
    Host()->RunCommand(DocumentHost::Command::Open);
}
