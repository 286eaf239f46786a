/*
 * Waits until something happens to one named file, by watching its folder with inotify; the file
 * need not exist yet and may be replaced by a rename. The constructor sets the watch, and wait()
 * alternates between draining the queued events and polling for more until its deadline. Events
 * queued since the constructor or the last wait therefore count at once. Without a working watch,
 * wait() just sleeps and reports no change.
 */
#include "platform/core/filewait.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {

// An open file descriptor, closed with its owner.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// IN_MOVED_TO catches a file renamed into place; removing the file or moving it away is not
// watched for.
constexpr std::uint32_t kEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB;

}  // namespace

struct FileChangeWaiter::Impl {
    FileDescriptor inotify;
    QByteArray fileName;

    // Reads the events that are waiting; true when one of them is about the file.
    bool consumeEvents()
    {
        alignas(inotify_event) char buffer[16 * 1024];
        bool changed = false;
        for (;;) {
            const ssize_t size = ::read(inotify.get(), buffer, sizeof buffer);
            if (size < 0 && errno == EINTR)
                continue;
            // The descriptor does not block, so an empty queue ends the loop here; draining it all
            // makes one burst of events count as one change.
            if (size <= 0)
                return changed;
            for (ssize_t at = 0; at < size;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                if (event.mask & IN_Q_OVERFLOW)
                    changed = true;  // events were lost: the file may have changed
                // The name is padded with null bytes that len includes, so it is compared as a C
                // string.
                if (event.len > 0 && fileName == buffer + at + sizeof(inotify_event))
                    changed = true;
                // Records vary in length: a 16-byte header with a name padded to 16 bytes moves on
                // by 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            }
        }
    }
};

FileChangeWaiter::FileChangeWaiter(const QString& folder, const QString& fileName) : d(std::make_unique<Impl>())
{
    d->fileName = QFile::encodeName(fileName);
    d->inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    // A failed watch closes the descriptor too, so valid() alone tells wait() whether events can
    // come.
    if (d->inotify.valid() && ::inotify_add_watch(d->inotify.get(), QFile::encodeName(folder).constData(), kEvents) < 0)
        d->inotify.reset();
}

FileChangeWaiter::~FileChangeWaiter() = default;

bool FileChangeWaiter::wait(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // A negative timeout counts as 0, which still checks the queued events once.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (!d->inotify.valid()) {
        // Sleeping the full time keeps a caller that loops on wait() from spinning.
        std::this_thread::sleep_until(deadline);
        return false;
    }
    for (;;) {
        if (d->consumeEvents())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        // Rounded up: 0.4 ms left becomes 1, where 0 would make poll return at once and the loop
        // spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd watch{d->inotify.get(), POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        // A timeout or an interrupting signal goes round again, for a last look at the queue and
        // the deadline.
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace platform
