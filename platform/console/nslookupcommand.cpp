// NSLOOKUP: asks the resolver's name server (or the one given) directly,
// as the Windows tool does, and prints its answers in the Windows layout;
// -debug adds each answer's header and records.
#include "platform/console/batchline.h"
#include "platform/console/commands.h"
#include "platform/core/resolver.h"
#include "platform/core/settings.h"

namespace platform::console {

namespace {

// The limit of one try, turned into milliseconds for the resolver and printed in seconds after a
// time-out. With two tries, a silent server costs about 4 seconds for each question.
constexpr int kTimeoutSeconds = 2;
constexpr int kTries = 2;

// The short name for the debug header, while rcodeText gives the sentence for the error line. The
// bound 6 must match the size of the table; a code outside it is shown as its number.
QString rcodeName(int rcode)
{
    static const char* const kNames[] = {"NOERROR", "FORMERR", "SERVFAIL", "NXDOMAIN", "NOTIMP", "REFUSED"};
    return rcode >= 0 && rcode < 6 ? QString::fromLatin1(kNames[rcode]) : QString::number(rcode);
}

QString rcodeText(int rcode)
{
    switch (rcode) {
    case 1: return QStringLiteral("Format error");
    case 2: return QStringLiteral("Server failed");
    case 3: return QStringLiteral("Non-existent domain");
    case 4: return QStringLiteral("Not implemented");
    case 5: return QStringLiteral("Query refused");
    default: return QStringLiteral("No response from server");
    }
}

// "1 day 2 hours 3 mins 4 secs", the parts that are not 0.
QString ttlText(qint64 seconds)
{
    // Ordered from the largest unit to the smallest, because each step passes only its remainder
    // on. 93784 gives 1 day, leaving 7384; then 2 hours, leaving 184; then 3 mins, leaving 4 secs.
    const struct {
        qint64 size;
        const char* one;
        const char* many;
    } units[] = {{86400, "day", "days"}, {3600, "hour", "hours"}, {60, "min", "mins"}, {1, "sec", "secs"}};
    QStringList parts;
    for (const auto& unit : units) {
        const qint64 count = seconds / unit.size;
        seconds %= unit.size;
        if (count > 0)
            parts.append(QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? unit.one : unit.many)));
    }
    // A time of 0 yields no parts at all, so it needs a text of its own.
    return parts.isEmpty() ? QStringLiteral("0 secs") : parts.join(u' ');
}

void writeRecords(QIODevice& out, const char* title, const QList<resolver::Record>& records)
{
    // An empty section is left out together with its title.
    if (records.isEmpty())
        return;
    writeLine(out, QStringLiteral("    ") + QString::fromLatin1(title));
    for (const resolver::Record& record : records) {
        writeLine(out, QStringLiteral("    ->  ") + record.name);
        QString data;
        switch (record.type) {
        case resolver::A: data = QStringLiteral("internet address = "); break;
        case resolver::AAAA: data = QStringLiteral("AAAA IPv6 address = "); break;
        case resolver::PTR: data = QStringLiteral("name = "); break;
        case resolver::CNAME: data = QStringLiteral("canonical name = "); break;
        case resolver::NS: data = QStringLiteral("nameserver = "); break;
        // A type without wording of its own is introduced by its type name.
        default: data = resolver::typeName(record.type) + QStringLiteral(" data = "); break;
        }
        writeLine(out, QStringLiteral("        ") + data + record.data);
        // The time to live appears both as plain seconds and in words, such as 3600 (1 hour).
        writeLine(out, QStringLiteral("        ttl = %1 (%2)").arg(record.ttl).arg(ttlText(record.ttl)));
    }
}

// Prints one answer in full: header, flags, section sizes, questions and then the three record
// sections. Lookup::ask calls it before handing the answer back, so this block comes ahead of the
// ordinary report.
void writeDebug(QIODevice& out, const resolver::Message& m)
{
    QStringList flags;
    if (m.response)
        flags.append(QStringLiteral("response"));
    if (m.authoritative)
        flags.append(QStringLiteral("auth. answer"));
    if (m.truncated)
        flags.append(QStringLiteral("truncation"));
    if (m.recursionDesired)
        flags.append(QStringLiteral("want recursion"));
    if (m.recursionAvailable)
        flags.append(QStringLiteral("recursion avail."));
    writeLine(out, QStringLiteral("------------"));
    writeLine(out, QStringLiteral("Got answer:"));
    writeLine(out, QStringLiteral("    HEADER:"));
    writeLine(out, QStringLiteral("        opcode = %1, id = %2, rcode = %3")
                       .arg(m.opcode == 0 ? QStringLiteral("QUERY") : QString::number(m.opcode))
                       .arg(m.id)
                       .arg(rcodeName(m.rcode)));
    writeLine(out, QStringLiteral("        header flags:  ") + flags.join(QStringLiteral(", ")));
    writeLine(out, QStringLiteral("        questions = %1,  answers = %2,  authority records = %3,  additional = %4")
                       .arg(m.questions.size())
                       .arg(m.answers.size())
                       .arg(m.authority.size())
                       .arg(m.additional.size()));
    writeLine(out);
    writeLine(out, QStringLiteral("    QUESTIONS:"));
    for (const resolver::Record& question : m.questions)
        writeLine(out, QStringLiteral("        %1, type = %2, class = IN").arg(question.name, resolver::typeName(question.type)));
    writeRecords(out, "ANSWERS:", m.answers);
    writeRecords(out, "AUTHORITY RECORDS:", m.authority);
    writeRecords(out, "ADDITIONAL RECORDS:", m.additional);
    writeLine(out);
    writeLine(out, QStringLiteral("------------"));
}

// The server and settings shared by the questions of one command. It holds a reference to the
// output device, which must outlive it, and the server must be filled in before the first ask.
struct Lookup {
    QIODevice& out;
    QString server;
    quint16 port = 53;
    bool debug = false;

    // Asks, trying again after a time-out; no value when no answer came.
    std::optional<resolver::Message> ask(const QString& name, int type) const
    {
        for (int attempt = 0; attempt < kTries; ++attempt) {
            const resolver::Reply reply = resolver::ask(server, port, name, type, kTimeoutSeconds * 1000);
            // An answer is returned whatever its rcode, so callers must check that themselves.
            if (reply.outcome == resolver::Outcome::Answered) {
                if (debug)
                    writeDebug(out, reply.message);
                return reply.message;
            }
            // A failure ends the attempts at once; only a time-out is reported and tried again.
            if (reply.outcome == resolver::Outcome::Failed)
                return std::nullopt;
            writeLine(out, QStringLiteral("DNS request timed out."));
            writeLine(out, QStringLiteral("    timeout was %1 seconds.").arg(kTimeoutSeconds));
        }
        return std::nullopt;
    }
};

// The first address shares the line of the label, and the others follow on indented lines of their
// own.
void writeAddresses(QIODevice& out, const QStringList& addresses)
{
    if (addresses.isEmpty())
        return;
    writeLine(out, (addresses.size() == 1 ? QStringLiteral("Address:  ") : QStringLiteral("Addresses:  ")) +
                       addresses.front());
    for (qsizetype i = 1; i < addresses.size(); ++i)
        writeLine(out, QStringLiteral("\t  ") + addresses[i]);
}

// Returns the exit code 1, so that a caller can print the usage and leave in one statement.
int usage(QIODevice& out)
{
    writeLine(out, QStringLiteral("Usage:"));
    writeLine(out, QStringLiteral("   nslookup [-debug] [-type=A|AAAA|PTR] host [server]"));
    return 1;
}

}  // namespace

// Reads the arguments, picks the server, asks that server for its own name and prints it, then
// asks the actual question and reports the merged answers. It returns 0 only when a name was
// found.
int nslookupCommand(Context& context)
{
    QIODevice& out = context.io.out;
    bool debug = false;
    // 0 means that no type was asked for, which leaves the choice to the form of the host argument
    // further down.
    int type = 0;
    QStringList names;
    for (const QString& argument : splitArguments(context.args)) {
        if (!argument.startsWith(u'-')) {
            names.append(argument);
            continue;
        }
        // Lower-casing the whole option also covers the value after the equals sign, so -TYPE=AAAA
        // works.
        const QString option = argument.mid(1).toLower();
        if (option == u"debug" || option == u"d2")
            debug = true;
        else if (option.startsWith(QLatin1String("type=")) || option.startsWith(QLatin1String("querytype=")) ||
                 option.startsWith(QLatin1String("q=")))
            type = option.section(u'=', 1) == u"aaaa" ? resolver::AAAA : option.section(u'=', 1) == u"ptr" ? resolver::PTR
                                                                                                       : resolver::A;
        else
            return usage(out);
    }
    // The interactive form (no host) is not offered here.
    if (names.isEmpty() || names.size() > 2)
        return usage(out);
    const QString name = names.front();

    Lookup lookup{out, {}, settings::dnsPort(), debug};
    if (names.size() == 2) {
        lookup.server = names[1];
    } else {
        const QStringList servers = resolver::configuration().nameServers;
        if (servers.isEmpty()) {
            writeLine(out, QStringLiteral("*** Default servers are not available"));
            return 1;
        }
        lookup.server = servers.front();
    }

    // This name stays when the server gives no PTR record for its own address. It is also used in
    // the error lines below.
    QString serverName = QStringLiteral("UnKnown");
    if (const auto answer = lookup.ask(resolver::reverseName(lookup.server), resolver::PTR))
        for (const resolver::Record& record : answer->answers)
            if (record.type == resolver::PTR)
                serverName = record.data;
    writeLine(out, QStringLiteral("Server:  ") + serverName);
    writeLine(out, QStringLiteral("Address:  ") + lookup.server);
    writeLine(out);

    // An empty result is taken to mean that the argument is a name and not an address.
    const QString reverse = resolver::reverseName(name);
    QList<int> types;
    // An address without a chosen type becomes a PTR question, and a name without one is asked for
    // both AAAA and A. As AAAA comes first, IPv6 addresses are listed ahead of IPv4 ones.
    if (type == resolver::PTR || (type == 0 && !reverse.isEmpty()))
        types = {resolver::PTR};
    else if (type != 0)
        types = {type};
    else
        types = {resolver::AAAA, resolver::A};

    QStringList addresses;
    QStringList aliases;
    QString canonical;
    // One answer without the authoritative flag is enough to clear this for the whole report.
    bool authoritative = true;
    int failure = -1;  // the rcode of a failed answer; -1 none
    bool answered = false;
    for (const int t : types) {
        const QString asked = t == resolver::PTR && !reverse.isEmpty() ? reverse : name;
        const std::optional<resolver::Message> message = lookup.ask(asked, t);
        // No answer for one type does not end the lookup, since the other type may still be
        // answered.
        if (!message)
            continue;
        answered = true;
        authoritative &= message->authoritative;
        if (message->rcode != 0) {
            // Kept only for the error line. If AAAA fails but A brings an address, canonical is
            // set and this code is not shown.
            failure = message->rcode;
            continue;
        }
        for (const resolver::Record& record : message->answers) {
            // The owner of a CNAME record is the alias. The AAAA and A answers can both carry the
            // same chain, hence the check for duplicates.
            if (record.type == resolver::CNAME && !aliases.contains(record.name))
                aliases.append(record.name);
            if (record.type == t && t == resolver::PTR)
                canonical = record.data;
            else if (record.type == t) {
                // The owner of an address record is the name at the end of the alias chain. If www
                // is an alias of host, the record belongs to host, which becomes the name shown,
                // while www is listed as an alias.
                canonical = record.name;
                addresses.append(record.data);
            }
        }
    }
    if (!answered) {
        writeLine(out, QStringLiteral("*** Request to %1 timed-out").arg(serverName));
        return 1;
    }
    // An empty canonical name serves as the sign that no record of a wanted type came.
    if (canonical.isEmpty()) {
        writeLine(out, QStringLiteral("*** %1 can't find %2: %3").arg(serverName, name, rcodeText(failure)));
        return 1;
    }
    if (!authoritative)
        writeLine(out, QStringLiteral("Non-authoritative answer:"));
    writeLine(out, QStringLiteral("Name:    ") + canonical);
    // A PTR answer carries a name and no address, so the argument of the command is shown as the
    // address.
    if (types == QList<int>{resolver::PTR})
        addresses = QStringList{name};
    writeAddresses(out, addresses);
    aliases.removeAll(canonical);
    // The separator brings its own CR LF because writeLine ends only the last line.
    if (!aliases.isEmpty())
        writeLine(out, QStringLiteral("Aliases:  ") + aliases.join(QStringLiteral("\r\n\t  ")));
    writeLine(out);
    return 0;
}

}  // namespace platform::console
