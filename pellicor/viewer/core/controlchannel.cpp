#include "pellicor/viewer/core/controlchannel.h"

#include <QFile>
#include <QPointer>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything a poll may read from the control file at once.
constexpr qint64 PollLimit = 1 << 20;

FileError errorFrom(int number)
{
    return FileError{number, QString::fromLocal8Bit(std::strerror(number))};
}

int createOwnerOnly(const QByteArray& path)
{
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

ControlChannel::ControlChannel(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ControlChannel::tick);
}

ControlChannel::~ControlChannel() = default;

QString ControlChannel::fileName(qint64 pid)
{
    return QString::number(pid) + QStringLiteral(".control");
}

FileError ControlChannel::create(const QString& folder, qint64 pid)
{
    const QString path = folder + QLatin1Char('/') + fileName(pid);
    const QByteArray encoded = QFile::encodeName(path);
    int fd = createOwnerOnly(encoded);
    if (fd < 0 && errno == EEXIST) {
        // No running process has this id but this one: the file is left over.
        ::unlink(encoded.constData());
        fd = createOwnerOnly(encoded);
    }
    if (fd < 0)
        return errorFrom(errno);
    ::close(fd);
    const FileError error = follower_.open(path);
    if (error.failed()) {
        ::unlink(encoded.constData());
        return error;
    }
    path_ = path;
    return {};
}

void ControlChannel::start(int intervalMs)
{
    timer_.setInterval(intervalMs);
    if (!shutDown_ && follower_.isOpen())
        timer_.start();
}

QStringList ControlChannel::poll(FileError* error)
{
    *error = {};
    QStringList paths;
    const TailFollower::Change change = follower_.check(error);
    if (error->failed())
        return paths;
    QString text;
    if (change != TailFollower::Change::None || !follower_.atEnd()) {
        *error = follower_.read(PollLimit, &text);
        if (error->failed())
            return paths;
    }
    if (text.isEmpty()) {
        // Nothing new: a piece that has waited one poll already is a whole path.
        if (!pending_.isEmpty() && pendingSeen_) {
            paths.append(pending_);
            pending_.clear();
        }
        pendingSeen_ = !pending_.isEmpty();
        return paths;
    }
    pending_ += text;
    const QStringList lines = pending_.split(QLatin1Char('\n'));
    pending_ = lines.last();
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (!lines.at(i).isEmpty())
            paths.append(lines.at(i));
    pendingSeen_ = !pending_.isEmpty();
    return paths;
}

void ControlChannel::tick()
{
    inTick_ = true;
    FileError error;
    const QStringList paths = poll(&error);
    QPointer<ControlChannel> self(this);
    if (error.failed()) {
        inTick_ = false;
        emit failed(error);
        return;
    }
    for (const QString& path : paths) {
        emit pathReceived(path);
        if (!self || shutDown_)
            break;
    }
    if (!self)
        return;
    inTick_ = false;
    if (!shutDown_)
        timer_.start();
}

void ControlChannel::shutdown()
{
    shutDown_ = true;
    timer_.stop();
    follower_.close();
    if (!path_.isEmpty())
        QFile::remove(path_);
}
