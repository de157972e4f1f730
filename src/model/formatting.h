#pragma once

#include "model/formats.h"
#include "model/progress.h"

class QTextBlockFormat;
class QTextCursor;

/// The formats the program knows (CharFormat, ParaFormat) read from and
/// written to the text a cursor selects. The rich text control's format
/// operations and everything that formats a document go through here.
namespace formatting {

/// The format of the selection: the first selected character's, with the
/// styles that every selected character has; without a selection (or with
/// only paragraph breaks selected) the format at the caret. One pass over the
/// selected runs, each distinct format read once.
CharFormat selectionFormat(const QTextCursor &cursor);

/// Merges the fields `fields` (CharField bits) of `format` into every
/// selected character, in one undo step. An automatic colour removes the
/// characters' own colour. `progress` hears how many of the selected
/// characters are done.
void mergeCharFormat(QTextCursor cursor, const CharFormat &format, int fields, const Progress &progress = {});

/// Sets or clears one style (a CharFormat::StyleFlag) of every selected
/// character, leaving its other styles as they are; one undo step.
/// `progress` as for mergeCharFormat.
void setStyle(QTextCursor cursor, int flag, bool on, const Progress &progress = {});

/// The format of the paragraph where the selection starts.
ParaFormat paragraphFormat(const QTextCursor &cursor);

/// Writes the fields `fields` (ParaField bits) of `format` into every
/// paragraph the selection touches, in one undo step. Bullets join the
/// bulleted list just before and give a left indent of at least 10 points;
/// removing them sets it to 0.
void setParagraphFormat(const QTextCursor &selection, const ParaFormat &format, int fields);

} // namespace formatting
