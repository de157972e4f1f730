#pragma once

#include "model/findoptions.h"

#include <QString>
#include <QStringView>
#include <optional>

class TextDocument;

/// Looks for searchText in `document` from the selection (selStart,
/// selLength, in the document's positions) in the direction the options give,
/// as ScanBuffer does. Returns the match's position, or nothing when the
/// search text or the document is empty or nothing was found. Reads frDown,
/// frMatchCase and frWholeWord only.
std::optional<int> FindInDocument(const TextDocument &document, int selStart, int selLength,
                                  const QString &searchText, TFindOptions options);

/// Scans text[0..length) for searchText, starting from the selection
/// (selStart, selLength): forward from just behind it, backward so that a
/// match ends at its start at the latest. No wrap-around. Returns the position
/// of the match's first character, or nothing. The selection must lie inside
/// the text; a selection outside it finds nothing.
std::optional<int> ScanBuffer(const char16_t *text, int length, int selStart, int selLength,
                              QStringView searchText, TFindOptions options);

/// The whole-word step of ScanBuffer: moves position by +1 or -1 (direction)
/// until it stands on a word start, taking one from remaining per move and
/// never moving when remaining is 0. Returns whether a word start was reached.
bool SkipToWordStart(const char16_t *text, int &position, int &remaining, int direction);

/// True for every character that separates words. The word characters are
/// exactly the ASCII digits and letters; everything else, all accented letters
/// (ä, ö, ü, ß ...) and every character beyond Windows-1252 included, is a
/// delimiter.
bool IsWordDelimiter(char16_t ch);

/// The capital letter Windows-1252 gives for ch (a-z, à-þ, ÿ, š, œ, ž), or ch
/// itself where the code page has none (ß, µ, digits, punctuation, capitals).
/// Characters outside Windows-1252 are returned unchanged.
char16_t AnsiUpperCase(char16_t ch);
