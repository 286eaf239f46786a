// The port table: netstat's output cut into rows, and the protocol counts.
#include "quorvane/monitors/netstat/porttable.h"

#include <QList>
#include <QStringList>
#include <QStringView>

namespace monitors::netstat {

namespace {

constexpr std::array<const char*, 8> ProtocolNames = {"TCP", "TCPV6", "UDP", "UDPV6", "IP", "IPV6", "ICMP", "ICMPV6"};
constexpr std::array<const char*, 8> ProtocolLabels = {" TCP:",  "  TCPv6:", "  UDP:",  "  UDPv6:",
                                                       "  IP:",  "  IPv6:",  "  ICMP:", "  ICMPv6:"};

// The characters that separate netstat's fields: NUL, backspace, tab, line
// feed, vertical tab, form feed, carriage return and blank.
bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case 0: case 8: case 9: case 10: case 11: case 12: case 13: case 32:
        return true;
    default:
        return false;
    }
}

QList<QStringView> fields(QStringView line)
{
    QList<QStringView> result;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line.at(i)))
            ++i;
        const qsizetype begin = i;
        while (i < line.size() && !isSeparator(line.at(i)))
            ++i;
        if (i > begin)
            result.append(line.mid(begin, i - begin));
    }
    return result;
}

const QString SystemExecutable = QStringLiteral("[System]");

// The token stream of the bound-ports mode: four cells to a row.
PortTable parseBoundPorts(const QString& output)
{
    const QString word = HeaderWord(Mode::BoundPorts);
    const qsizetype found = output.indexOf(word, 0, Qt::CaseSensitive);
    // Without the header word, reading starts at the word's length (from 1).
    const qsizetype start = found >= 0 ? found + word.size() : word.size() - 1;
    constexpr int lastColumn = State;

    PortTable table;
    auto cell = [&table](qsizetype row, int column) -> QString& {
        if (qsizetype(table.size()) <= row)
            table.resize(row + 1);
        return table[row][column];
    };

    int column = 0;
    qsizetype row = 0;
    const qsizetype size = output.size();
    for (qsizetype i = start; i < size; ++i) {
        const QChar c = output.at(i);
        if (isSeparator(c))
            continue;
        cell(row, column) += c;
        const bool tokenEnds = i + 1 == size || isSeparator(output.at(i + 1));
        if (!tokenEnds)
            continue;
        if (column == State && IsKnownProtocol(table[row][State])) {
            // The line had no state: the token is the next line's protocol.
            const QString protocol = table[row][State];
            table[row][State] = QStringLiteral("BOUND");
            cell(row + 1, Protocol) = protocol;
            column = 0;
            ++row;
        }
        if (++column > lastColumn) {
            column = 0;
            ++row;
        }
    }
    return table;
}

// The records of the executables mode.
PortTable parseExecutables(const QString& output)
{
    const QString word = HeaderWord(Mode::Executables);
    const qsizetype found = output.indexOf(word, 0, Qt::CaseSensitive);
    qsizetype begin = 0;
    if (found >= 0) {
        // The rows begin on the line after the header.
        const qsizetype lineEnd = output.indexOf(QLatin1Char('\n'), found);
        begin = lineEnd < 0 ? output.size() : lineEnd + 1;
    }

    PortTable table;
    bool open = false;  // the last row still waits for its executable
    const QStringView text(output);
    while (begin < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), begin);
        if (end < 0)
            end = text.size();
        const QStringView line = text.mid(begin, end - begin);
        begin = end + 1;

        const QList<QStringView> parts = fields(line);
        if (parts.isEmpty())
            continue;
        if (IsKnownProtocol(parts.first().toString())) {
            PortRow row;
            row[Protocol] = parts.at(0).toString();
            if (parts.size() > 1)
                row[LocalAddress] = parts.at(1).toString();
            if (parts.size() > 2)
                row[ForeignAddress] = parts.at(2).toString();
            if (parts.size() == 4) {
                // No state (a UDP line): the process identifier follows the address.
                row[ProcessId] = parts.at(3).toString();
            } else if (parts.size() > 4) {
                row[ProcessId] = parts.last().toString();
                QStringList state;
                for (qsizetype i = 3; i < parts.size() - 1; ++i)
                    state.append(parts.at(i).toString());
                row[State] = state.join(QLatin1Char(' '));
            }
            open = row[ProcessId].trimmed() != QLatin1String("0");
            if (!open)
                row[Executable] = SystemExecutable;
            table.push_back(std::move(row));
            continue;
        }
        const QStringView trimmed = line.trimmed();
        if (open && trimmed.startsWith(QLatin1Char('['))) {
            // The name runs to the "]" that ends a line. A netstat that prints
            // a file name's line breaks as they are breaks it over lines: those
            // lines are the name's, never rows, and its breaks are kept as escapes.
            const qsizetype nameBegin = trimmed.data() - text.data();
            while (!text.mid(nameBegin, end - nameBegin).trimmed().endsWith(QLatin1Char(']')) && end < text.size()) {
                end = text.indexOf(QLatin1Char('\n'), end + 1);
                if (end < 0)
                    end = text.size();
            }
            begin = end + 1;
            QString name = text.mid(nameBegin, end - nameBegin).trimmed().toString();
            name.replace(QLatin1Char('\r'), QLatin1String("\\r"));
            name.replace(QLatin1Char('\n'), QLatin1String("\\n"));
            table.back()[Executable] = name;
            open = false;
        }
    }
    return table;
}

}  // namespace

bool ExecutablesModeAvailable(const QString& versionLine, bool netstatNamesExecutables)
{
    return versionLine.contains(QLatin1String("XP"), Qt::CaseSensitive) || netstatNamesExecutables;
}

QString CommandOf(Mode mode)
{
    return mode == Mode::Executables ? QStringLiteral("netstat -b") : QStringLiteral("netstat -a");
}

QString HeaderWord(Mode mode)
{
    return mode == Mode::Executables ? QStringLiteral("PID") : QStringLiteral("State");
}

bool IsKnownProtocol(const QString& protocol)
{
    const QString upper = protocol.toUpper();
    for (const char* name : ProtocolNames)
        if (upper == QLatin1String(name))
            return true;
    return false;
}

PortTable ParsePortTable(const QString& output, Mode mode)
{
    return mode == Mode::Executables ? parseExecutables(output) : parseBoundPorts(output);
}

qsizetype UsedRows(const PortTable& table)
{
    qsizetype used = 0;
    while (used < qsizetype(table.size()) && !table[used][Protocol].isEmpty())
        ++used;
    return used;
}

std::array<ProtocolCount, 8> CountProtocols(const PortTable& table)
{
    std::array<ProtocolCount, 8> counts;
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i].label = QLatin1String(ProtocolLabels[i]);
    const qsizetype used = UsedRows(table);
    for (qsizetype row = 0; row < used; ++row) {
        const QString protocol = table[row][Protocol].trimmed().toUpper();
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (protocol == QLatin1String(ProtocolNames[i])) {
                ++counts[i].count;
                break;
            }
        }
    }
    return counts;
}

}  // namespace monitors::netstat
