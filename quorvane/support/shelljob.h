#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {
class FileChangeWaiter;
}

namespace modQuorvane {

// One console command run through the shell pipe's two work files. Only one
// command may use them at a time: a job started while another one is still
// pending first waits for that one's end (storing its output for it), so
// calls that overlap, one inside another's yield, are served in turn.
class ShellJob {
public:
    enum class Poll {
        Missing,   // the output file does not exist yet
        NoMarker,  // read, the end marker is not there yet
        Marker,    // read, the command has finished
        Failed,    // the file exists but cannot be read
    };

    ShellJob();
    ~ShellJob();
    ShellJob(const ShellJob&) = delete;
    ShellJob& operator=(const ShellJob&) = delete;

    // Writes the batch file for the command line (with its own redirection)
    // and starts it hidden. False, with *error set, when a work file could not
    // be removed or written.
    bool start(const QString& commandLine, QString* error);

    // Reads the output file once: every line followed by CR LF into lines().
    Poll poll();

    // Pauses up to one second; the pause ends early when the output file
    // changes. False once the 32 pauses the command is allowed are spent.
    bool pause();

    // The lines of the last poll (each ending with CR LF), and the failure of
    // a poll that returned Failed.
    const QString& text() const { return text_; }
    const QString& failure() const { return failure_; }

    // True when another job, started inside this one's wait, already read
    // this job to its end; text() and lastPoll() then hold what it found.
    bool finishedByOther() const { return finishedByOther_; }
    Poll lastPoll() const { return last_; }

    // Waits for the end marker as the pipe does: yields to the event loop
    // before each poll, pauses between polls. Returns the last poll's result:
    // Marker, Failed, or NoMarker/Missing after the time-out.
    Poll waitForMarker();

    // The batch file's pause budget: 32 pauses of 1000 ms.
    static constexpr int PauseMs = 1000;
    static constexpr int Pauses = 32;

private:
    void finishQuietly();
    bool removeWorkFile(const QString& windowsPath, QString* error);

    QString text_;
    QString failure_;
    Poll last_ = Poll::Missing;
    bool finishedByOther_ = false;
    qint64 pausedMs_ = 0;
    std::unique_ptr<platform::FileChangeWaiter> waiter_;
};

}  // namespace modQuorvane
