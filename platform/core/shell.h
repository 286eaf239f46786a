#pragma once

#include <QString>

// The shell's operations on a file, folder or address.
namespace platform::shell {

// How long the opener, the text editor and the file manager are waited for:
// they end with an error when nothing opens the target; one still running
// after this long has opened it. The wait is cut into slices of at most
// OpenerSliceMs, after each of which the pending events are processed, so
// the window stays alive.
inline constexpr int OpenerWaitMs = 5000;
inline constexpr int OpenerSliceMs = 25;

// "open" or "explore" on a file, a folder or an address (http:, mailto:):
// started through xdg-open (or the opener QUORVANE_OPENER names) as a new
// process, which is waited for as above. Returns what the Windows shell
// returns: above 32 on success; 2 (file not found) for a missing local file
// or folder; 3 for a missing path; 31 (no association) when the opener cannot
// be started or ends with an error.
// Windows paths are mapped through platform::paths first; "\\NODE" alone (a
// computer, which shows its shares) is the node's folder in the network
// folder, or 3 (the network path was not found) when no such node answers.
// For a result of 32 or less, *reason (when given) says why, naming the target.
int execute(const QString& operation, const QString& target, QString* reason = nullptr);

// Notepad on a file: the user's text editor (platform::settings::textEditor())
// started on the file's local path, given as one argument, in a normal window,
// and waited for as above. Returns as execute() does: above 32 when it
// started, else the error code with *reason (when given) saying why.
int edit(const QString& file, QString* reason = nullptr);

// The Windows Explorer with its folder tree ("explorer /e"): the desktop's
// file manager, through the opener, on the user's home folder, as a program
// in a normal window, waited for as above. Returns as execute() does: above
// 32 when it started, else the error code with *reason (when given) saying why.
int explorer(QString* reason = nullptr);

}  // namespace platform::shell
