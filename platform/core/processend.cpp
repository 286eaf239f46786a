#include "platform/core/processend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/core/process.h"

namespace platform::process {

struct EndWaiter::Impl {
    qint64 pid = -1;
    int fd = -1;  // a pidfd: readable once the process has ended
    bool ended = false;

    ~Impl()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

EndWaiter::EndWaiter(qint64 pid) : d(std::make_unique<Impl>())
{
    d->pid = pid;
    if (pid <= 0) {
        d->ended = true;
        return;
    }
#ifdef SYS_pidfd_open
    d->fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (d->fd < 0 && errno == ESRCH)
        d->ended = true;
#endif
}

EndWaiter::~EndWaiter() = default;

bool EndWaiter::wait(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (d->ended)
        return true;
    if (d->fd >= 0) {
        for (;;) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - Clock::now(), Clock::duration{}));
            pollfd watch{d->fd, POLLIN, 0};
            const int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
            if (ready > 0)
                return d->ended = true;
            if (ready == 0 || (ready < 0 && errno != EINTR))
                return false;
        }
    }
    // Without a pidfd (an older kernel): look at the process every 2 ms.
    for (;;) {
        if (!isRunning(d->pid))
            return d->ended = true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(2)));
    }
}

}  // namespace platform::process
