// The document window's editing, view, print and delegating commands.
#include "document/Unit2.h"

#include "app/Unit1.h"
#include "document/datetimetext.h"
#include "document/designer.h"
#include "platform/richedit.h"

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
    Form1->RememberClipboard();
}

void TForm2::KOpieren1Click()
{
    RichEdit1->CopyToClipboard();
    Form1->RememberClipboard();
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
    Form1->Panel5->setVisible(Sonderzeichen1->isChecked());
}

void TForm2::Zwischenablage1Click()
{
    Form1->Panel6->setVisible(Zwischenablage1->isChecked());
}

void TForm2::Symbolleisten1Click()
{
    // The frame's layout keeps the main toolbar above the format bar.
    if (Symbolleisten1->isChecked()) {
        Form1->Panel8->show();
        Form1->Panel4->show();
    } else {
        Form1->Panel4->hide();
        Form1->Panel8->hide();
    }
}

void TForm2::Statusleiste1Click()
{
    Form1->StatusBar1->setVisible(Statusleiste1->isChecked());
}

void TForm2::Drucken1Click()
{
    if (Form1->PrintDialog1->Execute(this))
        RichEdit1->Print(Caption());
}

void TForm2::Druckereinrichten1Click()
{
    Form1->Druckereinrichten1Click();
}

void TForm2::Info1Click()
{
    Form1->Info1Click();
}

void TForm2::Beenden1Click()
{
    Form1->Beenden1Click();
}

void TForm2::Hilfe1Click()
{
    Form1->Hilfe1Click();
}

void TForm2::ffnen1Click()
{
    Form1->ffnen1Click();
}
