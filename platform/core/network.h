#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The Windows network as a folder (see README): one folder per domain, one
// folder per node with its node.ini and its shares.
//
//   <network>/<DOMAIN>/domain.ini     [domain] error=, delay_ms=
//   <network>/<DOMAIN>/<NODE>/node.ini
//       [node] address=, online=, remark=, accounts=, connect_error=
//       [Win32_Class] or [Win32_Class.N]  WMI properties, one key each
//   <network>/<DOMAIN>/<NODE>/<SHARE>/    the node's shares (C$, ADMIN$, ...)
namespace platform::beneath {
class Folder;
}

namespace platform::network {

struct Domain {
    QString name;        // as the folder is named
    QString folder;      // local path
    int error = 0;       // a Windows error number: listing the domain fails
    int delayMs = 0;     // the listing answers only after this long
    QString problem;     // why its domain.ini could not be read; empty when it was or there is none
};

struct Node {
    QString name;          // computer name, as the folder is named
    QString domain;        // the domain folder's name
    QString folder;        // local path of the node folder
    QString address;       // IPv4 address; empty when the node has none
    bool online = true;
    QString remark;
    QStringList accounts;  // account names the node knows
    int connectError = 0;  // result code the connection to this node returns (0: none set)
    // Why its node.ini could not be read (not a regular file, too large, ...);
    // such a node has no settings and is offline. Empty when it was read.
    QString problem;
};

// One section of node.ini: its name and its keys in file order.
struct IniSection {
    QString name;
    QList<QPair<QString, QString>> entries;
    // The value of a key (compared without regard to case), if present.
    std::optional<QString> value(const QString& key) const;
};

// A message naming the network folder when it cannot be used (it does not
// exist or is not a folder); an empty text when it can.
QString folderProblem();

// The most bytes a file of the network folder (domain.ini, node.ini) is read with.
inline constexpr qint64 kMaxFileSize = 1024 * 1024;

// A file of the network folder read whole, or why it was not. Only a regular
// file no larger than kMaxFileSize is read: the type and size are checked on
// the descriptor read, which is opened without waiting (a FIFO never blocks
// the reader), and the read stops past the bound should the file grow.
struct FileRead {
    QByteArray bytes;
    bool missing = false;  // there is no file of that name
    int winError = 0;      // why it was not read, as a Windows error; 0 when read
    QString problem;       // the file's path and why it was not read
    bool ok() const { return winError == 0; }
};
FileRead readFile(const QString& localPath);
// The same checks and bound for a file the caller opened (read-only, and
// with O_NONBLOCK where it may be a FIFO); localPath names it in the problem.
// Another reader gives the bound of its own files (limit, in bytes). The
// descriptor stays the caller's, and is read from where it stands.
FileRead readOpenFile(int descriptor, const QString& localPath, qint64 limit = kMaxFileSize);

// Reads an INI file (sections, key=value, ';' and '#' comments, CR LF or LF).
// A missing file has no sections; a file that can't be read has none either,
// and *problem (when given) says why.
QList<IniSection> readIni(const QString& localPath, QString* problem = nullptr);

// The domains of the network folder, sorted by name (case ignored).
QList<Domain> domains();
std::optional<Domain> findDomain(const QString& name);

// The nodes of a domain, sorted by name (case ignored).
QList<Node> nodes(const QString& domain);

// A node by its computer name, with or without leading backslashes, in any domain.
std::optional<Node> findNode(const QString& name);

// While a NodeCache lives, findNode answers a name it has answered before
// from what it found then, without reading the network folder again (a copy
// run maps thousands of paths of the same few nodes). Not for sharing
// between threads; a cache made while another lives adds nothing.
class NodeCache {
public:
    NodeCache();
    ~NodeCache();
    NodeCache(const NodeCache&) = delete;
    NodeCache& operator=(const NodeCache&) = delete;

private:
    bool owner_ = false;
};

// The sections of a node's node.ini (WMI classes among them).
QList<IniSection> nodeSections(const Node& node);

// A node's folder held open, for the files a command writes in it (node.ini,
// messages.log): opened beneath the network folder, so that a node folder
// leading out of it is refused (error 5, access denied). What is opened,
// made or replaced beneath the folder held stays inside it (see
// platform/core/beneath.h). 0, or the Windows error that refuses it.
int openNodeFolder(const Node& node, beneath::Folder* folder);

// The domain that holds the local node (this machine's computer name), or the
// first domain when the local node is not in the folder; empty for an empty folder.
QString defaultDomain();

// Creates a network folder holding only the local node when the folder is
// missing or empty: WORKGROUP/<COMPUTERNAME>/node.ini with address 127.0.0.1
// and the current user as its account. On failure the folder is left empty
// (a later call tries again) and the path with the reason is returned; an
// empty text otherwise.
QString ensureDefaultNetwork(const QString& folder);

}  // namespace platform::network
