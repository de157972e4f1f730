/*
 * Free functions run find, selection check and replace-all on one RichEdit, and TFindReplace turns
 * the dialogs' buttons and F3 into calls to them. Each command first asks FActive for the active
 * edit and beeps without one. It then reads the text and options of the dialog that asked and
 * searches or replaces. When nothing more is found, it shows "Suche beendet" over that dialog.
 */
#include "search/findreplace.h"

#include "model/replaceall.h"
#include "model/textsearch.h"
#include "search/finddialogs.h"
#include "system/apptitle.h"
#include "widgets/activedocumentsource.h"
#include "widgets/beep.h"
#include "widgets/busy.h"
#include "widgets/dialogs.h"
#include "widgets/richedit.h"

#include <optional>

bool FindInEdit(RichEdit &control, const QString &searchText, TFindOptions options)
{
    const std::optional<int> p = FindInDocument(*control.model(), control.SelectionStart(),
                                                control.SelectionLength(), searchText, options);
    if (!p)
        return false;
    // A match is as long as the search text, so that length becomes the new selection.
    control.SetSelection(*p, int(searchText.size()));
    control.ensureCursorVisible();
    return true;
}

bool SelectionMatches(const RichEdit &control, const QString &findText)
{
    return SelectionMatches(control.textCursor(), findText);
}

int ReplaceAllInEdit(RichEdit &control, const QString &findText, const QString &replaceText,
                     TFindOptions options)
{
    // The busy cursor lasts as long as this scope, that is the whole replace-all.
    BusyOperation busy(QStringLiteral("Alle ersetzen"));
    const ReplaceAllResult result =
        ReplaceAll(*control.model(), control.textCursor(), findText, replaceText, options, busy.progress());
    // The caret is moved only when ReplaceAll returns one.
    if (result.caret) {
        control.setTextCursor(*result.caret);
        control.ensureCursorVisible();
    }
    return result.replaced;
}

// ---------------------------------------------------------------- the commands

TFindReplace::TFindReplace(QWidget *owner, const ActiveDocumentSource &active)
    : FOwner(owner), FActive(active), FFindDialog(new TFindDialog(owner)),
      FReplaceDialog(new TReplaceDialog(owner))
{
}

void TFindReplace::ShowFindDialog() { FFindDialog->Execute(); }
void TFindReplace::ShowReplaceDialog() { FReplaceDialog->Execute(); }
void TFindReplace::FindNext() { Find(FFindDialog); }

void TFindReplace::Find(TFindDialog *source)
{
    RichEdit *control = FActive.ActiveEdit();
    if (!control) {
        Beep();
        return;
    }
    if (!FindInEdit(*control, source->FindText(), source->Options()))
        ShowSearchEnded(source);
}

void TFindReplace::Replace()
{
    RichEdit *control = FActive.ActiveEdit();
    if (!control) {
        Beep();
        return;
    }
    const QString findText = FReplaceDialog->FindText();
    const QString replaceText = FReplaceDialog->ReplaceText();
    const TFindOptions options = FReplaceDialog->Options();
    // Stays false on the replace-all branch, so with frReplaceAll the test below never shows the
    // message.
    bool found = false;
    if (options.testFlag(frReplaceAll)) {
        ReplaceAllInEdit(*control, findText, replaceText, options);
    } else {
        // A press first replaces the selection if it already is the find text. The search from
        // there then selects the next match for the following press.
        if (SelectionMatches(*control, findText)) {
            // One undo step; the history before it stays.
            control->ReplaceSelectionWithUndo(replaceText);
            control->ensureCursorVisible();
        }
        found = FindInEdit(*control, findText, options);
    }
    if (!found && options.testFlag(frReplace))
        ShowSearchEnded(FReplaceDialog);
}

void TFindReplace::ShowSearchEnded(QWidget *over)
{
    // For F3 with the find dialog closed, the message box goes over the owner window instead.
    QWidget *parent = over && over->isVisible() ? over : FOwner;
    dialogs().messageBox(parent, QStringLiteral("Suche beendet"), applicationTitle(), MsgIcon::None,
                         MsgButtons::Ok);
}
