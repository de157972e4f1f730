#pragma once

#include <QRectF>
#include <QTextCursor>

class FlowLayout;

/// The caret's moves by lines where a paragraph is laid out in pieces.
///
/// QTextCursor moves up, down and to a line's ends with the lines of the
/// paragraph's QTextLayout, which a paragraph laid out in pieces does not
/// have (FlowLayout keeps them). These moves are the cursor's own, made with
/// the layout's line questions instead (which answer for every paragraph).
namespace linemoves {

/// Where across the caret is (relative to its paragraph's layout), as
/// QTextCursor keeps it for moves up and down.
qreal caretX(const FlowLayout &flow, const QTextCursor &cursor);

/// The caret's rectangle in document coordinates, as the text control
/// works it out (its paragraph's place, its line, its place across).
QRectF caretRect(const FlowLayout &flow, const QTextCursor &cursor, int cursorWidth);

/// Moves the cursor as QTextCursor::movePosition() does for Up, Down,
/// StartOfLine and EndOfLine; `x` is the place across kept over moves up
/// and down. False when it cannot move.
bool move(const FlowLayout &flow, QTextCursor &cursor, QTextCursor::MoveOperation op, QTextCursor::MoveMode mode,
          qreal x);

} // namespace linemoves
