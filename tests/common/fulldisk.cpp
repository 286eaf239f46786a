/*
 * Makes writes fail in two ways: by lowering the process's file size limit, or by mounting a tiny
 * tmpfs and filling it. Each class makes its change in the constructor and undoes it in the
 * destructor, except that the private mount namespace stays.
 */
#include "common/fulldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

FileSizeLimit::FileSizeLimit(long long bytes)
{
    // The signal's default action would end the process; once it is ignored, write() returns the
    // error.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    soft_ = static_cast<long long>(limit.rlim_cur);
    // Only the soft limit is lowered: the unchanged hard limit lets the destructor raise it again
    // without privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(soft_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler_);
}

SmallDisk::SmallDisk(const QString& folder, int kilobytes) : folder_(folder)
{
    QDir().mkpath(folder);
    if (::unshare(CLONE_NEWNS) != 0) {
        problem_ = QStringLiteral("no mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A new namespace can inherit shared mounts; without this step the tmpfs could spread to the
    // parent namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        problem_ = QStringLiteral("mounts stay shared: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) !=
        0) {
        problem_ = QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk()
{
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void SmallDisk::fill() const
{
    const int fd = ::open(QFile::encodeName(folder_ + QStringLiteral("/.filler")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    static const char block[4096] = {};
    for (size_t size = sizeof block; size > 0;) {
        // A failed write halves the block, from 4096 down to 1, so the last odd bytes are taken
        // too; the loop ends when one byte no longer fits.
        if (::write(fd, block, size) < 0)
            size /= 2;
    }
    ::close(fd);
}
