#pragma once

#include <QString>

#include "platform/core/process.h"

// Starting a Windows command line in a normal window, as the Windows shell
// starts it: the command interpreter's console ("cmd /K ...") opens a
// terminal emulator running wincmd with the same switches; any other program
// starts with the command line split without a shell.
namespace platform::process {

// Starts the command line through the process seam and does not wait for it.
// A console whose terminal emulator cannot be started fails with a message
// that names the terminal and its setting.
Started startCommandLine(const QString& commandLine);

// The same for a command line already split into the program and its
// arguments (each argument reaches the program as it stands).
Started startCommand(const QStringList& words);

}  // namespace platform::process
