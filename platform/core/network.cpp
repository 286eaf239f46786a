/*
 * Presents a folder tree as a Windows-style network: each sub-folder of the network folder is a
 * domain, and each folder in it with a node.ini is a node. Lists and lookups go to the disk each
 * time, except that findNode keeps its answers while a NodeCache lives. The ini files pass through
 * readFile, which bounds and checks what it reads, and parseIni, which skips lines it can't use.
 * Problems travel inside the returned domain or node, so one bad file does not hide the others.
 * ensureDefaultNetwork fills an empty folder with a first node for this computer.
 */
#include "platform/core/network.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/core/beneath.h"
#include "platform/core/filewrite.h"
#include "platform/core/net.h"
#include "platform/core/settings.h"
#include "platform/core/winerror.h"

namespace platform::network {

namespace {

const QString kNodeIni = QStringLiteral("node.ini");

// Names that differ only in case are ordered by exact comparison, so "PC" comes before "pc" and
// the order does not depend on how the disk lists them.
bool lessCaseless(const QString& a, const QString& b)
{
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

// The sub-folders of a folder, sorted by name (case ignored).
QStringList subFolders(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), lessCaseless);
    return names;
}

// The name among names that matches wanted: the exact one first, else the
// first that matches without regard to case.
std::optional<QString> pickName(const QStringList& names, const QString& wanted)
{
    // The file system may hold both "PC1" and "pc1", so the exact name must be tried before the
    // loose match.
    if (names.contains(wanted))
        return wanted;
    for (const QString& name : names)
        if (QString::compare(name, wanted, Qt::CaseInsensitive) == 0)
            return name;
    return std::nullopt;
}

// A missing value, text that is not a number and a number too large for int all give 0, which is
// also what a setting left out means.
int toInt(const std::optional<QString>& value)
{
    if (!value)
        return 0;
    bool ok = false;
    const int number = value->toInt(&ok);
    return ok ? number : 0;
}

bool toBool(const std::optional<QString>& value, bool fallback)
{
    if (!value)
        return fallback;
    const QString text = value->toLower();
    if (text == u"true" || text == u"yes" || text == u"1")
        return true;
    if (text == u"false" || text == u"no" || text == u"0")
        return false;
    return fallback;
}

// The first section of that name wins. The pointer leads into the list, so the caller must keep
// the list alive and unchanged while using it.
const IniSection* findSection(const QList<IniSection>& sections, const QString& name)
{
    for (const IniSection& section : sections)
        if (QString::compare(section.name, name, Qt::CaseInsensitive) == 0)
            return &section;
    return nullptr;
}

QList<IniSection> parseIni(const QByteArray& bytes)
{
    QList<IniSection> sections;
    QString text = QString::fromUtf8(bytes);
    // A byte order mark in front of the first "[" would keep that line from being taken as a
    // section.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    bool inSection = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of a Windows line end.
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            IniSection section;
            section.name = line.mid(1, line.size() - 2).trimmed();
            sections.append(section);
            inSection = true;
            continue;
        }
        // Entries before the first section belong to none and are dropped; this also keeps
        // sections.last() below from being called on an empty list.
        if (!inSection)
            continue;
        // The first equals sign divides key and value, so "remark=a=b" gives the value "a=b".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty())
            continue;
        sections.last().entries.append({key, line.mid(equals + 1).trimmed()});
    }
    return sections;
}

// A folder holding an entry named node.ini, whatever its kind: one that is
// not a regular file makes a node that can't be read.
bool isNodeFolder(const QString& folder)
{
    // lstat does not follow links, so even a link that leads nowhere makes a node; readNode then
    // reports why it can't be read.
    struct stat info {};
    return ::lstat(QFile::encodeName(folder + QLatin1Char('/') + kNodeIni).constData(), &info) == 0;
}

// A domain by its folder, without its settings.
Domain domainAt(const QString& network, const QString& name)
{
    Domain domain;
    domain.name = name;
    domain.folder = network + QLatin1Char('/') + name;
    return domain;
}

Domain readDomain(const QString& network, const QString& name)
{
    // A domain without domain.ini is normal: readIni reports no problem for a missing file, and
    // the defaults stay.
    Domain domain = domainAt(network, name);
    const QList<IniSection> sections = readIni(domain.folder + QStringLiteral("/domain.ini"), &domain.problem);
    if (const IniSection* section = findSection(sections, QStringLiteral("domain"))) {
        domain.error = toInt(section->value(QStringLiteral("error")));
        domain.delayMs = toInt(section->value(QStringLiteral("delay_ms")));
    }
    return domain;
}

Node readNode(const Domain& domain, const QString& name)
{
    Node node;
    node.name = name;
    node.domain = domain.name;
    node.folder = domain.folder + QLatin1Char('/') + name;
    const FileRead read = readFile(node.folder + QLatin1Char('/') + kNodeIni);
    // An unreadable node is still returned, offline and with its reason, so that lists can show
    // it. Unlike a domain's settings, a missing node.ini counts as a problem here.
    if (!read.ok()) {
        node.problem = read.problem;
        node.online = false;
        return node;
    }
    const QList<IniSection> sections = parseIni(read.bytes);
    if (const IniSection* section = findSection(sections, QStringLiteral("node"))) {
        node.address = section->value(QStringLiteral("address")).value_or(QString());
        node.online = toBool(section->value(QStringLiteral("online")), true);
        node.remark = section->value(QStringLiteral("remark")).value_or(QString());
        const QString accounts = section->value(QStringLiteral("accounts")).value_or(QString());
        // "ann, bob,," gives "ann" and "bob"; empty pieces are left out.
        for (const QString& account : accounts.split(QLatin1Char(','))) {
            const QString trimmed = account.trimmed();
            if (!trimmed.isEmpty())
                node.accounts.append(trimmed);
        }
        node.connectError = toInt(section->value(QStringLiteral("connect_error")));
    }
    return node;
}

// The node folders of a domain, sorted by name (case ignored).
QStringList nodeNames(const Domain& domain)
{
    QStringList names;
    for (const QString& name : subFolders(domain.folder))
        if (isNodeFolder(domain.folder + QLatin1Char('/') + name))
            names.append(name);
    return names;
}

}  // namespace

std::optional<QString> IniSection::value(const QString& key) const
{
    // When a key occurs twice in a section, the first entry wins.
    for (const auto& entry : entries)
        if (QString::compare(entry.first, key, Qt::CaseInsensitive) == 0)
            return entry.second;
    return std::nullopt;
}

QString folderProblem()
{
    const QString folder = settings::networkFolder();
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("The network folder %1 does not exist.").arg(folder);
    if (!info.isDir())
        return QStringLiteral("The network folder %1 is not a folder.").arg(folder);
    // Listing a folder needs the read right, reaching anything inside it the execute right.
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("The network folder %1 cannot be read.").arg(folder);
    return {};
}

// Reads from the descriptor's current position to the end and leaves closing it to the caller. A
// refusal empties the bytes, so a partly read file is not handed on.
FileRead readOpenFile(int descriptor, const QString& localPath, qint64 limit)
{
    FileRead result;
    const auto refused = [&](int winError, const QString& problem) {
        result.bytes.clear();
        result.winError = winError;
        result.problem = problem;
        return result;
    };
    const auto failed = [&](int number) {
        return refused(winerror::fromErrno(number), localPath + QStringLiteral(": ") +
                                                        winerror::text(winerror::fromErrno(number)));
    };
    // Asking the descriptor rather than the path makes the checks apply to the very file being
    // read, even if the path is replaced meanwhile.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return failed(errno);
    if (!S_ISREG(info.st_mode))
        return refused(winerror::AccessDenied, QStringLiteral("%1 is not a regular file.").arg(localPath));
    const QString tooLarge = QStringLiteral("%1 is larger than %2 bytes.").arg(localPath).arg(limit);
    if (info.st_size > limit)
        return refused(winerror::FileTooLarge, tooLarge);

    // One byte past the bound tells a file that grew since the check.
    result.bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        // A full buffer means the file has grown. With a size of 100 the buffer begins at 101
        // bytes and then becomes 101 * 2 + 4096 = 4298. It stops at limit + 1, where the one extra
        // byte proves the file too large.
        if (filled == result.bytes.size()) {
            if (filled > limit)
                return refused(winerror::FileTooLarge, tooLarge);
            result.bytes.resize(std::min<qsizetype>(filled * 2 + 4096, limit + 1));
        }
        const ssize_t got = ::read(descriptor, result.bytes.data() + filled, static_cast<size_t>(result.bytes.size() - filled));
        // A signal may interrupt the read before any byte arrives; that is no failure, and the
        // read is repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(errno);
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > limit)
        return refused(winerror::FileTooLarge, tooLarge);
    // Cuts off the spare room, at least the one extra byte.
    result.bytes.truncate(filled);
    return result;
}

FileRead readFile(const QString& localPath)
{
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang here; readOpenFile
    // gets the chance to refuse it instead. O_NOCTTY keeps a terminal device from becoming the
    // program's controlling terminal.
    const int descriptor =
        ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // Kept at once, because the calls that follow may change errno.
        const int number = errno;
        FileRead result;
        result.missing = number == ENOENT;
        result.winError = winerror::fromErrno(number);
        result.problem = localPath + QStringLiteral(": ") + winerror::text(result.winError);
        return result;
    }
    FileRead result = readOpenFile(descriptor, localPath);
    ::close(descriptor);
    return result;
}

QList<IniSection> readIni(const QString& localPath, QString* problem)
{
    const FileRead read = readFile(localPath);
    if (!read.ok()) {
        // A missing file leaves the problem text untouched; both cases return an empty list.
        if (problem && !read.missing)
            *problem = read.problem;
        return {};
    }
    return parseIni(read.bytes);
}

QList<Domain> domains()
{
    const QString network = settings::networkFolder();
    QList<Domain> result;
    for (const QString& name : subFolders(network))
        result.append(readDomain(network, name));
    return result;
}

std::optional<Domain> findDomain(const QString& name)
{
    const QString network = settings::networkFolder();
    const std::optional<QString> folder = pickName(subFolders(network), name);
    if (!folder || name.isEmpty())
        return std::nullopt;
    return readDomain(network, *folder);
}

// An unknown domain gives an empty list, just like a domain without nodes.
QList<Node> nodes(const QString& domainName)
{
    QList<Node> result;
    const std::optional<Domain> domain = findDomain(domainName);
    if (!domain)
        return result;
    for (const QString& name : nodeNames(*domain))
        result.append(readNode(*domain, name));
    return result;
}

namespace {
// The answers of findNode while a NodeCache lives; null otherwise.
std::unique_ptr<QHash<QString, std::optional<Node>>> nodeCache;
}  // namespace

NodeCache::NodeCache()
{
    // Only the object that finds no cache makes one and owns it. One made while a cache exists
    // shares it, and its end leaves the cache in place for the owner.
    if (!nodeCache) {
        nodeCache = std::make_unique<QHash<QString, std::optional<Node>>>();
        owner_ = true;
    }
}

NodeCache::~NodeCache()
{
    if (owner_)
        nodeCache.reset();
}

// A node as the network folder holds it now.
static std::optional<Node> findNodeInFolder(const QString& name)
{
    QString wanted = name;
    while (wanted.startsWith(QLatin1Char('\\')) || wanted.startsWith(QLatin1Char('/')))
        wanted.remove(0, 1);
    // The name becomes part of a path below, so a dot name or an inner separator, which could lead
    // out of the domain's folder, is refused.
    if (wanted.isEmpty() || wanted == u"." || wanted == u".." || wanted.contains(QLatin1Char('\\')) ||
        wanted.contains(QLatin1Char('/')))
        return std::nullopt;

    // An exact name in any domain wins over one that differs in case. Only
    // the node found is read (path mapping asks for nodes often).
    const QString network = settings::networkFolder();
    const QStringList domainNames = subFolders(network);
    // This pass costs one lstat per domain. If A holds "PC1" and B holds "pc1", asking for "pc1"
    // gives B's node although A sorts first.
    for (const QString& domainName : domainNames)
        if (isNodeFolder(network + QLatin1Char('/') + domainName + QLatin1Char('/') + wanted))
            return readNode(domainAt(network, domainName), wanted);
    for (const QString& domainName : domainNames) {
        // domainAt gives the folder without reading domain.ini, which the search does not need.
        const Domain domain = domainAt(network, domainName);
        if (const std::optional<QString> match = pickName(nodeNames(domain), wanted))
            return readNode(domain, *match);
    }
    return std::nullopt;
}

std::optional<Node> findNode(const QString& name)
{
    // Misses are kept too, so a node added later stays unknown until the cache goes. The key is
    // the name as given: "\\PC" and "PC" are separate entries.
    if (nodeCache) {
        const auto cached = nodeCache->constFind(name);
        if (cached != nodeCache->constEnd())
            return cached.value();
    }
    std::optional<Node> found = findNodeInFolder(name);
    if (nodeCache)
        nodeCache->insert(name, found);
    return found;
}

// Reads node.ini again for sections beyond those readNode takes; a file that can't be read gives
// an empty list without a reason.
QList<IniSection> nodeSections(const Node& node)
{
    return readIni(node.folder + QLatin1Char('/') + kNodeIni);
}

int openNodeFolder(const Node& node, beneath::Folder* folder)
{
    // The network folder is the user's setting, trusted as it stands; the
    // domain and node folders are resolved beneath it.
    beneath::Folder network;
    // The helpers return errno numbers, which are turned into Windows codes for the caller; 0
    // means success in both.
    if (const int error = beneath::Folder::open(settings::networkFolder(), &network))
        return winerror::fromErrno(error);
    if (const int error = beneath::openFolder(network, node.domain + QLatin1Char('/') + node.name, folder))
        return winerror::fromErrno(error);
    return 0;
}

// Prefers the first domain that holds a node named like this computer, then the first domain by
// name, and gives an empty string when there is none.
QString defaultDomain()
{
    const QString local = net::computerName();
    const QList<Domain> all = domains();
    for (const Domain& domain : all)
        if (pickName(nodeNames(domain), local))
            return domain.name;
    return all.isEmpty() ? QString() : all.first().name;
}

QString ensureDefaultNetwork(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir()) {
        // Hidden and system entries count as content, so a folder with anything in it is left as
        // it is. The empty string means there is nothing to report.
        if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            return {};
    } else {
        // Parent folders get the usual rights; the network folder itself is made separately so
        // that only its owner may enter. If a parent can't be made, the mkdir below fails and
        // gives the reason.
        QDir().mkpath(info.absolutePath());
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
            return folder + QStringLiteral(": ") + winerror::text(winerror::fromErrno(errno));
    }

    const QString domainFolder = folder + QStringLiteral("/WORKGROUP");
    const QString nodeFolder = domainFolder + QLatin1Char('/') + net::computerName();
    // mkpath reports no more than success or failure. Clearing errno keeps an older error from
    // being named as the cause, and EACCES is used when none was set.
    errno = 0;
    if (!QDir().mkpath(nodeFolder))
        return nodeFolder + QStringLiteral(": ") + winerror::text(winerror::fromErrno(errno ? errno : EACCES));
    // Listing the current account lets net::lookupAccount find it on this node, which takes
    // precedence over its own fallback for the local computer.
    const QString ini = QStringLiteral("[node]\r\naddress=127.0.0.1\r\nremark=This computer\r\naccounts=%1\r\n")
                            .arg(net::userName());
    const QString iniPath = nodeFolder + QLatin1Char('/') + kNodeIni;
    const files::WriteResult written = files::replaceFile(iniPath, ini.toUtf8());
    if (written.ok())
        return {};
    // The folder is left empty as it was found, so that a later start
    // makes the local node again.
    QDir().rmdir(nodeFolder);
    // rmdir removes empty folders only, so the node's folder has to go before the domain's.
    QDir().rmdir(domainFolder);
    return iniPath + QStringLiteral(": ") + written.reason();
}

}  // namespace platform::network
