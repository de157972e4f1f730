// The document window's editing, view, print and delegating commands.
#include "document/Unit2.h"

#include "app/Unit1.h"
#include "document/designer.h"
#include "platform/richedit.h"

#include <QAction>
#include <QDateTime>
#include <QFrame>
#include <QLocale>

void TForm2::Rckgnig1Click()
{
    RichEdit1->Undo();
}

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
    InsertViaClipboard(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

// The five view items are checkable menu items: choosing one has already
// inverted its check mark when the handler runs.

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
