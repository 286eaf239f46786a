// The shell pipe: a console command written into a batch file with its
// output redirected into a work file, the batch started hidden, the work file
// polled until the batch's end marker stands in it.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>

#include "platform/core/filewait.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/settings.h"
#include "platform/core/winerror.h"
#include "platform/ui/doevents.h"
#include "quorvane/support/modquorvane.h"
#include "quorvane/support/report.h"
#include "quorvane/support/shelljob.h"

namespace modQuorvane {

namespace {

// The job that owns the work files now, and the batch process last started.
ShellJob* activeJob = nullptr;
qint64 lastBatchPid = -1;

// A deleted work file is retried this often, this far apart, while the
// command that holds it still runs.
constexpr int DeleteTries = 10;
constexpr int DeleteRetryMs = 200;
// Polls that a change of the output file brings come at least this far apart.
constexpr int MinPollIntervalMs = 25;

QString localPath(const QString& windowsPath)
{
    return platform::paths::toLocal(windowsPath).path;
}

QString batchFile()
{
    return QString::fromLatin1(ShellBatchFile);
}

QString outputFile()
{
    return QString::fromLatin1(ShellOutputFile);
}

}  // namespace

ShellJob::ShellJob() = default;

ShellJob::~ShellJob()
{
    if (activeJob == this)
        activeJob = nullptr;
}

bool ShellJob::removeWorkFile(const QString& windowsPath, QString* error)
{
    const QString local = localPath(windowsPath);
    QString reason;
    for (int attempt = 0; attempt < DeleteTries; ++attempt) {
        QFileInfo info(local);
        if (!info.exists() && !info.isSymLink())
            return true;
        if (platform::process::isRunning(lastBatchPid)) {
            // The command that wrote it has not ended: the file is in use.
            reason = platform::winerror::text(32);
        } else {
            QFile file(local);
            if (file.remove())
                return true;
            reason = file.errorString();
        }
        QThread::msleep(DeleteRetryMs);
    }
    if (error)
        *error = QStringLiteral("Can't delete %1\r\n%2").arg(windowsPath, reason);
    return false;
}

bool ShellJob::start(const QString& commandLine, QString* error)
{
    if (activeJob && activeJob != this)
        activeJob->finishQuietly();
    activeJob = this;
    finishedByOther_ = false;
    pausedMs_ = 0;
    text_.clear();
    failure_.clear();
    last_ = Poll::Missing;

    if (!removeWorkFile(batchFile(), error) || !removeWorkFile(outputFile(), error)) {
        activeJob = nullptr;
        return false;
    }

    const QFileInfo output(localPath(outputFile()));
    waiter_ = std::make_unique<platform::FileChangeWaiter>(output.absolutePath(), output.fileName());

    // A batch file that cannot be written or started is not reported here:
    // its output never comes and the command times out.
    QFile batch(localPath(batchFile()));
    if (batch.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString lines = QStringLiteral("@ECHO OFF\r\n") + commandLine + QStringLiteral("\r\n") +
                              QStringLiteral("ECHO ") + QLatin1String(ShellEndMarker) + QStringLiteral(">>") +
                              outputFile() + QStringLiteral("\r\nEXIT\r\n");
        batch.write(lines.toUtf8());
        batch.close();
        platform::process::Request request;
        request.kind = platform::process::Kind::Batch;
        request.program = platform::settings::wincmdPath();
        request.arguments = {batchFile()};
        request.workingFolder = platform::settings::driveC();
        request.hidden = true;
        const platform::process::Started started = platform::process::start(request);
        lastBatchPid = started.ok ? started.pid : -1;
    }
    return true;
}

ShellJob::Poll ShellJob::poll()
{
    QFile file(localPath(outputFile()));
    // The batch may create the file between a failed open and a look at it:
    // only a file that was there before the open has failed to open.
    const bool existed = file.exists();
    if (!file.open(QIODevice::ReadOnly)) {
        if (!existed) {
            text_.clear();
            return last_ = Poll::Missing;
        }
        failure_ = file.errorString();
        return last_ = Poll::Failed;
    }
    const QString content = QStringDecoder(QStringDecoder::Utf8)(file.readAll());
    text_.clear();
    text_.reserve(content.size() + 16);
    // Every line read is kept followed by CR LF, the last one too.
    qsizetype begin = 0;
    while (begin < content.size()) {
        qsizetype end = content.indexOf(QLatin1Char('\n'), begin);
        const bool lastLine = end < 0;
        if (lastLine)
            end = content.size();
        qsizetype lineEnd = end;
        if (lineEnd > begin && content.at(lineEnd - 1) == QLatin1Char('\r'))
            --lineEnd;
        text_ += QStringView(content).mid(begin, lineEnd - begin);
        text_ += QLatin1String("\r\n");
        begin = end + 1;
    }
    return last_ = text_.contains(QLatin1String(ShellEndMarker)) ? Poll::Marker : Poll::NoMarker;
}

bool ShellJob::pause()
{
    const qint64 budget = qint64(Pauses) * PauseMs;
    if (pausedMs_ >= budget)
        return false;
    QElapsedTimer timer;
    timer.start();
    const int wait = int(qMin<qint64>(PauseMs, budget - pausedMs_));
    if (waiter_)
        waiter_->wait(wait);
    else
        QThread::msleep(wait);
    if (timer.elapsed() < MinPollIntervalMs)
        QThread::msleep(MinPollIntervalMs - timer.elapsed());
    pausedMs_ += qMax<qint64>(timer.elapsed(), 1);
    return true;
}

void ShellJob::finishQuietly()
{
    for (;;) {
        const Poll result = poll();
        if (result == Poll::Marker || result == Poll::Failed || !pause())
            break;
    }
    finishedByOther_ = true;
    if (activeJob == this)
        activeJob = nullptr;
}

ShellJob::Poll ShellJob::waitForMarker()
{
    for (;;) {
        platform::ui::DoEvents();
        if (finishedByOther_)
            break;
        const Poll result = poll();
        if (result == Poll::Marker || result == Poll::Failed || !pause())
            break;
    }
    if (activeJob == this)
        activeJob = nullptr;
    return last_;
}

void StartShellCommand(const QString& commandLine)
{
    // Used on its own, the command is left to run; nobody waits for it.
    ShellJob job;
    job.start(commandLine, nullptr);
}

namespace {

// Reports a pipe failure: a box titled "ShellOutput" and a history entry
// interactively; unattended, an event-log entry, and the program ends.
void reportPipeFailure(const QString& text)
{
    Box(text, platform::ui::msg::Critical, QStringLiteral("ShellOutput"));
    EndIfUnattended();
    WriteHistory(text, true, ErrorColor);
}

}  // namespace

QString ShellOutput(const QString& commandLine)
{
    const QString line = commandLine.contains(QLatin1String("mkdir"))
                             ? commandLine + QStringLiteral(" 2>") + outputFile()
                             : commandLine + QStringLiteral(">") + outputFile();
    ShellJob job;
    QString error;
    if (!job.start(line, &error)) {
        reportPipeFailure(error);
        return {};
    }
    switch (job.waitForMarker()) {
    case ShellJob::Poll::Marker:
        return job.text();
    case ShellJob::Poll::Failed:
        reportPipeFailure(QStringLiteral("Can't open ") + outputFile() + QStringLiteral("\r\n") + job.failure());
        return {};
    default:
        return QStringLiteral("\r\n") + commandLine + QStringLiteral("\r\n*** COMMAND TIMED OUT ***");
    }
}

QString ShellPipe(const QString& commandLine)
{
    const QString output = ShellOutput(commandLine);
    if (output.isEmpty())
        return {};
    const qsizetype marker = output.indexOf(QLatin1String(ShellEndMarker));
    if (marker < 0)
        return {};
    return output.left(marker);
}

void DeleteShellWorkFiles()
{
    QFile::remove(localPath(QStringLiteral("c:\\ShellCommand.bat")));
    QFile::remove(localPath(QStringLiteral("c:\\pipe.txt")));
}

}  // namespace modQuorvane
