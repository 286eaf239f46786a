// The local node's Win32_NetworkAdapterConfiguration, read from this machine
// (wmiquery.h lists what each property holds).

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/beneath.h"
#include "platform/core/wmiclasses.h"

namespace platform::wmi::classes {

namespace {

// The kernel reports a lifetime of all ones for an address that does not expire. Lifetime also
// starts out with it, so an address without a reported lifetime counts as permanent, not as
// leased.
constexpr quint32 kForever = 0xFFFFFFFF;

struct IfAddrsFree {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};
using IfAddrs = std::unique_ptr<ifaddrs, IfAddrsFree>;

// Hands the caller ownership of the list. A failed getifaddrs gives an empty pointer, which the
// loops over list.get() treat like a machine without interfaces.
IfAddrs interfaceAddresses()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return nullptr;
    return IfAddrs(list);
}

// Expects the raw address in network byte order, in_addr or in6_addr to match the family. A failed
// conversion gives an empty string.
QString addressText(int family, const void* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    return ::inet_ntop(family, address, text, sizeof text) ? QString::fromLatin1(text) : QString();
}

// Any family other than AF_INET is read as a sockaddr_in6, so callers must check the family first
// and must not pass null.
QString sockaddrText(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return addressText(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    return addressText(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

// Counts the set bits of the mask, which equals the prefix length because a netmask's ones are
// contiguous: ffff:ffff:ffff:ffff:: has eight bytes of 8 bits and gives 64. A missing mask gives
// 0.
int prefixLength(const sockaddr* mask)
{
    if (!mask)
        return 0;
    const auto* bytes = mask->sa_family == AF_INET
                            ? reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(mask)->sin_addr)
                            : reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in6*>(mask)->sin6_addr);
    const int size = mask->sa_family == AF_INET ? 4 : 16;
    int bits = 0;
    for (int i = 0; i < size; ++i)
        bits += __builtin_popcount(bytes[i]);
    return bits;
}

// Without a first line an empty string is parsed, which fails like any text that is not a number.
// A real 0 is thus kept apart from a failure.
std::optional<qint64> readNumber(const QString& path)
{
    bool ok = false;
    const qint64 number = readFirstLine(path).value_or(QString()).toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// The factor converts units and applies only to a value that exists: 75 with factor 1000 is stored
// as 75000.
Property integerOrNull(std::optional<qint64> value, qint64 factor = 1)
{
    return value ? Property::integer(*value * factor) : Property::null(CimType::Integer);
}

Property stringsOrNull(const QStringList& values)
{
    return values.isEmpty() ? Property::null(CimType::String, true) : Property::strings(values);
}

// One network interface with its addresses.
struct Adapter {
    QString name;
    int index = 0;
    QStringList addresses;  // IPv4 first, then IPv6
    // Entry i belongs to addresses[i], so both lists must grow together.
    QStringList subnets;    // a mask for IPv4, the prefix length for IPv6
    QStringList ipv4;
};

// getifaddrs yields an entry per interface and address, so the entries of an interface are
// gathered under its name. IPv6 addresses wait in a separate map until the walk is over, so that
// they follow the IPv4 ones whatever the list's order.
QList<Adapter> adapters()
{
    QList<Adapter> result;
    const IfAddrs list = interfaceAddresses();
    QHash<QString, qsizetype> byName;
    QHash<QString, QPair<QStringList, QStringList>> ipv6;
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        if (entry->ifa_flags & IFF_LOOPBACK)
            continue;
        const QString name = QString::fromUtf8(entry->ifa_name);
        // The adapter is registered before the address is looked at, so an interface without an IP
        // address is still listed. byName stores positions, not pointers, because appending may
        // move the elements.
        if (!byName.contains(name)) {
            byName.insert(name, result.size());
            result.append({name, static_cast<int>(::if_nametoindex(entry->ifa_name)), {}, {}, {}});
        }
        Adapter& adapter = result[byName.value(name)];
        if (!entry->ifa_addr)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            adapter.ipv4.append(sockaddrText(entry->ifa_addr));
            adapter.addresses.append(adapter.ipv4.last());
            // An empty string takes the place of a missing mask to keep the lists aligned.
            adapter.subnets.append(entry->ifa_netmask ? sockaddrText(entry->ifa_netmask) : QString());
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            ipv6[name].first.append(sockaddrText(entry->ifa_addr));
            ipv6[name].second.append(QString::number(prefixLength(entry->ifa_netmask)));
        }
    }
    for (Adapter& adapter : result) {
        adapter.addresses += ipv6.value(adapter.name).first;
        adapter.subnets += ipv6.value(adapter.name).second;
    }
    std::sort(result.begin(), result.end(), [](const Adapter& a, const Adapter& b) { return a.index < b.index; });
    return result;
}

struct Gateway {
    QString address;
    qint64 metric = 0;
};

// The default routes of each interface (IPv4, then IPv6).
QHash<QString, QList<Gateway>> defaultGateways()
{
    QHash<QString, QList<Gateway>> gateways;
    QFile ipv4(QStringLiteral("/proc/net/route"));
    if (ipv4.open(QIODevice::ReadOnly)) {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the
        // addresses are the raw network-order words, written in hexadecimal.
        for (const QByteArray& line : ipv4.readAll().split('\n').mid(1)) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 8 || fields[1] != "00000000" || fields[7] != "00000000")
                continue;
            bool ok = false;
            in_addr gateway{};
            // The file prints the word as a host integer, so the parsed number goes into s_addr
            // without htonl: on a little-endian machine 0101A8C0 is stored as the bytes C0 A8 01
            // 01, which is 192.168.1.1.
            gateway.s_addr = fields[2].toUInt(&ok, 16);
            if (ok && gateway.s_addr != 0)
                gateways[QString::fromUtf8(fields[0])].append({addressText(AF_INET, &gateway), fields[6].toLongLong()});
        }
    }
    QFile ipv6(QStringLiteral("/proc/net/ipv6_route"));
    if (ipv6.open(QIODevice::ReadOnly)) {
        // destination, prefix length, source, its length, next hop, metric, ..., interface
        for (const QByteArray& line : ipv6.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // An all-zero next hop means there is no router to name. Ten fields are needed because
            // the interface name is fields[9].
            if (fields.size() < 10 || fields[1] != "00" || fields[0] != QByteArray(32, '0') ||
                fields[4] == QByteArray(32, '0'))
                continue;
            in6_addr hop{};
            // Unlike the IPv4 file, this one writes the address byte by byte in network order, so
            // the decoded bytes are copied as they are. The size is checked first because the
            // memcpy reads exactly 16 bytes.
            const QByteArray bytes = QByteArray::fromHex(fields[4]);
            if (bytes.size() != 16)
                continue;
            std::memcpy(&hop, bytes.constData(), 16);
            // The metric is hexadecimal here, unlike in the IPv4 file: 00000400 is 1024.
            gateways[QString::fromUtf8(fields[9])].append({addressText(AF_INET6, &hop), fields[5].toLongLong(nullptr, 16)});
        }
    }
    return gateways;
}

struct Resolver {
    QStringList servers;
    QString domain;
    QStringList search;
};

// Name servers add up over the file, while a later domain or search line replaces an earlier one
// of its kind. A file that cannot be opened leaves all fields empty, which the caller reports as
// null.
Resolver resolver()
{
    Resolver result;
    QFile file(QStringLiteral("/etc/resolv.conf"));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QList<QByteArray> words = raw.simplified().split(' ');
        if (words.size() < 2)
            continue;
        if (words[0] == "nameserver")
            result.servers.append(QString::fromUtf8(words[1]));
        else if (words[0] == "domain")
            result.domain = QString::fromUtf8(words[1]);
        else if (words[0] == "search") {
            result.search.clear();
            for (const QByteArray& word : words.mid(1))
                result.search.append(QString::fromUtf8(word));
        }
    }
    return result;
}

// The lifetimes of an IPv4 address as the kernel keeps them: an address with
// a finite lifetime was leased (DHCP); updated is when the lease was last
// renewed, in hundredths of a second since boot.
struct Lifetime {
    quint32 validSeconds = kForever;
    quint32 updated = 0;
};


// The lifetimes of the IPv4 addresses, by interface index and address; no
// value when the kernel cannot be asked.
std::optional<QHash<QPair<int, QString>, Lifetime>> ipv4Lifetimes()
{
    const platform::beneath::Fd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (socket.get() < 0)
        return std::nullopt;
    // Without a limit, a reply that does not come would block recv for good; after one second
    // without data recv fails and the function gives no value.
    timeval timeout{1, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct {
        nlmsghdr header;
        ifaddrmsg message;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETADDR;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.ifa_family = AF_INET;
    if (::send(socket.get(), &request, sizeof request, 0) != static_cast<ssize_t>(sizeof request))
        return std::nullopt;

    QHash<QPair<int, QString>, Lifetime> lifetimes;
    alignas(nlmsghdr) char buffer[16384];
    // The dump may span several datagrams, so this reads until NLMSG_DONE, the one way out that
    // returns the map. A timeout or an error discards what was gathered, because a partial map
    // would make a leased address look permanent.
    for (;;) {
        const ssize_t received = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (received <= 0)
            return std::nullopt;
        int length = static_cast<int>(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return lifetimes;
            if (header->nlmsg_type == NLMSG_ERROR)
                return std::nullopt;
            if (header->nlmsg_type != RTM_NEWADDR)
                continue;
            const auto* message = static_cast<const ifaddrmsg*>(NLMSG_DATA(header));
            int attributesLength = static_cast<int>(IFA_PAYLOAD(header));
            QString address;
            Lifetime lifetime;
            for (auto* attribute = IFA_RTA(message); RTA_OK(attribute, attributesLength);
                 attribute = RTA_NEXT(attribute, attributesLength)) {
                // On a point-to-point link IFA_ADDRESS is the peer and IFA_LOCAL the interface's
                // own address. The local one wins in either order: it overwrites what is there,
                // while IFA_ADDRESS is taken only when address is still empty.
                if (attribute->rta_type == IFA_LOCAL || (attribute->rta_type == IFA_ADDRESS && address.isEmpty()))
                    address = addressText(AF_INET, RTA_DATA(attribute));
                else if (attribute->rta_type == IFA_CACHEINFO) {
                    const auto* info = static_cast<const ifa_cacheinfo*>(RTA_DATA(attribute));
                    lifetime.validSeconds = info->ifa_valid;
                    lifetime.updated = info->tstamp;
                }
            }
            // The key must match what adapters() produces: the same index and the same inet_ntop
            // text.
            lifetimes.insert({static_cast<int>(message->ifa_index), address}, lifetime);
        }
    }
}

// An address made up of zeros and colons alone counts as none: 00:00:00:00:00:00 has 12 zeros and
// 5 colons, which is its full length of 17. Others are returned in upper case.
QString macAddress(const QString& name)
{
    const QString address = readFirstLine(QStringLiteral("/sys/class/net/%1/address").arg(name)).value_or(QString()).toUpper();
    return address.isEmpty() || address.count(u'0') + address.count(u':') == address.size() ? QString() : address;
}

// The link leads to the driver's directory, whose last component is the name. An interface without
// a device link gives an empty string.
QString driverName(const QString& name)
{
    const QFileInfo driver(QStringLiteral("/sys/class/net/%1/device/driver").arg(name));
    return driver.isSymLink() ? QFileInfo(driver.symLinkTarget()).fileName() : QString();
}

// The TCP/IP settings of the kernel that Windows keeps per adapter.
void setStackSettings(Instance& instance)
{
    const QString ipv4 = QStringLiteral("/proc/sys/net/ipv4/");
    instance.set(QStringLiteral("DefaultTTL"), integerOrNull(readNumber(ipv4 + QStringLiteral("ip_default_ttl"))));
    // Linux keeps both keep-alive times in seconds, Windows in milliseconds: 7200 becomes 7200000.
    instance.set(QStringLiteral("KeepAliveTime"),
                 integerOrNull(readNumber(ipv4 + QStringLiteral("tcp_keepalive_time")), 1000));
    instance.set(QStringLiteral("KeepAliveInterval"),
                 integerOrNull(readNumber(ipv4 + QStringLiteral("tcp_keepalive_intvl")), 1000));
    instance.set(QStringLiteral("TcpMaxConnectRetransmissions"),
                 integerOrNull(readNumber(ipv4 + QStringLiteral("tcp_syn_retries"))));
    instance.set(QStringLiteral("TcpMaxDataRetransmissions"),
                 integerOrNull(readNumber(ipv4 + QStringLiteral("tcp_retries2"))));
    // The kernel's switch turns discovery off, so the sense is reversed: 0 gives true, other modes
    // give false. When it cannot be read, the property is not set here at all.
    if (const std::optional<qint64> off = readNumber(ipv4 + QStringLiteral("ip_no_pmtu_disc")))
        instance.set(QStringLiteral("PMTUDiscoveryEnabled"), Property::boolean(*off == 0));
}

}  // namespace

// Unlike adapters(), this keeps loopback addresses, and it lists IPv4 alone, in the order of the
// system's list.
QStringList localAddresses()
{
    QStringList addresses;
    const IfAddrs list = interfaceAddresses();
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
            addresses.append(sockaddrText(entry->ifa_addr));
    return addresses;
}

QList<Instance> localNetworkAdapters()
{
    const QHash<QString, QList<Gateway>> gateways = defaultGateways();
    const Resolver names = resolver();
    const std::optional<QHash<QPair<int, QString>, Lifetime>> lifetimes = ipv4Lifetimes();
    const std::optional<qint64> booted = bootTime();
    const std::optional<QString> hostName = readFirstLine(QStringLiteral("/proc/sys/kernel/hostname"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    QList<Instance> instances;
    for (const Adapter& adapter : adapters()) {
        Instance instance(NetworkAdapterConfiguration);
        const bool ipEnabled = !adapter.addresses.isEmpty();
        instance.set(QStringLiteral("Index"), Property::integer(adapter.index));
        instance.set(QStringLiteral("InterfaceIndex"), Property::integer(adapter.index));
        instance.set(QStringLiteral("Description"), Property::string(adapter.name));
        // The index is padded with zeros to eight digits: index 2 of eth0 gives [00000002] eth0.
        instance.set(QStringLiteral("Caption"),
                     Property::string(QStringLiteral("[%1] ").arg(adapter.index, 8, 10, QLatin1Char('0')) + adapter.name));
        instance.set(QStringLiteral("SettingID"), Property::string(adapter.name));
        const QString driver = driverName(adapter.name);
        instance.set(QStringLiteral("ServiceName"), driver.isEmpty() ? Property::null() : Property::string(driver));
        const QString mac = macAddress(adapter.name);
        instance.set(QStringLiteral("MACAddress"), mac.isEmpty() ? Property::null() : Property::string(mac));
        instance.set(QStringLiteral("MTU"), integerOrNull(readNumber(QStringLiteral("/sys/class/net/%1/mtu").arg(adapter.name))));
        instance.set(QStringLiteral("IPEnabled"), Property::boolean(ipEnabled));
        instance.set(QStringLiteral("IPXEnabled"), Property::boolean(false));

        // A leased address (one with a finite lifetime) makes DHCP enabled.
        std::optional<Lifetime> lease;
        for (const QString& address : adapter.ipv4) {
            // An address missing from the map gets a default Lifetime and so counts as permanent.
            // The first leased address decides the dates when there are several.
            const Lifetime lifetime = lifetimes ? lifetimes->value({adapter.index, address}) : Lifetime{};
            if (lifetime.validSeconds != kForever && !lease)
                lease = lifetime;
        }
        // Null rather than false when the kernel gave no answer, because then nothing is known
        // about leases.
        instance.set(QStringLiteral("DHCPEnabled"),
                     lifetimes ? Property::boolean(lease.has_value()) : Property::null(CimType::Boolean));
        if (lease) {
            // The valid lifetime is what remains, not the full length of the lease, so it is added
            // to the present: with 3600 left the lease expires an hour from now.
            instance.set(QStringLiteral("DHCPLeaseExpires"), dateTimeFromEpoch(now + lease->validSeconds));
            // The update stamp needs the boot time as its base: 12345 hundredths are 123 whole
            // seconds after boot.
            if (booted)
                instance.set(QStringLiteral("DHCPLeaseObtained"), dateTimeFromEpoch(*booted + lease->updated / 100));
        }
        if (!ipEnabled) {
            instances.append(instance);
            continue;
        }

        instance.set(QStringLiteral("IPAddress"), Property::strings(adapter.addresses));
        instance.set(QStringLiteral("IPSubnet"), Property::strings(adapter.subnets));
        QStringList gatewayAddresses;
        QList<qint64> metrics;
        for (const Gateway& gateway : gateways.value(adapter.name)) {
            gatewayAddresses.append(gateway.address);
            metrics.append(gateway.metric);
        }
        instance.set(QStringLiteral("DefaultIPGateway"), stringsOrNull(gatewayAddresses));
        instance.set(QStringLiteral("GatewayCostMetric"),
                     metrics.isEmpty() ? Property::null(CimType::Integer, true) : Property::integers(metrics));
        instance.set(QStringLiteral("DNSHostName"), hostName ? Property::string(*hostName) : Property::null());
        instance.set(QStringLiteral("DNSServerSearchOrder"), stringsOrNull(names.servers));
        instance.set(QStringLiteral("DNSDomain"), names.domain.isEmpty() ? Property::null() : Property::string(names.domain));
        instance.set(QStringLiteral("DNSDomainSuffixSearchOrder"), stringsOrNull(names.search));
        instance.set(QStringLiteral("DatabasePath"), Property::string(QStringLiteral("Z:\\etc")));
        setStackSettings(instance);
        instances.append(instance);
    }
    return instances;
}

}  // namespace platform::wmi::classes
