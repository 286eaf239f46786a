#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

#include "pellicor/filters/core/filterrows.h"
#include "pellicor/filters/core/launcher.h"

namespace pellicor::filters {

// One occurrence of a row's filter string found by a pass.
struct Occurrence {
    qsizetype row = 0;       // the row's index
    qint64 position = 0;     // where it begins (in the positions of the pass)
    qint64 length = 0;
    bool usedLine = false;   // the row has substitution characters: its line was read
};

struct PassResult {
    QList<Occurrence> occurrences;  // in the order their commands were started
    // Failures to tell the user: rows whose schedule cannot be read (each
    // once, when its row first finds it so).
    QStringList reports;
};

// The line of an occurrence: where it begins and where it ends (its line end
// excluded, at most the end of the stretch being searched) in the positions
// of the pass, and its text, as far as a command can take it.
struct LineOf {
    qint64 first = 0;
    qint64 end = 0;
    QString text;
};
// The line of a position of the pass.
using LineSource = std::function<LineOf(qint64 position)>;

// Runs the rows of one window over its text: every row in order, within its
// schedule, finds the occurrences of its filter string (literally, with case,
// not overlapping), counts them, and has its command started once for each,
// with the occurrence's line put in for its substitution characters; its
// Count, Last Updated and Command Status follow. A row with an empty filter
// string is left alone. A line is read once in a pass, however many hits of
// however many rows it holds, and its starts share it while they wait.
class FilterDispatcher : public QObject {
    Q_OBJECT
public:
    explicit FilterDispatcher(FilterRows* rows, QObject* parent = nullptr);

    // Text appended to what the window follows. Each row searches only text
    // it has not searched before, so an occurrence is found once even when
    // it arrives in two pieces. Positions are counted over all text given to
    // appended() and skipped() since the dispatcher was made.
    PassResult appended(const QString& text, const LineSource& line,
                        const QDateTime& now = QDateTime::currentDateTime());
    // Text that the filters do not search (the first load); an occurrence
    // that begins in it and ends in the next text is still found.
    void skipped(const QString& text);
    // A stretch searched again from its start (Reprocess), whatever was
    // searched before; positions are base + the index in text. With begins
    // (>= 0) only occurrences that begin in the first `begins` characters
    // count: the text beyond them is there for one that goes on past them.
    PassResult reprocess(QStringView text, qint64 base, const LineSource& line,
                         const QDateTime& now = QDateTime::currentDateTime(), qsizetype begins = -1);

    // The end of the text given so far, in the positions of appended().
    qint64 end() const { return end_; }
    CommandLauncher& launcher() { return launcher_; }

private:
    // The text searched: head (the end of the text before, where an
    // occurrence may begin) and text, one after the other.
    struct Stretch {
        QStringView head;
        QStringView text;
        qint64 base = 0;    // the position of head[0] (of text[0] when head is empty)
        qint64 from = -1;   // where new text begins (-1: search all of it)
        bool advance = false;
        qint64 stop = -1;   // occurrences begin before it (-1: anywhere)
        // Where the next occurrence of filter at or after position from
        // begins, whole within the stretch; -1 when there is none.
        qint64 find(const QString& filter, qint64 from) const;
    };
    PassResult pass(const Stretch& stretch, const LineSource& line, const QDateTime& now);
    void keepTail(QStringView head, QStringView text);

    QPointer<FilterRows> rows_;
    CommandLauncher launcher_;
    QString tail_;        // the end of the text given so far, where an occurrence may begin
    qint64 end_ = 0;
};

}  // namespace pellicor::filters
