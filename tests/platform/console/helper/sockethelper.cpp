// A helper process for the netstat tests and benchmark: opens sockets on
// loopback as its arguments ask, reports their ports, and keeps them open
// until told to close them or until its standard input ends.
//
//   sockethelper SPEC...
//     tcp4-listen, tcp6-listen   a TCP listener on 127.0.0.1 / ::1
//     udp4, udp6                 a bound UDP socket on 127.0.0.1 / ::1
//     tcp4-pair, tcp6-pair       a listener and one connection to it (both ends here)
//     tcp4-pairs:N               a listener and N connections to it
//
// For each SPEC, in order, one line on standard output: its number from 0,
// the SPEC, then the local ports of its sockets (listener first, then client
// and accepted end of each connection). Then the line "ready".
// Standard input: "close N" closes the sockets of SPEC number N and answers
// "closed N"; the end of input closes everything and ends the helper.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "sockethelper: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

struct Address {
    sockaddr_storage storage{};
    socklen_t size = 0;
};

Address loopback(bool ipv6, unsigned short port = 0)
{
    Address a;
    if (ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_loopback;
        in6->sin6_port = htons(port);
        a.size = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&a.storage);
        in4->sin_family = AF_INET;
        in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in4->sin_port = htons(port);
        a.size = sizeof(sockaddr_in);
    }
    return a;
}

unsigned short portOf(int fd)
{
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size) != 0)
        fail("getsockname");
    if (storage.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

int bound(bool ipv6, int type)
{
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, type, 0);
    if (fd < 0)
        fail("socket");
    const Address a = loopback(ipv6);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a.storage), a.size) != 0)
        fail("bind");
    return fd;
}

int listener(bool ipv6)
{
    const int fd = bound(ipv6, SOCK_STREAM);
    if (::listen(fd, 4096) != 0)
        fail("listen");
    return fd;
}

// A connection to a listener: the client end, then the accepted end.
void connectTo(int listenFd, bool ipv6, std::vector<int>& fds)
{
    const int client = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (client < 0)
        fail("socket");
    const Address a = loopback(ipv6, portOf(listenFd));
    if (::connect(client, reinterpret_cast<const sockaddr*>(&a.storage), a.size) != 0)
        fail("connect");
    const int accepted = ::accept(listenFd, nullptr, nullptr);
    if (accepted < 0)
        fail("accept");
    fds.push_back(client);
    fds.push_back(accepted);
}

std::vector<int> open(const std::string& spec)
{
    std::vector<int> fds;
    const bool ipv6 = spec.find('6') != std::string::npos;
    if (spec == "tcp4-listen" || spec == "tcp6-listen") {
        fds.push_back(listener(ipv6));
    } else if (spec == "udp4" || spec == "udp6") {
        fds.push_back(bound(ipv6, SOCK_DGRAM));
    } else if (spec == "tcp4-pair" || spec == "tcp6-pair") {
        fds.push_back(listener(ipv6));
        connectTo(fds[0], ipv6, fds);
    } else if (spec.rfind("tcp4-pairs:", 0) == 0) {
        const long count = std::strtol(spec.c_str() + 11, nullptr, 10);
        fds.push_back(listener(false));
        for (long i = 0; i < count; ++i)
            connectTo(fds[0], false, fds);
    } else {
        std::fprintf(stderr, "sockethelper: unknown spec %s\n", spec.c_str());
        std::exit(2);
    }
    return fds;
}

}  // namespace

int main(int argc, char** argv)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<std::vector<int>> specs;
    for (int i = 1; i < argc; ++i) {
        specs.push_back(open(argv[i]));
        std::printf("%d %s", i - 1, argv[i]);
        for (const int fd : specs.back())
            std::printf(" %u", portOf(fd));
        std::printf("\n");
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("close ", 0) != 0)
            continue;
        const auto n = static_cast<std::size_t>(std::strtoul(line.c_str() + 6, nullptr, 10));
        if (n < specs.size()) {
            for (const int fd : specs[n])
                ::close(fd);
            specs[n].clear();
        }
        std::printf("closed %zu\n", n);
        std::fflush(stdout);
    }
    return 0;
}
