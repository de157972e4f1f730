/*
 * Derives the active model from the active edit; SetActiveEdit signals ActiveChanged on every
 * call, even for the same edit.
 */
#include "widgets/activedocumentsource.h"

#include "widgets/richedit.h"

TextDocument *ActiveDocumentSource::ActiveModel() const
{
    RichEdit *edit = ActiveEdit();
    return edit ? edit->model() : nullptr;
}

void FixedActiveDocumentSource::SetActiveEdit(RichEdit *edit)
{
    m_edit = edit;
    Q_EMIT ActiveChanged();
}
