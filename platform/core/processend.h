#pragma once

#include <QtGlobal>
#include <memory>

// Waits, blocking, for the end of a process of this user (one that start()
// started, for example), or until a time has passed. No event loop runs
// while it waits.
namespace platform::process {

class EndWaiter {
public:
    explicit EndWaiter(qint64 pid);
    ~EndWaiter();
    EndWaiter(const EndWaiter&) = delete;
    EndWaiter& operator=(const EndWaiter&) = delete;

    // Blocks for at most timeoutMs; true as soon as the process has ended
    // (at once when it had ended already, or never ran).
    bool wait(int timeoutMs);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform::process
