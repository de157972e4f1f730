#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

/// Writing a large snapshot of the program's state without holding the
/// program up: fork() gives a child process a copy-on-write image of this
/// one, taken in a few milliseconds whatever the program holds; the child
/// computes the bytes from that image (the program goes on changing its own),
/// writes them to a file and ends. The child does nothing else: it touches no
/// window, event loop or connection of the program, and ends with _exit().
namespace forkedwrite {

/// Starts the child: it writes `produce()` to `path` (created or truncated,
/// synced) and exits 0, or exits non-zero when that fails. Returns the
/// child's process id, or -1 when no child could be started (the caller then
/// does the work itself).
qint64 start(const QString &path, const std::function<QByteArray()> &produce);

/// Waits for the child `pid`; true when it wrote its file. A child that has
/// not ended after `timeoutMs` is killed (false).
bool finish(qint64 pid, int timeoutMs = 120000);

} // namespace forkedwrite
