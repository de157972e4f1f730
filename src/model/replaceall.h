#pragma once

#include "model/findoptions.h"
#include "model/progress.h"

#include <QString>
#include <QTextCursor>
#include <optional>

class TextDocument;

/// True when the selection of `cursor` is the find text, compared without
/// regard to case by the user's locale; match case and whole word play no
/// part. An empty selection or find text never matches.
bool SelectionMatches(const QTextCursor &cursor, const QString &findText);

/// What ReplaceAll did: how many matches it replaced, and where the caret
/// goes (nothing when it stays where it was).
struct ReplaceAllResult
{
    int replaced = 0;
    std::optional<QTextCursor> caret;
};

/// Replace-all in one document from the selection of `cursor`: when the
/// selection matches the find text it is replaced, then every match a forward
/// search finds from there, each search starting behind the text just put in,
/// is replaced by replaceText (the inserted text takes the format of the
/// match's last character, line breaks become paragraph breaks, the document
/// is marked changed). The caret ends behind the last replacement. One pass
/// over the text, the document changed in one edit block that is one undo
/// step; the history before it stays. Always searches forward. `progress`
/// hears how many of the matches are replaced (or, for a find text with a
/// line break, how far into the text the replacements are).
ReplaceAllResult ReplaceAll(TextDocument &document, const QTextCursor &cursor, const QString &findText,
                            const QString &replaceText, TFindOptions options, const Progress &progress = {});
