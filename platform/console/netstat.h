#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>

#include "platform/console/commands.h"
#include "platform/core/sockets.h"

// NETSTAT: the connections and listening ports from the kernel's socket
// tables in the Windows layout, with the owning process for -b; the route
// table for -r; interface and protocol counters for -e and -s.
namespace platform::console::netstat {

// The process that holds a socket, as -b names it.
struct Owner {
    qint64 pid = -1;     // -1: it cannot be seen
    QString executable;  // the Windows name of its executable
};

// The owner of a socket by its inode (0 for a socket no process holds).
using OwnerFunction = std::function<Owner(quint64 inode)>;

// Owners found through /proc, as far as this user can see them.
OwnerFunction systemOwners();

// "127.0.0.1:80", "[::1]:22": an address and port as netstat shows them.
QString endpointText(const QByteArray& address, quint16 port);

// The Windows name of a kernel TCP state ("LISTENING", "TIME_WAIT", ...).
QString stateName(int state);

// Writes the connection table: every socket with all, else the TCP
// connections that do not listen; with owners, the PID column and the
// executable line of each row (the name as printableName shows it).
void writeConnections(QIODevice& out, QList<sockets::Socket> sockets, bool all, bool owners,
                      const OwnerFunction& ownerOf);

// The sockets of the four kernel tables.
QList<sockets::Socket> systemSockets();

}  // namespace platform::console::netstat
