#pragma once

#include "model/formats.h"
#include "model/progress.h"

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QRect>
#include <QString>
#include <QTextEdit>
#include <memory>
#include <optional>

class QPrinter;
class SpellUnderline;
class QTextDocument;
class TextDocument;

/// The rich text control of a document window (`RichEdit1`): the view and
/// editor of one document model (TextDocument), which it creates and owns.
///
/// Positions count characters from 0 and a line break as two (CR LF), the way
/// callers expect them; the model maps them to QTextDocument's, which keeps
/// one character per paragraph break.
class RichEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit RichEdit(QWidget *parent = nullptr);
    ~RichEdit() override;

    /// Whether controls made from now on lay out documents of paragraphs
    /// with the paragraph layout (the default) or always with Qt's; for
    /// benchmarks that compare the two.
    static void setParagraphLayoutAllowed(bool allowed);

    // Files. Failures raise Failure with German messages.
    void LoadFile(const QString &path);
    void SaveFile(const QString &path);
    bool PlainText() const;
    void SetPlainText(bool on);
    /// Encoding a plain-text document was read in and will be written back in.
    TextEncoding plainTextEncoding() const;

    /// The document this control shows and edits.
    TextDocument *model() const;
    /// The marks of misspelled words over the text, and their corrections.
    SpellUnderline *spelling() const;

    /// Base font: its name, size, colour and style become the DefaultFormat.
    void SetFontName(const QString &name);
    QString FontName() const;

    bool WordWrap() const;
    void SetWordWrap(bool on);

    bool IsModified() const;
    void SetModified(bool modified);

    int SelectionStart() const;
    int SelectionLength() const;
    void SetSelection(int start, int length);
    QString SelectedText() const;
    void ReplaceSelection(const QString &text);
    /// ReplaceSelection as one undo step, the history before it kept (for
    /// the replace command).
    void ReplaceSelectionWithUndo(const QString &text);

    int TextLength() const;
    /// The whole text, line breaks as CR LF.
    QString GetText() const;

    int LineFromChar(int pos) const;
    int LineStart(int line) const;

    void SetFormatRect(const QRect &rect);
    int ClientWidth() const;
    int ClientHeight() const;

    /// Undo and redo: a format change taken back or made again selects what
    /// it formatted, and the control reports a selection change either way,
    /// so that what shows the format at the caret follows.
    void Undo();
    void Redo();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void ClearSelection();
    void SelectAll();
    /// Inserts plain text at the caret as a paste of that text would (undoable,
    /// taking the character format at the insertion point).
    void InsertPlainText(const QString &text);

    void AppendLine(const QString &text);

    void Print(const QString &title);

    CharFormat SelectionFormat() const;
    void SetSelectionFormat(const CharFormat &format, int changedFields);
    /// Switches one style (CharFormat::Bold, Italic, Underline, StrikeOut) of
    /// the selection, or of the typing format without one: on unless every
    /// selected character has it; each character keeps its other styles. One
    /// undo step. Reports a selection change afterwards.
    void ToggleStyle(int flag);
    CharFormat DefaultFormat() const;
    void SetDefaultFormat(const CharFormat &format, int changedFields);
    ParaFormat ParagraphFormat() const;
    void SetParagraphFormat(const ParaFormat &format, int changedFields);

    /// Field masks for the setters (also reachable as RichEdit::FName ...).
    using enum CharField;
    using enum ParaField;

    /// The printer Print() uses, shared by the whole program; the print and
    /// printer set-up dialogs configure it.
    static QPrinter &currentPrinter();

    /// Key sequences the control leaves to the window's actions instead of
    /// handling them itself (QTextEdit takes Ctrl+Z/X/C/V/A otherwise).
    void setRoutedShortcuts(const QList<QKeySequence> &sequences);
    QList<QKeySequence> routedShortcuts() const;

Q_SIGNALS:
    /// The modified flag changed (whatever document the control holds).
    void ModifiedChanged(bool modified);
    /// The text or its formatting changed.
    void ContentsChanged();
    void OnSelectionChange();
    void OnKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

public:
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent *e) override;
    /// The text, then the marks of misspelled words over it.
    void paintEvent(QPaintEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    /// Ctrl+click on a link opens its target (see linkopener).
    void mousePressEvent(QMouseEvent *e) override;

private slots:
    /// The text control asks for an area to be shown or repainted.
    void showCaretArea(const QRectF &rect);
    void repaintCaretArea();

private:
    /// The caret's rectangle (document coordinates) when it is in a
    /// paragraph laid out in pieces.
    std::optional<QRectF> longCaretRect() const;
    /// Moves the caret by lines with the layout's lines where a paragraph
    /// laid out in pieces is concerned; false when the control moves it.
    bool moveByLines(QKeyEvent *e);
    void mergeSelectionFormat(const CharFormat &format, int changedFields, const Progress &progress = {});
    void writeParagraphFormat(const ParaFormat &format, int changedFields);

    struct Private;
    std::unique_ptr<Private> d;
};
