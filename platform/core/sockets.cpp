/*
 * Lists the machine's sockets from the text tables under /proc/net and finds the process behind
 * each one. readTable loads a table whole and parseTable turns its lines into records, each
 * carrying an inode number. That inode is the link to the other half: socketOwners reads the
 * descriptor links under /proc/PID/fd and maps inodes to processes, and executablePath gives a
 * process's program. Nothing is kept between calls, so a table and an owner map read one after the
 * other can differ by sockets opened or closed in between.
 */
#include "platform/core/sockets.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::sockets {

namespace {

// The fields of a line, split at blanks, without copying.
QList<QByteArrayView> fields(QByteArrayView line)
{
    QList<QByteArrayView> result;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const qsizetype start = i;
        while (i < n && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Blanks at the end of the line leave an empty run here, which is not a field.
        if (i > start)
            result.append(line.sliced(start, i - start));
    }
    return result;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A hexadecimal number of up to 16 digits; false on any other character.
bool parseHex(QByteArrayView text, quint64& value)
{
    // Sixteen digits fill the 64 bits exactly, so the shift below cannot lose any. On a bad
    // character the value is left partly built; callers use it only after true.
    if (text.isEmpty() || text.size() > 16)
        return false;
    value = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<quint64>(digit);
    }
    return true;
}

// "0100007F:0016": the address as the kernel prints it (32-bit words in the
// machine's byte order, each as eight hex digits) and the port.
bool parseEndpoint(QByteArrayView text, bool ipv6, QByteArray& address, quint16& port)
{
    const qsizetype colon = text.indexOf(':');
    const qsizetype words = ipv6 ? 4 : 1;
    // The colon must stand right after 8 digits for IPv4 or 32 for IPv6. A missing colon gives -1
    // and fails here too, so the slices below stay inside the text.
    if (colon != words * 8)
        return false;
    address.resize(words * 4);
    for (qsizetype w = 0; w < words; ++w) {
        quint64 word = 0;
        if (!parseHex(text.sliced(w * 8, 8), word))
            return false;
        const auto value = static_cast<quint32>(word);
        // Copying the word in machine order restores the network order of the bytes: on a
        // little-endian machine 0100007F becomes 7F 00 00 01, which is 127.0.0.1. The port is a
        // plain number: 0016 is 22.
        std::memcpy(address.data() + w * 4, &value, 4);
    }
    quint64 portValue = 0;
    if (!parseHex(text.sliced(colon + 1), portValue) || portValue > 0xFFFF)
        return false;
    port = static_cast<quint16>(portValue);
    return true;
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    // /proc files report no size: read to the end.
    return file.readAll();
}

bool isDigits(const char* text)
{
    return *text != '\0' && std::all_of(text, text + std::strlen(text), [](char c) { return c >= '0' && c <= '9'; });
}

// The inode of a "socket:[12345]" link target, or 0.
quint64 socketInode(const char* target, ssize_t length)
{
    static constexpr char kPrefix[] = "socket:[";
    constexpr ssize_t prefix = sizeof kPrefix - 1;
    // The shortest target accepted has one digit, as "socket:[5]" with 10 characters. The length
    // is passed in because readlinkat puts no NUL after the text.
    if (length <= prefix + 1 || std::memcmp(target, kPrefix, prefix) != 0 || target[length - 1] != ']')
        return 0;
    quint64 inode = 0;
    for (ssize_t i = prefix; i < length - 1; ++i) {
        if (target[i] < '0' || target[i] > '9')
            return 0;
        inode = inode * 10 + static_cast<quint64>(target[i] - '0');
    }
    return inode;
}

using DirPointer = std::unique_ptr<DIR, int (*)(DIR*)>;

// A socket of this process, closed with the object.
class OwnSocket {
public:
    OwnSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~OwnSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    OwnSocket(const OwnSocket&) = delete;
    OwnSocket& operator=(const OwnSocket&) = delete;

    // Binds it to a free port of the loopback address; the port, or 0.
    quint16 bindLoopback() const
    {
        if (fd_ < 0)
            return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port in the zeroed address is 0, which lets the kernel choose a free one;
        // getsockname then writes the chosen port into the same structure.
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

private:
    int fd_;
};

}  // namespace

QList<Socket> parseTable(const QByteArray& content, Protocol protocol, bool ipv6)
{
    QList<Socket> sockets;
    sockets.reserve(content.count('\n'));
    qsizetype begin = 0;
    while (begin < content.size()) {
        qsizetype end = content.indexOf('\n', begin);
        if (end < 0)
            end = content.size();
        const QList<QByteArrayView> f = fields(QByteArrayView(content).sliced(begin, end - begin));
        // Moved on before the checks, so that a line passed over by continue still advances the
        // loop. The table's heading is such a line: its first field, "sl", has no colon.
        begin = end + 1;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        if (f.size() < 10 || !f[0].endsWith(':'))
            continue;
        Socket socket;
        socket.protocol = protocol;
        socket.ipv6 = ipv6;
        quint64 state = 0;
        if (!parseEndpoint(f[1], ipv6, socket.localAddress, socket.localPort) ||
            !parseEndpoint(f[2], ipv6, socket.remoteAddress, socket.remotePort) || !parseHex(f[3], state))
            continue;
        socket.state = static_cast<int>(state);
        // Unlike the addresses, ports and state, the inode is printed in decimal.
        bool ok = false;
        socket.inode = f[9].toULongLong(&ok);
        if (!ok)
            continue;
        sockets.append(std::move(socket));
    }
    return sockets;
}

QList<Socket> readTable(Protocol protocol, bool ipv6)
{
    QString path = QStringLiteral("/proc/net/") + (protocol == Protocol::Tcp ? QStringLiteral("tcp") : QStringLiteral("udp"));
    if (ipv6)
        path += u'6';
    return parseTable(readWhole(path), protocol, ipv6);
}

QString addressText(const QByteArray& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const int family = address.size() == 16 ? AF_INET6 : AF_INET;
    if (address.size() != 4 && address.size() != 16)
        return {};
    if (!::inet_ntop(family, address.constData(), text, sizeof text))
        return {};
    return QString::fromLatin1(text);
}

QHash<quint64, qint64> socketOwners()
{
    QList<qint64> pids;
    const DirPointer proc(::opendir("/proc"), &::closedir);
    if (!proc)
        return {};
    while (const dirent* entry = ::readdir(proc.get()))
        if (isDigits(entry->d_name))
            pids.append(QByteArray(entry->d_name).toLongLong());
    // readdir promises no order. Ascending identifiers make the lowest one win, since the overload
    // below keeps the first owner it meets for an inode.
    std::sort(pids.begin(), pids.end());
    return socketOwners(pids);
}

QHash<quint64, qint64> socketOwners(const QList<qint64>& pids)
{
    QHash<quint64, qint64> owners;
    char path[64];
    // Room for "socket:[", the 20 digits of the largest inode and "]", 29 characters in all.
    // Longer targets are cut short, which does no harm as they belong to other kinds of files.
    char target[64];
    for (const qint64 pid : pids) {
        std::snprintf(path, sizeof path, "/proc/%lld/fd", static_cast<long long>(pid));
        const DirPointer fds(::opendir(path), &::closedir);
        if (!fds)
            continue;  // not this user's process, or it has ended
        // Borrowed from the directory stream, which closes it. The links are read relative to it,
        // so no path is built for each descriptor.
        const int folder = ::dirfd(fds.get());
        while (const dirent* entry = ::readdir(fds.get())) {
            if (entry->d_name[0] == '.')
                continue;
            const ssize_t length = ::readlinkat(folder, entry->d_name, target, sizeof target);
            if (length <= 0)
                continue;
            const quint64 inode = socketInode(target, length);
            if (inode != 0 && !owners.contains(inode))
                owners.insert(inode, pid);
        }
    }
    return owners;
}

QString executablePath(qint64 pid)
{
    QString path = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // The kernel adds this to the link when the program's file was removed while it runs, as after
    // an upgrade; without it the path is the one the program was started from.
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

bool ownersVisible()
{
    // Must stay open until the end of the function: once closed, it leaves both the table and this
    // process's descriptors.
    const OwnSocket socket;
    const quint16 port = socket.bindLoopback();
    if (port == 0)
        return false;
    const QList<Socket> table = readTable(Protocol::Udp, false);
    // The port alone is not enough, as another socket may use the same number on a different
    // address.
    const auto own = std::find_if(table.begin(), table.end(), [port](const Socket& s) {
        return s.localPort == port && s.localAddress == QByteArray::fromHex("7f000001");
    });
    if (own == table.end() || own->inode == 0)
        return false;
    // Only this process is searched, which spares a walk through all of /proc.
    const QHash<quint64, qint64> owners = socketOwners(QList<qint64>{::getpid()});
    const auto owner = owners.constFind(own->inode);
    return owner != owners.constEnd() && *owner == ::getpid() && !executablePath(*owner).isEmpty();
}

}  // namespace platform::sockets
