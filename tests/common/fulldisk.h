#pragma once

#include <QString>

// Full disks for the tests of failed writes.

// Files of this process, and of the processes it starts while this lives,
// may grow to at most `bytes`: a write past that fails (EFBIG, "The file size
// exceeds the limit allowed and cannot be saved.") as a write to a full disk
// fails, instead of ending the process. Works for any user on any machine.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    long long soft_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

// A real small file system (tmpfs) mounted on an empty folder, in a mount
// namespace of this process's own so that nothing outside sees it and
// nothing is left mounted when the process ends. Needs the right to mount
// (root, outside a container that refuses it): mounted() tells.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder, int kilobytes = 64);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted.
    const QString& problem() const { return problem_; }
    // Takes every free byte left (a hidden file): the next write fails with
    // ENOSPC, "There is not enough space on the disk.".
    void fill() const;

private:
    QString folder_;
    bool mounted_ = false;
    QString problem_;
};
