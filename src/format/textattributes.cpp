/*
 * Routes the format bar's character reads and writes to one RichEdit: the selection's format when
 * the selection is non-empty at construction, else the default format.
 */
#include "format/textattributes.h"

#include "widgets/richedit.h"

TTextAttributes::TTextAttributes(RichEdit *edit) : m_edit(edit), m_selection(edit->SelectionLength() > 0) {}

CharFormat TTextAttributes::Get() const
{
    return m_selection ? m_edit->SelectionFormat() : m_edit->DefaultFormat();
}

void TTextAttributes::Set(const CharFormat &format, int fields) const
{
    if (m_selection)
        m_edit->SetSelectionFormat(format, fields);
    else
        m_edit->SetDefaultFormat(format, fields);
}
