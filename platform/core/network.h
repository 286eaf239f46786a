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
namespace platform::network {

struct Domain {
    QString name;        // as the folder is named
    QString folder;      // local path
    int error = 0;       // a Windows error number: listing the domain fails
    int delayMs = 0;     // the listing answers only after this long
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

// Reads an INI file (sections, key=value, ';' and '#' comments, CR LF or LF).
QList<IniSection> readIni(const QString& localPath);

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

// A file directly in a node's folder that a command writes (node.ini,
// messages.log): its local path, or the Windows error that refuses it. A
// node folder that leads out of the network folder, or a file that is a link
// leading out of its node's folder (also one whose target does not exist
// yet), is refused with error 5 (access denied): no write reaches outside.
struct NodeFile {
    QString path;
    int winError = 0;
    bool ok() const { return winError == 0; }
};
NodeFile nodeFileToWrite(const Node& node, const QString& name);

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
