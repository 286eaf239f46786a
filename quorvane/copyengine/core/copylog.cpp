/*
 * Formats the names, times and figures of the copy log, and keeps its file open for appending.
 * Between open and close, path_ alone marks the log as open, and writeBlock turns each block into
 * UTF-8 bytes for a single append. Failed appends and closes both end in failed, which keeps the
 * first reason and passes it to the handler.
 */
#include "quorvane/copyengine/core/copylog.h"

#include <QFile>
#include <QLocale>

#include "platform/core/filewrite.h"

namespace copyengine {

QString copyLogName(qint64 instanceNumber, const QDate& date)
{
    const QLocale locale = QLocale::system();
    // With English month names, instance 3 on 7 March 2024 gives "QVN_3_07Mar2024.log".
    return QStringLiteral("QVN_") + QString::number(instanceNumber) + QLatin1Char('_') +
           QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')) +
           locale.monthName(date.month(), QLocale::ShortFormat) + QString::number(date.year()) +
           QStringLiteral(".log");
}

QString formatDuration(qint64 milliseconds)
{
    // Part seconds are dropped and a negative duration counts as zero: 5025900 ms is 5025 s, shown
    // as "01:23:45".
    const qint64 seconds = qMax<qint64>(0, milliseconds / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

double transferRate(qint64 bytes, qint64 activeNs)
{
    // Multiplied as double, since bytes times 1e9 would overflow a qint64 from about 9.2 GB on.
    return activeNs > 0 ? double(bytes) * 1e9 / double(activeNs) : double(bytes);
}

QString generalDateTime(const QDateTime& moment)
{
    const QLocale locale = QLocale::system();
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(moment.time(), QStringLiteral("h:mm:ss AP"));
}

QString grouped(qint64 count)
{
    return QLocale::system().toString(count);
}

QString groupedRate(double rate)
{
    return QLocale::system().toString(rate, 'f', 2);
}

bool CopyLog::open(const QString& localPath, QString* error)
{
    close();
    // Cleared after close, so that a failure in closing the previous file does not count against
    // the new one.
    firstError_.clear();
    if (localPath.isEmpty()) {
        *error = QStringLiteral("The copy log has no path.");
        return false;
    }
    const platform::files::WriteResult opened = file_.open(localPath);
    if (!opened.ok()) {
        *error = opened.reason();
        return false;
    }
    path_ = localPath;
    return true;
}

bool CopyLog::writeBlock(const QStringList& lines)
{
    // With no log open the block is dropped and still counts as written, so callers need not check
    // isOpen first.
    if (path_.isEmpty())
        return true;
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    // A block goes in whole or not at all.
    const platform::files::WriteResult written = file_.append(bytes);
    if (written.ok())
        return true;
    failed(written.reason());
    return false;
}

void CopyLog::close()
{
    // Cleared before the file is closed, so a handler called for a failed close already finds the
    // log closed and its writes do nothing.
    path_.clear();
    const platform::files::WriteResult closed = file_.close();
    if (!closed.ok())
        failed(closed.reason());
}

void CopyLog::failed(const QString& reason)
{
    if (!firstError_.isEmpty())
        return;
    // Set before the handler runs: the handler may call close, and a failure there then returns
    // above instead of calling it again.
    firstError_ = reason;
    if (onFirstFailure_)
        onFirstFailure_(firstError_);
}

}  // namespace copyengine
