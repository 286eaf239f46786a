/*
 * Reads resolver settings and hosts lines from text, and builds, sends and decodes DNS messages.
 * The parse functions work on bytes alone, and thin wrappers feed them the files. A lookup runs
 * through ask(), which encodes a query, sends it over one UDP socket and passes each datagram to
 * decode() until one matches or time runs out. decode() walks the message with a single offset
 * that readRecord() moves forward, so sections must be read in wire order. No state is kept
 * between calls.
 */
#include "platform/core/resolver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/settings.h"

namespace platform::resolver {

namespace {

// A file that cannot be opened reads as empty, so callers get an empty configuration or hosts list
// and no error.
QByteArray readWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The words of a configuration line, without its comment.
QStringList lineWords(const QByteArray& rawLine)
{
    QByteArray line = rawLine;
    const qsizetype comment = line.indexOf('#');
    if (comment >= 0)
        line.truncate(comment);
    // simplified() turns tabs and runs of blanks into single spaces, so splitting on one space is
    // enough.
    return QString::fromUtf8(line).simplified().split(u' ', Qt::SkipEmptyParts);
}

// Big-endian, as DNS sends numbers. The caller must have checked that at + 1 lies inside p. The
// casts to quint8 matter where char is signed: a byte such as 0xC0 would otherwise spread its sign
// bit over the result.
quint16 read16(const QByteArray& p, qsizetype at)
{
    return static_cast<quint16>(static_cast<quint8>(p[at]) << 8 | static_cast<quint8>(p[at + 1]));
}

quint32 read32(const QByteArray& p, qsizetype at)
{
    return static_cast<quint32>(read16(p, at)) << 16 | read16(p, at + 2);
}

// A name at an offset, following compression pointers; the offset after the
// name in the message is returned through next. False on a malformed name.
bool readName(const QByteArray& p, qsizetype at, QString& name, qsizetype& next)
{
    QStringList labels;
    next = -1;
    // Only pointers count towards the limit. Plain labels always move forward and so end by
    // themselves, while pointers can form a loop, which is given up after 64 jumps.
    for (int jumps = 0; jumps < 64;) {
        if (at >= p.size())
            return false;
        const auto length = static_cast<quint8>(p[at]);
        if (length == 0) {
            if (next < 0)
                next = at + 1;
            name = labels.join(u'.');
            return true;
        }
        // Both top bits set mark a two-byte pointer whose low 14 bits are an offset from the start
        // of the message. The bytes C0 0C at offset 20 continue the name at 12 and leave next at
        // 22.
        if ((length & 0xC0) == 0xC0) {
            if (at + 1 >= p.size())
                return false;
            // Only the first pointer sets next: the record goes on right after it, wherever the
            // later jumps lead.
            if (next < 0)
                next = at + 2;
            at = read16(p, at) & 0x3FFF;
            ++jumps;
            continue;
        }
        if (at + 1 + length > p.size())
            return false;
        labels.append(QString::fromUtf8(p.constData() + at + 1, length));
        at += 1 + length;
    }
    return false;
}

// Reads the record at the offset and moves the offset past it. After a false return the offset may
// have moved part of the way, so the caller must stop there.
bool readRecord(const QByteArray& p, qsizetype& at, Record& record, bool question)
{
    qsizetype next = 0;
    if (!readName(p, at, record.name, next) || next + 4 > p.size())
        return false;
    record.type = read16(p, next);
    record.recordClass = read16(p, next + 2);
    at = next + 4;
    // A question ends after its class; it has no TTL or data.
    if (question)
        return true;
    if (at + 6 > p.size())
        return false;
    record.ttl = read32(p, at);
    const quint16 length = read16(p, at + 4);
    at += 6;
    if (at + length > p.size())
        return false;
    const QByteArray data = p.mid(at, length);
    char text[INET6_ADDRSTRLEN] = {};
    // The length is checked with the type, so inet_ntop never reads past the data. An A record of
    // another length falls through to the hex form.
    if ((record.type == A && length == 4) || (record.type == AAAA && length == 16)) {
        ::inet_ntop(record.type == A ? AF_INET : AF_INET6, data.constData(), text, sizeof text);
        record.data = QString::fromLatin1(text);
    } else if (record.type == PTR || record.type == CNAME || record.type == NS) {
        qsizetype unused = 0;
        // The name is read from the whole message, not from the cut-out data, because pointers in
        // it count from the message's start.
        if (!readName(p, at, record.data, unused))
            return false;
    } else {
        record.data = QString::fromLatin1(data.toHex());
    }
    // Moves by the stated length, not by where a name in the data ended, so the next record is
    // found either way.
    at += length;
    return true;
}

// A UDP socket, closed with the object.
class UdpSocket {
public:
    explicit UdpSocket(int family) : fd_(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~UdpSocket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// Name servers add up over the lines, while a later "domain" or "search" line replaces an earlier
// one. Keywords without a value are skipped.
Configuration parseConfiguration(const QByteArray& content)
{
    Configuration configuration;
    for (const QByteArray& line : content.split('\n')) {
        const QStringList words = lineWords(line);
        if (words.size() < 2)
            continue;
        if (words[0] == u"nameserver")
            configuration.nameServers.append(words[1]);
        else if (words[0] == u"domain")
            configuration.domain = words[1];
        else if (words[0] == u"search")
            configuration.search = words.mid(1);
    }
    // Done after the loop so that a "domain" line wins wherever it stands. With only "search
    // a.example b.example" the domain becomes a.example.
    if (configuration.domain.isEmpty() && !configuration.search.isEmpty())
        configuration.domain = configuration.search.front();
    return configuration;
}

Configuration configuration()
{
    return parseConfiguration(readWhole(settings::resolverConfiguration()));
}

// Each line gives its own entry, so an address on two lines appears twice. An address without
// names is dropped.
QList<HostsEntry> parseHosts(const QByteArray& content)
{
    QList<HostsEntry> entries;
    for (const QByteArray& line : content.split('\n')) {
        const QStringList words = lineWords(line);
        if (words.size() >= 2)
            entries.append({words[0], words.mid(1)});
    }
    return entries;
}

QList<HostsEntry> hostsEntries()
{
    return parseHosts(readWhole(QStringLiteral("/etc/hosts")));
}

QString typeName(int type)
{
    switch (type) {
    case A: return QStringLiteral("A");
    case NS: return QStringLiteral("NS");
    case CNAME: return QStringLiteral("CNAME");
    case SOA: return QStringLiteral("SOA");
    case PTR: return QStringLiteral("PTR");
    case MX: return QStringLiteral("MX");
    case TXT: return QStringLiteral("TXT");
    case AAAA: return QStringLiteral("AAAA");
    case ANY: return QStringLiteral("ANY");
    default: return QStringLiteral("TYPE%1").arg(type);
    }
}

// Builds the 12-byte header, the name as length-prefixed labels, then type and class. For
// "example.com" the name is 7 "example" 3 "com" 0, 13 bytes, and the whole packet has 29.
QByteArray encodeQuery(int id, const QString& name, int type)
{
    QByteArray packet;
    const auto put16 = [&packet](int value) {
        packet.append(static_cast<char>(value >> 8 & 0xFF));
        packet.append(static_cast<char>(value & 0xFF));
    };
    put16(id);
    put16(0x0100);  // a standard query; recursion desired
    // One question, and no answer, authority or additional records.
    put16(1);
    put16(0);
    put16(0);
    put16(0);
    // Empty parts are skipped, so a trailing dot changes nothing and an empty name asks for the
    // root.
    for (const QString& label : name.split(u'.', Qt::SkipEmptyParts)) {
        // 63 is the longest label: a larger length would run into the top two bits that mark a
        // pointer.
        const QByteArray bytes = label.toUtf8().left(63);
        packet.append(static_cast<char>(bytes.size()));
        packet.append(bytes);
    }
    packet.append('\0');
    put16(type);
    put16(1);  // class IN
    return packet;
}

// All or nothing: one unreadable record discards the whole message.
std::optional<Message> decode(const QByteArray& p)
{
    if (p.size() < 12)
        return std::nullopt;
    Message message;
    message.id = read16(p, 0);
    // Flags of 0x8180, for example, mean a response with recursion desired and available, and
    // rcode 0.
    const quint16 flags = read16(p, 2);
    message.response = flags & 0x8000;
    message.opcode = flags >> 11 & 0xF;
    message.authoritative = flags & 0x0400;
    message.truncated = flags & 0x0200;
    message.recursionDesired = flags & 0x0100;
    message.recursionAvailable = flags & 0x0080;
    message.rcode = flags & 0xF;
    const int counts[4] = {read16(p, 4), read16(p, 6), read16(p, 8), read16(p, 10)};
    QList<Record>* sections[4] = {&message.questions, &message.answers, &message.authority, &message.additional};
    qsizetype at = 12;
    // The counts come from the sender, but a count too high ends at the first record that runs
    // past the packet.
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < counts[s]; ++i) {
            Record record;
            if (!readRecord(p, at, record, s == 0))
                return std::nullopt;
            sections[s]->append(record);
        }
    return message;
}

QString reverseName(const QString& address)
{
    in_addr v4{};
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &v4) == 1) {
        const auto* b = reinterpret_cast<const quint8*>(&v4);
        return QStringLiteral("%1.%2.%3.%4.in-addr.arpa").arg(b[3]).arg(b[2]).arg(b[1]).arg(b[0]);
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.toLatin1().constData(), &v6) != 1)
        return {};
    QString name;
    // One hex digit per label, the low half of each byte first, since the whole address is
    // reversed: 0xb8 gives "8.b.".
    for (int i = 15; i >= 0; --i) {
        name += QString::number(v6.s6_addr[i] & 0xF, 16) + u'.';
        name += QString::number(v6.s6_addr[i] >> 4, 16) + u'.';
    }
    return name + QStringLiteral("ip6.arpa");
}

// Answered means only that a matching response came; the caller must still look at its rcode and
// truncated flag. Early returns keep the default outcome, Failed, with the reason in error.
Reply ask(const QString& server, quint16 port, const QString& name, int type, int timeoutMs)
{
    Reply reply;
    sockaddr_storage storage{};
    socklen_t size = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET, server.toLatin1().constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        size = sizeof *v4;
    } else if (::inet_pton(AF_INET6, server.toLatin1().constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        size = sizeof *v6;
    } else {
        reply.error = QStringLiteral("%1 is not a server address").arg(server);
        return reply;
    }
    const UdpSocket socket(storage.ss_family);
    const auto id = static_cast<int>(QRandomGenerator::global()->bounded(0x10000));
    const QByteArray query = encodeQuery(id, name, type);
    // Connecting a UDP socket sends nothing. It limits what is received to this server's address
    // and port, and lets recv() report a refused port as an error.
    if (socket.fd() < 0 || ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&storage), size) != 0 ||
        ::send(socket.fd(), query.constData(), static_cast<size_t>(query.size()), 0) != query.size()) {
        reply.error = QString::fromLocal8Bit(std::strerror(errno));
        return reply;
    }
    const QDeadlineTimer deadline(timeoutMs);
    // Larger than any UDP payload, so no datagram is cut short.
    QByteArray buffer(65536, '\0');
    while (!deadline.hasExpired()) {
        pollfd ready{socket.fd(), POLLIN, 0};
        const int waited = ::poll(&ready, 1, static_cast<int>(deadline.remainingTime()));
        // A timeout or an interrupted wait goes back to the deadline test, which decides whether
        // to go on.
        if (waited <= 0)
            continue;
        const ssize_t received = ::recv(socket.fd(), buffer.data(), static_cast<size_t>(buffer.size()), 0);
        if (received < 0) {
            // Nothing listens there: the server refused the query.
            reply.error = QString::fromLocal8Bit(std::strerror(errno));
            return reply;
        }
        const std::optional<Message> message = decode(buffer.left(received));
        // Unreadable datagrams and those with another id are passed over, and the wait goes on for
        // the time that is left.
        if (message && message->id == id && message->response) {
            reply.outcome = Outcome::Answered;
            reply.message = *message;
            return reply;
        }
    }
    reply.outcome = Outcome::TimedOut;
    return reply;
}

}  // namespace platform::resolver
