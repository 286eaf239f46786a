#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QStringList>
#include <QTest>
#include <algorithm>

#include "pellicor/filters/core/filterrows.h"

// The record of the filter_recorder program: what each start was given.
class Recording {
public:
    explicit Recording(const QString& file) : file_(file) {}

    // The recorder and its record file as the start of a filter's command
    // (the rest of the command follows with a blank).
    QString command() const
    {
        return QStringLiteral("\"%1\" \"%2\"").arg(QCoreApplication::applicationDirPath() +
                                                   QStringLiteral("/filter_recorder"), file_);
    }

    // The record file: the recorder's first argument.
    const QString& file() const { return file_; }

    // The arguments of each start so far, in the order they were written.
    QList<QStringList> starts() const
    {
        QList<QStringList> result;
        QFile file(file_);
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList arguments;
            for (const QJsonValue& value : QJsonDocument::fromJson(line).array())
                arguments << value.toString();
            result << arguments;
        }
        return result;
    }

    // The same, sorted: the started programs run side by side, so the order
    // of their records is not the order of their starts.
    QList<QStringList> sortedStarts() const
    {
        QList<QStringList> result = starts();
        std::sort(result.begin(), result.end());
        return result;
    }

    // Waits, running the event loop, until at least count starts are
    // recorded; true when exactly count are.
    bool waitFor(qsizetype count, int ms = 10000) const
    {
        return QTest::qWaitFor([&] { return starts().size() >= count; }, ms) && starts().size() == count;
    }

private:
    QString file_;
};

// A filter row whose command is the recorder of this recording followed by
// the arguments (where the substitution characters stand for the line).
inline pellicor::filters::FilterRow recorderRow(const Recording& recording, const QString& filter,
                                                const QString& arguments, const QString& subCharacters,
                                                const QDateTime& start, const QDateTime& end)
{
    pellicor::filters::FilterRow made;
    made.filterString = filter;
    made.commandString = recording.command() + QLatin1Char(' ') + arguments;
    made.scheduleStart = start;
    made.scheduleEnd = end;
    made.subCharacters = subCharacters;
    return made;
}
