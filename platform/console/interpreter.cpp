#include "platform/console/interpreter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/console/batchline.h"
#include "platform/core/paths.h"
#include "platform/core/winerror.h"

namespace platform::console {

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

// The files a line's redirections opened; closing them at the end of the
// command writes everything through for a caller polling the file.
class Redirected {
public:
    Redirected(QIODevice& out, QIODevice& err) : devices_{&out, &err} {}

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
            if (isNullDevice(redirection.target)) {
                local = QStringLiteral("/dev/null");
            } else {
                const paths::Mapped mapped = paths::toLocal(absoluteWindowsPath(redirection.target));
                if (!mapped.ok())
                    return mapped.winError ? mapped.winError : winerror::PathNotFound;
                local = mapped.path;
            }
            const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (redirection.append ? O_APPEND : O_TRUNC);
            const int fd = ::open(QFile::encodeName(local).constData(), flags, 0666);
            if (fd < 0) {
                // A missing folder on the way: the path is not found.
                return errno == ENOENT ? winerror::PathNotFound : winerror::fromErrno(errno);
            }
            auto file = std::make_unique<QFile>();
            if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                return winerror::AccessDenied;
            }
            device = file.get();
            files_.push_back(std::move(file));
        }
        return 0;
    }

    QIODevice& out() const { return *devices_[0]; }
    QIODevice& err() const { return *devices_[1]; }

private:
    QIODevice* devices_[2];
    std::vector<std::unique_ptr<QFile>> files_;
};

}  // namespace

Interpreter::Interpreter(QIODevice& out, QIODevice& err) : out_(out), err_(err) {}

bool Interpreter::runLine(const QString& line)
{
    run(line);
    flush(out_);
    flush(err_);
    return !state_.exitRequested;
}

void Interpreter::run(const QString& rawLine)
{
    QString line = rawLine.trimmed();
    while (line.startsWith(u'@'))
        line = line.mid(1).trimmed();
    if (line.isEmpty() || isComment(line))
        return;

    const ParsedLine parsed = parseRedirections(collapsePercents(line));
    if (parsed.syntaxError) {
        writeLine(err_, QStringLiteral("The syntax of the command is incorrect."));
        state_.exitCode = 1;
        return;
    }
    Redirected io(out_, err_);
    if (const int error = io.apply(parsed.redirections)) {
        writeLine(err_, winerror::text(error));
        state_.exitCode = 1;
        return;
    }
    if (parsed.command.isEmpty())
        return;
    const CommandText text = splitCommandName(parsed.command);
    const CommandFunction command = findCommand(text.name);
    if (!command) {
        notRecognized(io.err(), text.name);
        state_.exitCode = 1;
        return;
    }
    Context context{text.name, text.rest, Io{io.out(), io.err()}, state_};
    state_.exitCode = command(context);
}

void Interpreter::notRecognized(QIODevice& err, const QString& name)
{
    writeLine(err, QStringLiteral("'%1' is not recognized as an internal or external command,").arg(name));
    writeLine(err, QStringLiteral("operable program or batch file."));
}

int Interpreter::runBatch(const QByteArray& content)
{
    QString text = QString::fromUtf8(content);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!runLine(line))
            break;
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
