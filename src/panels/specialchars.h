#pragma once

#include <QFrame>
#include <QStringList>
#include <functional>

class QComboBox;
class ActiveDocumentSource;
class QListWidget;

/// The special characters panel (`Panel5`): a category box above a list of
/// the category's characters. A double-click on the list inserts the chosen
/// character, or its HTML entity, at the caret of the active document.
class SpecialChars : public QFrame
{
    Q_OBJECT

public:
    enum class Category { None, Ansi, Html };

    /// The characters go to `active`'s document (none: the list only beeps).
    explicit SpecialChars(QWidget *parent = nullptr, const ActiveDocumentSource *active = nullptr);
    ~SpecialChars() override;

    QComboBox *ComboBox1;   // category: "ANSI" or "HTML", editable
    QListWidget *ListBox1;  // the category's characters


    /// Puts the box on top and the list below it, filling the panel.
    void Dock();

    /// Empties the list and fills it with the characters of the category
    /// shown in the box; no item is selected afterwards.
    void FillSpecialCharList();
    /// The box's text changed (picked or typed, one keystroke at a time).
    void ComboBox1Change() { FillSpecialCharList(); }
    /// Inserts the selected item (ANSI) or its entity (HTML) into the active
    /// document; beeps when there is none. Raises the list's index error when
    /// a category is shown and no item is selected.
    void ListBox1DblClick();

    /// The list shows its characters in this font family, 19 pixels high.
    /// An empty name leaves the font as it is.
    void SetListFontName(const QString &name);

    /// The category a box text names: a to z upper-cased, then compared
    /// exactly with "ANSI" and "HTML".
    static Category CategoryOf(const QString &text);
    Category CurrentCategory() const;

    /// Codes 32 to 255 of Windows-1252 as characters, in order. The five
    /// codes the code page leaves undefined are their C1 control characters,
    /// which the document keeps through saving and reading back.
    static QStringList AnsiList();
    /// The eleven characters that insert an HTML entity, in list order.
    static QStringList HtmlList();
    /// The entity an HTML list item inserts; empty for any other text.
    static QString HtmlEntityOf(const QString &item);
    /// True for the characters of the codes Windows-1252 leaves undefined.
    static bool IsUndefinedCode(const QString &item);
    /// What a screen reader calls a list entry: the character itself, or,
    /// for one that shows nothing, what it is ("Leerzeichen", "Geschütztes
    /// Leerzeichen", "Bedingter Trennstrich", "Zeichen 9D"), and for an
    /// undefined code its code and "(nicht belegt)".
    static QString AccessibleNameOf(const QString &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString selectedItemText() const;

    const ActiveDocumentSource *FActive;
};
