#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "platform/core/process.h"

namespace pellicor::filters {

// What a filter row starts: its command split into words, and the text in
// them that the line of an occurrence replaces (empty: the words as they are).
struct FilterCommand {
    QStringList words;
    QString subCharacters;
};

// Starts the commands of the filters away from the window's thread, one
// after the other in the order they were asked for, so that no start ever
// holds up the view. Each outcome is handed back on the launcher's own
// thread, in order.
//
// A queued start holds the command (shared by the starts of its row) and the
// line (shared by the starts of its hits), never a built command line: the
// command is built when its turn comes. What waits in all queues of the
// program is bounded in bytes (QueueBound): at the bound full() is true, and
// a window reads no more of its file until its queue has room, so nothing
// asked for is dropped.
//
// Destroying the launcher never waits for its queue: what it was asked for
// goes on starting in the background, with no outcome handed back, until the
// program ends. Once the program is ending (endAll) nothing more starts
// anywhere; the start under way, if any, is the last.
class CommandLauncher : public QObject {
    Q_OBJECT
public:
    using Outcome = std::function<void(const platform::process::Started&)>;

    // The most bytes the queues of the program hold (the starts, their lines
    // and their outcomes) before the windows wait with reading: at a few
    // hundred bytes a queued start, over a hundred thousand starts.
    static constexpr qint64 QueueBound = qint64(32) << 20;

    explicit CommandLauncher(QObject* parent = nullptr);
    ~CommandLauncher() override;
    CommandLauncher(const CommandLauncher&) = delete;
    CommandLauncher& operator=(const CommandLauncher&) = delete;

    // Asks for `times` starts of the command with the line put in for its
    // substitution text; outcome runs later once for each, with its result
    // (one outcome may serve many calls). The program (words[0]) starts
    // through the process seam, without a shell.
    void launch(const std::shared_ptr<const FilterCommand>& command, const QString& line, qint64 times,
                std::shared_ptr<const Outcome> outcome);
    void launch(const std::shared_ptr<const FilterCommand>& command, const QString& line, qint64 times,
                Outcome outcome);
    // One start of words as they stand.
    void launch(const QStringList& words, Outcome outcome);

    // Starts asked for and not yet handed back.
    qsizetype pending() const { return pending_; }
    // The queues of the program are at their bound and this one holds starts:
    // the window waits before it reads more.
    bool full() const;

    // The program is ending: from now on no launcher starts a command, what
    // is queued anywhere is dropped (no outcome comes back for it), and each
    // launcher's thread ends once the start under way, if any, is over.
    static void endAll();
    static bool ending();
    // Launchers start again (for a test that ended them); what was dropped stays dropped.
    static void resumeAll();
    // Starts asked for in the whole program, also by launchers that are gone,
    // that have not been made yet (queued, or under way).
    static qint64 unstarted();
    // The bytes the queues of the program hold now.
    static qint64 queuedBytes();
    // Tests: the bound of the queues from now on (QueueBound until set).
    static void setQueueBound(qint64 bytes);

    struct Queue;  // what the launcher shares with its thread

private:
    // The outcome of a call's starts, kept on the launcher's thread.
    struct Expected {
        std::shared_ptr<const Outcome> outcome;
        quint64 serial = 0;
        qint64 left = 0;  // starts not handed back yet
    };
    void handBack(quint64 serial, const platform::process::Started& started);

    std::shared_ptr<Queue> queue_;
    std::deque<Expected> expected_;  // in the order asked for
    qsizetype pending_ = 0;
    quint64 serial_ = 0;
    bool started_ = false;  // the thread runs
};

}  // namespace pellicor::filters
