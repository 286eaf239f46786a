/*
 * Holds the ordered filter rows of a window as a Qt table model, and turns each row to and from
 * the texts that are saved and shown. Edits to the list go through the model's begin/end calls or
 * dataChanged, which keep views and persistent indexes in step. The dispatcher writes back in two
 * stages: setActivity during a pass, then setStartOutcome when a command start reports. The row's
 * status serial joins the two, so a late outcome cannot cover a newer status.
 */
#include "pellicor/filters/core/filterrows.h"

#include "platform/core/regional.h"

#include <QLocale>

namespace pellicor::filters {

QString scheduleText(const QDateTime& moment)
{
    return moment.isValid() ? platform::regional::generalDate(moment) : QString();
}

QDateTime readScheduleText(const QString& text)
{
    return platform::regional::readGeneralDate(text.trimmed());
}

FilterRow FilterRow::fromSavedColumns(const QString& filter, const QString& command, const QString& start,
                                      const QString& end, const QString& subCharacters)
{
    FilterRow row;
    row.filterString = filter;
    row.commandString = command;
    row.scheduleStart = readScheduleText(start);
    row.scheduleEnd = readScheduleText(end);
    row.subCharacters = subCharacters;
    return row;
}

FilterRow FilterRow::fromSavedColumns(const QStringList& columns)
{
    // A short list is allowed: with three columns, the schedule end and the substitution text come
    // out empty. Columns past the fifth are ignored.
    const auto column = [&](int i) { return i < columns.size() ? columns.at(i) : QString(); };
    return fromSavedColumns(column(0), column(1), column(2), column(3), column(4));
}

QString FilterRow::text(int column) const
{
    switch (column) {
    case FilterStringColumn: return filterString;
    case CommandStringColumn: return commandString;
    case ScheduleStartColumn: return scheduleText(scheduleStart);
    case ScheduleEndColumn: return scheduleText(scheduleEnd);
    case SubCharactersColumn: return subCharacters;
    case CountColumn: return count > 0 ? QString::number(count) : QString();
    case LastUpdatedColumn: return lastUpdated.isValid() ? platform::regional::generalDate(lastUpdated) : QString();
    case CommandStatusColumn: return statusText();
    default: return {};
    }
}

QStringList FilterRow::savedColumns() const
{
    // The order of the Column enum is the saved order, and fromSavedColumns reads by the same
    // positions. A schedule bound that could not be read is saved as empty text, not as it was
    // typed.
    QStringList columns;
    for (int c = 0; c < SavedColumnCount; ++c)
        columns << text(c);
    return columns;
}

FilterRow FilterRow::savedPart() const
{
    // Progress stays at its defaults too: a search position counts one dispatcher's text and would
    // mean nothing in another window.
    FilterRow copy;
    copy.filterString = filterString;
    copy.commandString = commandString;
    copy.scheduleStart = scheduleStart;
    copy.scheduleEnd = scheduleEnd;
    copy.subCharacters = subCharacters;
    return copy;
}

QString FilterRow::statusText() const
{
    switch (status) {
    case RowStatus::None: return {};
    case RowStatus::Waiting: return WaitingText;
    case RowStatus::Future: return FutureText;
    case RowStatus::Past: return PastText;
    case RowStatus::Started: return StartedText;
    case RowStatus::Failed: return failure;
    case RowStatus::Unreadable: return UnreadableText;
    }
    return {};
}

RowImage FilterRow::image() const
{
    switch (status) {
    case RowStatus::None: return RowImage::None;
    case RowStatus::Waiting:
    case RowStatus::Future:
    case RowStatus::Past: return RowImage::Clock;
    case RowStatus::Started: return RowImage::Tick;
    case RowStatus::Failed:
    case RowStatus::Unreadable: return RowImage::Warning;
    }
    return RowImage::None;
}

FilterRows::FilterRows(QObject* parent) : QAbstractTableModel(parent) {}

void FilterRows::append(const FilterRow& row)
{
    const int at = rowCount();
    beginInsertRows({}, at, at);
    rows_.append(row);
    endInsertRows();
}

void FilterRows::replace(qsizetype index, const FilterRow& row)
{
    // The whole row is taken over, count and progress included. Persistent indexes to it stay
    // valid, unlike after a removal.
    rows_[index] = row;
    emit dataChanged(this->index(int(index), 0), this->index(int(index), ColumnCount - 1));
}

void FilterRows::replaceAll(const QList<FilterRow>& rows)
{
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

void FilterRows::removeAt(qsizetype index)
{
    // These calls also move persistent indexes: with row 1 removed, a start outcome pending for
    // row 3 arrives at row 2, and one for row 1 finds its index invalid.
    beginRemoveRows({}, int(index), int(index));
    rows_.removeAt(index);
    endRemoveRows();
}

void FilterRows::setActivity(qsizetype index, qint64 count, const QDateTime& lastUpdated, RowStatus status,
                             const QString& failure)
{
    FilterRow& row = rows_[index];
    row.count = count;
    row.lastUpdated = lastUpdated;
    // Started and Failed are carried over from the pass before, so they keep the serial and
    // outcomes still pending may show. For example, Waiting raises 0 to 1 and a start is asked for
    // with 1; if the schedule then ends, Past raises it to 2 and that outcome is dropped.
    if (status != RowStatus::Started && status != RowStatus::Failed)
        ++row.progress.statusSerial;
    row.status = status;
    row.failure = status == RowStatus::Failed ? failure : QString();
    notifyActivity(index);
}

void FilterRows::setStartOutcome(qsizetype index, quint64 serial, bool started, const QString& failure)
{
    FilterRow& row = rows_[index];
    if (row.progress.statusSerial != serial)
        return;
    // The serial stays as it is, so when several starts share it, the last outcome to arrive is
    // the one shown.
    row.status = started ? RowStatus::Started : RowStatus::Failed;
    row.failure = started ? QString() : failure;
    notifyActivity(index);
}

void FilterRows::notifyActivity(qsizetype index)
{
    // The status cell lies in this range and no roles are named, so its FailedRole is refreshed as
    // well.
    emit dataChanged(this->index(int(index), CountColumn), this->index(int(index), CommandStatusColumn));
    // The image is shown in column 0.
    emit dataChanged(this->index(int(index), 0), this->index(int(index), 0), {ImageRole});
}

int FilterRows::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int FilterRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FilterRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const FilterRow& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.text(index.column());
    case ImageRole:
        return index.column() == 0 ? QVariant(int(row.image())) : QVariant();
    case FailedRole:
        return index.column() == CommandStatusColumn && row.status == RowStatus::Failed;
    default:
        return {};
    }
}

QVariant FilterRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const headers[ColumnCount] = {"Filter String", "Command String", "Schedule Start",
                                                     "Schedlue End",  "Sub Characters", "Count",
                                                     "Last Updated",  "Command Status"};
    // The section indexes the array, so it must be within 0 to 7 before it is used.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(headers[section]);
}

}  // namespace pellicor::filters
