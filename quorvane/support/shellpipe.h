#pragma once

#include <QString>

// The shell pipe: console commands run through a batch file whose output
// is read back from a work file.
namespace modQuorvane {

// The two work files of this instance, in the root of drive C:, named after
// a part no other instance has, its process id and a number drawn at random
// ("C:\\ShellCommand.<pid>.<16 hex digits>.bat", "C:\\PIPE.<pid>.<16 hex
// digits>.TXT"), so that two instances never read each other's output, even
// in separate process-id namespaces. Beside them, from the instance's first
// command on, its lock file "C:\\ShellCommand.<pid>.<16 hex digits>.lock",
// locked for the instance's life: a pair whose lock is free is left over,
// and the next instance's first command removes it.
QString ShellBatchFile();
QString ShellOutputFile();
// The word the batch's last line begins with; the line goes on with a number
// drawn for each run, so that no command's text can end the output.
inline constexpr const char* ShellEndMarker = "QUORVANE";

// Deletes the work files, writes the batch file for the command line and
// starts it hidden; does not wait.
void StartShellCommand(const QString& commandLine);
// Runs a command through the pipe; the whole output file, the batch's marker
// line last, the time-out text after 32 pauses, or an empty text on failure.
QString ShellOutput(const QString& commandLine);
// Runs a console command and returns its whole output, without the batch's
// marker line; an empty text when it timed out or failed.
QString ShellPipe(const QString& commandLine);
// Ends the command under way, if any, with the processes it started, then
// deletes this instance's two work files and its lock file (shutdown).
void DeleteShellWorkFiles();

}  // namespace modQuorvane
