#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// This machine's network data as the kernel gives it: interfaces and their
// addresses, the IPv4 and IPv6 route tables, interface and protocol counters.
// Each reader has a parser of the kernel's text for tests.
namespace platform::netinfo {

struct Address {
    QByteArray address;        // 4 or 16 bytes, network order
    int prefixLength = 0;
    bool dynamic = false;      // given by DHCP or autoconfiguration, not set by hand
    qint64 validSeconds = -1;  // lifetime left; -1: forever
    qint64 ageSeconds = -1;    // since it was last given or renewed; -1: not known
};

struct Interface {
    int index = 0;
    QString name;
    QByteArray hardwareAddress;  // empty when it has none
    int type = 0;                // ARPHRD_* (1 Ethernet, 772 loopback, ...)
    bool loopback = false;
    bool up = false;             // administratively up
    bool connected = false;      // has its carrier
    bool wireless = false;
    QString driver;              // the kernel driver's name, when it has a device
    QList<Address> addresses;
};

// The interfaces, by index, with their addresses.
QList<Interface> interfaces();

struct Route4 {
    QString interfaceName;
    QByteArray destination;  // 4 bytes each, network order
    QByteArray gateway;
    QByteArray mask;
    qint64 metric = 0;
    bool up = false;
};
QList<Route4> parseRoutes4(const QByteArray& content);  // /proc/net/route
QList<Route4> routes4();

struct Route6 {
    QString interfaceName;
    QByteArray destination;  // 16 bytes each, network order
    int prefixLength = 0;
    QByteArray nextHop;
    qint64 metric = 0;
    bool up = false;
};
QList<Route6> parseRoutes6(const QByteArray& content);  // /proc/net/ipv6_route
QList<Route6> routes6();

// One line of /proc/net/dev.
struct InterfaceCounters {
    QString name;
    qint64 receivedBytes = 0;
    qint64 receivedPackets = 0;
    qint64 receivedErrors = 0;
    qint64 receivedDrops = 0;
    qint64 receivedMulticast = 0;
    qint64 sentBytes = 0;
    qint64 sentPackets = 0;
    qint64 sentErrors = 0;
    qint64 sentDrops = 0;
};
QList<InterfaceCounters> parseInterfaceCounters(const QByteArray& content);
QList<InterfaceCounters> interfaceCounters();

// Protocol counters by name: "Ip.InReceives", "Tcp.ActiveOpens" from
// /proc/net/snmp (group, dot, field) and "Ip6InReceives" from
// /proc/net/snmp6 (as named there).
using Counters = QHash<QString, qint64>;
Counters parseProtocolCounters(const QByteArray& snmp, const QByteArray& snmp6);
Counters protocolCounters();

// The time the machine started, in seconds since the epoch (0 when unknown).
qint64 bootTime();

}  // namespace platform::netinfo
