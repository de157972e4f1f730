#pragma once

#include <QFrame>
#include <functional>

class QLineEdit;
class ActiveDocumentSource;
class QListWidget;
class QToolButton;
class RichEdit;

/// The clipboard history panel (`Panel6`): the texts cut or copied in the
/// program's documents, oldest first, and the clipboard's current text in a
/// field below them. A double-click appends an entry to the active document.
///
/// Each row shows a one-line picture of its entry (line breaks as "¶", a long
/// entry by its beginning); the entry's whole text is kept in EntryRole, so
/// that copying megabytes never lays out megabytes.
class ClipboardHistory : public QFrame
{
    Q_OBJECT

public:
    /// Item data role holding an entry's whole text.
    static constexpr int EntryRole = Qt::UserRole;
    /// At most this many characters of an entry are shown in its row.
    static constexpr int RowChars = 256;

    /// Entries are appended to `active`'s document (none: the list beeps).
    explicit ClipboardHistory(QWidget *parent = nullptr, const ActiveDocumentSource *active = nullptr);
    ~ClipboardHistory() override;

    QFrame *Panel7;                // holds the two buttons
    QToolButton *RxSpeedButton17;  // "Löschen": the selected entry
    QToolButton *RxSpeedButton18;  // "Alles Löschen"
    QListWidget *TextListBox1;     // the history
    QLineEdit *Edit1;              // the clipboard's text


    /// Buttons on top, the field at the bottom, the list between them.
    void Dock();

    /// Edit1 shows the clipboard's text.
    void ShowClipboardText();
    /// Appends the clipboard's text to the history, also when it is empty,
    /// then shows it in Edit1. When the list cannot take the entry this
    /// raises "Kann Zeile nicht einfügen" and leaves Edit1 as it was.
    void RememberClipboard();
    /// Appends one entry; raises "Kann Zeile nicht einfügen" when the list
    /// cannot take it.
    void AddEntry(const QString &text);
    /// Shows a text in Edit1 (in its one-row picture).
    void ShowText(const QString &text);

    void RxSpeedButton17Click();   // deletes the selected entry; beeps when none
    void RxSpeedButton18Click();   // deletes all entries
    /// Appends the selected entry's whole text as a new last line of the
    /// active document; beeps when no document is open or nothing is selected.
    void TextListBox1DblClick();

    int EntryCount() const;
    /// The whole text of entry `row`.
    QString Entry(int row) const;

    /// How many entries the list takes at most (the largest row count a
    /// list holds, unless set lower).
    int Capacity() const { return FCapacity; }
    void SetCapacity(int capacity) { FCapacity = capacity; }

    /// An entry's picture in one row: each line break (CR LF counting as one)
    /// becomes "¶"; beyond RowChars characters the rest is left out and "…"
    /// follows. Costs at most RowChars steps, whatever the entry's length.
    static QString RowText(const QString &entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const ActiveDocumentSource *FActive;
    int FCapacity;
};
