#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>

// How this program knows a process it started, and learns its end: by the
// handle the system gave for it as it started (a pidfd), never by its number
// alone, which the system gives to another process once it has ended.
namespace platform::process {

class Handle {
public:
    // Takes over the descriptor, a pidfd of the process of that number.
    Handle(qint64 pid, int pidfd) : pid_(pid), fd_(pidfd) {}
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // The number the process had when it started: for messages and for
    // showing, and what the process itself sees; not for judging it.
    qint64 pid() const { return pid_; }
    // The descriptor, for waits on several at once; readable once the
    // process has ended.
    int descriptor() const { return fd_; }

    // True once the process has ended (one that has ended and is not yet
    // reaped counts as ended).
    bool ended() const { return waitForEnd(0); }
    // Blocks at most timeoutMs (no event is processed meanwhile); true as
    // soon as the process has ended.
    bool waitForEnd(int timeoutMs) const;
    // Sends the signal to the process, and to no other whatever its number
    // has become; false, with errno set, when it could not be sent (ESRCH:
    // the process has ended).
    bool signal(int number) const;
    // The same to every process of the group it leads (a detached start
    // leads one, which its children share): through the handle where the
    // kernel takes that (Linux 6.9 on), else by the group's number while
    // the handle says the process still runs.
    bool signalGroup(int number) const;

private:
    qint64 pid_;
    int fd_;
    mutable std::atomic<bool> ended_{false};
};

// Where a hidden process's standard error goes instead of the null device:
// a file in memory, so that the process is never held up by it and a full
// disk does not stop it, of at most Bound bytes (what goes past that is lost).
class ErrorOutput {
public:
    static constexpr qint64 Bound = 64 * 1024;

    ErrorOutput();
    ~ErrorOutput();
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;

    // The descriptor to give the process as its standard error; -1 when the
    // file could not be made (the output then goes nowhere).
    int descriptor() const { return fd_; }
    // What the process and the processes it started have written so far.
    QString text() const;

private:
    int fd_ = -1;
};

}  // namespace platform::process
