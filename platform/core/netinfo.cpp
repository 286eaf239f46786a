/*
 * Reads the kernel's network data from three sources: a netlink dump for addresses, small files
 * under /sys/class/net for interfaces, and tables under /proc for routes and counters. Addresses
 * are collected by interface index first and then joined to the interfaces found in sysfs. For the
 * tables, a thin reader passes the whole content to a parser that works on bytes alone. Lines that
 * do not have the expected shape are skipped, so a file that can't be read ends as an empty result
 * instead of an error.
 */
#include "platform/core/netinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <net/route.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::netinfo {

namespace {

// A file that can't be opened gives an empty array, the same as an empty file; the parsers then
// find no usable line.
QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.readAll();
}

QString readText(const QString& path)
{
    return QString::fromUtf8(readWhole(path)).trimmed();
}

QList<QByteArray> words(const QByteArray& line)
{
    // Runs of blanks count as one separator. An empty line still gives one empty word, so f[0]
    // exists for any line, while further fields need a size check first.
    return line.simplified().split(' ');
}

// Hexadecimal text of N bytes, in the order written (IPv6 tables).
QByteArray bytesFromHex(const QByteArray& hex, qsizetype size)
{
    // fromHex skips characters that are not hex digits, so the size of the result is compared as
    // well as that of the text. An empty array tells the caller to drop the line.
    const QByteArray bytes = QByteArray::fromHex(hex);
    return hex.size() == size * 2 && bytes.size() == size ? bytes : QByteArray();
}

// A 32-bit word written as eight hex digits of the value in the machine's
// byte order (the IPv4 route table): the address bytes as the kernel holds them.
QByteArray ipv4FromWord(const QByteArray& hex)
{
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    if (!ok || hex.size() != 8)
        return {};
    QByteArray bytes(4, '\0');
    // Copying the value's memory undoes the kernel's printing: on a little-endian machine
    // "0100007F" is the value 0x0100007F, stored as 7F 00 00 01, which is 127.0.0.1.
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// The netlink socket of a dump, closed with the object.
class RouteSocket {
public:
    // A failed socket call leaves a negative descriptor, which dumpAddresses turns into false and
    // the destructor leaves alone.
    RouteSocket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~RouteSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;

    // Asks for every address and hands each message to the function.
    template <typename Function>
    bool dumpAddresses(Function&& onAddress)
    {
        if (fd_ < 0)
            return false;
        struct {
            nlmsghdr header;
            ifaddrmsg message;
        } request{};
        request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
        request.header.nlmsg_type = RTM_GETADDR;
        // The dump flag asks for the whole table instead of one entry, and AF_UNSPEC below asks
        // for all address families at once.
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = 1;
        request.message.ifa_family = AF_UNSPEC;
        if (::send(fd_, &request, request.header.nlmsg_len, 0) < 0)
            return false;
        // Aligned because the bytes are read in place as message headers. Each recv overwrites
        // them, so the function must copy what it wants to keep.
        alignas(nlmsghdr) char buffer[32768];
        // The kernel may spread a dump over several datagrams with several messages in each, so
        // reading goes on until the closing NLMSG_DONE. On a failure, messages already handed over
        // stay with the caller.
        for (;;) {
            const ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
            if (received <= 0)
                return false;
            int length = static_cast<int>(received);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
                 header = NLMSG_NEXT(header, length)) {
                if (header->nlmsg_type == NLMSG_DONE)
                    return true;
                if (header->nlmsg_type == NLMSG_ERROR)
                    return false;
                if (header->nlmsg_type == RTM_NEWADDR)
                    onAddress(header);
            }
        }
    }

private:
    int fd_;
};

void addAddress(nlmsghdr* header, qint64 uptime, QHash<int, QList<Address>>& byIndex)
{
    const auto* message = static_cast<const ifaddrmsg*>(NLMSG_DATA(header));
    // The address length that the family calls for; it also checks the attributes below, so one of
    // another length is ignored. 0 marks a family that is not collected.
    const qsizetype size = message->ifa_family == AF_INET6 ? 16 : message->ifa_family == AF_INET ? 4 : 0;
    if (size == 0)
        return;
    Address address;
    address.prefixLength = message->ifa_prefixlen;
    // The header has room for the low eight flags only; an IFA_FLAGS attribute, when sent,
    // replaces them with the full 32 bits.
    quint32 flags = message->ifa_flags;
    QByteArray local;
    QByteArray peer;
    int length = static_cast<int>(IFA_PAYLOAD(header));
    for (auto* attribute = IFA_RTA(message); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        const auto* data = static_cast<const char*>(RTA_DATA(attribute));
        const auto payload = static_cast<qsizetype>(RTA_PAYLOAD(attribute));
        switch (attribute->rta_type) {
        case IFA_LOCAL:
            if (payload == size)
                local = QByteArray(data, size);
            break;
        case IFA_ADDRESS:
            if (payload == size)
                peer = QByteArray(data, size);
            break;
        case IFA_FLAGS:
            if (payload == sizeof(quint32))
                std::memcpy(&flags, data, sizeof flags);
            break;
        // With an uptime of 5000 and a tstamp of 470000 the age is 5000 - 4700 = 300 seconds. The
        // uptime is read before the dump, so an address renewed in between could give a negative
        // age; it is raised to 0.
        case IFA_CACHEINFO:
            if (payload == sizeof(ifa_cacheinfo)) {
                ifa_cacheinfo info{};
                std::memcpy(&info, data, sizeof info);
                // All bits set means an unlimited lifetime and leaves validSeconds at -1.
                if (info.ifa_valid != 0xFFFFFFFFu)
                    address.validSeconds = info.ifa_valid;
                // tstamp: hundredths of a second since the machine started.
                if (uptime > 0)
                    address.ageSeconds = std::max<qint64>(0, uptime - info.tstamp / 100);
            }
            break;
        default:
            break;
        }
    }
    // On a point-to-point link IFA_ADDRESS is the other end and IFA_LOCAL this machine's own
    // address. IPv6 addresses commonly come with IFA_ADDRESS alone, hence the fallback.
    address.address = local.isEmpty() ? peer : local;
    if (address.address.isEmpty())
        return;
    // The kernel sets the permanent flag on addresses without a limited lifetime; the others count
    // as dynamic.
    address.dynamic = !(flags & IFA_F_PERMANENT);
    byIndex[static_cast<int>(message->ifa_index)].append(address);
}

// Text that is not a whole number gives 0, so callers that must tell the two apart check before
// calling.
qint64 number(const QByteArray& text)
{
    return text.toLongLong();
}

}  // namespace

QList<Interface> interfaces()
{
    QHash<int, QList<Address>> addresses;
    // The file holds two numbers, as in "5000.25 9000.10"; the first, cut to 5000, is the uptime.
    // Unreadable text gives 0, which leaves the ages unknown.
    const auto uptime = static_cast<qint64>(readText(QStringLiteral("/proc/uptime")).section(u' ', 0, 0).toDouble());
    // The result is not checked: after a failed dump the interfaces are still listed, with the
    // addresses that arrived before it. The temporary socket closes at the end of this statement.
    RouteSocket().dumpAddresses([&](nlmsghdr* header) { addAddress(header, uptime, addresses); });

    QList<Interface> result;
    const QString root = QStringLiteral("/sys/class/net/");
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString folder = root + name + u'/';
        Interface interface;
        interface.name = name;
        interface.index = readText(folder + QStringLiteral("ifindex")).toInt();
        interface.type = readText(folder + QStringLiteral("type")).toInt();
        bool ok = false;
        // The text is hexadecimal with a prefix: "0x1003" has bit 0x1 set, so the interface is up.
        const uint flags = readText(folder + QStringLiteral("flags")).toUInt(&ok, 16);
        interface.up = ok && (flags & IFF_UP);
        interface.loopback = interface.type == ARPHRD_LOOPBACK || (ok && (flags & IFF_LOOPBACK));
        // The kernel refuses to read this file while the interface is down; the empty text then
        // counts as not connected.
        interface.connected = readText(folder + QStringLiteral("carrier")) == u"1";
        interface.wireless = QFileInfo::exists(folder + QStringLiteral("wireless"));
        const QByteArray mac = QByteArray::fromHex(readText(folder + QStringLiteral("address")).remove(u':').toLatin1());
        // An address of zero bytes throughout counts as none. An empty one passes the same test,
        // with 0 equal to 0.
        if (!interface.loopback && mac.count('\0') != mac.size())
            interface.hardwareAddress = mac;
        const QString driver = QFile::symLinkTarget(folder + QStringLiteral("device/driver"));
        if (!driver.isEmpty())
            interface.driver = QFileInfo(driver).fileName();
        interface.addresses = addresses.value(interface.index);
        result.append(interface);
    }
    std::sort(result.begin(), result.end(), [](const Interface& a, const Interface& b) { return a.index < b.index; });
    return result;
}

QList<Route4> parseRoutes4(const QByteArray& content)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    QList<Route4> routes;
    for (const QByteArray& line : content.split('\n')) {
        const QList<QByteArray> f = words(line);
        // Skips the heading and blank lines. Eight fields are enough because the mask, f[7], is
        // the last one used.
        if (f.size() < 8 || f[0] == "Iface")
            continue;
        Route4 route;
        route.interfaceName = QString::fromUtf8(f[0]);
        route.destination = ipv4FromWord(f[1]);
        route.gateway = ipv4FromWord(f[2]);
        route.mask = ipv4FromWord(f[7]);
        route.metric = number(f[6]);
        // The flags column is hexadecimal, unlike the metric, which is decimal.
        route.up = f[3].toUInt(nullptr, 16) & RTF_UP;
        if (route.destination.isEmpty() || route.gateway.isEmpty() || route.mask.isEmpty())
            continue;
        routes.append(route);
    }
    return routes;
}

QList<Route4> routes4()
{
    return parseRoutes4(readWhole(QStringLiteral("/proc/net/route")));
}

QList<Route6> parseRoutes6(const QByteArray& content)
{
    // destination prefix source source-prefix next-hop metric refcnt use flags interface
    QList<Route6> routes;
    for (const QByteArray& line : content.split('\n')) {
        const QList<QByteArray> f = words(line);
        // The numeric columns used here are all hexadecimal: a prefix of "40" is 64 and a metric
        // of "00000400" is 1024.
        if (f.size() < 10)
            continue;
        Route6 route;
        route.destination = bytesFromHex(f[0], 16);
        route.prefixLength = static_cast<int>(f[1].toUInt(nullptr, 16));
        route.nextHop = bytesFromHex(f[4], 16);
        route.metric = static_cast<qint64>(f[5].toULongLong(nullptr, 16));
        route.up = f[8].toUInt(nullptr, 16) & RTF_UP;
        route.interfaceName = QString::fromUtf8(f[9]);
        if (route.destination.isEmpty() || route.nextHop.isEmpty())
            continue;
        routes.append(route);
    }
    return routes;
}

QList<Route6> routes6()
{
    return parseRoutes6(readWhole(QStringLiteral("/proc/net/ipv6_route")));
}

QList<InterfaceCounters> parseInterfaceCounters(const QByteArray& content)
{
    QList<InterfaceCounters> result;
    for (const QByteArray& line : content.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The bars mark the two heading lines. Cutting at the colon rather than at blanks matters
        // because a count may follow it directly, as in "eth0:1234".
        if (colon < 0 || line.contains('|'))
            continue;
        const QList<QByteArray> f = words(line.mid(colon + 1));
        // Eight received columns come before eight sent ones, so the sent counts begin at f[8].
        if (f.size() < 16)
            continue;
        InterfaceCounters counters;
        counters.name = QString::fromUtf8(line.left(colon).trimmed());
        counters.receivedBytes = number(f[0]);
        counters.receivedPackets = number(f[1]);
        counters.receivedErrors = number(f[2]);
        counters.receivedDrops = number(f[3]);
        counters.receivedMulticast = number(f[7]);
        counters.sentBytes = number(f[8]);
        counters.sentPackets = number(f[9]);
        counters.sentErrors = number(f[10]);
        counters.sentDrops = number(f[11]);
        result.append(counters);
    }
    return result;
}

QList<InterfaceCounters> interfaceCounters()
{
    return parseInterfaceCounters(readWhole(QStringLiteral("/proc/net/dev")));
}

Counters parseProtocolCounters(const QByteArray& snmp, const QByteArray& snmp6)
{
    Counters counters;
    // snmp: pairs of lines, "Group: names..." then "Group: values...".
    const QList<QByteArray> lines = snmp.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> names = words(lines[i]);
        const QList<QByteArray> values = words(lines[i + 1]);
        // Both lines must carry the same group and as many words. If not, the loop moves on by one
        // line, so a stray line does not put the later pairs out of step.
        if (names.size() < 2 || names.size() != values.size() || names[0] != values[0] || !names[0].endsWith(':'))
            continue;
        const QString group = QString::fromLatin1(names[0].chopped(1));
        bool numeric = true;
        // The whole group is checked before anything is inserted, so a bad value can't leave half
        // a group behind. Values are signed because some fields hold -1.
        for (qsizetype k = 1; k < values.size() && numeric; ++k)
            values[k].toLongLong(&numeric);
        if (!numeric)
            continue;
        for (qsizetype k = 1; k < names.size(); ++k)
            counters.insert(group + u'.' + QString::fromLatin1(names[k]), number(values[k]));
        // Steps over the values line just used; the loop's own step then reaches the next names
        // line.
        ++i;
    }
    for (const QByteArray& line : snmp6.split('\n')) {
        const QList<QByteArray> f = words(line);
        bool ok = false;
        // Each line here is one name and one value, and the name already contains its group, so it
        // is the key as it stands.
        if (f.size() == 2) {
            const qint64 value = f[1].toLongLong(&ok);
            if (ok)
                counters.insert(QString::fromLatin1(f[0]), value);
        }
    }
    return counters;
}

Counters protocolCounters()
{
    return parseProtocolCounters(readWhole(QStringLiteral("/proc/net/snmp")),
                                 readWhole(QStringLiteral("/proc/net/snmp6")));
}

qint64 bootTime()
{
    // "btime " is six characters long, so mid(6) leaves the seconds.
    for (const QByteArray& line : readWhole(QStringLiteral("/proc/stat")).split('\n'))
        if (line.startsWith("btime "))
            return number(line.mid(6).trimmed());
    return 0;
}

}  // namespace platform::netinfo
