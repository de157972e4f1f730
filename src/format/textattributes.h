#pragma once

#include "model/formats.h"

class RichEdit;

/// The character target of the format bar in one control: the selection's
/// format when text is selected, else the format that text typed at the
/// caret gets (the control's DefaultFormat). Which of the two is decided
/// when the target is taken.
class TTextAttributes
{
public:
    explicit TTextAttributes(RichEdit *edit);

    bool IsSelection() const { return m_selection; }
    CharFormat Get() const;
    /// Writes the fields named by `fields` (CharField bits).
    void Set(const CharFormat &format, int fields) const;

private:
    RichEdit *m_edit;
    bool m_selection;
};
