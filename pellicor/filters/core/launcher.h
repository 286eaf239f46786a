#pragma once

#include <QObject>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/core/process.h"

namespace pellicor::filters {

// Starts the commands of the filters away from the window's thread, one
// after the other in the order they were asked for, so that no start ever
// holds up the view. Each outcome is handed back on the launcher's own thread,
// in order. Destroying the launcher still starts what was asked for, but
// hands back no more outcomes, unless the program is ending: then nothing
// more starts anywhere.
class CommandLauncher : public QObject {
    Q_OBJECT
public:
    using Outcome = std::function<void(const platform::process::Started&)>;

    explicit CommandLauncher(QObject* parent = nullptr);
    ~CommandLauncher() override;

    // Starts the program (words[0]) with its arguments through the process
    // seam, without a shell; outcome runs later with the result.
    void launch(const QStringList& words, Outcome outcome);

    // Starts asked for and not yet handed back.
    qsizetype pending() const;

    // The program is ending: from now on no launcher starts a command, what
    // is queued is dropped (no outcome comes back for it), and each launcher's
    // thread ends once the start under way, if any, is over.
    static void endAll();
    static bool ending();
    // Launchers start again (for a test that ended them).
    static void resumeAll();

private:
    struct Job {
        QStringList words;
        Outcome outcome;
    };
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    qsizetype pending_ = 0;  // asked for and not handed back (the window's thread only)
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pellicor::filters
