#pragma once

#include <QString>
#include <memory>

namespace platform::process {
class ErrorOutput;
class Handle;
}

namespace modQuorvane {

// One console command run through the shell pipe's two work files. Only one
// command may use them at a time: a job started while another one is still
// pending first waits for that one's end (storing its output for it), so
// calls that overlap, one inside another's yield, are served in turn.
//
// Every wait of a job lets the window repaint and handle its events in
// slices (state().Timings.SliceMs); its limits come from state().Timings.
class ShellJob {
public:
    enum class Poll {
        Missing,   // the output file does not exist yet
        NoMarker,  // read, the end marker is not there yet
        Marker,    // read, the command has finished
        Failed,    // the file exists but cannot be read
        Cut,       // the batch has ended without its marker: its output is
                   // not whole, and failure() says why
    };

    ShellJob();
    ~ShellJob();
    ShellJob(const ShellJob&) = delete;
    ShellJob& operator=(const ShellJob&) = delete;

    // Writes the batch file for the command line (with its own redirection)
    // and starts it hidden. False, with *error set (the work file and the
    // reason), when a work file could not be removed or written, or the
    // command interpreter could not be started.
    bool start(const QString& commandLine, QString* error);

    // Reads what the output file gained since the last poll: each whole line
    // is added to text() followed by CR LF; a line still being written (no
    // line end yet) is left for a later poll. Marker only when the file ends
    // with the batch's marker line; the word anywhere else is the command's
    // text. Cut when the batch was seen to end before this reading and the
    // marker is not there: it never will be.
    Poll poll();

    // Pauses up to one pause (ShellPauseMs); the pause ends early when the
    // batch process ends, and once it has ended a pause is no wait at all.
    // False once the pauses the command is allowed (ShellPauses) are spent:
    // the command has timed out, and its process and the processes it
    // started have been ended, so that the work files are free again.
    bool pause();

    // The command's whole lines as the polls so far read them, each ending
    // with CR LF, in the order written, without the batch's marker line (a
    // poll only adds to them); the failure of a poll that returned Failed or
    // Cut; the marker line this job's batch file writes last (the word
    // "QUORVANE", a hyphen and a number drawn for the run).
    const QString& text() const { return text_; }
    const QString& marker() const { return marker_; }
    const QString& failure() const { return failure_; }

    // True when another job, started inside this one's wait, already read
    // this job to its end; text() and lastPoll() then hold what it found.
    bool finishedByOther() const { return finishedByOther_; }
    Poll lastPoll() const { return last_; }

    // Waits for the end marker as the pipe does: yields to the event loop
    // before each poll, pauses between polls. Returns the last poll's result:
    // Marker, Failed, or NoMarker/Missing after the time-out.
    Poll waitForMarker();

private:
    void finishQuietly();
    void endCommand();
    bool removeWorkFile(const QString& windowsPath, QString* error);
    // Why the batch ended without finishing its output, in its own words.
    QString batchReason() const;

    QString text_;
    QString failure_;
    QString marker_;
    Poll last_ = Poll::Missing;
    bool finishedByOther_ = false;
    int pauses_ = 0;
    qint64 taken_ = 0;  // bytes of the output file whose lines are in text_
    std::shared_ptr<const platform::process::Handle> batch_;  // empty when nothing is known of it
    std::unique_ptr<platform::process::ErrorOutput> errors_;  // the batch's standard error
};

}  // namespace modQuorvane
