#include "platform/core/eventlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/core/settings.h"

namespace platform::eventlog {

namespace {

// Descriptors held in reserve for the entries: a process that has run out of
// descriptors (or a system that has) still writes its entries, above all the
// one that says why it failed. The reserve is let go for an entry (syslog's
// socket and the file each take one, and the libraries under them may want
// one more) and taken again after it.
class Reserve {
public:
    Reserve() { take(); }
    ~Reserve() { release(); }
    Reserve(const Reserve&) = delete;
    Reserve& operator=(const Reserve&) = delete;
    void take()
    {
        for (int& fd : fds_)
            if (fd < 0)
                fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    void release()
    {
        for (int& fd : fds_) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

private:
    int fds_[4] = {-1, -1, -1, -1};
};

struct State {
    std::mutex mutex;
    Reserve reserve;
    QString source;         // set by setSource(); empty: the default
    QByteArray syslogIdent;  // must outlive openlog()
    QString openedAs;       // the ident syslog was opened with
    int errors = 0;         // error entries written by this process
    QString firstError;     // the text of the first error entry
    QString firstWarning;   // and of the first warning entry
    int fileFailures = 0;   // entries the event-log file did not take
};

State& state()
{
    static State instance;
    return instance;
}

// The reserve is taken when the program starts, while descriptors are free.
[[maybe_unused]] const bool reserveTaken = (state(), true);

QString defaultSource()
{
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty())
        return name;
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
}

int priority(EventType type)
{
    switch (type) {
    case EventType::Error: return LOG_ERR;
    case EventType::Warning: return LOG_WARNING;
    case EventType::Information: return LOG_INFO;
    }
    return LOG_INFO;
}

QString escaped(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            result += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\r'))
            result += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            result += QStringLiteral("\\n");
        else
            result += c;
    }
    return result;
}

// Appends one line to the event-log file; the reason when it was not
// written whole. What is not a regular file (a FIFO would block the opening)
// is not opened.
QString appendLine(const QString& path, const QByteArray& line)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("it is not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return file.errorString();
    if (file.write(line) != line.size() || !file.flush())
        return file.errorString();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return {};
}

}  // namespace

void report(EventType type, const QString& text)
{
    State& s = state();
    const std::lock_guard lock(s.mutex);
    const QString source = s.source.isEmpty() ? defaultSource() : s.source;
    if (type == EventType::Error && s.errors++ == 0)
        s.firstError = text;
    if (type == EventType::Warning && s.firstWarning.isEmpty())
        s.firstWarning = text;
    s.reserve.release();
    struct Retake {
        Reserve& reserve;
        ~Retake() { reserve.take(); }
    } retake{s.reserve};

    if (s.openedAs != source) {
        closelog();
        s.syslogIdent = source.toUtf8();
        s.openedAs = source;
        openlog(s.syslogIdent.constData(), LOG_PID, LOG_USER);
    }
    syslog(LOG_USER | priority(type), "%s", text.toUtf8().constData());

    const QString logFile = settings::eventLogFile();
    if (logFile.isEmpty())
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
                         QLatin1Char('\t') + source + QLatin1Char('\t') +
                         QString::number(static_cast<int>(type)) + QLatin1Char('\t') + escaped(text) +
                         QLatin1Char('\n');
    const QString failure = appendLine(logFile, line.toUtf8());
    if (failure.isEmpty())
        return;
    // An entry that is lost is said where the one who runs the program sees it.
    ++s.fileFailures;
    const QByteArray message = (source + QStringLiteral(": Can't write the event log ") + logFile +
                                QStringLiteral(": ") + failure + QLatin1Char('\n'))
                                   .toLocal8Bit();
    std::fwrite(message.constData(), 1, static_cast<std::size_t>(message.size()), stderr);
    std::fflush(stderr);
}

int fileFailures()
{
    State& s = state();
    const std::lock_guard lock(s.mutex);
    return s.fileFailures;
}

QString firstFailure()
{
    State& s = state();
    const std::lock_guard lock(s.mutex);
    return s.firstError.isEmpty() ? s.firstWarning : s.firstError;
}

int errorsReported()
{
    State& s = state();
    const std::lock_guard lock(s.mutex);
    return s.errors;
}

void setSource(const QString& programName)
{
    State& s = state();
    const std::lock_guard lock(s.mutex);
    s.source = programName;
}

}  // namespace platform::eventlog
