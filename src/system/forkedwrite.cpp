/*
 * The caller runs start, which forks; the child runs produce() on its copy-on-write image, writes
 * the bytes to the file, syncs it and ends through _exit with 0 on success, 1 when opening,
 * writing, syncing or closing fails, and 2 when produce throws. The caller later passes the
 * returned id to finish, which polls waitpid every 5 ms and kills the child once the timeout has
 * passed.
 */
#include "system/forkedwrite.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace forkedwrite {

namespace {

bool writeAll(int fd, const char *data, qsizetype size)
{
    // Loops because write may take fewer bytes than asked; EINTR retries, any other error stops
    // the write.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

qint64 start(const QString &path, const std::function<QByteArray()> &produce)
{
    const QByteArray target = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid > 0)
        return pid;
    // The child: only what the snapshot needs, then _exit without running
    // the program's exit handlers or flushing its buffers.
    int code = 1;
    try {
        const QByteArray bytes = produce();
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0)
                code = 0;
            if (::close(fd) != 0)
                code = 1;
        }
    } catch (...) {
        code = 2;
    }
    ::_exit(code);
}

bool finish(qint64 pid, int timeoutMs)
{
    const pid_t child = pid_t(pid);
    int status = 0;
    // waited grows by 5 per 5 ms pause, so the default 120000 ms allows about 24000 polls before
    // the kill.
    for (int waited = 0;; waited += 5) {
        const pid_t r = ::waitpid(child, &status, WNOHANG);
        if (r == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0 && errno != EINTR)
            return false;
        if (waited >= timeoutMs) {
            ::kill(child, SIGKILL);
            // Reaps the killed child so that it does not stay behind as a zombie.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        const timespec pause{0, 5 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace forkedwrite
