// NET: the VIEW subcommand, answered from the network folder.
#include <QThread>

#include "platform/console/batchline.h"
#include "platform/console/commands.h"
#include "platform/console/netsubcommands.h"
#include "platform/console/output.h"
#include "platform/core/network.h"
#include "platform/core/winerror.h"

namespace platform::console {

namespace {

// Windows' code when the servers of a workgroup cannot be listed.
constexpr int kServerListUnavailable = 6118;
constexpr qsizetype kNameColumn = 23;

const QString& rule()
{
    static const QString dashes(79, u'-');
    return dashes;
}

void writeFooter(QIODevice& out)
{
    writeLine(out, QStringLiteral("The command completed successfully."));
    writeLine(out);
}

void writeNoEntries(QIODevice& out)
{
    writeLine(out, QStringLiteral("There are no entries in the list."));
    writeLine(out);
}

int syntax(Context& context)
{
    writeLine(context.io.err, QStringLiteral("The syntax of this command is:"));
    writeLine(context.io.err);
    writeLine(context.io.err, QStringLiteral("NET VIEW [\\\\computername | /DOMAIN[:domainname]]"));
    return 1;
}

int listDomains(QIODevice& out, QIODevice& err)
{
    const QList<network::Domain> domains = network::domains();
    // The listing needs the names only; a domain.ini that can't be read is
    // said on standard error, and listing that domain's nodes fails.
    for (const network::Domain& domain : domains)
        if (!domain.problem.isEmpty())
            writeLine(err, printableName(domain.problem));
    if (domains.isEmpty()) {
        writeNoEntries(out);
        return 0;
    }
    writeLine(out, QStringLiteral("Domain"));
    writeLine(out);
    writeLine(out, rule());
    for (const network::Domain& domain : domains)
        writeLine(out, printableName(domain.name));
    writeFooter(out);
    return 0;
}

// The failure of a listing, on standard output where the callers read it.
int listingFailed(QIODevice& out, int error)
{
    writeLine(out, QStringLiteral("System Error %1 has occurred.").arg(error));
    writeLine(out);
    writeLine(out, winerror::text(error));
    writeLine(out);
    return 2;
}

int listNodes(QIODevice& out, QIODevice& err, const QString& domainName)
{
    if (domainName.isEmpty()) {
        writeNoEntries(out);
        return 0;
    }
    const std::optional<network::Domain> domain = network::findDomain(domainName);
    if (!domain)
        return listingFailed(out, kServerListUnavailable);
    // Without its settings the domain can't be listed as it should be.
    if (!domain->problem.isEmpty()) {
        writeLine(err, printableName(domain->problem));
        return listingFailed(out, kServerListUnavailable);
    }
    if (domain->delayMs > 0)
        QThread::msleep(static_cast<unsigned long>(domain->delayMs));
    if (domain->error)
        return listingFailed(out, domain->error);
    const QList<network::Node> nodes = network::nodes(domain->name);
    // A node whose node.ini can't be read is listed (its folder is there) and
    // the reason is said on standard error.
    for (const network::Node& node : nodes)
        if (!node.problem.isEmpty())
            writeLine(err, printableName(node.problem));
    if (nodes.isEmpty()) {
        writeNoEntries(out);
        return 0;
    }
    writeLine(out, QStringLiteral("Server Name").leftJustified(kNameColumn) + QStringLiteral("Remark"));
    writeLine(out);
    writeLine(out, rule());
    for (const network::Node& node : nodes) {
        // Folder names may hold line breaks: escaped, no name makes a line of its own.
        QString line = QStringLiteral("\\\\") + printableName(node.name);
        if (!node.remark.isEmpty())
            line = (line + u' ').leftJustified(kNameColumn) + printableName(node.remark);
        writeLine(out, line);
    }
    writeFooter(out);
    return 0;
}

int view(Context& context, const QStringList& options)
{
    // Without its network folder nothing can be browsed: that is a browse
    // failure, not an empty network.
    const QString problem = network::folderProblem();
    if (!problem.isEmpty()) {
        writeLine(context.io.err, problem);
        return listingFailed(context.io.out, kServerListUnavailable);
    }
    if (options.isEmpty())
        return listNodes(context.io.out, context.io.err, network::defaultDomain());
    if (options.size() > 1)
        return syntax(context);
    const QString& option = options.front();
    const QLatin1String domainOption("/DOMAIN");
    if (option.compare(domainOption, Qt::CaseInsensitive) == 0)
        return listDomains(context.io.out, context.io.err);
    if (option.startsWith(domainOption, Qt::CaseInsensitive) && option.size() > domainOption.size()
        && option[domainOption.size()] == u':') {
        const QString name = option.mid(domainOption.size() + 1);
        return name.isEmpty() ? listDomains(context.io.out, context.io.err)
                              : listNodes(context.io.out, context.io.err, name);
    }
    return syntax(context);
}

}  // namespace

int netCommand(Context& context)
{
    const QStringList arguments = splitArguments(context.args);
    if (!arguments.isEmpty() && arguments.front().compare(QLatin1String("VIEW"), Qt::CaseInsensitive) == 0)
        return view(context, arguments.mid(1));
    if (!arguments.isEmpty() && arguments.front().compare(QLatin1String("SEND"), Qt::CaseInsensitive) == 0)
        return netSend(context, splitCommandName(context.args).rest);
    if (!arguments.isEmpty() && arguments.front().startsWith(QLatin1String("STAT"), Qt::CaseInsensitive))
        return netStatistics(context, arguments.mid(1));
    return syntax(context);
}

}  // namespace platform::console
