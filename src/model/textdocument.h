#pragma once

#include "model/formats.h"
#include "model/progress.h"

#include <QFont>
#include <QObject>
#include <QScopeGuard>
#include <QString>
#include <memory>
#include <utility>

class QTextCursor;
class QTextDocument;

/// One document: its text and formats (a QTextDocument), the file it belongs
/// to and the form it is kept in (RTF, or plain text in an encoding), and
/// positions as the program counts them, from 0 with every paragraph break
/// counting two (CR LF). It loads and saves itself and is what search and
/// replace work on; the rich text control is its view and editor.
class TextDocument : public QObject
{
    Q_OBJECT

public:
    explicit TextDocument(QObject *parent = nullptr);
    ~TextDocument() override;

    /// The text and formats. Replaced as a whole by adopt().
    QTextDocument *textDocument() const { return m_doc; }

    // --- the file ---------------------------------------------------------------
    /// The file the document belongs to; empty for a new, untitled one.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }
    /// Kept as plain text rather than RTF.
    bool isPlainText() const { return m_plainText; }
    void setPlainText(bool on) { m_plainText = on; }
    /// The encoding plain text was read in and is written back in.
    TextEncoding encoding() const { return m_encoding; }
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }

    /// A document read from a file, not yet this model's text.
    struct Loaded
    {
        std::unique_ptr<QTextDocument> document;
        TextEncoding encoding = TextEncoding::Windows1252;
    };
    /// Reads `path`: as RTF unless the model is plain text or the content
    /// is no RTF, else as plain text (UTF-8 or Windows-1252). `base` becomes
    /// the new text's default font. Raises Failure ("Kann Datei %s nicht
    /// öffnen", "Das Laden des Streams ist mißlungen"); the model stays as it
    /// was. `progress` hears how many bytes of the file are read.
    Loaded read(const QString &path, const QFont &base, const Progress &progress = {}) const;
    /// Builds a document from file content as read() does.
    Loaded parse(QByteArray data, const QFont &base, const Progress &progress = {}) const;
    /// Makes `loaded` the model's text (not modified) and returns the text it
    /// replaces, for the caller to delete once no view shows it.
    std::unique_ptr<QTextDocument> adopt(Loaded loaded);
    /// read() and adopt() in one step, the old text deleted.
    void load(const QString &path, const QFont &base);

    /// The file content of the document in its form: RTF, or plain text with
    /// CR LF line ends in its encoding (UTF-8 when Windows-1252 cannot hold
    /// the text, which the encoding then stays). `progress` hears how many
    /// characters are written.
    QByteArray serialize(const Progress &progress = {});
    /// Writes serialize() to `path` atomically; Failure when that fails (the
    /// old file is then as it was).
    void save(const QString &path, const Progress &progress = {});

    // --- positions ------------------------------------------------------------------
    /// Characters, every paragraph break counted as two.
    int length() const;
    /// Our position of a QTextDocument position.
    int toOurs(int qtPos) const;
    /// The QTextDocument position of ours; the CR or LF of a break maps to
    /// the end of that paragraph.
    int toQt(int pos) const;
    /// The whole text, paragraph breaks as CR LF.
    QString text() const;
    /// Whether our range start..end leaves a table's cell or the text around
    /// the tables, or reaches over a table in a cell (a match there is none).
    bool spansCells(int start, int end) const;
    /// text(), kept until the document changes: repeated searches in an
    /// unchanged document copy nothing.
    const QString &cachedText() const;
    /// The selection as the program reports it, in document positions: a
    /// selection across a table's cells takes whole cells (a rectangle of
    /// them) and reaches from the first of them to the end of the last.
    static std::pair<int, int> selectionRange(const QTextCursor &cursor);
    /// The text of selectionRange(), paragraph breaks (and a table's cell
    /// bounds) as CR LF.
    static QString selectedText(const QTextCursor &cursor);

    // --- edits -----------------------------------------------------------------------
    /// Replaces the selection of `cursor` by `text` (line breaks become
    /// paragraph breaks) without an undo step: the undo history is dropped,
    /// since its steps would no longer fit, and the document is modified.
    static void replaceWithoutUndo(QTextCursor &cursor, const QString &text);
    /// Replaces the selection of `cursor` by `text` (line breaks become
    /// paragraph breaks; the text takes the format QTextCursor::insertText
    /// gives it) as one undo step, or, with `joinPrevious`, as part of the
    /// step before. The history before it stays.
    static void replace(QTextCursor &cursor, const QString &text, bool joinPrevious = false);
    /// Runs `edit` as an edit without an undo step, as replaceWithoutUndo.
    template<typename F> void withoutUndo(F edit);

Q_SIGNALS:
    /// adopt() put a new QTextDocument in place of the old one.
    void textDocumentReplaced(QTextDocument *now);

private:
    void watch();
    void beginWithoutUndo();
    void endWithoutUndo();

    QTextDocument *m_doc = nullptr;
    QString m_fileName;
    bool m_plainText = false;
    TextEncoding m_encoding = TextEncoding::Windows1252;
    mutable QString m_text;
    mutable bool m_textValid = false;
    QMetaObject::Connection m_changed;
};

template<typename F> void TextDocument::withoutUndo(F edit)
{
    beginWithoutUndo();
    const auto end = qScopeGuard([this] { endWithoutUndo(); });
    edit();
}
