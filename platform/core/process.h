#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The process seam: every process the programs start goes through start(),
// which tests can observe and, for programs that open windows, intercept.
// Also the process and module lookups, from /proc, for the user's own processes.
namespace platform::process {

enum class Kind {
    Batch,    // a hidden batch run of wincmd (always really started)
    Program,  // a program in a normal window
    Console,  // a terminal emulator running wincmd
    Opener,   // the shell's open/explore operation (xdg-open)
};

struct Request {
    Kind kind = Kind::Program;
    QString program;        // executable path or name (searched on PATH)
    QStringList arguments;  // passed as they are: never through a shell
    QString workingFolder;  // empty: inherit
    bool hidden = false;    // no window; output discarded
};

struct Started {
    bool ok = false;
    qint64 pid = -1;
    QString error;  // why it did not start
};

// Starts a process without waiting for it. It does not stay a child of the
// caller (no zombie is left behind), except a hidden batch run, which is
// spawned directly for speed and reaped by a later start().
Started start(const Request& request);

// Tests: every request is first passed to the interceptor; when it returns a
// value, that is the result and nothing is started. Pass nullptr to remove.
using Interceptor = std::function<std::optional<Started>(const Request&)>;
void setInterceptor(Interceptor interceptor);

// Splits a command line as the Windows command line is split: blanks separate
// arguments, double quotes group, \" is a quote inside an argument.
QStringList splitCommandLine(const QString& commandLine);

// The identifiers of the running processes of the current user, ascending.
QList<qint64> processIds();

// The modules of a process as /proc/PID/maps lists them: the executable first,
// then each mapped shared object once, in load order. No value when the
// process cannot be read (ended, or not the user's).
std::optional<QStringList> modules(qint64 pid);

// The Windows name of an executable: the project's own programs carry their
// Windows names ("pellicor" is "Pellicor.exe", "quorvane" is "Quorvane.exe",
// "wincmd" is "cmd.exe"); any other file keeps its own base name.
QString windowsName(const QString& localPath);

// True while a process with that identifier runs (a zombie does not count).
bool isRunning(qint64 pid);

// Ends a process that start() started, at once, together with every process
// it started in turn (its children, theirs, and the rest of its process
// group), and waits briefly for it to be gone. True when it runs no longer
// (also when it had ended already); false, with *error set, when it is not a
// process this program started or it could not be ended.
bool endTree(qint64 pid, QString* error);

// Ends the program at once with the exit code, without running any further
// event (the event log file is written through before each entry returns).
[[noreturn]] void endProgram(int exitCode = 0);

}  // namespace platform::process
