#include "pellicor/viewer/core/controlchannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/process.h"

namespace pellicor::viewer {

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

void ControlChannel::removeLeftOver(const QString& folder, qint64 ownPid, const QString& executableName)
{
    static const QRegularExpression controlName(QStringLiteral("^([1-9][0-9]{0,18})\\.control$"));
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.control")}, QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch match = controlName.match(name);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid == ownPid)
            continue;
        // The program a process runs: the first of its modules. A program
        // replaced on disk while it runs is still that program.
        QString running;
        if (const std::optional<QStringList> modules = platform::process::modules(pid); modules && !modules->isEmpty())
            running = QFileInfo(modules->first()).fileName().remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
        if (running != executableName)
            QFile::remove(dir.filePath(name));
    }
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
    interval_ = intervalMs;
    if (!shutDown_ && follower_.isOpen())
        timer_.start(interval_);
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
        // Nothing new: a piece that has waited one poll already is a whole
        // path, and a piece dropped as too long has ended.
        if (!pending_.isEmpty() && pendingSeen_) {
            paths.append(pending_);
            pending_.clear();
        }
        pendingSeen_ = !pending_.isEmpty();
        skipping_ = false;
        return paths;
    }
    pending_ += text;
    QStringList lines = pending_.split(QLatin1Char('\n'));
    pending_ = lines.takeLast();
    for (const QString& line : std::as_const(lines)) {
        if (skipping_) {
            skipping_ = false;  // the end of a line dropped already
        } else if (line.size() > LongestPath) {
            emit lineDropped(line.size());
        } else if (!line.isEmpty()) {
            paths.append(line);
        }
    }
    if (skipping_) {
        pending_.clear();  // more of a line dropped already
    } else if (pending_.size() > LongestPath) {
        // Dropped as soon as it is too long: the rest is skipped up to its
        // end, without being kept.
        emit lineDropped(pending_.size());
        pending_.clear();
        skipping_ = true;
    }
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
    // What is left of a large addition is read at once, after other events.
    if (!shutDown_)
        timer_.start(follower_.atEnd() ? interval_ : 0);
}

void ControlChannel::shutdown()
{
    shutDown_ = true;
    timer_.stop();
    follower_.close();
    if (!path_.isEmpty())
        QFile::remove(path_);
}

}  // namespace pellicor::viewer
