#include "pellicor/filters/core/dispatcher.h"

#include <QPersistentModelIndex>
#include <algorithm>

#include "pellicor/filters/core/filtercommand.h"
#include "pellicor/filters/core/schedule.h"

namespace pellicor::filters {

FilterDispatcher::FilterDispatcher(FilterRows* rows, QObject* parent) : QObject(parent), rows_(rows) {}

PassResult FilterDispatcher::appended(const QString& text, const LineSource& line, const QDateTime& now)
{
    const QString searched = tail_ + text;
    const qint64 base = end_ - tail_.size();
    const qint64 from = end_;
    end_ += text.size();
    PassResult result = pass(Stretch{searched, base, from, true}, line, now);
    keepTail(searched);
    return result;
}

void FilterDispatcher::skipped(const QString& text)
{
    end_ += text.size();
    keepTail(tail_ + text);
    if (!rows_)
        return;
    // Whatever begins before the new end has been passed over for good.
    for (qsizetype i = 0; i < rows_->size(); ++i) {
        const qint64 length = rows_->at(i).filterString.size();
        if (length > 0)
            rows_->setSearchedTo(i, std::max(rows_->at(i).progress.searchedTo, end_ - length + 1));
    }
}

PassResult FilterDispatcher::reprocess(QStringView text, qint64 base, const LineSource& line, const QDateTime& now)
{
    return pass(Stretch{text, base, -1, false}, line, now);
}

void FilterDispatcher::keepTail(const QString& searched)
{
    // Enough for the longest filter string but one character.
    qsizetype longest = 0;
    if (rows_)
        for (const FilterRow& row : rows_->rows())
            longest = std::max(longest, row.filterString.size());
    const qsizetype keep = std::min(searched.size(), std::max<qsizetype>(longest - 1, 0));
    tail_ = searched.right(keep);
}

PassResult FilterDispatcher::pass(const Stretch& stretch, const LineSource& line, const QDateTime& now)
{
    PassResult result;
    if (!rows_)
        return result;
    FilterRows& rows = *rows_;
    const qint64 stretchEnd = stretch.base + stretch.text.size();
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
                                      .arg(filter, row.text(ScheduleStartColumn), row.text(ScheduleEndColumn));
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
        const qsizetype first = result.occurrences.size();
        QStringList lines;
        qint64 next = from;
        qint64 lastEnd = -1;
        for (;;) {
            const qsizetype at = stretch.text.indexOf(filter, next - stretch.base, Qt::CaseSensitive);
            if (at < 0 || stretch.base + at + length > stretchEnd)
                break;
            const qint64 position = stretch.base + at;
            next = lastEnd = position + length;
            ++found;
            result.occurrences.append(Occurrence{i, position, length, !row.subCharacters.isEmpty()});
            lines << (row.subCharacters.isEmpty() || !line ? QString() : lineArgument(line(position)));
        }
        rows.setActivity(i, found, now, status, failure);
        if (stretch.advance)
            rows.setSearchedTo(i, std::max(lastEnd, end_ - length + 1));

        // The commands, in the order of the occurrences; their outcomes show
        // unless a later status of the row came first.
        const quint64 serial = rows.at(i).progress.statusSerial;
        const QPersistentModelIndex index = rows.index(int(i), 0);
        for (qsizetype k = first; k < result.occurrences.size(); ++k) {
            launcher_.launch(filterCommand(row.commandString, row.subCharacters, lines.at(k - first)),
                             [rows = rows_, index, serial](const platform::process::Started& started) {
                                 if (!rows || !index.isValid())
                                     return;  // the row is gone
                                 const bool ok = started.ok && started.pid > 0;
                                 rows->setStartOutcome(index.row(), serial, ok, ok ? QString() : started.error);
                             });
        }
    }
    return result;
}

}  // namespace pellicor::filters
