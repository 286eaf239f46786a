#include "platform/core/processend.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
// This C library's header declares its functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <unistd.h>

namespace platform::process {

Handle::~Handle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool Handle::waitForEnd(int timeoutMs) const
{
    if (ended_.load())
        return true;
    if (fd_ < 0)
        return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - Clock::now(), Clock::duration{}));
        pollfd watch{fd_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, int(std::min<long long>(left.count(), 1 << 30)));
        if (ready > 0) {
            ended_.store(true);
            return true;
        }
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool Handle::signal(int number) const
{
    // One that has ended and is not yet reaped would take the signal to no effect.
    if (fd_ < 0 || ended()) {
        errno = ESRCH;
        return false;
    }
    return ::pidfd_send_signal(fd_, number, nullptr, 0) == 0;
}

bool Handle::signalGroup(int number) const
{
#ifndef PIDFD_SIGNAL_PROCESS_GROUP
    constexpr unsigned int PIDFD_SIGNAL_PROCESS_GROUP = 1U << 2;
#endif
    if (fd_ < 0 || ended()) {
        errno = ESRCH;
        return false;
    }
    if (::pidfd_send_signal(fd_, number, nullptr, PIDFD_SIGNAL_PROCESS_GROUP) == 0)
        return true;
    if (errno != EINVAL || ended())
        return false;
    return ::kill(-pid_t(pid_), number) == 0;
}

ErrorOutput::ErrorOutput()
{
    // The file is given its whole size at once and sealed against growing:
    // a write past the bound fails instead of taking more memory. Writers
    // share the descriptor's position, which tells how much they wrote.
    // Where files may not grow that large (ulimit -f), that limit, which the
    // process inherits, is the bound already.
    const int fd = ::memfd_create("error output", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return;
    rlimit fileSize{};
    if (::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY &&
        fileSize.rlim_cur < rlim_t(Bound)) {
        fd_ = fd;
        return;
    }
    if (::ftruncate(fd, Bound) != 0 || ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

ErrorOutput::~ErrorOutput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QString ErrorOutput::text() const
{
    if (fd_ < 0)
        return {};
    const off_t written = std::min<off_t>(::lseek(fd_, 0, SEEK_CUR), Bound);
    if (written <= 0)
        return {};
    // Read through a description of its own, which leaves the writers'
    // position where it is.
    QFile file(QStringLiteral("/proc/self/fd/%1").arg(fd_));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(written));
}

}  // namespace platform::process
