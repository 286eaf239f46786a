#pragma once

#include <QString>
#include <memory>

// Waits, blocking, until a file in a folder is created, written or replaced,
// or a time has passed. No event loop runs while it waits.
namespace platform {

class FileChangeWaiter {
public:
    // Watches the file fileName in the local folder folder.
    FileChangeWaiter(const QString& folder, const QString& fileName);
    ~FileChangeWaiter();
    FileChangeWaiter(const FileChangeWaiter&) = delete;
    FileChangeWaiter& operator=(const FileChangeWaiter&) = delete;

    // Blocks for at most timeoutMs; true when the file changed in that time
    // (changes since the previous wait count too). Without a working watch it
    // sleeps the whole time and returns false.
    bool wait(int timeoutMs);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform
