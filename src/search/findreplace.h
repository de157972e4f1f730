#pragma once

#include "model/findoptions.h"

#include <QString>

class ActiveDocumentSource;
class QWidget;
class RichEdit;
class TFindDialog;
class TReplaceDialog;

/// Looks for searchText from the control's selection in the direction the
/// options give and selects the match (scrolled into view). Returns false and
/// leaves the control unchanged when the search text or the document is empty
/// or nothing was found. Reads frDown, frMatchCase and frWholeWord only.
bool FindInEdit(RichEdit &control, const QString &searchText, TFindOptions options);

/// True when the control's selection is the find text, compared without
/// regard to case by the user's locale; match case and whole word play no
/// part. An empty selection or find text never matches.
bool SelectionMatches(const RichEdit &control, const QString &findText);

/// Replace-all in one control (ReplaceAll on its document, the caret put
/// where that leaves it and scrolled into view): when the selection matches
/// the find text it is replaced, then every match FindInEdit finds forward
/// from there, each search starting behind the text just put in, is replaced
/// by replaceText the way RichEdit::ReplaceSelectionWithUndo does it (the
/// inserted text takes the format of the match's last character, the
/// document is marked changed). The caret ends behind the last replacement.
/// One pass over the text, the document changed in one edit block, which is
/// one undo step; the history before it stays. Always searches forward.
/// Returns how many matches were replaced. The busy cursor shows meanwhile,
/// and the progress once it takes long.
int ReplaceAllInEdit(RichEdit &control, const QString &findText, const QString &replaceText,
                     TFindOptions options);

/// The find and replace commands of the frame, on its one find dialog and one
/// replace dialog. Every command asks for the active document afresh and
/// beeps when there is none.
class TFindReplace
{
public:
    /// Creates both dialogs as windows of `owner`, which owns them; `active`
    /// tells the active document and outlives the commands.
    TFindReplace(QWidget *owner, const ActiveDocumentSource &active);

    TFindDialog *FindDialog() const { return FFindDialog; }
    TReplaceDialog *ReplaceDialog() const { return FReplaceDialog; }

    /// Opens the find dialog, or brings it to the front.
    void ShowFindDialog();
    /// Opens the replace dialog, or brings it to the front.
    void ShowReplaceDialog();
    /// F3: a search with the find dialog's text and options, open or not.
    void FindNext();
    /// One search with `source`'s find text and options; "Suche beendet" when
    /// nothing is found.
    void Find(TFindDialog *source);
    /// The replace dialog's replace or replace-all button.
    void Replace();

private:
    void ShowSearchEnded(QWidget *over);

    QWidget *FOwner;
    const ActiveDocumentSource &FActive;
    TFindDialog *FFindDialog;
    TReplaceDialog *FReplaceDialog;
};
