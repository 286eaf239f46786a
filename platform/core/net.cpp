/*
 * Answers who runs the program, what this host is called and whether a node can be reached. A node
 * name loses its leading backslashes and goes to network::findNode; the host's own name is
 * compared with it when the network folder has no such node. Connecting opens nothing here: it
 * turns the node's settings into a result code.
 */
#include "platform/core/net.h"

#include <QSysInfo>
#include <vector>

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/core/network.h"
#include "platform/core/winerror.h"

namespace platform::net {

namespace {

// A node name without its leading backslashes.
QString bareName(const QString& name)
{
    QString bare = name;
    while (bare.startsWith(QLatin1Char('\\')))
        bare.remove(0, 1);
    return bare;
}

bool isLocalComputer(const QString& name)
{
    return QString::compare(name, computerName(), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString userName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no bound, hence the fixed size. The name that entry
    // points to lies in this buffer.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

QString computerName()
{
    // gethostname may leave a shortened name without a terminator; the last zero byte is kept out
    // of its reach.
    std::vector<char> buffer(HOST_NAME_MAX + 2, '\0');
    QString host;
    if (::gethostname(buffer.data(), buffer.size() - 1) == 0)
        host = QString::fromLocal8Bit(buffer.data());
    else
        host = QSysInfo::machineHostName();
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        host.truncate(dot);
    return host.toUpper();
}

std::optional<QString> lookupAccount(const QString& node, const QString& account)
{
    const QString name = bareName(node).isEmpty() ? computerName() : bareName(node);
    // A node found here settles the answer, even with a no.
    if (const std::optional<network::Node> found = network::findNode(name)) {
        if (!found->online)
            return std::nullopt;
        for (const QString& known : found->accounts)
            if (QString::compare(known, account, Qt::CaseInsensitive) == 0)
                return found->domain;
        return std::nullopt;
    }
    if (isLocalComputer(name) && QString::compare(account, userName(), Qt::CaseInsensitive) == 0)
        return computerName();
    return std::nullopt;
}

int addConnection(const QString& remoteName, const QString& /*userName*/, int /*flags*/)
{
    const QString name = bareName(remoteName);
    // "\\PC" passes as "PC"; "\\PC\share" still holds a backslash and is refused.
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return winerror::BadNetPath;
    if (const std::optional<network::Node> node = network::findNode(name)) {
        // Tested first, so an offline node with its own code reports that code.
        if (node->connectError != 0)
            return node->connectError;
        if (!node->online)
            return winerror::NetworkUnreachable;
        return winerror::Success;
    }
    return isLocalComputer(name) ? winerror::Success : winerror::BadNetPath;
}

}  // namespace platform::net
