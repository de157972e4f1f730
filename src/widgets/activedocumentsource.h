#pragma once

#include <QObject>
#include <QPointer>

#include "widgets/richedit.h"

class TextDocument;

/// The frame's active document as the parts see it (the format bar, find
/// and replace, the side panels): which document's text control is active,
/// and a signal when that changes or when the format at its caret does.
/// Only the active document is ever shown or written through it.
class ActiveDocumentSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The active document's text control, or null when there is none.
    virtual RichEdit *ActiveEdit() const = 0;
    /// The active document's model, or null.
    TextDocument *ActiveModel() const;
    /// The active document is showing its format (its window's FSyncing):
    /// what the parts' handlers are then set off by is no user's doing.
    virtual bool ActiveSyncing() const { return false; }

Q_SIGNALS:
    /// Another document became active, or the last one went.
    void ActiveChanged();
    /// The caret or the format at the caret of the active document changed.
    void CaretFormatChanged();
};

/// An active document set by hand: for parts used without a frame (tests,
/// benchmarks) and for frames that follow their own windows.
class FixedActiveDocumentSource : public ActiveDocumentSource
{
    Q_OBJECT

public:
    using ActiveDocumentSource::ActiveDocumentSource;
    RichEdit *ActiveEdit() const override { return m_edit; }
    bool ActiveSyncing() const override { return m_edit && m_syncing; }
    /// Makes `edit` the active document (null: none) and reports it.
    void SetActiveEdit(RichEdit *edit);
    void SetSyncing(bool syncing) { m_syncing = syncing; }

private:
    QPointer<RichEdit> m_edit;
    bool m_syncing = false;
};
