#pragma once

#include <QString>
#include <functional>

class QUrl;
class QWidget;

/// Opening the target of a link in the text (Ctrl+click). Every link the
/// program opens goes through here, so tests can see them without a browser.
///
/// Only addresses in the web and mail addresses are opened (http, https,
/// ftp, mailto): a document is no program, and a link to a local file, a
/// script or a desktop entry would let a file someone sent start things on
/// this computer. Any other target is refused with a message to the user.
namespace linkopener {

/// Whether a link to `target` is opened.
bool isOpenable(const QString &target);

/// Opens `target` with the desktop's program for it, or tells the user
/// (owner: the window of the message) why it is not opened. True if it was
/// handed to the desktop.
bool open(QWidget *owner, const QString &target);

/// Replaces the desktop's opening (not the check); an empty hook restores it.
void setOpenHook(std::function<bool(const QUrl &)> hook);

} // namespace linkopener
