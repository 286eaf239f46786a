#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The filters of one tail window: an ordered list of rows, each a text to
// look for, the command started at each occurrence, its schedule and the
// substitution marker (what the configuration file keeps), and what the
// dispatcher reports (count, last look, command status). The window and its
// filter editor show this one model, so they cannot fall out of step.
namespace pellicor::filters {

// The columns of a row, in order.
enum Column : int {
    FilterStringColumn = 0,
    CommandStringColumn = 1,
    ScheduleStartColumn = 2,
    ScheduleEndColumn = 3,
    SubCharactersColumn = 4,
    CountColumn = 5,
    LastUpdatedColumn = 6,
    CommandStatusColumn = 7,
};
inline constexpr int ColumnCount = 8;
// Columns 0 to 4: what is saved, loaded and copied into another window.
inline constexpr int SavedColumnCount = 5;

// What the dispatcher last found for a row (column 7 and the editor's image).
enum class RowStatus {
    None,            // no pass has looked at the row yet
    Waiting,         // "Waiting for Filter String"
    Future,          // "Filter Schedule is in the future"
    Past,            // "Filter Schedule is in the past"
    Started,         // "The command completed successfully."
    Failed,          // the description of the failed start
    Unreadable,      // "Filter Schedule cannot be read": the row is skipped
};

// The status images of the editor's list.
enum class RowImage : int { None = 0, Warning = 1, Tick = 2, Clock = 3 };

inline const QString WaitingText = QStringLiteral("Waiting for Filter String");
inline const QString FutureText = QStringLiteral("Filter Schedule is in the future");
inline const QString PastText = QStringLiteral("Filter Schedule is in the past");
inline const QString StartedText = QStringLiteral("The command completed successfully.");
inline const QString UnreadableText = QStringLiteral("Filter Schedule cannot be read");

struct FilterRow {
    QString filterString;        // matched literally and with case; empty: the row does nothing
    QString commandString;       // the command line started at each occurrence
    QDateTime scheduleStart;     // invalid when its text could not be read
    QDateTime scheduleEnd;
    QString subCharacters;       // replaced in the command by the line; empty: no replacement
    qint64 count = 0;            // occurrences since the row was made; 0 shows as empty
    QDateTime lastUpdated;       // when a pass last looked at the row; invalid shows as empty
    RowStatus status = RowStatus::None;
    QString failure;             // the description of a failed start (status Failed)

    // The dispatcher's own record of the row (no column shows it).
    struct Progress {
        qint64 searchedTo = -1;     // where the search of new text goes on; -1: at the next new text
        quint64 statusSerial = 0;   // raised by each status that is not a start's outcome
        bool operator==(const Progress&) const = default;
    } progress;

    // A row of columns 0 to 4 from their texts (as the configuration file and
    // the editor hold them); the schedule texts are read in the general
    // date-time form, and one that cannot be read leaves its date-time invalid.
    static FilterRow fromSavedColumns(const QString& filter, const QString& command, const QString& start,
                                      const QString& end, const QString& subCharacters);
    static FilterRow fromSavedColumns(const QStringList& columns);

    // The text of one column (0 to 7), as the lists show it.
    QString text(int column) const;
    // Columns 0 to 4 as text.
    QStringList savedColumns() const;
    // The same filter with columns 5 to 7 empty (a copy for another window).
    FilterRow savedPart() const;

    QString statusText() const;
    RowImage image() const;
    // Both bounds of the schedule could be read.
    bool hasSchedule() const { return scheduleStart.isValid() && scheduleEnd.isValid(); }

    bool operator==(const FilterRow&) const = default;
};

// A schedule bound as the rows show it: the general date-time form.
QString scheduleText(const QDateTime& moment);
// Reads a schedule bound: the general date-time form, with or without the
// time; an invalid date-time when the text is none.
QDateTime readScheduleText(const QString& text);

// The ordered rows of one tail window.
class FilterRows : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FilterRows(QObject* parent = nullptr);

    qsizetype size() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const FilterRow& at(qsizetype index) const { return rows_.at(index); }
    const QList<FilterRow>& rows() const { return rows_; }

    void append(const FilterRow& row);
    // One row becomes another in its place; the others stay as they are.
    void replace(qsizetype index, const FilterRow& row);
    // The rows are replaced by these, in this order.
    void replaceAll(const QList<FilterRow>& rows);
    void removeAt(qsizetype index);
    void clear() { replaceAll({}); }

    // The dispatcher's write: columns 5 to 7 of one row.
    // A status other than a start's outcome raises the row's status serial,
    // so that the outcome of a start asked for before it no longer shows.
    void setActivity(qsizetype index, qint64 count, const QDateTime& lastUpdated, RowStatus status,
                     const QString& failure = {});
    // The outcome of a command start asked for while the row's status serial
    // was `serial`: shown unless a later status came first.
    void setStartOutcome(qsizetype index, quint64 serial, bool started, const QString& failure);
    // Where the dispatcher's search of new text goes on for a row (no column changes).
    void setSearchedTo(qsizetype index, qint64 position) { rows_[index].progress.searchedTo = position; }

    // The model's view for the lists: one row per filter, eight text columns.
    // ImageRole gives the row's RowImage (as an int) in column 0; FailedRole
    // is true on the status cell of a row whose last start failed.
    enum Role { ImageRole = Qt::UserRole + 1, FailedRole };
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void notifyActivity(qsizetype index);

    QList<FilterRow> rows_;
};

}  // namespace pellicor::filters
