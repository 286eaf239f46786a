/*
 * Gives out the text added to a file since the last read, by way of an open descriptor and a byte
 * position. check() compares the path with the open file: it notes a replacement, and moves the
 * position itself after a shrink. read() then passes new bytes through the decoder and, once the
 * open file is used up, changes to the noted replacement, so check() has to come first for a new
 * file to be seen. Changes of place go through startDecoding(), which saves a line end the decoder
 * still holds back in heldText_ for the next read.
 */
#include "pellicor/viewer/core/tailfollower.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellicor::viewer {

namespace {

constexpr qint64 TailLimit = 65535;
constexpr qint64 SkipStep = 1024;
constexpr qint64 ReadBlock = 1 << 20;

FileError errorFrom(int number)
{
    return FileError{number, QString::fromLocal8Bit(std::strerror(number))};
}

FileError notRegular(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return errorFrom(EISDIR);
    return FileError{EINVAL, QStringLiteral("Not a regular file (a pipe, device or socket)")};
}

// Reads up to size bytes at an offset; fewer at the end of the file.
bool readAt(int fd, qint64 offset, qint64 size, QByteArray* out, int* error)
{
    // pread() leaves the descriptor's own offset alone, so position_ alone records how far reading
    // got. On an error, out keeps the bytes read before it, and read() still hands those on.
    out->resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, out->data() + done, size_t(size - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            out->resize(done);
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    out->resize(done);
    return true;
}

}  // namespace

TailFollower::~TailFollower()
{
    close();
}

qint64 TailFollower::tailSize(qint64 size)
{
    // For 10000 bytes this gives 500; from 1310700 bytes on, the limit of 65535 holds.
    const double five = static_cast<double>(size) - static_cast<double>(size) * 0.95;
    const auto rounded = static_cast<qint64>(std::nearbyint(five));  // the default rounding: half to even
    return std::min(rounded, TailLimit);
}

qint64 TailFollower::tailStart(qint64 size)
{
    const qint64 skipTo = size - tailSize(size);
    if (skipTo <= SkipStep)
        return 0;
    // Rounding up and then going one step back starts strictly before skipTo, even when that is a
    // multiple of the step. For 10000 bytes skipTo is 9500, steps is 10 and the start is 9216, so
    // 784 bytes are shown.
    const qint64 steps = (skipTo + SkipStep - 1) / SkipStep;
    return SkipStep * (steps - 1);
}

FileError TailFollower::open(const QString& localPath)
{
    close();
    // The path is kept even when opening fails: check() then reports Replaced once the path can be
    // looked at, and read() opens it.
    path_ = localPath;
    missing_ = false;
    replaced_ = false;
    heldText_.clear();
    lineOpen_ = false;
    const FileError error = openAt(localPath);
    if (!error.failed())
        startDecoding(0);
    return error;
}

FileError TailFollower::openAt(const QString& localPath)
{
    // Non-blocking, so that opening a FIFO cannot hang before it is refused.
    const int fd = ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errorFrom(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int number = errno;
        ::close(fd);
        return errorFrom(number);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular(st);
    }
    // The old descriptor is given up only after the new file has passed the tests above;
    // switchToReplacement() relies on it still being open after a failure.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    position_ = 0;
    return {};
}

void TailFollower::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

QString TailFollower::name() const
{
    return QFileInfo(path_).fileName();
}

qint64 TailFollower::size() const
{
    // The descriptor is asked, not the path, so a file renamed away still reports its own size.
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return 0;
    return st.st_size;
}

QDateTime TailFollower::lastModified() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

void TailFollower::startDecoding(qint64 position)
{
    // The byte-order mark, if any. A file that cannot be read here is
    // reported by the read that follows.
    QByteArray head;
    int error = 0;
    if (fd_ >= 0 && !readAt(fd_, 0, 2, &head, &error))
        head.clear();
    const TextDecoder::Encoding encoding = TextDecoder::detect(head);
    // UTF-16 is read in whole code units.
    if (encoding != TextDecoder::Encoding::Utf8 && position % 2 != 0)
        ++position;
    // The flush must come before restart(), which forgets a held-back CR; that line end would be
    // lost otherwise.
    heldText_ += decoder_.flush();
    decoder_.restart(encoding, position == 0);
    position_ = position;
}

void TailFollower::endOpenLine()
{
    // heldText_ is newer than what was given out, so its last character decides when there is one.
    // After "abc" a line end is added; after "abc" and a CR, the flush has already put one there,
    // which is why startDecoding() runs before this.
    const bool open = heldText_.isEmpty() ? lineOpen_ : heldText_.back() != QLatin1Char('\n');
    if (open)
        heldText_ += QLatin1Char('\n');
}

void TailFollower::noteGiven(const QString& text)
{
    if (!text.isEmpty())
        lineOpen_ = text.back() != QLatin1Char('\n');
}

void TailFollower::seekTail()
{
    startDecoding(tailStart(size()));
}

void TailFollower::seekLast(qint64 limit)
{
    const qint64 fileSize = size();
    if (fileSize <= limit) {
        startDecoding(0);
        return;
    }
    startDecoding(fileSize - limit);
    // Drop the line cut by the start: text begins with a whole line.
    QByteArray block;
    int error = 0;
    // If no line feed turns up or a read fails, the position stays where startDecoding() put it.
    for (qint64 at = position_; at < fileSize; at += block.size()) {
        if (!readAt(fd_, at, std::min(ReadBlock, fileSize - at), &block, &error) || block.isEmpty())
            return;
        const qsizetype lf = block.indexOf('\n');
        if (lf >= 0) {
            qint64 next = at + lf + 1;
            // In little-endian UTF-16 a line feed at offset 10 is 0A 00: next is 11 and moves on
            // to 12. Big-endian has 00 0A, so next is even already.
            if (decoder_.encoding() != TextDecoder::Encoding::Utf8 && next % 2 != 0)
                ++next;  // the NUL half of a UTF-16 line feed
            startDecoding(next);
            return;
        }
    }
}

TailFollower::Change TailFollower::check(FileError* error)
{
    *error = {};
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0) {
        // A vanished path is no failure while the open file can still be read; with nothing open
        // it is reported as an error.
        if (errno == ENOENT && fd_ >= 0) {
            missing_ = true;
            return Change::Missing;
        }
        *error = errorFrom(errno);
        return Change::None;
    }
    missing_ = false;
    if (fd_ < 0 || st.st_dev != device_ || st.st_ino != inode_) {
        replaced_ = true;
        return Change::Replaced;
    }
    const qint64 now = st.st_size;
    if (now < position_) {
        startDecoding(tailStart(now));
        endOpenLine();
        return Change::Shrunk;
    }
    return now > position_ ? Change::Grown : Change::None;
}

FileError TailFollower::switchToReplacement()
{
    // Cleared before the attempt, so that the loop in read() does not try again. After a failure
    // that closes the file, the next check() finds no open descriptor and reports Replaced once
    // more.
    replaced_ = false;
    const FileError error = openAt(path_);
    if (error.number == ENOENT && fd_ >= 0) {
        // Gone again before it could be opened: wait for the next one.
        missing_ = true;
        return {};
    }
    if (error.failed()) {
        close();
        return error;
    }
    startDecoding(0);
    endOpenLine();
    return {};
}

FileError TailFollower::read(qint64 maxBytes, QString* text, qint64* bytesRead)
{
    text->clear();
    if (bytesRead)
        *bytesRead = 0;
    // Having no open file is acceptable when a replacement waits, since the loop below opens it.
    if (fd_ < 0 && !replaced_)
        return errorFrom(EBADF);
    qint64 total = 0;
    while (total < maxBytes) {
        if (fd_ >= 0) {
            const qint64 available = size() - position_;
            if (available > 0) {
                QByteArray bytes;
                int number = 0;
                const bool ok = readAt(fd_, position_, std::min(available, maxBytes - total), &bytes, &number);
                position_ += bytes.size();
                total += bytes.size();
                *text += heldText_;
                heldText_.clear();
                *text += decoder_.decode(bytes);
                noteGiven(*text);
                if (!ok)
                    return errorFrom(number);
                // The file shrank after size() was taken; stopping leaves that to the next check()
                // and keeps the loop from spinning.
                if (bytes.isEmpty())
                    break;
                continue;
            }
        }
        // The new file's turn comes only when the open one has nothing left, so the last lines
        // before a rotation come out first. If maxBytes is used up earlier, replaced_ stays set
        // for the next call.
        if (!replaced_)
            break;
        const FileError error = switchToReplacement();
        if (error.failed())
            return error;
    }
    *text += heldText_;
    heldText_.clear();
    noteGiven(*text);
    if (bytesRead)
        *bytesRead = total;
    return {};
}

bool TailFollower::atEnd() const
{
    return !replaced_ && (fd_ < 0 || position_ >= size());
}

}  // namespace pellicor::viewer
