#pragma once

#include <QString>
#include <array>
#include <vector>

// The port table of the port monitor: netstat's output cut into rows of six
// text cells, in one of the monitor's two modes.
namespace monitors::netstat {

// The columns of a row.
enum Column : int {
    Protocol = 0,        // as printed ("TCP", "UDP", "TCPv6" ...)
    LocalAddress = 1,
    ForeignAddress = 2,
    State = 3,           // "BOUND" for a bound-ports line without a state
    ProcessId = 4,       // executables mode only
    Executable = 5,      // executables mode only: "[name]"; "[System]" for process 0
};
inline constexpr int ColumnCount = 6;

using PortRow = std::array<QString, ColumnCount>;
// Rows in output order; the first row with an empty protocol ends the table.
using PortTable = std::vector<PortRow>;

enum class Mode {
    BoundPorts,   // "netstat -a": protocol, local, foreign, state
    Executables,  // "netstat -b": the same, then process identifier and executable
};

// The executables mode needs a netstat that names the executables: the
// version line of the system names "XP" (exactly so), or this system's
// netstat is known to name them.
bool ExecutablesModeAvailable(const QString& versionLine, bool netstatNamesExecutables);

// The console command of a mode.
QString CommandOf(Mode mode);

// The word of netstat's column header after which the rows begin.
QString HeaderWord(Mode mode);

// The eight protocols the monitor knows, compared in capitals.
bool IsKnownProtocol(const QString& protocol);

// Cuts netstat's output into the table.
//
// Bound-ports mode: the text after the header word is read as a stream of
// blank-separated tokens, four to a row; a protocol name met where a state
// should stand belongs to the next line, and the row it ends gets "BOUND".
//
// Executables mode: the text is read record by record. A line that starts
// with a protocol holds the local and foreign address, a state when it has
// one, and the process identifier last; the first line after it that starts
// with "[" is the executable, taken whole (blanks and all) up to the "]"
// that ends a line, over as many lines as it takes: no row is ever taken out
// of a name, and line breaks in it stand as the escapes \r and \n. Process 0
// is "[System]". Other lines (components, notes) are passed over.
PortTable ParsePortTable(const QString& output, Mode mode);

// The rows in use: up to the first row whose protocol is empty.
qsizetype UsedRows(const PortTable& table);

// The protocol counts of a sample's header, in the fixed order TCP, TCPv6,
// UDP, UDPv6, IP, IPv6, ICMP, ICMPv6: each the number of rows in use whose
// protocol is that one (compared in capitals). Text elsewhere in a row, such
// as an executable's name, counts for nothing.
struct ProtocolCount {
    QString label;  // " TCP:", "  TCPv6:" ...
    qint64 count = 0;
};
std::array<ProtocolCount, 8> CountProtocols(const PortTable& table);

}  // namespace monitors::netstat
