#include "pellicor/filters/core/dispatcher.h"

#include <QMap>
#include <QPersistentModelIndex>
#include <algorithm>
#include <iterator>

#include "pellicor/filters/core/filtercommand.h"
#include "pellicor/filters/core/schedule.h"
#include "platform/core/process.h"
#include "platform/core/quote.h"

namespace pellicor::filters {

FilterDispatcher::FilterDispatcher(FilterRows* rows, QObject* parent) : QObject(parent), rows_(rows) {}

PassResult FilterDispatcher::appended(const QString& text, const LineSource& line, const QDateTime& now)
{
    // The text is searched where it stands, after the end kept from before.
    const QString head = tail_;
    const qint64 base = end_ - head.size();
    const qint64 from = end_;
    end_ += text.size();
    PassResult result = pass(Stretch{head, text, base, from, true}, line, now);
    keepTail(head, text);
    return result;
}

void FilterDispatcher::skipped(const QString& text)
{
    end_ += text.size();
    keepTail(tail_, text);
    if (!rows_)
        return;
    // Whatever begins before the new end has been passed over for good.
    for (qsizetype i = 0; i < rows_->size(); ++i) {
        const qint64 length = rows_->at(i).filterString.size();
        if (length > 0)
            rows_->setSearchedTo(i, std::max(rows_->at(i).progress.searchedTo, end_ - length + 1));
    }
}

PassResult FilterDispatcher::reprocess(QStringView text, qint64 base, const LineSource& line, const QDateTime& now,
                                      qsizetype begins)
{
    return pass(Stretch{{}, text, base, -1, false, begins < 0 ? -1 : base + begins}, line, now);
}

void FilterDispatcher::keepTail(QStringView head, QStringView text)
{
    // Enough for the longest filter string but one character.
    qsizetype longest = 0;
    if (rows_)
        for (const FilterRow& row : rows_->rows())
            longest = std::max(longest, row.filterString.size());
    const qsizetype keep = std::min(head.size() + text.size(), std::max<qsizetype>(longest - 1, 0));
    tail_ = text.size() >= keep ? text.right(keep).toString()
                                : head.right(keep - text.size()).toString() + text.toString();
}

qint64 FilterDispatcher::Stretch::find(const QString& filter, qint64 from) const
{
    const qint64 textBase = base + head.size();
    if (from < textBase) {
        // An occurrence that begins in the end kept from before: looked for
        // where that end meets the start of the text.
        const qsizetype at = from - base;
        const QString joint = head.mid(at).toString() + text.left(filter.size() - 1).toString();
        const qsizetype found = joint.indexOf(filter, 0, Qt::CaseSensitive);
        if (found >= 0 && found < head.size() - at)
            return from + found;
        from = textBase;
    }
    const qsizetype found = text.indexOf(filter, from - textBase, Qt::CaseSensitive);
    return found < 0 ? -1 : textBase + found;
}

PassResult FilterDispatcher::pass(const Stretch& stretch, const LineSource& line, const QDateTime& now)
{
    PassResult result;
    if (!rows_)
        return result;
    FilterRows& rows = *rows_;

    // The lines this pass has read, by where they begin, as they go into a
    // command: read once, shared by every hit on them, of every row.
    struct ReadLine {
        qint64 end = 0;
        QString argument;
    };
    QMap<qint64, ReadLine> read;
    const auto argumentAt = [&](qint64 position) -> QString {
        if (!line)
            return {};
        auto known = read.upperBound(position);
        if (known != read.begin() && position < std::prev(known)->end)
            return std::prev(known)->argument;
        const LineOf found = line(position);
        QString argument = lineArgument(found.text);
        if (found.first <= position && position < found.end)
            read.insert(found.first, ReadLine{found.end, argument});
        return argument;
    };

    const qsizetype count = rows.size();
    for (qsizetype i = 0; i < count && i < rows.size(); ++i) {
        const FilterRow row = rows.at(i);  // a copy: writing the rows may move them
        if (row.filterString.isEmpty())
            continue;
        const QString& filter = row.filterString;
        const qint64 length = filter.size();

        qint64 found = row.count;
        RowStatus status = found == 0 ? RowStatus::Waiting : row.status;
        QString failure = row.failure;
        const ScheduleState schedule = scheduleState(row.scheduleStart, row.scheduleEnd, now);
        if (schedule != ScheduleState::Inside) {
            if (schedule == ScheduleState::Unreadable && row.status != RowStatus::Unreadable)
                result.reports << QStringLiteral("The schedule of the filter \"%1\" cannot be read (start: \"%2\", "
                                                 "end: \"%3\"); the filter is skipped until it is added again "
                                                 "with a schedule.")
                                      .arg(platform::text::quoteLine(filter),
                                           platform::text::quoteLine(row.text(ScheduleStartColumn)),
                                           platform::text::quoteLine(row.text(ScheduleEndColumn)));
            status = schedule == ScheduleState::Future ? RowStatus::Future
                   : schedule == ScheduleState::Past   ? RowStatus::Past
                                                       : RowStatus::Unreadable;
            rows.setActivity(i, found, now, status);
            // Text passed while the filter does not search is never searched.
            if (stretch.advance)
                rows.setSearchedTo(i, end_);
            continue;
        }
        // From where this row has not searched yet (new text only), to the end.
        qint64 from = stretch.base;
        if (stretch.advance) {
            const qint64 searchedTo = row.progress.searchedTo;
            from = searchedTo < 0 ? stretch.from : std::max(searchedTo, stretch.base);
        }
        // The hits one after the other on one line start one command: one run.
        struct Run {
            QString line;
            qint64 times = 0;
        };
        QList<Run> runs;
        const bool takesLine = !row.subCharacters.isEmpty();
        qint64 next = from;
        qint64 lastEnd = -1;
        for (;;) {
            const qint64 position = stretch.find(filter, next);
            if (position < 0 || (stretch.stop >= 0 && position >= stretch.stop))
                break;
            next = lastEnd = position + length;
            ++found;
            result.occurrences.append(Occurrence{i, position, length, takesLine});
            const QString argument = takesLine ? argumentAt(position) : QString();
            if (!runs.isEmpty() && runs.back().line.constData() == argument.constData() &&
                runs.back().line.size() == argument.size())
                ++runs.back().times;
            else
                runs.append(Run{argument, 1});
        }
        rows.setActivity(i, found, now, status, failure);
        if (stretch.advance)
            rows.setSearchedTo(i, std::max(lastEnd, end_ - length + 1));
        if (runs.isEmpty())
            continue;

        // The commands, in the order of the occurrences; their outcomes show
        // unless a later status of the row came first.
        const auto command = std::make_shared<const FilterCommand>(
            FilterCommand{platform::process::splitCommandLine(row.commandString), row.subCharacters});
        const quint64 serial = rows.at(i).progress.statusSerial;
        const QPersistentModelIndex index = rows.index(int(i), 0);
        const auto outcome = std::make_shared<const CommandLauncher::Outcome>(
            [rows = rows_, index, serial](const platform::process::Started& started) {
                if (!rows || !index.isValid())
                    return;  // the row is gone
                const bool ok = started.ok && started.pid > 0;
                rows->setStartOutcome(index.row(), serial, ok, ok ? QString() : started.error);
            });
        for (const Run& run : runs)
            launcher_.launch(command, run.line, run.times, outcome);
    }
    return result;
}

}  // namespace pellicor::filters
