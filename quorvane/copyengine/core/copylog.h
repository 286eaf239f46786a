#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/core/filewrite.h"

// The copy log: one text file per program instance and day in the Logs
// folder, kept open for a run and written in blocks, each appended at once
// so that a log viewer following it sees it. And the formats the copy log
// and the run's summary share.
namespace copyengine {

// "QVN_", the instance's number, "_", the day as two digits, the locale's
// abbreviated month name, the year as four digits, ".log".
QString copyLogName(qint64 instanceNumber, const QDate& date);

// A duration as "HH:mm:ss" from its whole seconds; past 24 hours the hours
// go on counting ("27:00:05").
QString formatDuration(qint64 milliseconds);

// Bytes per second over an active time in nanoseconds; the bytes themselves
// when no time was spent.
double transferRate(qint64 bytes, qint64 activeNs);

// The system's general date-and-time form.
QString generalDateTime(const QDateTime& moment);

// A count with the locale's digit grouping and no decimals.
QString grouped(qint64 count);

// A rate with the locale's digit grouping and two decimals.
QString groupedRate(double rate);

class CopyLog {
public:
    // Opens the file for appending, creating it when missing; false with the
    // reason in *error otherwise. An empty path cannot be opened.
    bool open(const QString& localPath, QString* error);
    bool isOpen() const { return !path_.isEmpty(); }
    const QString& localPath() const { return path_; }

    // Appends a block, each line ended by CR LF, whole or not at all. False
    // when it failed; the first failure's reason is kept (firstError).
    bool writeBlock(const QStringList& lines);
    bool writeLine(const QString& text) { return writeBlock({text}); }
    // Closes the file; nothing more is written after this. A close that
    // fails is a failed write.
    void close();

    // The first write that failed in this run, empty when none did.
    const QString& firstError() const { return firstError_; }
    // Called once, at the first write that fails, with its reason.
    void onFirstFailure(std::function<void(const QString&)> handler) { onFirstFailure_ = std::move(handler); }

private:
    void failed(const QString& reason);

    QString path_;
    platform::files::AppendFile file_;
    QString firstError_;
    std::function<void(const QString&)> onFirstFailure_;
};

}  // namespace copyengine
