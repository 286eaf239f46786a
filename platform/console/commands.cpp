/*
 * Ties each command name to its function in one table, which findCommand searches row by row
 * without regard to case and commands() hands out whole, so a new row is reachable both ways at
 * once.
 */
#include "platform/console/commands.h"

namespace platform::console {

namespace {

constexpr Command kCommands[] = {
    {"ECHO", echoCommand},
    {"EXIT", exitCommand},
    {"IPCONFIG", ipconfigCommand},
    {"MD", mkdirCommand},
    {"MKDIR", mkdirCommand},
    {"NET", netCommand},
    {"NETSH", netshCommand},
    {"NETSTAT", netstatCommand},
    {"NSLOOKUP", nslookupCommand},
    {"PING", pingCommand},
    {"TRACERT", tracertCommand},
    {"VER", verCommand},
};

}  // namespace

std::span<const Command> commands()
{
    return kCommands;
}

CommandFunction findCommand(const QString& name)
{
    for (const Command& command : kCommands)
        if (name.compare(QLatin1String(command.name), Qt::CaseInsensitive) == 0)
            return command.run;
    return nullptr;
}

}  // namespace platform::console
