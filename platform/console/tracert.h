#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "platform/console/commands.h"
#include "platform/console/hostlookup.h"

// TRACERT: the route to a host, traced by the system's traceroute (run
// without a shell, numeric, three probes a hop) and shown in the Windows
// layout, hop by hop as the probes answer. A node of the network folder that
// is switched off (online=false) answers no probe: nothing is traced, and
// every hop up to the maximum times out at once.
namespace platform::console::tracert {

struct Probe {
    bool answered = false;
    double ms = 0;
};

struct Hop {
    int number = 0;
    QList<Probe> probes;
    QString address;      // the last address that answered; empty when none did
    QString unreachable;  // the Windows text of an unreachable report ("Destination host unreachable.")
};

// One hop line of traceroute -n ("  2  10.0.0.1  0.512 ms * 10.0.0.9  0.733 ms !H").
std::optional<Hop> parseHop(const QString& line);

// The hop in the Windows layout ("  1    <1 ms    <1 ms    <1 ms  localhost [127.0.0.1]"),
// the target's name shown with its address.
QString hopLine(const Hop& hop, const Target& target);

struct Settings {
    QString program = QStringLiteral("traceroute");
    int deadlineMs = 20000;  // the whole trace, well inside the shell pipe's 32 s
};

int run(Context& context, const Settings& settings);

}  // namespace platform::console::tracert
