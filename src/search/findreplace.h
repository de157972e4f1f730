#pragma once

#include "platform/findoptions.h"

#include <QString>
#include <functional>

class QWidget;
class RichEdit;
class TFindDialog;
class TReplaceDialog;

/// True when the control's selection is the find text, compared without
/// regard to case by the user's locale; match case and whole word play no
/// part. An empty selection or find text never matches.
bool SelectionMatches(const RichEdit &control, const QString &findText);

/// Replace-all in one control: when the selection matches the find text it is
/// replaced, then every match FindInEdit finds forward from there, each search
/// starting behind the text just put in, is replaced by replaceText the way
/// RichEdit::ReplaceSelection does it (the inserted text takes the format of
/// the match's last character, the undo history is dropped, the document is
/// marked changed). The caret ends behind the last replacement. One pass over
/// the text, the document changed in one edit block. Always searches forward.
/// Returns how many matches were replaced.
int ReplaceAllInEdit(RichEdit &control, const QString &findText, const QString &replaceText,
                     TFindOptions options);

/// The find and replace commands of the frame, on its one find dialog and one
/// replace dialog. Every command asks for the active document's control afresh
/// and beeps when there is none.
class TFindReplace
{
public:
    /// The active document's rich text control, or null.
    using ActiveControl = std::function<RichEdit *()>;

    /// Creates both dialogs as windows of `owner`, which owns them.
    TFindReplace(QWidget *owner, ActiveControl activeControl);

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
    ActiveControl FActiveControl;
    TFindDialog *FFindDialog;
    TReplaceDialog *FReplaceDialog;
};
