// IPCONFIG: the adapters and the resolver of this machine in the Windows
// layout; the DNS cache as the hosts file fills it. Nothing here changes
// the machine: /flushdns and /registerdns report that they are not supported.
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSysInfo>

#include <unistd.h>

#include "platform/console/batchline.h"
#include "platform/console/commands.h"
#include "platform/console/netreports.h"
#include "platform/core/netinfo.h"
#include "platform/core/resolver.h"
#include "platform/core/sockets.h"
#include "platform/core/winerror.h"

namespace platform::console {

namespace {

// A label and its dotted leader up to the colon, as Windows aligns them.
QString label(const char* text, const QString& value)
{
    return QStringLiteral("   ") + QString::fromLatin1(text) + QStringLiteral(" : ") + value;
}

// Further values of a label, under the first one.
QString continuation(const QString& value)
{
    // 39 columns are the 3 leading blanks, the 33 characters of a label with its dots, and the 3
    // of " : ". A label of another length would put the further values out of line with the first.
    return QString(39, u' ') + value;
}

void writeValues(QIODevice& out, const char* text, const QStringList& values)
{
    // value(0) gives an empty text for an empty list, so the label is still written, with nothing
    // after the colon.
    writeLine(out, label(text, values.value(0)));
    for (qsizetype i = 1; i < values.size(); ++i)
        writeLine(out, continuation(values[i]));
}

QString hostName()
{
    // The buffer is zeroed and one byte longer than the size passed on, so a name that fills it
    // still ends in a null.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return QSysInfo::machineHostName();
    // Only the part before the first dot is the host name: "pc.example.org" gives "pc".
    return QString::fromLocal8Bit(name).section(u'.', 0, 0);
}

QString adapterKind(const netinfo::Interface& interface)
{
    // Wireless comes first because Linux gives such adapters the Ethernet type too; tested later,
    // they would be listed as Ethernet.
    if (interface.wireless)
        return QStringLiteral("Wireless LAN adapter ");
    if (interface.type == 1)  // Ethernet
        return QStringLiteral("Ethernet adapter ");
    if (interface.hardwareAddress.isEmpty())
        return QStringLiteral("Tunnel adapter ");
    return QStringLiteral("Unknown adapter ");
}

QString mask(int prefixLength)
{
    // Shifting a 32-bit value by 32 is undefined, so a prefix of 0 or less gets its zero mask
    // apart, and one above 32 counts as 32. A prefix of 20 shifts by 12, which leaves 0xFFFFF000,
    // written as 255.255.240.0.
    const quint32 bits = prefixLength <= 0 ? 0 : 0xFFFFFFFFu << (32 - std::min(prefixLength, 32));
    return QStringLiteral("%1.%2.%3.%4").arg(bits >> 24).arg(bits >> 16 & 0xFF).arg(bits >> 8 & 0xFF).arg(bits & 0xFF);
}

bool isLinkLocal(const QByteArray& address)
{
    // The range is fe80::/10: the first byte is FE and the top two bits of the second are 10, so
    // fe80 to febf match and fec0 does not. The size is tested first, which keeps IPv4 addresses
    // out and the indexing within bounds.
    return address.size() == 16 && static_cast<quint8>(address[0]) == 0xFE && (static_cast<quint8>(address[1]) & 0xC0) == 0x80;
}

QString when(const QDateTime& time)
{
    return QLocale::system().toString(time, QStringLiteral("dddd, MMMM d, yyyy h:mm:ss AP"));
}

QStringList gateways(const netinfo::Interface& interface)
{
    // Only default routes of this adapter that are up and name a next hop count; an all-zero hop
    // means the route has no gateway to show. IPv6 gateways are collected first, so one of them
    // stands beside the label and the IPv4 ones follow beneath.
    QStringList result;
    for (const netinfo::Route6& route : netinfo::routes6())
        if (route.up && route.interfaceName == interface.name && route.prefixLength == 0 &&
            route.nextHop != QByteArray(16, '\0'))
            result.append(sockets::addressText(route.nextHop));
    for (const netinfo::Route4& route : netinfo::routes4())
        if (route.up && route.interfaceName == interface.name && route.destination == QByteArray(4, '\0') &&
            route.mask == QByteArray(4, '\0') && route.gateway != QByteArray(4, '\0'))
            result.append(sockets::addressText(route.gateway));
    return result;
}

void writeAdapter(QIODevice& out, const netinfo::Interface& interface, const resolver::Configuration& dns, bool all)
{
    writeLine(out, adapterKind(interface) + interface.name + u':');
    writeLine(out);
    const bool connected = interface.up && interface.connected;
    if (!connected)
        writeLine(out, label("Media State . . . . . . . . . . .", QStringLiteral("Media disconnected")));
    writeLine(out, label("Connection-specific DNS Suffix  .", dns.domain));
    // DHCP is inferred from the addresses: one dynamic IPv4 address is enough for Yes, while
    // dynamic IPv6 addresses do not count. It is worked out before the early return below, as a
    // disconnected adapter shows this line too.
    bool dhcp = false;
    for (const netinfo::Address& address : interface.addresses)
        dhcp |= address.address.size() == 4 && address.dynamic;
    if (all) {
        writeLine(out, label("Description . . . . . . . . . . .", interfaceDescription(interface)));
        writeLine(out, label("Physical Address. . . . . . . . .",
                             QString::fromLatin1(interface.hardwareAddress.toHex('-')).toUpper()));
        writeLine(out, label("DHCP Enabled. . . . . . . . . . .", dhcp ? QStringLiteral("Yes") : QStringLiteral("No")));
        writeLine(out, label("Autoconfiguration Enabled . . . .", QStringLiteral("Yes")));
    }
    // A disconnected adapter ends here, without addresses, gateways or servers, even if some are
    // still configured. The blank line closes its block in place of the one at the end.
    if (!connected) {
        writeLine(out);
        return;
    }
    const QString preferred = all ? QStringLiteral("(Preferred) ") : QString();
    // The addresses are gone through three times, so that the report runs from other IPv6 to
    // link-local to IPv4 whatever order the adapter lists them in.
    for (const netinfo::Address& address : interface.addresses)
        if (address.address.size() == 16 && !isLinkLocal(address.address))
            writeLine(out, label("IPv6 Address. . . . . . . . . . .", sockets::addressText(address.address) + preferred));
    // A link-local address is unique only on its own link, so the adapter's index follows as the
    // zone, as in fe80::1%2.
    for (const netinfo::Address& address : interface.addresses)
        if (isLinkLocal(address.address))
            writeLine(out, label("Link-local IPv6 Address . . . . .", sockets::addressText(address.address) + u'%' +
                                                                          QString::number(interface.index) + preferred));
    // One reading of the clock serves all lease lines. With an age of 3600 and 82800 seconds still
    // valid, the lease began an hour ago and ends in 23 hours. A negative number leaves its line
    // out.
    const QDateTime now = QDateTime::currentDateTime();
    for (const netinfo::Address& address : interface.addresses) {
        if (address.address.size() != 4)
            continue;
        writeLine(out, label("IPv4 Address. . . . . . . . . . .", sockets::addressText(address.address) + preferred));
        writeLine(out, label("Subnet Mask . . . . . . . . . . .", mask(address.prefixLength)));
        if (all && address.dynamic && address.ageSeconds >= 0)
            writeLine(out, label("Lease Obtained. . . . . . . . . .", when(now.addSecs(-address.ageSeconds))));
        if (all && address.dynamic && address.validSeconds >= 0)
            writeLine(out, label("Lease Expires . . . . . . . . . .", when(now.addSecs(address.validSeconds))));
    }
    writeValues(out, "Default Gateway . . . . . . . . .", gateways(interface));
    if (all) {
        writeValues(out, "DNS Servers . . . . . . . . . . .", dns.nameServers);
        writeLine(out, label("NetBIOS over Tcpip. . . . . . . .", QStringLiteral("Disabled")));
    }
    writeLine(out);
}

int configuration(QIODevice& out, bool all)
{
    // Read once and handed to each adapter, so all of them show the same suffix and the same
    // servers.
    const resolver::Configuration dns = resolver::configuration();
    writeLine(out);
    writeLine(out, QStringLiteral("Windows IP Configuration"));
    writeLine(out);
    if (all) {
        QFile forwarding(QStringLiteral("/proc/sys/net/ipv4/ip_forward"));
        // The kernel ends the value with a newline, hence the trimming. A file that cannot be
        // opened counts as No.
        const bool routing = forwarding.open(QIODevice::ReadOnly) && forwarding.readAll().trimmed() == "1";
        writeLine(out, label("Host Name . . . . . . . . . . . .", hostName()));
        writeLine(out, label("Primary Dns Suffix  . . . . . . .", dns.domain));
        writeLine(out, label("Node Type . . . . . . . . . . . .", QStringLiteral("Unknown")));
        writeLine(out, label("IP Routing Enabled. . . . . . . .", routing ? QStringLiteral("Yes") : QStringLiteral("No")));
        writeLine(out, label("WINS Proxy Enabled. . . . . . . .", QStringLiteral("No")));
        if (!dns.search.isEmpty())
            writeValues(out, "DNS Suffix Search List. . . . . .", dns.search);
    }
    writeLine(out);
    for (const netinfo::Interface& interface : netinfo::interfaces())
        if (!interface.loopback)
            writeAdapter(out, interface, dns, all);
    return 0;
}

// The DNS cache: the hosts file's entries, which Windows keeps in the cache.
int displayDns(QIODevice& out)
{
    writeLine(out);
    writeLine(out, QStringLiteral("Windows IP Configuration"));
    writeLine(out);
    for (const resolver::HostsEntry& entry : resolver::hostsEntries()) {
        const bool v6 = entry.address.contains(u':');
        // Each name of an entry gets a full record of its own, so a hosts line with one address
        // and two names gives two blocks.
        for (const QString& name : entry.names) {
            writeLine(out, QStringLiteral("    ") + name);
            writeLine(out, QStringLiteral("    ") + QString(40, u'-'));
            writeLine(out, QStringLiteral("    Record Name . . . . . : ") + name);
            // 28 and 1 are the DNS type numbers of AAAA and A records; the data lengths below are
            // the 16 and 4 bytes of their addresses.
            writeLine(out, QStringLiteral("    Record Type . . . . . : ") + (v6 ? QStringLiteral("28") : QStringLiteral("1")));
            writeLine(out, QStringLiteral("    Time To Live  . . . . : 86400"));
            writeLine(out, QStringLiteral("    Data Length . . . . . : ") + (v6 ? QStringLiteral("16") : QStringLiteral("4")));
            writeLine(out, QStringLiteral("    Section . . . . . . . : Answer"));
            writeLine(out, (v6 ? QStringLiteral("    AAAA Record . . . . . : ") : QStringLiteral("    A (Host) Record . . . : ")) +
                               entry.address);
            writeLine(out);
            writeLine(out);
        }
    }
    return 0;
}

// /flushdns and /registerdns would change this machine's resolver: refused.
int notSupported(QIODevice& out, const QString& what)
{
    writeLine(out);
    writeLine(out, QStringLiteral("Windows IP Configuration"));
    writeLine(out);
    // The text passed in ends in a colon and a blank, so the system's message completes the
    // sentence. It goes to standard output, and the 1 returned becomes the command's exit code.
    writeLine(out, what + winerror::text(winerror::NotSupported));
    return 1;
}

int usage(QIODevice& out)
{
    writeLine(out);
    writeLine(out, QStringLiteral("Error: unrecognized or incomplete command line."));
    writeLine(out);
    writeLine(out, QStringLiteral("USAGE:"));
    writeLine(out, QStringLiteral("    ipconfig [/all | /displaydns | /flushdns | /registerdns]"));
    writeLine(out);
    return 1;
}

}  // namespace

int ipconfigCommand(Context& context)
{
    QIODevice& out = context.io.out;
    const QStringList arguments = splitArguments(context.args);
    if (arguments.isEmpty())
        return configuration(out, false);
    // Options cannot be combined: a second argument brings the usage text even when both are
    // known.
    if (arguments.size() > 1)
        return usage(out);
    // Case and the choice of dash or slash do not matter: "-ALL" is compared as "/all".
    const QString option = arguments.front().toLower().replace(u'-', u'/');
    if (option == u"/all")
        return configuration(out, true);
    if (option == u"/displaydns")
        return displayDns(out);
    if (option == u"/flushdns")
        return notSupported(out, QStringLiteral("Could not flush the DNS Resolver Cache: "));
    if (option == u"/registerdns")
        return notSupported(out, QStringLiteral("Registration of the DNS resource records failed: "));
    return usage(out);
}

}  // namespace platform::console
