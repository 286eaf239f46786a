#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The name resolver as nslookup and ipconfig see it: the resolver's
// configuration (its name servers and search domains), the hosts file, and
// a DNS client that asks a name server directly over UDP.
namespace platform::resolver {

struct Configuration {
    QStringList nameServers;  // addresses, in the file's order
    QString domain;           // "domain", or the first of "search"
    QStringList search;
};

Configuration parseConfiguration(const QByteArray& content);
// The file of settings::resolverConfiguration().
Configuration configuration();

struct HostsEntry {
    QString address;
    QStringList names;
};
QList<HostsEntry> parseHosts(const QByteArray& content);
QList<HostsEntry> hostsEntries();  // /etc/hosts

enum Type { A = 1, NS = 2, CNAME = 5, SOA = 6, PTR = 12, MX = 15, TXT = 16, AAAA = 28, ANY = 255 };

// "A", "AAAA", "PTR"..., or "TYPE<n>".
QString typeName(int type);

struct Record {
    QString name;
    int type = 0;
    int recordClass = 1;
    qint64 ttl = 0;
    QString data;  // an address, a name, or the data in hex for other types
};

struct Message {
    int id = 0;
    int opcode = 0;
    int rcode = 0;
    bool response = false;
    bool authoritative = false;
    bool truncated = false;
    bool recursionDesired = false;
    bool recursionAvailable = false;
    QList<Record> questions;  // name, type and class only
    QList<Record> answers;
    QList<Record> authority;
    QList<Record> additional;
};

// A query for one name and type, as sent.
QByteArray encodeQuery(int id, const QString& name, int type);
// A message as received; no value when it cannot be read.
std::optional<Message> decode(const QByteArray& packet);

// The name that asks for an address's PTR record ("1.0.0.127.in-addr.arpa").
QString reverseName(const QString& address);

enum class Outcome { Answered, TimedOut, Failed };

struct Reply {
    Outcome outcome = Outcome::Failed;
    Message message;
    QString error;  // why it failed
};

// Asks a name server (an IPv4 or IPv6 address) at its port, waiting up to
// timeoutMs for the answer; one try.
Reply ask(const QString& server, quint16 port, const QString& name, int type, int timeoutMs);

}  // namespace platform::resolver
