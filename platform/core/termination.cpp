/*
 * Carries termination signals from a signal handler to the event loop. The handler writes the
 * signal's number as one byte into a socket pair; the notifier on the other end wakes readSignal,
 * which emits requested. The handler finds the pair through writeEnd, which also marks that a
 * watch is active.
 */
#include "platform/core/termination.h"

#include <QSocketNotifier>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

const int WatchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the active watch's pipe: a signal handler can reach
// nothing else.
volatile sig_atomic_t writeEnd = -1;

void onSignal(int number)
{
    const int fd = writeEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

}  // namespace

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent)
{
    // With another watch active, or without a socket pair, notifier_ stays null, and the
    // destructor then leaves the handlers and writeEnd alone.
    if (writeEnd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0)
        return;
    writeEnd = fds_[0];
    notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationWatch::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : WatchedSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationWatch::~TerminationWatch()
{
    if (!notifier_)
        return;
    // The handlers go first, so that none writes to a descriptor already closed.
    for (const int number : WatchedSignals)
        ::signal(number, SIG_DFL);
    writeEnd = -1;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

QString TerminationWatch::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QStringLiteral("signal %1").arg(signalNumber);
    }
}

void TerminationWatch::readSignal()
{
    unsigned char byte = 0;
    // The sockets do not block, so the loop ends once all waiting signals are read.
    while (::read(fds_[1], &byte, 1) == 1)
        emit requested(byte);
}

}  // namespace platform
