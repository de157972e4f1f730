#pragma once

#include <QString>
#include <optional>

/// The per-user store of named text values behind the settings operations.
///
/// Place
///   One file per user:
///     <config>/Velkor-Software/<application title>.ini
///   <config> is $XDG_CONFIG_HOME, or ~/.config when that is not set (Qt's
///   GenericConfigLocation). The application title is applicationTitle()
///   (system/apptitle.h: QCoreApplication::applicationName(), which
///   the program sets to "Velkor-Edit 2.0"); it is taken afresh at every
///   operation.
///   For "Velkor-Edit 2.0" the file is
///     ~/.config/Velkor-Software/Velkor-Edit 2.0.ini
///   The file is the settings key: reading never creates it, the first write
///   creates it together with any missing folder on its path.
///
/// Format (a plain text file that can be edited by hand)
///   - One entry per line, lines end with LF (a CR before the LF is ignored).
///   - UTF-8; a line that is not valid UTF-8 is read as Windows-1252, so
///     values typed in an old editor keep their umlauts and "€". A UTF-8
///     byte order mark at the start is ignored.
///   - Blank lines are ignored. A line whose first non-blank character is
///     "#" or ";" is a comment; one starting with "[" (a section header such
///     as "[General]") is ignored too: the file has no sections. Other lines
///     without "=" are ignored.
///   - Name=value
///       A text value. The name is everything before the first "=", without
///       the blanks around it; the value is everything after the first "=" to
///       the end of the line, exactly as written: nothing is trimmed, and
///       ",", "|", ";", "#", "=", quotes and backslashes have no special
///       meaning. Example: OpenFilter=Texte (*.txt;*.asc)|*.txt;*.asc
///   - Name:kind=value
///       A value of a stated kind. The program itself only writes
///         Name:esc=value   text holding a line break or a zero character;
///                          in the value "\n" is LF, "\r" is CR, "\0" is a
///                          zero character and "\\" a backslash.
///       It also reads
///         Name:text=value    the same as Name=value
///         Name:expand=value  expandable text, read as it stands (unexpanded)
///       Any other kind ("Name:int=5", "Name:binary=...") is a value that is
///       not text; reading it fails with "Ungültiger Datentyp für '<Name>'".
///   - Names match without regard to case: "ShowStatusbar" and
///     "ShowStatusBar" are the same value. When a name occurs more than once,
///     the last line counts.
///   - Writing a value replaces the line of that name in place, keeping the
///     spelling of the name already in the file, and removes any further
///     lines of the same name; a new name is appended at the end. Every other
///     line (comments, other values, their bytes and encoding) stays as it
///     was. Text read back ends at its first zero character.
///
/// Behaviour
///   Nothing is cached: each operation reads or writes the file afresh. A
///   write replaces the whole file atomically (QSaveFile: a temporary file
///   beside it is renamed over it), so a crash or a full disk leaves the old
///   file intact. Nothing is locked: when two programs write at the same time
///   the last write wins.
///
/// Failures (Failure, the name or path in place of %s)
///   "Konnte Daten für '%s' nicht holen"     the file exists but cannot be read
///   "Ungültiger Datentyp für '%s'"          the value is not of a text kind
///   "Erzeugung von Schlüssel %s misslungen" the folder or the file cannot be
///                                           created, or an existing file
///                                           cannot be opened for the write;
///                                           %s is the file's full path
///   "Konnte Daten für '%s' nicht setzen"    the value cannot be written (the
///                                           new file cannot be written or put
///                                           in place, or the name cannot be
///                                           held by a line: empty, with "=",
///                                           ":", a line break, blanks at its
///                                           ends, or starting with "#", ";"
///                                           or "[")
namespace settingsstore {

/// The folder "<config>/Velkor-Software".
QString folderPath();

/// The full path of the settings file.
QString filePath();

/// The text of the value `name`, or nothing when the file or the value does
/// not exist. The text ends at its first zero character. Never creates anything.
std::optional<QString> readValue(const QString &name);

/// Stores `value` as text under `name`, replacing any value of that name
/// whatever its kind; creates the folder and the file when missing.
void writeValue(const QString &name, const QString &value);

} // namespace settingsstore
