#pragma once

#include <QString>
#include <span>

#include "platform/console/output.h"

// The console commands wincmd knows, as one table: a command is a name and a
// function of its context. Add a command by writing its function and adding
// a row to the table in commands.cpp.
namespace platform::console {

// What a batch run keeps between its lines.
struct State {
    bool echoOn = true;
    bool exitRequested = false;  // EXIT ends the run
    int exitCode = 0;            // the last command's code, or EXIT's argument
};

struct Context {
    QString name;  // the command name as written
    QString args;  // the text after the name (with its leading blank), redirections removed
    Io io;
    State& state;
};

// A command's function returns its exit code (0 success).
using CommandFunction = int (*)(Context& context);

struct Command {
    const char* name;  // in capitals; matched without regard to case
    CommandFunction run;
};

// The table of commands.
std::span<const Command> commands();

// The command of a name (any case), or nullptr when wincmd does not know it.
CommandFunction findCommand(const QString& name);

// The commands themselves.
int echoCommand(Context& context);
int exitCommand(Context& context);
int verCommand(Context& context);
int mkdirCommand(Context& context);
int netCommand(Context& context);
int netstatCommand(Context& context);
int netshCommand(Context& context);
int nslookupCommand(Context& context);
int ipconfigCommand(Context& context);
int pingCommand(Context& context);
int tracertCommand(Context& context);

// The text VER prints: an empty line, then "<system name> [Version <kernel release>]".
QString versionText();

}  // namespace platform::console
