#pragma once

#include <QString>

/// The clipboard's plain text up to its first NUL; empty when it holds none
/// (nothing at all, or only a picture or other data).
QString ClipboardText();
