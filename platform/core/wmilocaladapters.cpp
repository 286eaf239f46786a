// The local node's Win32_NetworkAdapterConfiguration, read from this machine.

#include <memory>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include "platform/core/wmiclasses.h"

namespace platform::wmi::classes {

namespace {

struct IfAddrsFree {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};
using IfAddrs = std::unique_ptr<ifaddrs, IfAddrsFree>;

IfAddrs interfaceAddresses()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return nullptr;
    return IfAddrs(list);
}

QString ipv4Text(const sockaddr* address)
{
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? QString::fromLatin1(text) : QString();
}

}  // namespace

QStringList localAddresses()
{
    QStringList addresses;
    const IfAddrs list = interfaceAddresses();
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
            addresses.append(ipv4Text(entry->ifa_addr));
    return addresses;
}

QList<Instance> localNetworkAdapters()
{
    return {};
}

}  // namespace platform::wmi::classes
