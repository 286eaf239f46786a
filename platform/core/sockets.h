#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The kernel's socket tables (/proc/net/tcp, tcp6, udp, udp6) and the
// processes that own the sockets (/proc/PID/fd), for netstat.
namespace platform::sockets {

enum class Protocol { Tcp, Udp };

struct Socket {
    Protocol protocol = Protocol::Tcp;
    bool ipv6 = false;
    QByteArray localAddress;   // 4 or 16 bytes, network order
    quint16 localPort = 0;
    QByteArray remoteAddress;  // 4 or 16 bytes, network order
    quint16 remotePort = 0;
    int state = 0;             // the kernel's TCP state number (TCP only)
    quint64 inode = 0;         // 0: no process holds it (TIME_WAIT and the like)
};

// The kernel's TCP state numbers.
enum TcpState {
    Established = 1,
    SynSent,
    SynReceived,
    FinWait1,
    FinWait2,
    TimeWait,
    Closed,
    CloseWait,
    LastAck,
    Listen,
    Closing,
    NewSynReceived,
};

// Parses the text of one table as the kernel writes it; lines that do not
// read as a socket are passed over.
QList<Socket> parseTable(const QByteArray& content, Protocol protocol, bool ipv6);

// Reads one of the four tables; an empty list when it cannot be read (no
// IPv6 on this machine, for one).
QList<Socket> readTable(Protocol protocol, bool ipv6);

// An address as text: dotted IPv4, or IPv6 in its short form (no brackets).
QString addressText(const QByteArray& address);

// The processes that hold sockets, by socket inode, as far as /proc lets this
// user see them (the user's own processes; every process for root). When
// several processes share a socket, the lowest process identifier.
QHash<quint64, qint64> socketOwners();

// The same for the given processes only; their identifiers ascending.
QHash<quint64, qint64> socketOwners(const QList<qint64>& pids);

// The executable of a process: the full path, or an empty text when it cannot
// be read.
QString executablePath(qint64 pid);

// True when the owner of a socket can be found on this system: a socket of
// this process is looked up the way netstat finds owners, and must lead back
// to this process.
bool ownersVisible();

}  // namespace platform::sockets
