/*
 * Turns the text given as a target into an address and the name to show for it. findTarget takes
 * the first reading that fits: an IPv4 literal, an IPv6 literal, a node, and last a name for the
 * system's resolver. Nothing is kept here between calls, and a failed lookup shows as an empty
 * address, not as an error.
 */
#include "platform/console/hostlookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include "platform/core/network.h"

namespace platform::console {

namespace {

// The first IPv4 address of a name through the system resolver.
QString resolve(const QString& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type is asked for, since without it the resolver can list the same address once
    // per type.
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return ok ? QString::fromLatin1(text) : QString();
}

}  // namespace

bool isIpv4Literal(const QString& text)
{
    in_addr address{};
    return ::inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
}

bool isIpv6Literal(const QString& text)
{
    // The resolver reads the zone as the system's ping does; with numbers
    // alone it asks no server.
    if (text.isEmpty() || !text.contains(u':'))
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_RAW;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(text.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    ::freeaddrinfo(found);
    return true;
}

Target findTarget(const QString& name)
{
    if (isIpv4Literal(name))
        return {name, name, true};
    QString bare = name;
    // The IPv6 reading drops the brackets, "[::1]" becoming "::1"; the node and resolver lookups
    // below get the name as given.
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    if (isIpv6Literal(bare))
        return {bare, bare, true, true, false};
    if (const std::optional<network::Node> node = network::findNode(name)) {
        QString address = node->address.trimmed();
        // A node's address may itself be a name; an empty one is not looked up and stays empty.
        if (!address.isEmpty() && !isIpv4Literal(address))
            address = resolve(address);
        return {node->name, address, false, false, !node->online};
    }
    return {name, resolve(name), false};
}

}  // namespace platform::console
