// A helper process that opens sockets on loopback for the port monitor's
// tests and benchmark. It reads one command a line from standard input and
// answers each with one line on standard output:
//
//   listen tcp4|tcp6      a TCP listener            "ok ID PORT"
//   bind udp4|udp6        a bound UDP socket        "ok ID PORT"
//   connect tcp4|tcp6     a listener, a connection to it and its accepted
//                         end                       "ok ID LISTENPORT CLIENTPORT"
//   close ID              closes the sockets of ID  "ok ID"
//   bulk N                about N sockets: listeners (IPv4 and IPv6), UDP
//                         sockets and connections    "ok COUNT"
//
// A command that fails answers "error " and the reason. The helper ends at
// the end of its input, closing everything.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket& operator=(Socket&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

struct Failure {
    std::string reason;
};

[[noreturn]] void fail(const std::string& what)
{
    throw Failure{what + ": " + std::strerror(errno)};
}

bool isV6(const std::string& family)
{
    if (family == "tcp6" || family == "udp6")
        return true;
    if (family == "tcp4" || family == "udp4")
        return false;
    throw Failure{"unknown family " + family};
}

// A socket bound to a free port of the loopback address.
Socket bound(bool v6, int type)
{
    Socket s(::socket(v6 ? AF_INET6 : AF_INET, type, 0));
    if (!s.ok())
        fail("socket");
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        fail("bind");
    return s;
}

int portOf(const Socket& s)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("getsockname");
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

Socket listener(bool v6)
{
    Socket s = bound(v6, SOCK_STREAM);
    if (::listen(s.fd(), 128) != 0)
        fail("listen");
    return s;
}

// A connection to a listener: its client end and its accepted end.
std::pair<Socket, Socket> connection(const Socket& server, bool v6)
{
    Socket client(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0));
    if (!client.ok())
        fail("socket");
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getsockname(server.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("getsockname");
    if (::connect(client.fd(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        fail("connect");
    Socket accepted(::accept(server.fd(), nullptr, nullptr));
    if (!accepted.ok())
        fail("accept");
    return {std::move(client), std::move(accepted)};
}

void raiseFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main()
{
    raiseFileLimit();
    std::map<long, std::vector<Socket>> open;
    long nextId = 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        std::string argument;
        words >> command >> argument;
        std::ostringstream answer;
        try {
            if (command == "listen") {
                std::vector<Socket>& sockets = open[nextId];
                sockets.push_back(listener(isV6(argument)));
                answer << "ok " << nextId++ << ' ' << portOf(sockets.back());
            } else if (command == "bind") {
                std::vector<Socket>& sockets = open[nextId];
                sockets.push_back(bound(isV6(argument), SOCK_DGRAM));
                answer << "ok " << nextId++ << ' ' << portOf(sockets.back());
            } else if (command == "connect") {
                const bool v6 = isV6(argument);
                std::vector<Socket>& sockets = open[nextId];
                sockets.push_back(listener(v6));
                auto [client, accepted] = connection(sockets.front(), v6);
                answer << "ok " << nextId++ << ' ' << portOf(sockets.front()) << ' ' << portOf(client);
                sockets.push_back(std::move(client));
                sockets.push_back(std::move(accepted));
            } else if (command == "close") {
                const long id = std::stol(argument);
                if (open.erase(id) == 0)
                    throw Failure{"no sockets " + argument};
                answer << "ok " << id;
            } else if (command == "bulk") {
                const long wanted = std::stol(argument);
                std::vector<Socket>& sockets = open[nextId++];
                const long quarter = wanted / 4;
                for (long n = 0; n < quarter; ++n) {
                    sockets.push_back(listener(false));
                    sockets.push_back(listener(true));
                    sockets.push_back(bound(false, SOCK_DGRAM));
                }
                Socket server = listener(false);
                for (long n = 0; n < quarter / 2; ++n) {
                    auto [client, accepted] = connection(server, false);
                    sockets.push_back(std::move(client));
                    sockets.push_back(std::move(accepted));
                }
                sockets.push_back(std::move(server));
                answer << "ok " << sockets.size();
            } else {
                throw Failure{"unknown command " + command};
            }
        } catch (const Failure& failure) {
            answer.str("error " + failure.reason);
        } catch (const std::exception& error) {
            answer.str(std::string("error ") + error.what());
        }
        std::cout << answer.str() << std::endl;
    }
    return 0;
}
