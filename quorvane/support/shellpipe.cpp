// The shell pipe: a console command written into a batch file with its
// output redirected into a work file, the batch started hidden, the work file
// polled until the batch's marker line closes it. A poll follows a pause that
// ends early when the batch process ends, so the answer comes as soon as the
// command is done; a batch that ended without its marker line fails then,
// with the reason the batch gave on its standard error.
#include "quorvane/support/shellpipe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/beneath.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/processend.h"
#include "platform/core/settings.h"
#include "platform/core/winerror.h"
#include "platform/ui/doevents.h"
#include "quorvane/support/history.h"
#include "quorvane/support/report.h"
#include "quorvane/support/shelljob.h"
#include "quorvane/support/state.h"

namespace modQuorvane {

namespace {

QString localPath(const QString& windowsPath)
{
    return platform::paths::toLocal(windowsPath).path;
}

QString batchFile()
{
    return ShellBatchFile();
}

QString outputFile()
{
    return ShellOutputFile();
}


QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// This instance's part of the work files' names, and the lock that tells
// every other instance on drive C: that its pair is in use. The part is the
// process id (for the reader's eye) and a number drawn at random, and the
// lock file is made exclusively under it: no other instance has it, whether
// it runs beside this one or in another process-id namespace sharing the
// drive. The lock (flock) is held on the open lock file for the instance's
// life; the system lets it go when the process ends, however it ends.
class InstanceLock {
public:
    // The part of the names; drawn for each process (a forked copy draws its own).
    const QString& id()
    {
        if (pid_ != ::getpid()) {
            // A copy forked from an instance holds its lock file open: that
            // is the other instance's lock, not this one's.
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
            drive_.clear();
            pid_ = ::getpid();
            draw();
        }
        return id_;
    }
    QString lockFileName() { return QStringLiteral("ShellCommand.%1.lock").arg(id()); }

    // Makes and locks the lock file in drive C: unless it holds it already;
    // false with the reason when it can't.
    bool hold(QString* error)
    {
        const QString drive = platform::settings::driveC();
        id();
        if (fd_ >= 0 && drive_ == drive)
            return true;
        release(false);
        const platform::beneath::Fd folder(::open(QFile::encodeName(drive).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int failure = folder.get() < 0 ? errno : 0;
        // A name already taken, or a lock file that a sweep of another
        // instance removed between its making and its lock: a new name.
        for (int attempt = 0; failure == 0 && attempt < 16; ++attempt) {
            const QByteArray name = QFile::encodeName(lockFileName());
            const int fd = ::openat(folder.get(), name.constData(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno != EEXIST)
                    failure = errno;
                draw();
                continue;
            }
            struct stat status {};
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &status) == 0 && status.st_nlink > 0) {
                fd_ = fd;
                drive_ = drive;
                return true;
            }
            ::close(fd);
            draw();
        }
        if (error)
            *error = QStringLiteral("Can't write C:\\%1\r\n%2/%1: %3")
                         .arg(lockFileName(), drive, systemError(failure ? failure : EEXIST));
        return false;
    }

    // Lets the lock go; with removeFile, removes the lock file first.
    void release(bool removeFile)
    {
        if (fd_ < 0)
            return;
        if (removeFile) {
            const platform::beneath::Fd folder(::open(QFile::encodeName(drive_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (folder.get() >= 0)
                ::unlinkat(folder.get(), QFile::encodeName(lockFileName()).constData(), 0);
        }
        ::close(fd_);
        fd_ = -1;
        drive_.clear();
    }

    ~InstanceLock()
    {
        if (fd_ >= 0 && pid_ == ::getpid())
            ::close(fd_);
    }

private:
    void draw()
    {
        id_ = QStringLiteral("%1.%2").arg(pid_).arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    }

    pid_t pid_ = -1;
    QString id_;
    QString drive_;  // the folder of drive C: the lock file is in
    int fd_ = -1;
};

InstanceLock& instance()
{
    static InstanceLock lock;
    return lock;
}

// Removes the work files that instances which run no longer left behind (an
// unattended run leaves its pair in place, a killed one too). An instance's
// pair is in use while its lock file is locked, by whichever process, in
// whichever namespace: a pair whose lock is free is removed, its lock file
// last. A pair without a lock file (one left half removed) is removed once it
// is too old to belong to a command under way.
void removeStaleWorkFiles()
{
    State& s = state();
    if (s.ShellWorkFilesSwept)
        return;
    s.ShellWorkFilesSwept = true;
    static const QRegularExpression workFile(
        QStringLiteral("^(?:ShellCommand\\.(\\d+(?:\\.[0-9a-f]{16})?)\\.(bat|lock)|PIPE\\.(\\d+(?:\\.[0-9a-f]{16})?)\\.TXT)$"),
        QRegularExpression::CaseInsensitiveOption);
    const qint64 longestCommandMs = qint64(s.Timings.ShellPauses) * s.Timings.ShellPauseMs + 60000;
    const QDateTime recent = QDateTime::currentDateTimeUtc().addMSecs(-longestCommandMs);
    const QString drive = platform::settings::driveC();
    const QString own = instance().id().toLower();

    // The files of each instance, by the part of their names.
    struct Pair {
        QStringList files;  // the batch and output files
        QString lock;       // the lock file's name, when there is one
    };
    std::map<QString, Pair> pairs;
    const QFileInfoList found = QDir(drive).entryInfoList(
        {QStringLiteral("ShellCommand.*.bat"), QStringLiteral("ShellCommand.*.lock"), QStringLiteral("PIPE.*.TXT")},
        QDir::Files | QDir::Hidden | QDir::System);
    std::map<QString, QDateTime> modified;
    for (const QFileInfo& file : found) {
        const QRegularExpressionMatch match = workFile.match(file.fileName());
        if (!match.hasMatch())
            continue;
        const QString id = (match.captured(1).isEmpty() ? match.captured(3) : match.captured(1)).toLower();
        if (id == own)
            continue;
        Pair& pair = pairs[id];
        if (match.captured(2).compare(QLatin1String("lock"), Qt::CaseInsensitive) == 0)
            pair.lock = file.fileName();
        else
            pair.files.append(file.fileName());
        modified[file.fileName()] = file.lastModified().toUTC();
    }
    if (pairs.empty())
        return;

    const platform::beneath::Fd folder(::open(QFile::encodeName(drive).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto remove = [&](const QString& name) {
        if (::unlinkat(folder.get(), QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT)
            return;
        WriteHistory(QStringLiteral("Can't delete C:\\") + name + QStringLiteral("\r\n") + systemError(errno), true,
                     ErrorColor);
    };
    for (const auto& [id, pair] : pairs) {
        if (folder.get() < 0)
            break;
        if (pair.lock.isEmpty()) {
            for (const QString& name : pair.files)
                if (modified[name] <= recent)
                    remove(name);
            continue;
        }
        // The lock is looked at on the lock file itself, opened without
        // following a link or waiting on a FIFO.
        const platform::beneath::Fd lock(::openat(folder.get(), QFile::encodeName(pair.lock).constData(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        if (lock.get() < 0 || ::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue;  // its instance runs
        // Another instance's sweep may have removed it meanwhile.
        if (::fstat(lock.get(), &status) != 0 || status.st_nlink == 0)
            continue;
        for (const QString& name : pair.files)
            remove(name);
        remove(pair.lock);
    }
}

}  // namespace

QString ShellBatchFile()
{
    return QStringLiteral("C:\\ShellCommand.%1.bat").arg(instance().id());
}

QString ShellOutputFile()
{
    return QStringLiteral("C:\\PIPE.%1.TXT").arg(instance().id());
}

ShellJob::ShellJob() = default;

ShellJob::~ShellJob()
{
    if (state().PendingShellJob == this)
        state().PendingShellJob = nullptr;
}

bool ShellJob::removeWorkFile(const QString& windowsPath, QString* error)
{
    State& s = state();
    const WaitTimings& timings = s.Timings;
    const QString local = localPath(windowsPath);
    QString reason;
    for (int attempt = 0; attempt < timings.WorkFileTries; ++attempt) {
        if (attempt > 0)
            platform::ui::WaitWithEvents(timings.WorkFileRetryMs, timings.SliceMs);
        const QFileInfo info(local);
        if (!info.exists() && !info.isSymLink())
            return true;
        if (s.ShellBatch && s.ShellBatch->ended())
            s.ShellBatch.reset();
        if (s.ShellBatch) {
            // The command that wrote it has not ended: the file is in use.
            reason = platform::winerror::text(platform::winerror::SharingViolation);
        } else {
            QFile file(local);
            if (file.remove())
                return true;
            reason = file.errorString();
        }
    }
    if (error)
        *error = QStringLiteral("Can't delete %1\r\n%2").arg(windowsPath, reason);
    return false;
}

bool ShellJob::start(const QString& commandLine, QString* error)
{
    State& s = state();
    if (s.PendingShellJob && s.PendingShellJob != this)
        s.PendingShellJob->finishQuietly();
    finishedByOther_ = false;
    pauses_ = 0;
    batch_.reset();
    errors_.reset();
    taken_ = 0;
    text_.clear();
    failure_.clear();
    last_ = Poll::Missing;

    removeStaleWorkFiles();
    if (!removeWorkFile(batchFile(), error) || !removeWorkFile(outputFile(), error))
        return false;

    const QString batchLocal = localPath(batchFile());
    // The end marker: the word and a number drawn for this run, which no
    // command can print unless it reads the batch file.
    const quint64 nonce[2] = {QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64()};
    marker_ = QLatin1String(ShellEndMarker) + QLatin1Char('-') +
              QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(nonce), sizeof nonce).toHex());
    const QByteArray lines = (QStringLiteral("@ECHO OFF\r\n") + commandLine + QStringLiteral("\r\nECHO ") + marker_ +
                              QStringLiteral(">>") + outputFile() + QStringLiteral("\r\nEXIT\r\n"))
                                 .toUtf8();
    QFile batch(batchLocal);
    if (!batch.open(QIODevice::WriteOnly | QIODevice::Truncate) || batch.write(lines) != lines.size() ||
        !batch.flush()) {
        if (error)
            *error = QStringLiteral("Can't write %1\r\n%2: %3").arg(batchFile(), batchLocal, batch.errorString());
        return false;
    }
    batch.close();
    // From its first command on, this instance's pair is told in use by its lock.
    if (!instance().hold(error))
        return false;

    // What the batch says on its standard error is kept: it tells why a
    // batch ended without finishing its output.
    errors_ = std::make_unique<platform::process::ErrorOutput>();
    platform::process::Request request;
    request.kind = platform::process::Kind::Batch;
    request.program = platform::settings::wincmdPath();
    request.arguments = {batchFile()};
    request.workingFolder = platform::settings::driveC();
    request.hidden = true;
    request.standardError = errors_->descriptor();
    const platform::process::Started started = platform::process::start(request);
    if (!started.ok) {
        if (error)
            *error = QStringLiteral("Can't start %1\r\n%2").arg(batchFile(), started.error);
        return false;
    }
    batch_ = started.handle;
    s.ShellBatch = started.handle;
    s.PendingShellJob = this;
    return true;
}

namespace {

// The lines of a text, each followed by CR LF (a CR before a line end is the
// line end's own), appended to a text.
void appendLines(QString* text, QStringView lines)
{
    // Room grows by doubling: a listing read in many polls is copied a few
    // times in all, not once per poll.
    const qsizetype needed = text->size() + lines.size() + lines.size() / 8 + 2;
    if (needed > text->capacity())
        text->reserve(std::max(needed, 2 * text->capacity()));
    qsizetype begin = 0;
    while (begin < lines.size()) {
        qsizetype end = lines.indexOf(QLatin1Char('\n'), begin);
        if (end < 0)
            end = lines.size();
        qsizetype lineEnd = end;
        if (lineEnd > begin && lines.at(lineEnd - 1) == QLatin1Char('\r'))
            --lineEnd;
        text->append(lines.mid(begin, lineEnd - begin));
        text->append(QLatin1String("\r\n"));
        begin = end + 1;
    }
}

}  // namespace

ShellJob::Poll ShellJob::poll()
{
    // Whether the batch has ended is looked at before the file is read: all
    // that it wrote is in the file then, and its marker is there or never
    // will be.
    State& s = state();
    const bool ended = batch_ && batch_->ended();
    if (ended && s.ShellBatch == batch_)
        s.ShellBatch.reset();
    const auto cut = [this] {
        failure_ = batchReason();
        return last_ = Poll::Cut;
    };
    // Whether the file is missing is told by the open itself: the command may
    // create it at any moment, so a second look could see it exist.
    const int fd = ::open(QFile::encodeName(localPath(outputFile())).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            failure_ = QString::fromLocal8Bit(std::strerror(errno));
            return last_ = Poll::Failed;
        }
        if (ended)
            return cut();
        return last_ = Poll::Missing;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failure_ = file.errorString();
        return last_ = Poll::Failed;
    }
    // Only what the file gained since the last poll is read.
    QByteArray fresh;
    if (file.size() > taken_) {
        if (!file.seek(taken_)) {
            failure_ = file.errorString();
            return last_ = Poll::Failed;
        }
        fresh = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            failure_ = file.errorString();
            return last_ = Poll::Failed;
        }
    }
    // The lines that have their line end; the rest is being written.
    qsizetype whole = fresh.lastIndexOf('\n') + 1;
    // The command has finished when the batch's own last line, the marker
    // and its line end, closes the file; a command whose output does not end
    // its last line shares that line with the marker.
    QByteArrayView unended;  // the command's last line, without a line end
    bool finished = false;
    if (whole > 0 && whole == fresh.size()) {
        const qsizetype lastBegin = whole >= 2 ? fresh.lastIndexOf('\n', whole - 2) + 1 : 0;
        QByteArrayView last = QByteArrayView(fresh).sliced(lastBegin, whole - 1 - lastBegin);
        if (last.endsWith('\r'))
            last.chop(1);
        const QByteArray marker = marker_.toLatin1();
        if (!marker.isEmpty() && last.endsWith(marker)) {
            finished = true;
            unended = last.chopped(marker.size());
            whole = lastBegin;
        }
    }
    appendLines(&text_, QString::fromUtf8(QByteArrayView(fresh).first(whole)));
    if (finished) {
        text_ += QString::fromUtf8(unended);
        taken_ += fresh.size();
        return last_ = Poll::Marker;
    }
    taken_ += whole;
    if (ended)
        return cut();
    return last_ = Poll::NoMarker;
}

QString ShellJob::batchReason() const
{
    // The batch's own messages, each once where it repeats one line after
    // another (a write that failed, then the marker's that failed the same way).
    QStringList said;
    if (errors_) {
        for (QString line : errors_->text().split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (!line.isEmpty() && (said.isEmpty() || said.last() != line))
                said.append(line);
        }
    }
    if (said.isEmpty())
        return QStringLiteral("The command ended before its output was complete.");
    return said.join(QStringLiteral("\r\n"));
}

bool ShellJob::pause()
{
    const WaitTimings& timings = state().Timings;
    // A batch that has ended wrote all it will: the next poll tells at once.
    if (batch_ && batch_->ended())
        return true;
    if (pauses_ >= timings.ShellPauses) {
        endCommand();
        return false;
    }
    ++pauses_;
    // A pause ends as soon as the batch process ends: it has written its last
    // line by then. Only the slices count, not the time the window's events
    // take.
    platform::ui::WaitWithEvents(timings.ShellPauseMs, timings.SliceMs, [this](int ms) {
        if (finishedByOther_)
            return true;
        if (!batch_) {
            QThread::msleep(ulong(ms));
            return false;
        }
        return batch_->waitForEnd(ms);
    });
    return true;
}

void ShellJob::endCommand()
{
    // The command timed out: end it and what it started, or every later
    // command would find the work files in use.
    QString error;
    if (batch_ && !platform::process::endTree(*batch_, &error))
        WriteHistory(QStringLiteral("Can't end the command of ") + batchFile() + QStringLiteral("\r\n") + error, true,
                     ErrorColor);
}

void ShellJob::finishQuietly()
{
    // This job's own caller is paused beneath the caller of the new job: read
    // the command to its end for it (unless a job started meanwhile did).
    while (!finishedByOther_) {
        const Poll result = poll();
        if (result == Poll::Marker || result == Poll::Failed || result == Poll::Cut || !pause())
            break;
    }
    finishedByOther_ = true;
    if (state().PendingShellJob == this)
        state().PendingShellJob = nullptr;
}

ShellJob::Poll ShellJob::waitForMarker()
{
    for (;;) {
        platform::ui::DoEvents();
        if (finishedByOther_)
            break;
        const Poll result = poll();
        if (result == Poll::Marker || result == Poll::Failed || result == Poll::Cut || !pause())
            break;
    }
    if (state().PendingShellJob == this)
        state().PendingShellJob = nullptr;
    return last_;
}

namespace {

// Reports a pipe failure: a box titled with the procedure's name and a
// history entry interactively; unattended, an event-log entry, and the
// program ends.
void reportPipeFailure(const QString& text, const QString& procedure = QStringLiteral("ShellOutput"))
{
    Box(text, platform::ui::msg::Critical, procedure);
    EndIfUnattended();
    WriteHistory(text, true, ErrorColor);
}

}  // namespace

void StartShellCommand(const QString& commandLine)
{
    // Used on its own, the command is left to run; nobody waits for it.
    ShellJob job;
    QString error;
    if (!job.start(commandLine, &error))
        reportPipeFailure(error, QStringLiteral("StartShellCommand"));
}

namespace {

// What one command run through the pipe gave.
struct PipeRun {
    bool finished = false;  // the batch wrote its marker line
    QString output;         // the command's lines, without the marker line
    QString marker;         // the batch's marker line, without its line end
};

PipeRun runCommand(const QString& commandLine)
{
    // A quote the command line leaves open (the last name of a MakeDosPath
    // path) is closed first: it would take the redirection into the argument,
    // and the command's messages would never reach the output file.
    QString line = commandLine;
    if (line.count(QLatin1Char('"')) % 2 != 0)
        line += QLatin1Char('"');
    // Of mkdir only the error output is read. The command decides, not its
    // text: a message that mentions mkdir keeps its output.
    const bool mkdir = commandLine.trimmed().section(QLatin1Char(' '), 0, 0) == QLatin1String("mkdir");
    line += mkdir ? QStringLiteral(" 2>") : QStringLiteral(">");
    line += outputFile();
    ShellJob job;
    QString error;
    if (!job.start(line, &error)) {
        reportPipeFailure(error);
        return {};
    }
    switch (job.waitForMarker()) {
    case ShellJob::Poll::Marker:
        return {true, job.text(), job.marker()};
    case ShellJob::Poll::Failed:
        reportPipeFailure(QStringLiteral("Can't open ") + outputFile() + QStringLiteral("\r\n") + job.failure());
        return {};
    case ShellJob::Poll::Cut:
        reportPipeFailure(QStringLiteral("Command failed (") + commandLine + QStringLiteral(").\r\n") + job.failure());
        return {};
    default:
        return {false, QStringLiteral("\r\n") + commandLine + QStringLiteral("\r\n*** COMMAND TIMED OUT ***"), {}};
    }
}

}  // namespace

QString ShellOutput(const QString& commandLine)
{
    const PipeRun run = runCommand(commandLine);
    return run.finished ? run.output + run.marker + QStringLiteral("\r\n") : run.output;
}

QString ShellPipe(const QString& commandLine)
{
    // Only the batch's own last line ends the output: the command's text is
    // returned whole, whatever it holds.
    const PipeRun run = runCommand(commandLine);
    return run.finished ? run.output : QString();
}

void DeleteShellWorkFiles()
{
    // A command still under way is ended first, with what it started: the
    // batch's last line would otherwise write the output file again once it
    // is gone, with no lock file beside it. The tree is killed, which takes
    // a few milliseconds; a batch that has ended is left alone.
    QString error;
    State& s = state();
    if (s.ShellBatch && !s.ShellBatch->ended() && !platform::process::endTree(*s.ShellBatch, &error))
        WriteHistory(QStringLiteral("Can't end the command of ") + batchFile() + QStringLiteral("\r\n") + error, true,
                     ErrorColor);
    s.ShellBatch.reset();
    QFile::remove(localPath(batchFile()));
    QFile::remove(localPath(outputFile()));
    instance().release(true);
}

}  // namespace modQuorvane
