#pragma once

#include <QIcon>
#include <QString>

/// The toolbar's glyph for a freedesktop icon name (document-new,
/// document-open, document-save, document-print, edit-undo, edit-cut,
/// edit-copy, edit-paste, edit-find): the desktop's icon theme's picture when
/// the theme has one, otherwise our own.
QIcon ToolbarGlyph(const QString &name);

/// Our own picture for one of those names, drawn at the usual icon sizes;
/// a null icon for any other name.
QIcon OwnToolbarGlyph(const QString &name);
