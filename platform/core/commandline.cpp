/*
 * Turns a command line into a start request, choosing between a terminal and a direct start by the
 * first word alone. The string form is split and then takes the same path as the word list.
 */
#include "platform/core/commandline.h"

#include "platform/core/settings.h"

namespace platform::process {

namespace {

bool isCommandInterpreter(const QString& program)
{
    // With no backslash lastIndexOf gives -1, so mid(0) keeps the whole text; C:\Windows\CMD.EXE
    // gives cmd.exe. A forward slash does not separate here.
    const QString name = program.mid(program.lastIndexOf(u'\\') + 1).toLower();
    return name == u"cmd" || name == u"cmd.exe";
}

}  // namespace

Started startCommandLine(const QString& commandLine)
{
    return startCommand(splitCommandLine(commandLine));
}

Started startCommand(const QStringList& words)
{
    if (words.isEmpty())
        return Started{false, -1, QStringLiteral("No program was given to start.")};
    Request request;
    if (isCommandInterpreter(words.front())) {
        // The terminal runs what follows its -e: wincmd and the switches given.
        request.kind = Kind::Console;
        request.program = settings::terminal();
        // The interpreter's own word is dropped: cmd /K dir becomes -e, the wincmd path, /K, dir.
        request.arguments = QStringList{QStringLiteral("-e"), settings::wincmdPath()} + words.mid(1);
    } else {
        request.kind = Kind::Program;
        request.program = words.front();
        request.arguments = words.mid(1);
    }
    Started started = start(request);
    if (!started.ok && request.kind == Kind::Console)
        started.error = QStringLiteral("The console window cannot be opened: %1 Set QUORVANE_TERMINAL to a terminal "
                                       "emulator that runs a command given after -e.")
                            .arg(started.error);
    return started;
}

}  // namespace platform::process
