#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The process seam: every process the programs start goes through start()
// or startWatched(), which tests can observe and, for programs that open
// windows, intercept.
// Also the process and module lookups, from /proc, for the user's own processes.
namespace platform::process {

enum class Kind {
    Batch,    // a hidden batch run of wincmd (always really started)
    Program,  // a program in a normal window
    Console,  // a terminal emulator running wincmd
    Opener,   // the shell's open/explore operation (xdg-open)
};

class Handle;

struct Request {
    Kind kind = Kind::Program;
    QString program;        // executable path or name (searched on PATH)
    QStringList arguments;  // passed as they are: never through a shell
    QString workingFolder;  // empty: inherit
    bool hidden = false;    // no window; output discarded
    // With hidden: a descriptor (an ErrorOutput's) that takes the process's
    // standard error instead; -1: discarded too.
    int standardError = -1;
};

struct Started {
    bool ok = false;
    qint64 pid = -1;  // its number as it started: see the handle for whether it still runs
    QString error;    // why it did not start
    // How this program knows the process: empty when it did not start, or
    // when the interceptor answered for it.
    std::shared_ptr<const Handle> handle = nullptr;
};

// Starts a process without waiting for it. It does not stay a child of the
// caller (no zombie is left behind). A process is started only together with
// its handle: when the system gives none (no descriptor is left), the start
// fails with the reason and nothing runs.
Started start(const Request& request);

// The room the system gives a started program's arguments, in bytes of their
// encoded form: the most one argument may hold, and the most all of them may
// hold together (their ends and the program's name counted, the environment
// the program inherits already deducted, with room to spare for a terminal
// that runs it).
struct ArgumentRoom {
    qsizetype perArgument = 0;
    qsizetype total = 0;
};
ArgumentRoom argumentRoom();

// How a process that startWatched() started ends. The process is not a child
// of the caller; a watcher process of its own waits for it and reports its
// exit through a socket, which this object owns.
class ExitWatch {
public:
    explicit ExitWatch(int readEnd) : fd_(readEnd) {}
    ~ExitWatch();
    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;

    // Blocks at most ms (no event is processed meanwhile) for the end of the
    // process. True when the process has ended, or when its end can no longer
    // be learnt (the watcher was ended); exitCode() then says how it ended.
    bool wait(int ms);
    // The process's exit code once it has ended (128 + the signal's number
    // when a signal ended it); no value while it runs or when it is unknown.
    std::optional<int> exitCode() const { return code_; }

private:
    int fd_ = -1;
    bool ended_ = false;
    std::optional<int> code_;
};

struct Watched {
    Started started;
    // Empty when the process did not start, or when the interceptor answered
    // for it: nothing is known then of how it ends.
    std::unique_ptr<ExitWatch> exit;
};

// Starts a process as start() does (the interceptor answers first), and
// watches how it ends. The process does not stay a child of the caller either.
Watched startWatched(const Request& request);

// Tests: every request is first passed to the interceptor; when it returns a
// value, that is the result and nothing is started. Pass nullptr to remove.
using Interceptor = std::function<std::optional<Started>(const Request&)>;
void setInterceptor(Interceptor interceptor);

// Splits a command line as the Windows command line is split: blanks separate
// arguments, double quotes group, \" is a quote inside an argument.
QStringList splitCommandLine(const QString& commandLine);

// The identifiers of the running processes of the current user, ascending:
// from /proc, or what the lister set below gives.
QList<qint64> processIds();

// Tests: the list processIds() gives is the lister's when one is set, so that
// a test sees only the processes it started, never what else the user runs.
// Pass nullptr to remove.
using Lister = std::function<QList<qint64>()>;
void setLister(Lister lister);

// The processes start() and startWatched() really started (the interceptor
// did not answer for them) that still run, ascending, as their handles tell.
// A process is forgotten once its handle says it has ended: its number is
// never taken for it again. The list holds a handle of each, up to a quarter
// of the descriptors the process may have (at least 64): one started while
// that many run is not listed.
QList<qint64> startedIds();

// The modules of a process as /proc/PID/maps lists them: the executable first,
// then each mapped shared object once, in load order. No value when the
// process cannot be read (ended, or not the user's).
std::optional<QStringList> modules(qint64 pid);

// The Windows name of an executable: the project's own programs carry their
// Windows names ("pellicor" is "Pellicor.exe", "quorvane" is "Quorvane.exe",
// "wincmd" is "cmd.exe"); any other file keeps its own base name.
QString windowsName(const QString& localPath);

// True while some process has that number (a zombie does not count): which
// process, the number does not tell; a started process's handle does.
bool isRunning(qint64 pid);

// Ends a process that start() started, at once, together with every process
// it started in turn (its children, theirs, and the rest of its process
// group), and waits briefly for it to be gone. Nothing is signalled unless
// the process's handle says it still runs: its group and the processes found
// beneath it are ended only while it does. True when it runs no longer (also
// when it had ended already); false, with *error set, when it could not be
// ended.
bool endTree(const Handle& process, QString* error);
// The same for a number: only a process startedIds() lists is ended; false,
// with *error set, for a number that another process has.
bool endTree(qint64 pid, QString* error);

// Ends the program at once with the exit code, without running any further
// event (the event log file is written through before each entry returns).
[[noreturn]] void endProgram(int exitCode = 0);

}  // namespace platform::process
