#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QStringView>

class QMimeData;
class QTextCursor;
class QTextDocument;

/// Turns what is pasted or dropped into the rich text control into text the
/// control's model holds, so that nothing pasted changes position or vanishes
/// on saving: every line break becomes a paragraph break, pictures are left
/// out, tables become tab-separated text (a paragraph per row) and only the
/// formatting the model knows is kept.
namespace pasteimport {

/// MIME types of RTF data, in the order they are preferred.
QStringList rtfMimeTypes();

/// Plain text as the document takes it: CR LF, CR, LF, vertical tab, form
/// feed and the Unicode line and paragraph separators each become one '\n';
/// control characters other than the tab, object and frame markers and byte
/// order marks are removed.
QString cleanText(QStringView text);

/// True when `source` offers something importText() turns into text.
bool canImport(const QMimeData *source, bool acceptRich);

/// Pastes `source` at `cursor` (replacing its selection) in one undo step:
/// RTF if offered and rich text is accepted, else HTML, else plain text.
/// Plain text takes the character format at the insertion point; rich text
/// brings its own, and its first paragraph's format applies when it goes
/// into an empty paragraph. `base` is the target document's default font
/// (relative HTML sizes are taken from it). Returns false, changing nothing,
/// when there is nothing to insert.
bool insert(QTextCursor &cursor, const QMimeData *source, bool acceptRich, const QFont &base);

/// Inserts a document built by normalize() at `cursor` as insert() does.
void insertDocument(QTextCursor &cursor, const QTextDocument &clean);

/// Rebuilds `source` into the empty document `target` in the model's terms:
/// font face, size, colour, bold/italic/underline/strike-out; alignment,
/// the three indents and bullets (numbered list items keep their number as
/// text). Tables and frames are flattened; pictures are dropped.
void normalize(const QTextDocument &source, QTextDocument *target, const QFont &base);

/// What a copy of the selection of `cursor` offers: everything `base` offers
/// (taken over) and the selection as RTF, written when first asked for.
QMimeData *withRtf(QMimeData *base, const QTextCursor &cursor);

/// The selection of `cursor` as a document of its own (paragraph formats and
/// bullets included), for writing it in another format.
void copySelection(const QTextCursor &cursor, QTextDocument *target);

} // namespace pasteimport
