#include "platform/console/interpreter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console/batchline.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/winerror.h"

namespace platform::console {

namespace files = platform::files;

namespace {

// A comment line: "REM" as the first word, or "::".
bool isComment(const QString& line)
{
    if (line.startsWith(QLatin1String("::")))
        return true;
    if (!line.startsWith(QLatin1String("REM"), Qt::CaseInsensitive))
        return false;
    return line.size() == 3 || line[3] == u' ' || line[3] == u'\t';
}

// A file a redirection writes. Every write goes to the file at once (a
// caller may poll it while the command runs) and is checked; after one that
// failed nothing more is written, so that no line follows a lost one. The
// failure is kept for the end of the command.
class RedirectionFile : public QIODevice {
public:
    RedirectionFile(int fd, const struct stat& status) : fd_(fd), device_(status.st_dev), inode_(status.st_ino)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~RedirectionFile() override { finish(); }
    RedirectionFile(const RedirectionFile&) = delete;
    RedirectionFile& operator=(const RedirectionFile&) = delete;

    bool isSequential() const override { return true; }
    quint64 device() const { return device_; }
    quint64 inode() const { return inode_; }

    // Closes the file: 0, or the errno of the write (or of the close) that
    // failed.
    int finish()
    {
        if (fd_ >= 0) {
            // Linux closes the descriptor also when interrupted.
            if (::close(fd_) != 0 && errno != EINTR && failure_ == 0)
                failure_ = errno;
            fd_ = -1;
            QIODevice::close();
        }
        return failure_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (failure_ != 0 || fd_ < 0)
            return -1;
        const files::WriteResult written = files::writeAll(fd_, data, size);
        if (!written.ok()) {
            failure_ = written.number;
            setErrorString(written.reason());
            return -1;
        }
        return size;
    }

private:
    int fd_;
    quint64 device_;
    quint64 inode_;
    int failure_ = 0;
};

// Opens a redirection's file for writing without waiting: a pipe without a
// reader, like a folder or any other file that is not a regular one, is
// refused (the null device excepted). The descriptor and its status, or -1
// and the Windows error code.
int openTarget(const QString& local, bool append, bool nullDevice, struct stat* info, int* winError)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(QFile::encodeName(local).constData(), flags, 0666);
    if (fd < 0) {
        // A missing folder on the way: the path is not found. A pipe
        // nobody reads is no file to write.
        *winError = errno == ENOENT ? winerror::PathNotFound
                    : errno == ENXIO ? winerror::AccessDenied
                                     : winerror::fromErrno(errno);
        return -1;
    }
    if (::fstat(fd, info) != 0) {
        *winError = winerror::fromErrno(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info->st_mode) && !(nullDevice && S_ISCHR(info->st_mode))) {
        *winError = winerror::AccessDenied;
        ::close(fd);
        return -1;
    }
    return fd;
}

// The files a line's redirections opened, closed at the end of the command
// with the first of their failures.
class Redirected {
public:
    Redirected(QIODevice& out, QIODevice& err, std::vector<LostOutput>& lost) : devices_{&out, &err}, lost_(lost) {}

    // Applies the redirections in order; on a refused or unopenable target,
    // the Windows error code.
    int apply(const QList<Redirection>& redirections)
    {
        for (const Redirection& redirection : redirections) {
            QIODevice*& device = devices_[redirection.handle - 1];
            if (redirection.duplicateOf) {
                device = devices_[redirection.duplicateOf - 1];
                continue;
            }
            QString local;
            const bool nullDevice = isNullDevice(redirection.target);
            if (nullDevice) {
                local = QStringLiteral("/dev/null");
            } else {
                const paths::Mapped mapped = paths::toLocal(absoluteWindowsPath(redirection.target));
                if (!mapped.ok())
                    return mapped.winError ? mapped.winError : winerror::PathNotFound;
                local = mapped.path;
            }
            int error = 0;
            struct stat status {};
            const int fd = openTarget(local, redirection.append, nullDevice, &status, &error);
            if (fd < 0)
                return error;
            // An append to a file that lost output is refused as that write
            // was; a file written anew starts whole.
            const auto lost = std::find_if(lost_.begin(), lost_.end(), [&status](const LostOutput& file) {
                return file.device == quint64(status.st_dev) && file.inode == quint64(status.st_ino);
            });
            if (!nullDevice && lost != lost_.end()) {
                if (redirection.append) {
                    const int error = lost->error;
                    ::close(fd);
                    return winerror::fromErrno(error);
                }
                lost_.erase(lost);
            }
            auto file = std::make_unique<RedirectionFile>(fd, status);
            device = file.get();
            files_.push_back(std::move(file));
        }
        return 0;
    }

    QIODevice& out() const { return *devices_[0]; }
    QIODevice& err() const { return *devices_[1]; }

    // Closes the files: 0, or the errno of the first write that failed. A
    // file that lost output is remembered as lost.
    int finish()
    {
        int failure = 0;
        for (const auto& file : files_) {
            const int error = file->finish();
            if (error != 0)
                lost_.push_back({file->device(), file->inode(), error});
            if (failure == 0)
                failure = error;
        }
        return failure;
    }

private:
    QIODevice* devices_[2];
    std::vector<std::unique_ptr<RedirectionFile>> files_;
    std::vector<LostOutput>& lost_;
};

}  // namespace

Interpreter::Interpreter(QIODevice& out, QIODevice& err) : out_(out), err_(err) {}

bool Interpreter::runLine(QString line)
{
    run(std::move(line));
    flush(out_);
    flush(err_);
    return !state_.exitRequested;
}

void Interpreter::run(QString line)
{
    // The leading at signs (and the blanks among them) go in one cut.
    qsizetype lead = 0;
    while (lead < line.size() && (line[lead] == u'@' || line[lead].isSpace()))
        ++lead;
    line = std::move(line.remove(0, lead)).trimmed();
    if (line.isEmpty() || isComment(line))
        return;

    ParsedLine parsed = parseRedirections(collapsePercents(std::move(line)));
    if (parsed.syntaxError) {
        writeLine(err_, QStringLiteral("The syntax of the command is incorrect."));
        state_.exitCode = 1;
        return;
    }
    Redirected io(out_, err_, lost_);
    if (const int error = io.apply(parsed.redirections)) {
        writeLine(err_, winerror::text(error));
        state_.exitCode = 1;
        return;
    }
    if (!parsed.command.isEmpty())
        execute(std::move(parsed.command), io.out(), io.err());
    // Output that could not be written (a full disk) fails the command: the
    // reason on standard error, as for a target that cannot be opened.
    if (const int failure = io.finish()) {
        writeLine(err_, winerror::text(winerror::fromErrno(failure)));
        if (state_.exitCode == 0)
            state_.exitCode = 1;
    }
}

void Interpreter::execute(QString commandText, QIODevice& out, QIODevice& err)
{
    CommandText text = splitCommandName(std::move(commandText));
    const CommandFunction command = findCommand(text.name);
    if (!command) {
        notRecognized(err, text.name);
        state_.exitCode = 1;
        return;
    }
    Context context{text.name, std::move(text.rest), Io{out, err}, state_};
    state_.exitCode = command(context);
}

void Interpreter::notRecognized(QIODevice& err, const QString& name)
{
    writeLine(err, QStringLiteral("'%1' is not recognized as an internal or external command,").arg(name));
    writeLine(err, QStringLiteral("operable program or batch file."));
}

int Interpreter::runBatch(const QByteArray& content)
{
    // Each line is decoded on its own when its turn comes: the file is never
    // held as a second whole text.
    QByteArrayView rest(content);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    for (;;) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!runLine(QString::fromUtf8(line)) || end < 0)
            break;
        rest = rest.sliced(end + 1);
    }
    return state_.exitCode;
}

QString prompt()
{
    const paths::Mapped current = paths::toWindows(QDir::currentPath());
    return (current.ok() ? current.path : QStringLiteral("C:\\")) + u'>';
}

QByteArray consoleColours(const QString& attribute)
{
    // Windows colour numbers 0 to F as the terminal's colour codes.
    static constexpr int kAnsi[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    bool okBackground = false;
    bool okForeground = false;
    const int background = attribute.left(1).toInt(&okBackground, 16);
    const int foreground = attribute.mid(1).toInt(&okForeground, 16);
    if (attribute.size() != 2 || !okBackground || !okForeground || background == foreground)
        return {};
    return QStringLiteral("\x1b[%1;%2m\x1b[2J\x1b[H").arg(kAnsi[foreground]).arg(kAnsi[background] + 10).toLatin1();
}

int Interpreter::runBatchFile(const QString& path)
{
    QString local = path;
    if (!path.startsWith(u'/')) {
        const paths::Mapped mapped = paths::toLocal(absoluteWindowsPath(path));
        if (!mapped.ok()) {
            writeLine(err_, winerror::text(mapped.winError ? mapped.winError : winerror::PathNotFound));
            flush(err_);
            state_.exitCode = 1;
            return state_.exitCode;
        }
        local = mapped.path;
    }
    QFile file(local);
    if (!QFileInfo(local).isFile() || !file.open(QIODevice::ReadOnly)) {
        notRecognized(err_, path);
        flush(err_);
        state_.exitCode = 1;
        return state_.exitCode;
    }
    return runBatch(file.readAll());
}

}  // namespace platform::console
