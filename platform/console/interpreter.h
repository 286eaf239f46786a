#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <vector>

#include "platform/console/commands.h"

// The batch runner: runs batch lines one after another as the command
// interpreter does, with redirections into Windows paths, until the end or
// EXIT. Commands write to the two devices given (wincmd's own standard output
// and error) unless a line redirects them.
namespace platform::console {

// A file that lost output in a run (a full disk): its device and inode, and
// the errno of the write that failed.
struct LostOutput {
    quint64 device;
    quint64 inode;
    int error;
};

class Interpreter {
public:
    Interpreter(QIODevice& out, QIODevice& err);

    // Runs one line. False when the line ended the run (EXIT).
    bool runLine(QString line);

    // Runs the lines of a batch file's text (UTF-8, CR LF or LF) until the
    // end or EXIT; returns the exit code.
    int runBatch(const QByteArray& content);

    // Runs a batch file named by a Windows path (C:\..., Z:\..., \\NODE\SHARE\...)
    // or a local absolute path; returns the exit code.
    int runBatchFile(const QString& path);

    // The exit code so far: the last command's, or EXIT's argument.
    int exitCode() const { return state_.exitCode; }
    bool echoOn() const { return state_.echoOn; }

private:
    // A line is handed on from step to step and cut in place, so that a long
    // one is held in as few copies as can be.
    void run(QString line);
    // Runs a command (its name and arguments) writing to the devices given;
    // sets the exit code.
    void execute(QString commandText, QIODevice& out, QIODevice& err);
    void notRecognized(QIODevice& err, const QString& name);

    QIODevice& out_;
    QIODevice& err_;
    State state_;
    // The files that lost output in this run: none of them is appended to
    // again, so that no line ever follows a lost one (a batch's last line would
    // otherwise mark a cut output as complete once the disk has room again).
    std::vector<LostOutput> lost_;
};

// The prompt of an interactive console: the current folder in its Windows
// form, then ">".
QString prompt();

// The terminal's escape sequence for the colours of CMD /T:bf (two hex
// digits, background then foreground, as Windows numbers its 16 colours);
// empty for a value that is not two such digits, or two equal ones.
QByteArray consoleColours(const QString& attribute);

}  // namespace platform::console
