#pragma once

#include <QAccessibleWidget>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTextCursor>

#include <utility>

class FlowLayout;
class QTextBlock;
class QTextDocument;
class QTextEdit;

/// What screen readers learn of a rich text control (RichEdit) and how they
/// edit through it: its text, caret and selection, the format of the text
/// at a place, where a character is on the screen, and the characters,
/// words, sentences, lines and paragraphs around a place.
///
/// It answers as Qt's own interface for a QTextEdit does, with one
/// difference: a paragraph that the paragraph layout lays out in pieces has
/// no lines in its QTextLayout, where Qt's interface looks for them (a line
/// would be the whole paragraph, and a character would have no rectangle).
/// Its lines are taken from the layout's line questions instead.
class RichEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit RichEditAccessible(QTextEdit *edit);

    /// Has Qt make this interface for every RichEdit (the first call; later
    /// calls do nothing).
    static void install();

    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;
    /// Value: the text; the other kinds as for any widget.
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString &text) override;

    // Text.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    /// Paragraph ends as '\n'.
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    /// In screen coordinates.
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    /// The format of the run of text at `offset` as "name:value;" pairs,
    /// and where that run starts and ends.
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Editing.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    QTextEdit *edit() const;
    QTextDocument *document() const;
    QTextCursor textCursor() const;
    QTextCursor cursorForRange(int startOffset, int endOffset) const;
    /// How far the view is scrolled.
    QPoint scrollPosition() const;
    /// The paragraph layout when it lays out `block` in pieces (laying the
    /// paragraph out first if it is not yet), otherwise null.
    const FlowLayout *inPieces(const QTextBlock &block) const;
    /// Where the text of the given kind around the cursor's position starts
    /// and ends.
    std::pair<int, int> boundaries(const QTextCursor &cursor, QAccessible::TextBoundaryType type) const;
    /// The caret's rectangle at the cursor's position, in the viewport.
    QRect caretRect(const QTextCursor &cursor) const;
};
